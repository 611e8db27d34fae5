/*
 * Opens, copies, queries and closes Firebird and ODBC connections, and creates or drops database
 * files. A Firebird connection works through db_ and tr_, which point either at objects it owns
 * or, for the default one, at objects borrowed from the caller; only closing and destruction tell
 * the two apart. An ODBC connection holds a shared handle that it also passes to its queries.
 * Closing clears the transaction or that handle, after which NewQuery raises.
 */
#include "tarnwick/block/data/block_connection.h"

#include "fbapi/database.h"
#include "tarnwick/block/data/odbc.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/number_text.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/engine_database.h"

#include <optional>
#include <vector>

namespace tarnwick::block::data {

namespace {

// With nowait a lock conflict is reported at once and not waited for; read_committed with
// rec_version reads the latest committed version of a record even while another transaction is
// changing it.
constexpr const char* kTransactionParams = "write, read_committed, rec_version, nowait";

std::string trim(std::string_view s) { return std::string(numtext::trimmed(s)); }

struct Pair {
    std::string name;  // trimmed
    std::string value;
    std::string text;  // the item as written
};

std::vector<Pair> splitPairs(const std::string& text) {
    std::vector<Pair> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t at = text.find(';', from);
        if (at == std::string::npos) at = text.size();
        const std::string item = text.substr(from, at - from);
        if (!trim(item).empty()) {
            // An item without "=" becomes a name with an empty value. The value isn't trimmed, so
            // blanks in a password or path survive, and the untouched item is kept for the ODBC
            // text.
            const std::size_t eq = item.find('=');
            out.push_back(Pair{trim(item.substr(0, eq)), eq == std::string::npos ? "" : item.substr(eq + 1), item});
        }
        from = at + 1;
    }
    return out;
}

// Text that isn't an integer gives dialect 1. An explicit 0 passes through and makes
// ConnectFirebird ask the database.
int dialectOf(const std::string& text) {
    const auto v = numtext::parseInteger(text);
    return v ? static_cast<int>(*v) : 1;
}

// Only text is upper-cased, so prefix must already be in upper case.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    return utf8::toUpper(text).rfind(prefix, 0) == 0;
}

}  // namespace

// A quoted name keeps its case and its quotes; any other is upper-cased, so " main " and "MAIN"
// name the same connection.
std::string NormalizeConnectionName(const std::string& name) {
    std::string n = trim(name);
    return !n.empty() && n[0] == '"' ? n : utf8::toUpper(n);
}

BlockConnection::BlockConnection(int kind, std::string name) : kind_(kind), name_(std::move(name)) {}

BlockConnection::~BlockConnection() {
    // A borrowed database and transaction belong to the caller, who also decides how the
    // transaction ends.
    if (borrowed_) return;
    ownTr_.reset();  // rolls back what was never committed
    // Goes last because the transaction was bound to this database and needs it while rolling
    // back.
    ownDb_.reset();
}

std::unique_ptr<BlockConnection> BlockConnection::Default(ScriptDatabase* database, ScriptTransaction* transaction) {
    std::unique_ptr<BlockConnection> c(new BlockConnection(ctInterBase, kDefaultName));
    c->borrowed_ = true;
    // Both objects must outlive this connection, which keeps plain pointers to them.
    c->db_ = database;
    c->tr_ = transaction;
    return c;
}

void BlockConnection::ConnectFirebird(const std::string& dbName, const std::string& clientLib, int dialect,
                                      std::vector<std::string> params) {
    ownDb_ = std::make_unique<ScriptDatabase>();
    ownDb_->DatabaseName = dbName;
    // An empty name leaves the database object's own default library in place.
    if (!clientLib.empty()) ownDb_->ClientLibName = clientLib;
    ownDb_->SQLDialect = dialect;
    ownDb_->Params = std::move(params);
    ownTr_ = std::make_unique<ScriptTransaction>(kTransactionParams);
    ownTr_->SetDatabase(ownDb_.get());
    db_ = ownDb_.get();
    tr_ = ownTr_.get();
    ownDb_->Open();
    // Dialect 0 means not chosen. The database's own dialect is asked for only once it is open,
    // and then becomes the connection's.
    if (dialect == 0) ownDb_->SetConnectionDialect(ownDb_->DatabaseSQLDialect());
}

std::unique_ptr<BlockConnection> BlockConnection::Named(const NamedConnectionParams& p) {
    std::unique_ptr<BlockConnection> c(new BlockConnection(ctInterBase, utf8::toUpper(trim(p.name))));
    std::vector<std::string> params{"user_name=" + p.user, "password=" + p.password};
    // Without a character set no lc_ctype entry is sent at all, not an empty one.
    if (!p.lcCtype.empty()) params.push_back("lc_ctype=" + p.lcCtype);
    c->ConnectFirebird(p.dbName, p.clientLib, p.dialect, std::move(params));
    return c;
}

