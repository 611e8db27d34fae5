#pragma once
// The parts of INSERTEX that read text: the statement's clauses and the
// splitting of one line of a delimited file.
#include <string>
#include <vector>

namespace tarnwick {

struct InsertExOptions {
    std::vector<std::string> columns;   // empty: all columns of the table
    std::string fileName;
    std::string delimiters = ",";       // every character is a delimiter
    char quote = 0;
    int skip = 0;
};

// False when the text is no INSERTEX INTO table [(columns)] FROM CSV 'file' ...
bool ParseInsertEx(const std::string& statementText, InsertExOptions& options);

// Values between delimiters outside quotes; a value that starts with the
// quote (after blanks) is dequoted, any other is kept as it stands.
std::vector<std::string> SplitDelimitedLine(const std::string& line, const std::string& delimiters, char quote);

}  // namespace tarnwick
