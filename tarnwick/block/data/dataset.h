#pragma once
// A named dataset of a block: an in-memory table filled from a query, with the SQL type text of
// each column when the rows came from Firebird. Block variables refer to it by its handle.
#include "tarnwick/block/data/handles.h"
#include "tarnwick/block/data/mem_table.h"

#include <string>
#include <vector>

namespace tarnwick::block::data {

class ConnectionQuery;

class BlockDataset final : public BlockObject {
public:
    static constexpr HandleClass kClass = HandleClass::Dataset;
    HandleClass handleClass() const override { return kClass; }

    explicit BlockDataset(std::string name) : Name(std::move(name)) {}

    std::string Name;  // upper case
    MemTable Table;
    std::vector<std::string> ColumnTypes;
    std::vector<bool> ColumnRequired;   // NOT NULL columns, as the query described them
    std::vector<int> ColumnCharsets;    // the set each column's texts are in: UTF-8 (-1), NONE or OCTETS

    // Replaces structure and rows with the query's. The query is open; when it already stands on
    // its first row (fetched) that row is the first one taken. The table ends on its first row.
    void FillFrom(ConnectionQuery& query, bool firstRowFetched);
};

}  // namespace tarnwick::block::data
