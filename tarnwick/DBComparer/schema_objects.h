#pragma once
// Schemas (Oracle, MS SQL, PostgreSQL, DB2) and Sybase ASA publications with
// their phases: schemas come first and go last, publications follow the tables.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/db_obj.h"
#include "tarnwick/DBComparer/sql_exec.h"

namespace tarnwick::dbc {

class TSchData : public TDbObj {
public:
    explicit TSchData(TObjs* objs) : TDbObj(objs, ok::NotSet) {}
    std::string SchemaOwner;  // the AUTHORIZATION owner
    const char* KindName() const override { return "SCHEMA"; }
    std::string GetDDL() const override;
    std::string DropText() const { return "DROP SCHEMA " + GetQuotedName(); }
};

class TPblData;

// One table of a publication, optionally restricted to some of its columns.
struct TPblArtData {
    std::string TableOwner, TableName;
    std::vector<std::string> ArticleColumns;
    std::string Text(const TDbObj& quoter) const;
};

// The publication's owner is its OwnerName; the tables it publishes are in DependsOn.
class TPblData : public TDbObj {
public:
    explicit TPblData(TObjs* objs) : TDbObj(objs, ok::NotSet) {}
    std::vector<TPblArtData> Articles;
    const char* KindName() const override { return "PUBLICATION"; }
    std::string GetDDL() const override;
    std::string DropText() const;
    // True when a table or field it publishes goes away.
    bool UsesAny(const std::function<bool(const TDbObj*)>& gone) const;
};

struct TSchemaObjects {
    std::vector<std::unique_ptr<TSchData>> Schemas;
    std::vector<std::unique_ptr<TPblData>> Publications;
};

// Counterparts by name, letter case ignored (publications by owner and name).
void MatchSchemaObjects(TSchemaObjects& master, TSchemaObjects& target);

// The kinds that have schemas: Oracle, MS SQL, PostgreSQL, DB2.
bool HasSchemas(TDatabaseType kind);
// Master schemas missing in the target are created; changed descriptions written.
void CreateSchemas(TIBSQLExec& exec, TSchemaObjects& master);
// Target schemas the master lacks are dropped.
void DropSchemas(TIBSQLExec& exec, TSchemaObjects& target);

// Before the tables change: publications of a table or field that goes away are dropped.
void DropPublicationsOf(TIBSQLExec& exec, TSchemaObjects& target, const std::function<bool(const TDbObj*)>& gone);
// After the tables: drop those the master lacks, re-create changed ones, create new ones.
void PublicationPhases(TIBSQLExec& exec, TSchemaObjects& master, TSchemaObjects& target);

}  // namespace tarnwick::dbc
