#pragma once
// Small pieces the script-language statements share: file names taken from
// statement texts and resolved against the script's folder, and the cutting
// of a statement's leading words.
#include <string>
#include <string_view>

namespace tarnwick {

class TpFIBScript;

// A relative name resolves against the folder of the script being run
// (BaseDir) when the run has one, else against the current folder.
std::string ResolveScriptPath(const TpFIBScript& script, const std::string& name);

// The text with the anchored pattern removed, trimmed.
std::string CutHead(std::string_view text, std::string_view pattern);

// A name that starts with a single or double quote loses one level of it.
std::string UnquoteFileName(const std::string& name);

bool FileExists(const std::string& name);

// A script source: a regular file, or a FIFO or device read as a stream; not a folder.
bool ScriptSourceExists(const std::string& name);

// Upper-case hexadecimal digits of a value, at least minDigits of them.
std::string HexDigits(unsigned long long value, int minDigits);

}  // namespace tarnwick
