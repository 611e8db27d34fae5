/*
 * Runs SQL through the ODBC C interface and turns result codes into OdbcError and column texts
 * into block values. A statement goes through prepare, setParam, execute, then fetch and value row
 * by row; columns_ and params_ carry the state between these steps. Each statement shares
 * ownership of its connection and registers in statements_, which lets disconnect free the driver
 * handles while the statement objects live on. A statement whose handle was freed that way reports
 * SQLSTATE 08003 from check.
 */
#include "tarnwick/block/data/odbc.h"

#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/runtime/number_text.h"

#include <dlfcn.h>

namespace tarnwick::block::data {

namespace {

// SQL_NO_DATA is an ordinary outcome: an update or delete that touches no row may return it from
// SQLExecute, and raising there would turn "0 rows" into an error.
bool failed(SQLRETURN rc) { return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA; }

// Must run before the handle is freed, because the diagnostics live on it. Records are numbered
// from 1 and read until the driver has no more; the first one supplies sqlState(), while the
// message gathers them all.
[[noreturn]] void raise(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    std::string message = std::string("ODBC: ") + what + " failed";
    std::string firstState;
    SQLCHAR state[6] = {};
    SQLCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1; handle != SQL_NULL_HANDLE; ++i) {
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length))) break;
        const std::string s(reinterpret_cast<char*>(state), 5);
        if (firstState.empty()) firstState = s;
        // The driver reports the full length even when it cut the text, so the length is capped at
        // 1023, the buffer less its terminator.
        message += "\n[" + s + "] " + std::string(reinterpret_cast<char*>(text), std::min<SQLSMALLINT>(length, 1023));
    }
    throw OdbcError(message, firstState);
}

}  // namespace

OdbcConnection::OdbcConnection(const std::string& connectionString) {
    // unixODBC reads the ini files into caches it frees only at exit; unloaded with the library
    // that loaded them (a host may unload us), they would be read and lost again each time.
    static void* const installer = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    static void* const manager = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NODELETE);
    (void)installer;
    (void)manager;
    // No handle exists yet that could hold diagnostics, hence the fixed message and empty state.
    if (failed(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) throw OdbcError("ODBC: no environment", "");
    // The version has to be set before a connection is allocated; the driver manager refuses the
    // allocation otherwise.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // A failed allocation leaves its diagnostics on the parent handle, here the environment.
    if (failed(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) raise(SQL_HANDLE_ENV, env_, "allocating a connection");
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc =
        SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
                         static_cast<SQLSMALLINT>(connectionString.size()), out, sizeof out, &outLength,
                         SQL_DRIVER_NOPROMPT);
    if (failed(rc)) {
        // The handles must be freed on this path too: the destructor does not run.
        try {
            // Always throws; the catch lets the diagnostics be read first and the handles be freed
            // after.
            raise(SQL_HANDLE_DBC, dbc_, "connecting");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            throw;
        }
    }
    connected_ = true;
}

// Handles go child before parent: statements, connection, environment. After disconnect()
// connected_ is false and only the last two remain to be freed.
OdbcConnection::~OdbcConnection() {
    for (OdbcStatement* s : statements_) s->freeHandle();
    if (connected_) SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// A second call returns at once. The statements stay registered with null handles until their own
// destructors remove them.
void OdbcConnection::disconnect() {
    if (!connected_) return;
    for (OdbcStatement* s : statements_) s->freeHandle();
    // Cleared before the call, so connected() is false even when SQLDisconnect fails and raises.
    connected_ = false;
    if (failed(SQLDisconnect(dbc_))) raise(SQL_HANDLE_DBC, dbc_, "disconnecting");
}

OdbcStatement::OdbcStatement(std::shared_ptr<OdbcConnection> connection) : connection_(std::move(connection)) {
    if (!connection_->connected()) throw OdbcError("ODBC: the connection is closed", "08003");
    if (failed(SQLAllocHandle(SQL_HANDLE_STMT, connection_->handle(), &stmt_)))
        raise(SQL_HANDLE_DBC, connection_->handle(), "allocating a statement");
    // Registered last: if the constructor throws earlier, the destructor does not run and could
    // not take the pointer out again.
    connection_->statements_.insert(this);
}

// connection_ is released only after this body, so the connection still exists while the set is
// changed and the handle freed.
OdbcStatement::~OdbcStatement() {
    connection_->statements_.erase(this);
    freeHandle();
}

void OdbcStatement::freeHandle() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    // The null marks the handle as gone, so freeing twice does nothing and check can tell a closed
    // connection.
    stmt_ = SQL_NULL_HSTMT;
}

// The ODBC call has already run as the argument. A null handle is tested first because it holds no
// diagnostics to read.
void OdbcStatement::check(SQLRETURN rc, const char* what) const {
    if (stmt_ == SQL_NULL_HSTMT) throw OdbcError("ODBC: the connection is closed", "08003");
    if (failed(rc)) raise(SQL_HANDLE_STMT, stmt_, what);
}

