#pragma once
// Changed columns in the dialects of the other server kinds (Oracle, MS SQL,
// MySQL, PostgreSQL, Sybase ASA and ASE), MySQL's column re-ordering and the
// MS SQL rebuild of a table through a copy to change its column order.
// Firebird's column changes are the comparer's own.
#include <functional>
#include <string>

#include "tarnwick/DBComparer/sql_exec.h"
#include "tarnwick/DBComparer/table.h"

namespace tarnwick::dbc {

// What the routines need of the comparison: the statement list and the
// dependency walks of the run.
struct TColumnAlterHost {
    TIBSQLExec& Exec;
    TDatabaseType Kind = TDatabaseType::dbInterBase;
    std::function<void(const TFldData&)> DropDependents{};        // B's dependents go first
    std::function<void(const TTblData&)> MarkDependentViews{};   // views on the table are made again
    std::function<void(const TFldData&)> DropField{};
    std::function<void(const TFldData&)> CreateField{};
    std::function<void(const TTblData&)> DropTable{};            // the counterpart of a rebuilt table
    std::function<void(const TTblData&)> CreateTable{};          // the master table, master column order
    std::function<void(const std::string&)> Log{};
    std::function<void(const std::string&, const std::string&)> ConversionLog{};  // message, statement
    std::function<void(TDbObj&)> CreateObject{};  // unset: a default constraint's ALTER TABLE ... ADD is written here
};

// Dispatches on host.Kind; DB2 and the kinds without column changes write nothing.
void AlterFieldOther(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);

void AlterFieldOracle(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);
void AlterFieldMSSQL(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);
void AlterFieldMySQL(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);
void AlterFieldPostgreSQL(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);
void AlterFieldASA(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);
void AlterFieldASE(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b);
// MySQL: moves every column whose place differs with MODIFY COLUMN ... FIRST / AFTER.
void ReorderColumnsMySQL(TColumnAlterHost& host, const TTblData& master, const TTblData& target);
// MS SQL: an added NOT NULL column takes its one-column default constraints along
// (" CONSTRAINT DF DEFAULT (0)"), which count as created from then on.
std::string MSSQLAddedColumnDefaults(const TFldData& f);
// Whether MS SQL converts a column of b's type to a's by itself.
bool IsImplicitConversion(const TFldData& a, const TFldData& b);
// MS SQL: copy, re-create in the master's column order, copy back, drop the copy.
void RecreateTableForColumnOrder(TColumnAlterHost& host, TTblData& table);

// The quoted name as DDL of the object's kind writes it: schema- or
// owner-qualified where that kind qualifies names.
std::string QualifiedQuotedName(const TDbObj& obj);

}  // namespace tarnwick::dbc
