#pragma once
// A whole comparison run of two structures made by hand: the statement texts it writes, in order.
#include <string>
#include <vector>

#include "tarnwick/DBComparer/comparer.h"

namespace tarnwick::dbc::testing {

inline std::vector<std::string> RunCompare(TDBStructure& master, TDBStructure& target, bool comments) {
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.SQLExec = &exec;
    cmp.Compare();
    std::vector<std::string> texts;
    for (const auto& st : exec.Statements())
        if (comments || st->Kind != StmtKind::Comment) texts.push_back(st->Text);
    return texts;
}

}  // namespace tarnwick::dbc::testing
