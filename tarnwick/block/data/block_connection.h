#pragma once
// A named connection of a block, referred to by its handle: the DEFAULT connection over the
// database and transaction its caller lends (never freed or closed here), Firebird connections
// with a database, transaction and parameters of their own, and ODBC connections. Passwords are
// kept in memory only; the PASSWORD property reads as masked.
#include "tarnwick/block/data/connection_query.h"
#include "tarnwick/block/data/handles.h"
#include "tarnwick/engine/connection_charset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block::data {

class OdbcConnection;

// What CREATE CONNECTION gives.
struct NamedConnectionParams {
    std::string name;
    std::string dbName;
    int dialect = 0;  // 0: the database's own
    std::string clientLib;
    std::string lcCtype;
    std::string password;
    std::string user;
};

class BlockConnection final : public BlockObject {
public:
    static constexpr HandleClass kClass = HandleClass::Connection;
    static constexpr const char* kDefaultName = "DEFAULT";
    static constexpr const char* kUserDbName = "$UVA_USER_DB$";
    HandleClass handleClass() const override { return kClass; }

    // The DEFAULT connection over what the caller lends.
    static std::unique_ptr<BlockConnection> Default(ScriptDatabase* database, ScriptTransaction* transaction);
    // CREATE CONNECTION: connected, or the error passes on and nothing is left behind.
    static std::unique_ptr<BlockConnection> Named(const NamedConnectionParams& params);
    // uvac_CreateConnection: kind 0 ODBC, 1 and 2 Firebird from "name=value;..." text; another
    // kind makes an object without a database.
    static std::unique_ptr<BlockConnection> FromParams(int kind, const std::string& text);
    // A new connection made and connected like this one.
    std::unique_ptr<BlockConnection> Clone() const;
    ~BlockConnection() override;

    int Kind() const noexcept { return kind_; }
    const std::string& Name() const noexcept { return name_; }
    bool IsDefault() const noexcept { return borrowed_; }
    bool IsFirebird() const noexcept { return kind_ == ctInterBase || kind_ == ctFirebird; }
    // The set its texts come in and are taken in (UTF-8 for ODBC and connections not open).
    ConnectionCharset Charset() const;

    // Firebird kinds only (nullptr otherwise): for the interpreter's statements.
    ScriptDatabase* Database() const noexcept { return db_; }
    ScriptTransaction* Transaction() const noexcept { return tr_; }
    // ODBC only (nullptr otherwise).
    OdbcConnection* Odbc() const noexcept { return odbc_.get(); }
    bool Bidirectional() const noexcept { return bidirectional_; }
    int CursorType() const noexcept { return cursorType_; }
    const std::string& OdbcParams() const noexcept { return odbcParams_; }

    // Closes; false when the connection is kept (DEFAULT, the user database, an unknown kind).
    bool Close();
    bool IsActive() const;
    void StartTransaction();
    // On an active Firebird transaction only; ODBC runs in autocommit.
    void Commit();
    void Rollback();
    // A new query of the connection's kind on its database (and transaction).
    std::unique_ptr<ConnectionQuery> NewQuery() const;

    // Catalogue helpers of the Firebird kinds, each in a transaction of its own (ODBC: false,
    // empty). Errors count as "no": false, an empty list.
    bool TableExists(const std::string& name) const;
    struct TableField {
        std::string name;  // in double quotes (inner ones doubled) when asked, else upper-cased
        int fieldType = 0;  // RDB$FIELD_TYPE
        int charset = -1;   // RDB$CHARACTER_SET_ID; -1 for none
    };
    // The table's columns in position order, computed ones left out when asked.
    std::vector<TableField> GetTableFields(const std::string& table, bool skipComputed, bool quoteNames) const;
    // CREATE TABLE from the result columns of an open query of any kind; column names, taken
    // into this connection's set, upper-cased when asked (or in dialect 1), else quoted. True when
    // it ran and was committed.
    bool CreateTableFromQuery(const std::string& table, ConnectionQuery& query, bool upperCaseNames) const;
    // The name as it must stand in this database's SQL (FormatIdentifier).
    std::string FormatName(const std::string& name) const;

    // Rows affected by the connection's last statement, as the interpreter records it.
    std::int64_t LastRowsAffected = 0;
    std::uint8_t PrecisionProbe = 0;

    // uvac_GetConnectionProp: NULL for other kinds; an unknown name raises
    // "Unknown connection property: <name>".
    Value GetProp(const std::string& name) const;
    // uvac_SetConnectionProp: only TRPARAMS acts.
    void SetProp(const std::string& name, const Value& value);

private:
    BlockConnection(int kind, std::string name);
    void ConnectFirebird(const std::string& dbName, const std::string& clientLib, int dialect,
                         std::vector<std::string> params);
    std::string ParamEntry(const char* key) const;

    int kind_;
    std::string name_;
    bool borrowed_ = false;
    std::unique_ptr<ScriptDatabase> ownDb_;
    std::unique_ptr<ScriptTransaction> ownTr_;
    ScriptDatabase* db_ = nullptr;
    ScriptTransaction* tr_ = nullptr;
    std::shared_ptr<OdbcConnection> odbc_;
    std::string odbcParams_;
    bool bidirectional_ = false;
    int cursorType_ = 0;
};

// CREATE DATABASE and DROP DATABASE of a block: on a database object of their own that is always
// released. Nothing is spliced into SQL: the values go into the parameter block.
struct DatabaseFileParams {
    std::string dbName;
    std::string clientLib;
    std::string user;
    std::string password;
    int pageSize = 0;
    std::string lcCtype;  // the default character set of a new database
    int dialect = 0;
};
void CreateBlockDatabase(const DatabaseFileParams& params);
void DropBlockDatabase(const DatabaseFileParams& params);

// The name of a connection as the list compares it: trimmed, upper-cased unless quoted.
std::string NormalizeConnectionName(const std::string& name);

}  // namespace tarnwick::block::data