std::unique_ptr<BlockConnection> BlockConnection::FromParams(int kind, const std::string& text) {
    std::unique_ptr<BlockConnection> c(new BlockConnection(kind, std::string()));
    const std::vector<Pair> pairs = splitPairs(text);
    if (kind == ctODBC) {
        std::string rest;
        for (const Pair& p : pairs) {
            // UNIDIRECTIONAL and CURSORTYPE are settings of this class and are taken out; whatever
            // else the text holds goes on to ODBC. The test is by prefix, so longer names
            // beginning this way are taken out too.
            if (startsWithNoCase(p.name, "UNIDIRECTIONAL")) {
                if (utf8::equalNoCase(trim(p.value), "FALSE")) c->bidirectional_ = true;
            } else if (startsWithNoCase(p.name, "CURSORTYPE")) {
                const std::string v = trim(p.value);
                static constexpr const char* kTypes[] = {"FwdOnly", "Static", "KeySet", "Dynamic"};
                // The stored number is the position in the list, so its order matters. An unknown
                // name leaves the default cursor type.
                for (int i = 0; i < 4; ++i)
                    if (utf8::equalNoCase(v, kTypes[i])) c->cursorType_ = i;
            } else {
                if (!rest.empty()) rest += ';';
                // Joins the items as written, so the driver gets the original case and blanks;
                // only empty items are lost.
                rest += p.text;
            }
        }
        c->odbcParams_ = rest;
        c->odbc_ = std::make_shared<OdbcConnection>(rest);
        return c;
    }
    // Any other kind comes back without a database: IsActive is false for it.
    if (kind != ctInterBase && kind != ctFirebird) return c;
    std::string dbName, clientLib;
    std::optional<int> dialect, dialect2;
    std::vector<std::string> params;
    for (const Pair& p : pairs) {
        const std::string key = utf8::toUpper(p.name);
        if (key == "DBNAME") dbName = p.value;
        else if (key == "CLIENTLIB") clientLib = p.value;
        else if (key == "USER") params.push_back("user_name=" + p.value);
        else if (key == "PASSWORD") params.push_back("password=" + p.value);
        else if (key == "NAMES") params.push_back("lc_ctype=" + p.value);
        else if (key == "ROLE") params.push_back("sql_role_name=" + p.value);
        else if (key == "SQLDIALECT") dialect = dialectOf(trim(p.value));
        else if (key == "SQL_DIALECT") dialect2 = dialectOf(trim(p.value));
    }
    // SQLDIALECT wins over SQL_DIALECT in whichever order they stand: "SQL_DIALECT=1;SQLDIALECT=3"
    // gives 3. With neither, 0 lets the database decide.
    c->ConnectFirebird(dbName, clientLib, dialect.value_or(dialect2.value_or(0)), std::move(params));
    return c;
}

// Opens a second connection with the same settings, not a second handle on this one. Its
// transaction is its own and starts from the default parameters, so it doesn't see this
// connection's uncommitted work or its changed TRPARAMS.
std::unique_ptr<BlockConnection> BlockConnection::Clone() const {
    std::unique_ptr<BlockConnection> c(new BlockConnection(kind_, std::string()));
    c->PrecisionProbe = PrecisionProbe;
    if (kind_ == ctODBC) {
        c->odbcParams_ = odbcParams_;
        c->bidirectional_ = bidirectional_;
        c->cursorType_ = cursorType_;
        c->odbc_ = std::make_shared<OdbcConnection>(odbcParams_);
    } else if (IsFirebird() && db_) {
        // Passes the dialect in use, which may have come from the database, and not the one first
        // asked for.
        c->ConnectFirebird(db_->DatabaseName, db_->ClientLibName, db_->ConnectionDialect(), db_->Params);
    }
    return c;
}

bool BlockConnection::Close() {
    // Returns false when nothing was closed: a borrowed connection, and the one named kUserDbName,
    // are refused.
    if (borrowed_ || name_ == kUserDbName) return false;
    if (kind_ == ctODBC) {
        // Disconnects explicitly, because resetting the pointer only drops this reference while a
        // query may still share the handle.
        if (odbc_) odbc_->disconnect();
        odbc_.reset();
        return true;
    }
    if (!IsFirebird()) return false;
    // The transaction must end before its database closes, which rolls back uncommitted work. tr_
    // pointed at it and is cleared as well. db_ stays, so GetProp can still answer from the stored
    // settings.
    ownTr_.reset();
    tr_ = nullptr;
    if (ownDb_) ownDb_->Close();
    return true;
}

bool BlockConnection::IsActive() const {
    if (kind_ == ctODBC) return odbc_ && odbc_->connected();
    return db_ && db_->Connected();
}

// Like Commit and Rollback below, does nothing when the transaction is already in the wanted
// state, so repeated calls do no harm.
void BlockConnection::StartTransaction() {
    if (IsFirebird() && tr_ && !tr_->Active()) tr_->Start();
}

void BlockConnection::Commit() {
    if (IsFirebird() && tr_ && tr_->Active()) tr_->Commit();
}

void BlockConnection::Rollback() {
    if (IsFirebird() && tr_ && tr_->Active()) tr_->Rollback();
}

