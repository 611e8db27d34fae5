#pragma once
// What isql-fb prints for statements run on a database file: the independent
// reader the tests judge a database's contents by.
#include "fbapi/testing/temp_folder.h"

#include <array>
#include <cstdio>
#include <string>

namespace corvane::testing {

inline std::string isql(const std::string& dbFile, const std::string& sql) {
    fbapi::testing::TempFolder tmp;
    fbapi::testing::writeFile(tmp.file("q.sql"), sql + "\n");
    const std::string command =
        "isql-fb -q -ch UTF8 -user SYSDBA '" + dbFile + "' -i '" + tmp.file("q.sql") + "' 2>&1";
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    for (std::size_t n = 0; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

}  // namespace corvane::testing
