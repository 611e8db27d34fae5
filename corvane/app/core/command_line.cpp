/*
 * Sorts the arguments into flags and leftovers in a single pass.
 */
#include "corvane/app/core/command_line.h"

#include "corvane/app/core/text_util.h"

namespace corvane {

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
    CommandLine cl;
    for (const auto& arg : args) {
        const std::string lower = lowerCase(arg);
        // "br" is accepted without setting a flag; leftovers keep their original case because arg
        // is stored, not lower.
        if (lower == "sqllog")
            cl.sqlLog = true;
        else if (lower == "lbs")
            cl.limitedBuffer = true;
        else if (lower != "br")
            cl.unknown.push_back(arg);
    }
    return cl;
}

std::string CommandLine::unknownMessage(const std::string& argument) { return "Не известный параметр " + argument; }

}  // namespace corvane
