#pragma once
// The program's command-line switches: each argument lower-cased and compared
// whole with "sqllog", "lbs" and "br"; anything else is reported in order.
#include <string>
#include <vector>

namespace corvane {

struct CommandLine {
    bool sqlLog = false;
    bool limitedBuffer = false;
    std::vector<std::string> unknown;  // as typed

    static CommandLine parse(const std::vector<std::string>& args);
    // "Не известный параметр " + argument
    static std::string unknownMessage(const std::string& argument);
};

}  // namespace corvane
