/*
 * Copies an open query's columns and remaining rows into the dataset's in-memory table, and
 * rebuilds the per-column lists kept beside it.
 */
#include "tarnwick/block/data/dataset.h"

#include "tarnwick/block/data/connection_query.h"

namespace tarnwick::block::data {

void BlockDataset::FillFrom(ConnectionQuery& query, bool firstRowFetched) {
    std::vector<FieldDef> fields;
    ColumnTypes.clear();
    ColumnRequired.clear();
    ColumnCharsets.clear();
    const int n = query.FieldCount();
    for (int i = 0; i < n; ++i) {
        fields.push_back(query.FieldDefinition(i));
        fields.back().name = query.FieldName(i);  // UTF-8, as the block names it
        // An ODBC query leaves this list empty, so readers must check its size before indexing it
        // by column.
        if (query.Kind() != ctODBC) ColumnTypes.push_back(query.ColumnTypeText(i));
        ColumnRequired.push_back(query.FieldRequired(i));
        ColumnCharsets.push_back(query.ValueCharset(i));
    }
    // This closes the table and drops its old rows; appendRow below raises an error unless open()
    // comes in between.
    Table.defineFields(std::move(fields));
    Table.open();
    if (!firstRowFetched) query.Next();
    for (; !query.Eof(); query.Next()) {
        std::vector<Value> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.push_back(query.FieldValue(i));
        Table.appendRow(std::move(row));
    }
    Table.first();
}

}  // namespace tarnwick::block::data
