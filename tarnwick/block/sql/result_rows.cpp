/*
 * Copies the row a Firebird statement or connection query stands on into a ResultRow, then passes
 * it to block variables. Neither RowOf moves to another row or tests for the end, so callers check
 * that first. FetchIntoVariables picks between one variable taking the whole row and a
 * column-by-column assignment.
 */
#include "tarnwick/block/sql/result_rows.h"

#include "tarnwick/block/data/connection_query.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/var_value.h"

#include "fbapi/statement.h"

namespace tarnwick::block {

// Names and values grow in step, since RowIntoVariable reads both with one index.
ResultRow RowOf(const fbapi::Statement& statement) {
    ResultRow row;
    const auto& columns = statement.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row.names.push_back(columns[i].alias.empty() ? columns[i].name : columns[i].alias);
        row.values.push_back(data::ColumnValueOf(statement, static_cast<int>(i)));
    }
    return row;
}

ResultRow RowOf(data::ConnectionQuery& query) {
    ResultRow row;
    for (int i = 0, n = query.FieldCount(); i < n; ++i) {
        row.names.push_back(query.FieldName(i));
        row.values.push_back(query.FieldValue(i));
    }
    return row;
}

void RowIntoVariable(VarValue& variable, const ResultRow* row) {
    // The first column is the variable's value, so it takes the declared type as any assignment
    // does; one that does not fit fails before the variable changes.
    const bool any = row && !row->values.empty();
    Value first = any ? variable.convertToDeclared(row->values.front()) : Value();
    variable.clearElements(false);
    if (row)
        for (std::size_t i = 0; i < row->values.size(); ++i) {
            variable.setElementAt(static_cast<std::int64_t>(i), i == 0 ? std::move(first) : row->values[i]);
            variable.addElementKey(row->names[i], i);
        }
    variable.Changed = true;
}

void FetchIntoVariables(TUVABlock& block, const TUVAProcStatement& statement, const ResultRow& row, bool wholeRow) {
    const auto& targets = statement.Targets;
    // A single target with three columns takes the whole row; with one column it gets a plain
    // assignment unless wholeRow is set.
    if (targets.size() == 1 && targets.front() && (wholeRow || row.values.size() > 1)) {
        RowIntoVariable(block.Value(*targets.front()), &row);
        return;
    }
    // Pairs by position up to the shorter list: with three targets and two columns the third
    // target keeps its value, and a null target skips its column.
    for (std::size_t i = 0; i < targets.size() && i < row.values.size(); ++i)
        if (targets[i]) block.Value(*targets[i]).assign(row.values[i]);
}

}  // namespace tarnwick::block