std::unique_ptr<ConnectionQuery> BlockConnection::NewQuery() const {
    if (kind_ == ctODBC) {
        if (!odbc_) throw BlockError(BlockError::Kind::Operation, "The connection is closed");
        return NewOdbcQuery(odbc_, bidirectional_, cursorType_);
    }
    if (!IsFirebird() || !db_ || !tr_) throw BlockError(BlockError::Kind::Operation, "The connection is closed");
    return NewFirebirdQuery(kind_, *db_, *tr_);
}

// Returns the first entry whose key matches in any case, or an empty text. It reads db_ unchecked;
// GetProp tests it beforehand.
std::string BlockConnection::ParamEntry(const char* key) const {
    const std::string prefix = std::string(key) + "=";
    for (const std::string& line : db_->Params) {
        const std::string t = trim(line);
        if (t.size() >= prefix.size() && utf8::equalNoCase(t.substr(0, prefix.size()), prefix))
            return t.substr(prefix.size());
    }
    return {};
}

Value BlockConnection::GetProp(const std::string& name) const {
    // Decided before the name is looked at, so here even an unknown property gives NULL and no
    // error.
    if (!IsFirebird()) return Value();
    if (!db_) throw BlockError(BlockError::Kind::Operation, "The connection is closed");
    const std::string key = utf8::toUpper(trim(name));
    // Called only by the properties that need a live attachment; those raise when disconnected,
    // while the others still answer.
    auto info = [&] {
        if (!db_->Connected()) throw BlockError(BlockError::Kind::Operation, "Database not connected");
        return db_->Handle().info();
    };
    // Before connecting this is the dialect asked for, which may be 0.
    if (key == "DBSQLDIALECT") return Value::int32(db_->Connected() ? db_->ConnectionDialect() : db_->SQLDialect);
    if (key == "ROWSAFFECTED") return Value::integer(LastRowsAffected);
    if (key == "CLIENTLIB") return Value::text(db_->ClientLibName);
    // The server part of the database name: empty for a local (embedded) path.
    if (key == "SERVERNAME" || key == "HOSTNAME") return Value::text(ExtractServerName(db_->DatabaseName));
    if (key == "FILENAME") return Value::text(info().fileName);
    if (key == "DBNAME") return Value::text(db_->DatabaseName);
    // The password never leaves the connection in the clear.
    if (key == "PASSWORD") return Value::text(ParamEntry("password").empty() ? "" : "********");
    if (key == "USERNAME" || key == "USER_NAME" || key == "USER") return Value::text(ParamEntry("user_name"));
    if (key == "NAMES" || key == "LC_CTYPE") return Value::text(ParamEntry("lc_ctype"));
    if (key == "SERVERVERSION") return Value::text(info().serverVersion);
    if (key == "PAGESIZE" || key == "PAGE_SIZE") return Value::int32(info().pageSize);
    if (key == "SWEEP" || key == "SWEEPINTERVAL") return Value::int32(info().sweepInterval);
    if (key == "ODSMINORVERSION") return Value::int32(info().odsMinor);
    if (key == "ODSMAJORVERSION") return Value::int32(info().odsMajor);
    if (key == "TRPARAMS") return Value::text(tr_ ? tr_->Params() : std::string());
    throw BlockError(BlockError::Kind::Argument, "Unknown connection property: " + name);
}

// TRPARAMS is the only property that can be set; other names are ignored without an error, unlike
// in GetProp.
void BlockConnection::SetProp(const std::string& name, const Value& value) {
    if (!IsFirebird() || !tr_ || utf8::toUpper(trim(name)) != "TRPARAMS") return;
    // Parameters take effect when a transaction starts, so the running one is ended first. It is
    // committed, which makes its pending changes permanent.
    if (tr_->Active()) tr_->Commit();
    tr_->SetParams(value.isNull() ? std::string() : toText(value));
}

namespace {

fbapi::AttachParams attachParams(const DatabaseFileParams& p) {
    fbapi::AttachParams a;
    a.clientLibrary = p.clientLib;
    a.database = p.dbName;
    a.user = p.user;
    a.password = p.password;
    a.pageSize = p.pageSize;
    a.defaultCharset = p.lcCtype;
    a.sqlDialect = p.dialect;
    return a;
}

}  // namespace

void CreateBlockDatabase(const DatabaseFileParams& params) {
    fbapi::Database db = fbapi::Database::create(attachParams(params));
    // Creating leaves an attachment open; it is released so that the new database can be opened by
    // a connection of its own.
    db.detach();
}

void DropBlockDatabase(const DatabaseFileParams& params) {
    fbapi::AttachParams a = attachParams(params);
    // Page size and default character set describe a new database and are cleared, as this one
    // already exists. Dropping works on an open attachment, hence the attach before it.
    a.pageSize = 0;
    a.defaultCharset.clear();
    fbapi::Database db = fbapi::Database::attach(a);
    db.drop();
}

}  // namespace tarnwick::block::data
