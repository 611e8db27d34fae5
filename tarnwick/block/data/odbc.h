#pragma once
// unixODBC handles as RAII objects: one environment per connection, a connection opened with a
// connection string (DSN=...; or DRIVER=...;), statements that run text with parameters bound
// as texts, integers, doubles or timestamps, and read columns back as block values.
#include "tarnwick/block/runtime/value.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::block::data {

// An ODBC call failed; the message holds the driver's diagnostics ("[SQLSTATE] text").
class OdbcError : public std::runtime_error {
public:
    OdbcError(const std::string& message, std::string sqlState)
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
    const std::string& sqlState() const noexcept { return sqlState_; }

private:
    std::string sqlState_;
};

class OdbcStatement;

// Disconnecting frees the statements still open on it (their later use raises), so a query that
// outlives its connection never touches a freed driver handle.
class OdbcConnection {
public:
    explicit OdbcConnection(const std::string& connectionString);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    bool connected() const noexcept { return connected_; }
    void disconnect();
    SQLHDBC handle() const noexcept { return dbc_; }

private:
    friend class OdbcStatement;
    std::set<OdbcStatement*> statements_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

struct OdbcColumn {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

class OdbcStatement {
public:
    explicit OdbcStatement(std::shared_ptr<OdbcConnection> connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // SQL_CURSOR_FORWARD_ONLY, _STATIC, _KEYSET_DRIVEN or _DYNAMIC; a driver that substitutes
    // another type says so with a warning, which is no failure.
    void setCursorType(SQLULEN type);
    void prepare(const std::string& sql);
    SQLSMALLINT paramCount() const;
    // Values are kept until the next execute; NULL binds as NULL.
    void setParam(int index, const Value& v);
    void execute();
    // Closes the cursor; the statement stays prepared.
    void closeCursor();

    const std::vector<OdbcColumn>& columns() const noexcept { return columns_; }
    bool fetch();
    // The current row's column, converted by its SQL type (texts, integers, doubles, exact
    // decimals, date-times); NULL for NULL.
    Value value(int column);
    std::int64_t rowsAffected() const;

private:
    friend class OdbcConnection;
    void freeHandle();
    void check(SQLRETURN rc, const char* what) const;
    std::shared_ptr<OdbcConnection> connection_;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    std::vector<OdbcColumn> columns_;
    struct Bound {
        std::string text;
        SQLLEN indicator = 0;
    };
    std::vector<Bound> params_;
};

}  // namespace tarnwick::block::data