void OdbcStatement::setCursorType(SQLULEN type) {
    check(SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(type), 0), "setting the cursor type");
}

void OdbcStatement::prepare(const std::string& sql) {
    closeCursor();
    // Without columns fetch returns false, so nothing can be fetched between prepare and execute.
    columns_.clear();
    check(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                     static_cast<SQLINTEGER>(sql.size())),
          "preparing");
    params_.assign(static_cast<std::size_t>(paramCount()), Bound{});
    // A parameter that is never set goes out as NULL; the default indicator 0 would send an empty
    // text.
    for (Bound& b : params_) b.indicator = SQL_NULL_DATA;
}

SQLSMALLINT OdbcStatement::paramCount() const {
    SQLSMALLINT n = 0;
    check(SQLNumParams(stmt_, &n), "counting parameters");
    return n;
}

// The index is 0-based, while ODBC counts from 1; execute adds the one.
void OdbcStatement::setParam(int index, const Value& v) {
    if (index < 0 || static_cast<std::size_t>(index) >= params_.size())
        throw OdbcError("ODBC: parameter " + std::to_string(index) + " does not exist", "07009");
    Bound& b = params_[index];
    if (v.isNull()) {
        b.text.clear();
        b.indicator = SQL_NULL_DATA;
        return;
    }
    // Texts carry every kind exactly (64-bit integers and decimals keep all their digits).
    b.text = v.type() == ValueType::DateTime ? datetime::formatDateTime(v.asDateTime()) : toText(v);
    b.indicator = static_cast<SQLLEN>(b.text.size());
}

void OdbcStatement::execute() {
    closeCursor();
    for (std::size_t i = 0; i < params_.size(); ++i) {
        Bound& b = params_[i];
        // ODBC keeps the addresses and reads them in SQLExecute. They are bound anew each time
        // because setParam may have moved the text's storage. The + 1 keeps the column size above
        // zero for an empty text.
        check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                               b.text.size() + 1, 0, b.text.data(), static_cast<SQLLEN>(b.text.size()), &b.indicator),
              "binding a parameter");
    }
    check(SQLExecute(stmt_), "executing");
    SQLSMALLINT n = 0;
    check(SQLNumResultCols(stmt_, &n), "describing the result");
    // A statement without a result set, such as an update, gives n = 0 and leaves columns_ empty.
    columns_.assign(static_cast<std::size_t>(n), OdbcColumn{});
    for (SQLSMALLINT i = 0; i < n; ++i) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, nullable = 0;
        OdbcColumn& c = columns_[i];
        check(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength, &c.sqlType,
                             &c.size, &c.digits, &nullable),
              "describing a column");
        // nameLength is the full length of the name, which can exceed what fitted; at most 255
        // characters were stored.
        c.name.assign(reinterpret_cast<char*>(name), std::min<SQLSMALLINT>(nameLength, 255));
    }
}

void OdbcStatement::closeCursor() {
    // Unlike SQLCloseCursor, SQL_CLOSE is no error when no cursor is open, so prepare and execute
    // can call this unconditionally.
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeStmt(stmt_, SQL_CLOSE);
}

bool OdbcStatement::fetch() {
    // SQLFetch without a result set is a sequence error; here it simply means no rows.
    if (columns_.empty()) return false;
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) return false;
    check(rc, "fetching");
    return true;
}

// Reads the column as text in pieces, then parses it by SQL type. A text that does not parse is
// returned as text instead of raising.
Value OdbcStatement::value(int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size())
        throw OdbcError("ODBC: column " + std::to_string(column) + " does not exist", "07009");
    std::string text;
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        check(rc, "reading a column");
        if (indicator == SQL_NULL_DATA) return Value();
        // The indicator gives the bytes left before this call, and a full buffer holds 4095 plus a
        // terminator. For 10000 bytes the indicators are 10000, 5905 and 1810, so 4095, 4095 and
        // 1810 bytes are appended.
        const std::size_t got = (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer))
                                    ? sizeof buffer - 1
                                    : static_cast<std::size_t>(indicator);
        text.append(buffer, got);
        // SQL_SUCCESS means the last piece has arrived; SQL_SUCCESS_WITH_INFO goes round again for
        // the rest.
        if (rc == SQL_SUCCESS) break;
    }
    switch (columns_[column].sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        if (auto i = numtext::parseInteger(text)) return Value::integer(*i);
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        if (auto d = Decimal::parse(text)) return Value::decimal(*d);
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        if (auto d = numtext::parseDouble(text)) return Value::real(*d);
        break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
        if (auto d = datetime::parse(text)) return Value::dateTime(*d);
        break;
    case SQL_BIT:
        return Value::boolean(text != "0");
    default:
        break;
    }
    return Value::text(std::move(text));
}

std::int64_t OdbcStatement::rowsAffected() const {
    SQLLEN n = 0;
    check(SQLRowCount(stmt_, &n), "counting rows");
    // Drivers give -1 when the count is unknown; callers see 0 then.
    return n < 0 ? 0 : static_cast<std::int64_t>(n);
}

}  // namespace tarnwick::block::data
