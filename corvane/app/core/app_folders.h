#pragma once
// The program's folder (that of its executable) and the folders below it.
#include <string>

namespace corvane {

class LogFile;

enum class AppFolder { Db = 0, Source = 1, Script = 2, Logs = 3, Updates = 4 };

// The folder of the running executable, without a trailing "/".
std::string programFolder();
// The full file name of the running executable.
std::string programFile();

// programFolder + "/" + the folder of that kind + "/", created (one level)
// when missing; the empty text for a kind outside 0..4. A folder that cannot
// be made is logged as a system error and raised as corvane::Error.
std::string appFolder(const std::string& programFolder, int kind, LogFile* log);

}  // namespace corvane
