#pragma once
// The statement texts a collector holds, in order, for tests that compare them with a table.
#include "tarnwick/DBComparer/sql_exec.h"

#include <string>
#include <vector>

namespace tarnwick::dbc::testing {

inline std::vector<std::string> Texts(const TIBSQLExec& exec) {
    std::vector<std::string> out;
    for (const auto& st : exec.Statements()) out.push_back(st->Text);
    return out;
}

}  // namespace tarnwick::dbc::testing
