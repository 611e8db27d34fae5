#pragma once
// A table and its columns.
#include "tarnwick/DBComparer/fields_owner.h"
#include "tarnwick/DBComparer/table_attributes.h"

namespace tarnwick::dbc {

class TTblData : public TDbObj {
public:
    explicit TTblData(TObjs* objs) : TDbObj(objs, ok::Table) {}
    ~TTblData() override { Fields.Clear(); }
    TFieldList Fields;
    std::string ExternalFile;
    bool GlobalTemporary = false;
    int OnCommit = 0;  // 1 DELETE ROWS, 2 PRESERVE ROWS
    bool WithoutComputed = false;

    TFldData* FieldByName(const std::string& name) const override { return Fields.Find(name); }
    std::string GetDDL() const override;
    // The set or order of columns changes: MS SQL makes the table anew in the master's order.
    bool Changed = false;
    // The other kinds' own attributes (table_attributes.h); AsQuery on any kind.
    TTableSpace TableSpace;
    TMySQLTableOptions MySQLOptions;
    std::string OfType, AsQuery, NestedTable, ExtraClause, StoreAs, Storage, ClusterName, ClusterColumns, LobClause,
        TableSpaceName, PartitionColumns, Partitions;
    bool NoLogging = false, Compress = false, WithOids = false;
};

}  // namespace tarnwick::dbc
