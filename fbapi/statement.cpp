/*
 * Prepares, runs and reads SQL statements through the client library's descriptor areas. prepare()
 * rewrites named parameters, has the server describe outputs and inputs, and turns those into
 * columns, params and bound value slots. execute() sends the input slots and leaves either one
 * finished row or an open cursor, and fetch() hands out rows from either. That order is required:
 * execute() refuses an unprepared statement, and fetch() returns false when nothing is waiting.
 * Calls on the statement handle are made under the attachment's mutex, which its statements share.
 */
#include "fbapi/statement.h"

#include "fbapi/database.h"
#include "fbapi/error.h"
#include "fbapi/named_params.h"
#include "fbapi/statement_impl.h"
#include "fbapi/text_util.h"
#include "fbapi/transaction.h"

#include <cstring>

namespace fbapi {

namespace {

// Never yields SelectableBlock: the server has no code for it, and prepare() sets it from the
// text. Codes not listed give Unknown, which does not stop a statement from being executed.
StatementType typeFromInfo(int code) {
    switch (code) {
        case isc_info_sql_stmt_select: return StatementType::Select;
        case isc_info_sql_stmt_insert: return StatementType::Insert;
        case isc_info_sql_stmt_update: return StatementType::Update;
        case isc_info_sql_stmt_delete: return StatementType::Delete;
        case isc_info_sql_stmt_ddl: return StatementType::Ddl;
        case isc_info_sql_stmt_get_segment: return StatementType::GetSegment;
        case isc_info_sql_stmt_put_segment: return StatementType::PutSegment;
        case isc_info_sql_stmt_exec_procedure: return StatementType::ExecProcedure;
        case isc_info_sql_stmt_start_trans: return StatementType::StartTransaction;
        case isc_info_sql_stmt_commit: return StatementType::Commit;
        case isc_info_sql_stmt_rollback: return StatementType::Rollback;
        case isc_info_sql_stmt_select_for_upd: return StatementType::SelectForUpdate;
        case isc_info_sql_stmt_set_generator: return StatementType::SetGenerator;
        case isc_info_sql_stmt_savepoint: return StatementType::Savepoint;
        default: return StatementType::Unknown;
    }
}

// Expects the code without its lowest bit, the nullable flag; with the bit still set no case would
// match and the result would be Null.
FieldType fieldType(short sqlType) {
    switch (sqlType) {
        case SQL_TEXT: return FieldType::Char;
        case SQL_VARYING: return FieldType::Varchar;
        case SQL_SHORT: return FieldType::SmallInt;
        case SQL_LONG: return FieldType::Integer;
        case SQL_INT64: return FieldType::BigInt;
        case SQL_FLOAT: return FieldType::Float;
        case SQL_DOUBLE: case SQL_D_FLOAT: return FieldType::Double;
        case SQL_TYPE_DATE: return FieldType::Date;
        case SQL_TYPE_TIME: return FieldType::Time;
        case SQL_TIMESTAMP: return FieldType::Timestamp;
        case SQL_BLOB: return FieldType::Blob;
        case SQL_ARRAY: return FieldType::Array;
        case SQL_BOOLEAN: return FieldType::Boolean;
        default: return FieldType::Null;
    }
}

// Accepts blanks and comments before and between the two words, in any letter case.
bool startsWithExecuteBlock(std::string_view sql) {
    // The rewritten text has no leading comments worth parsing twice: look at the first two words.
    std::size_t p = 0;
    auto skipBlanks = [&] {
        for (;;) {
            while (p < sql.size() && (sql[p] == ' ' || sql[p] == '\t' || sql[p] == '\r' || sql[p] == '\n')) ++p;
            if (sql.substr(p, 2) == "--") {
                p = sql.find('\n', p);
                // p must stay within the text, because substr() throws when it starts beyond the
                // end.
                if (p == std::string_view::npos) p = sql.size();
            } else if (sql.substr(p, 2) == "/*") {
                p = sql.find("*/", p);
                p = p == std::string_view::npos ? sql.size() : p + 2;
            } else {
                return;
            }
        }
    };
    skipBlanks();
    if (!equalsNoCase(sql.substr(p, 7), "EXECUTE")) return false;
    p += 7;
    const std::size_t before = p;
    skipBlanks();
    // At least one blank or comment has to separate the words, so "EXECUTEBLOCK" is not accepted.
    return p > before && equalsNoCase(sql.substr(p, 5), "BLOCK");
}

}  // namespace

// ---- SqlDa ----

void SqlDa::resize(int count) {
    // The area keeps room for at least one variable, even for a statement that has none. Resizing
    // discards the old description, so the caller has to ask for it again.
    if (count < 1) count = 1;
    raw_ = std::make_unique<char[]>(XSQLDA_LENGTH(count));
    std::memset(raw_.get(), 0, XSQLDA_LENGTH(count));
    get()->version = SQLDA_VERSION1;
    get()->sqln = static_cast<ISC_SHORT>(count);
}

// Gives each described variable its place in one shared data block and a slot to reach it by.
// Afterwards the descriptor points into the slots and the slots into the descriptor, so neither
// may be resized without binding again.
void SqlDa::bind(std::vector<Slot>& slots) {
    XSQLDA* da = get();
    // The vector gets its final size before any address is taken; growing it later would leave the
    // null flag pointers dangling.
    slots.assign(da->sqld, Slot{});
    std::size_t total = 0;
    auto room = [](const XSQLVAR& v) {
        // A VARCHAR stores a two-byte length before its text. VARCHAR(10) with one byte per
        // character needs 12 bytes and takes 16 after rounding.
        std::size_t n = static_cast<std::size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        // Rounding up to a multiple of 8 keeps 64-bit integers and doubles aligned wherever they
        // come in the row.
        return (n + 7) & ~std::size_t{7};
    };
    for (int i = 0; i < da->sqld; ++i) total += room(da->sqlvar[i]);
    // The extra 8 bytes keep the block from being empty when there are no variables.
    data_ = std::make_unique<char[]>(total + 8);
    std::memset(data_.get(), 0, total + 8);
    char* p = data_.get();
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        Slot& s = slots[i];
        s.var = &v;
        // The lowest bit only says whether the value may be null; the rest is the type.
        s.type = static_cast<short>(v.sqltype & ~1);
        s.length = v.sqllen;
        s.scale = v.sqlscale;
        s.subType = v.sqlsubtype;
        s.data = p;
        p += room(v);
        // Every variable gets a null flag so that any parameter can be NULL.
        v.sqltype = static_cast<ISC_SHORT>(s.type | 1);
        v.sqldata = s.data;
        v.sqlind = &s.nullFlag;
    }
}

// Has to run before SqlDa::bind(), which sets the nullable bit on each variable and so hides what
// the server reported.
Column describe(const XSQLVAR& v) {
    Column c;
    // The names are not zero-terminated; their length field counts, and a negative one is treated
    // as 0.
    c.name.assign(v.sqlname, static_cast<std::size_t>(std::max<short>(0, v.sqlname_length)));
    c.relation.assign(v.relname, static_cast<std::size_t>(std::max<short>(0, v.relname_length)));
    c.owner.assign(v.ownname, static_cast<std::size_t>(std::max<short>(0, v.ownname_length)));
    c.alias.assign(v.aliasname, static_cast<std::size_t>(std::max<short>(0, v.aliasname_length)));
    c.sqlType = static_cast<short>(v.sqltype & ~1);
    c.type = fieldType(c.sqlType);
    c.subType = v.sqlsubtype;
    c.scale = v.sqlscale;
    c.size = v.sqllen;
    c.nullable = (v.sqltype & 1) != 0;
    if (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) {
        // For text the subtype's low byte is the character set and the byte above it the
        // collation: 260 is 256 + 4, character set 4, UTF8.
        c.charset = v.sqlsubtype & 0xFF;
        c.scale = 0;
    } else if (c.sqlType == SQL_BLOB) {
        c.charset = v.sqlscale & 0xFF;  // the client keeps a blob's character set in sqlscale
        c.scale = 0;
    }
    return c;
}

// An expression or a constant has no table behind it and gives an empty string.
std::string Column::origin() const {
    if (relation.empty() || name.empty()) return {};
    return relation + "." + name;
}

// Character set 1 is OCTETS, which holds raw bytes, so such columns count as binary. Among blobs
// just subtype 1 is text.
bool Column::isText() const {
    if (type == FieldType::Char || type == FieldType::Varchar) return charset != 1;
    return type == FieldType::Blob && subType == 1;
}

// Gives an empty string for ids not listed. The results are string literals, so callers may keep
// the pointer.
const char* charsetName(int id) {
    switch (id) {
        case 0: return "NONE";
        case 1: return "OCTETS";
        case 2: return "ASCII";
        case 3: return "UNICODE_FSS";
        case 4: return "UTF8";
        case 5: return "SJIS_0208";
        case 6: return "EUCJ_0208";
        case 9: return "DOS737";
        case 10: return "DOS437";
        case 11: return "DOS850";
        case 12: return "DOS865";
        case 13: return "DOS860";
        case 14: return "DOS863";
        case 15: return "DOS775";
        case 16: return "DOS858";
        case 17: return "DOS862";
        case 18: return "DOS864";
        case 19: return "NEXT";
        case 21: return "ISO8859_1";
        case 22: return "ISO8859_2";
        case 23: return "ISO8859_3";
        case 34: return "ISO8859_4";
        case 35: return "ISO8859_5";
        case 36: return "ISO8859_6";
        case 37: return "ISO8859_7";
        case 38: return "ISO8859_8";
        case 39: return "ISO8859_9";
        case 40: return "ISO8859_13";
        case 44: return "KSC_5601";
        case 45: return "DOS852";
        case 46: return "DOS857";
        case 47: return "DOS861";
        case 48: return "DOS866";
        case 49: return "DOS869";
        case 50: return "CYRL";
        case 51: return "WIN1250";
        case 52: return "WIN1251";
        case 53: return "WIN1252";
        case 54: return "WIN1253";
        case 55: return "WIN1254";
        case 56: return "BIG_5";
        case 57: return "GB_2312";
        case 58: return "WIN1255";
        case 59: return "WIN1256";
        case 60: return "WIN1257";
        case 63: return "KOI8R";
        case 64: return "KOI8U";
        case 65: return "WIN1258";
        case 66: return "TIS620";
        case 67: return "GBK";
        case 68: return "CP943C";
        case 69: return "GB18030";
        default: return "";
    }
}

// The switch has no default, so a compiler can warn when a new enumerator is missing; the return
// after it covers values outside the enumeration.
const char* statementTypeName(StatementType type) {
    switch (type) {
        case StatementType::Unknown: return "unknown";
        case StatementType::Select: return "select";
        case StatementType::SelectForUpdate: return "select for update";
        case StatementType::SelectableBlock: return "selectable block";
        case StatementType::Insert: return "insert";
        case StatementType::Update: return "update";
        case StatementType::Delete: return "delete";
        case StatementType::Ddl: return "DDL";
        case StatementType::ExecProcedure: return "execute procedure";
        case StatementType::StartTransaction: return "start transaction";
        case StatementType::Commit: return "commit";
        case StatementType::Rollback: return "rollback";
        case StatementType::SetGenerator: return "set generator";
        case StatementType::Savepoint: return "savepoint";
        case StatementType::GetSegment: return "get segment";
        case StatementType::PutSegment: return "put segment";
    }
    return "unknown";
}

// ---- Statement ----

Statement::Statement(const Database& db) : d_(std::make_unique<Impl>()) {
    // Shares ownership of the attachment, so its record outlives the Database object for as long
    // as the statement needs it.
    d_->att = db.attachment();
    if (!d_->att) throw Error("The database is not attached");
}

Statement::Statement(const Transaction& tr, std::string_view sql, bool namedParams) : d_(std::make_unique<Impl>()) {
    d_->att = tr.attachment();
    prepare(tr, sql, namedParams);
}

Statement::~Statement() {
    // d_ is empty after a move, and without an attachment handle the server has already released
    // the statement along with the connection.
    if (d_ && d_->handle && d_->att && d_->att->handle) {
        std::lock_guard lock(d_->att->mutex);
        ISC_STATUS_ARRAY status;
        d_->api().isc_dsql_free_statement(status, &d_->handle, DSQL_drop);  // a destructor cannot raise
    }
}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The temporary takes over the old state, and its destructor drops the old statement on
        // the server. Replacing d_ directly would skip ~Statement and with it that call.
        Statement old(std::move(*this));
        d_ = std::move(other.d_);
    }
    return *this;
}

// Can be called again for a new text; the statement handle is kept and reused. The transaction is
// needed for preparing, and execute() may be given another one of the same attachment.
void Statement::prepare(const Transaction& tr, std::string_view sql, bool namedParams) {
    if (tr.attachment() != d_->att) throw Error("The transaction belongs to another attachment");
    if (!tr.active()) throw Error("The transaction is not active");
    Impl& d = *d_;
    const ClientApi& api = d.api();
    std::lock_guard lock(d.att->mutex);
    d.att->requireAttached();
    d.freeCursor();
    // Cleared first and set again on the last line, so a failure in between leaves a statement
    // that execute() refuses.
    d.prepared = false;
    d.sql = sql;
    if (namedParams) {
        RewrittenSql r = rewriteNamedParams(sql);
        d.preparedSql = std::move(r.sql);
        d.names = std::move(r.names);
    } else {
        d.preparedSql = sql;
        // Names of an earlier text must go, as their number also sizes the input area below.
        d.names.clear();
    }
    ISC_STATUS_ARRAY status;
    if (!d.handle) {
        api.isc_dsql_allocate_statement(status, &d.att->handle, &d.handle);
        check(api, status);
    }
    // A first guess that spares a second call for up to 20 columns.
    d.out.resize(20);
    // Length 0: the text is zero-terminated, so statements longer than 64 KB pass too.
    api.isc_dsql_prepare(status, tr.handle(), &d.handle, 0, d.preparedSql.c_str(), d.dialect(), d.out.get());
    check(api, status);
    // sqld is the number the server has, sqln the number there was room for. A select of 35
    // columns reports 35 against 20, so the area grows and is described again.
    if (d.out.get()->sqld > d.out.get()->sqln) {
        d.out.resize(d.out.get()->sqld);
        api.isc_dsql_describe(status, &d.handle, d.dialect(), d.out.get());
        check(api, status);
    }
    // The names give the expected count. Without rewriting there are none, and several "?" then
    // take the second pass below.
    d.in.resize(std::max<int>(1, static_cast<int>(d.names.size())));
    api.isc_dsql_describe_bind(status, &d.handle, d.dialect(), d.in.get());
    check(api, status);
    if (d.in.get()->sqld > d.in.get()->sqln) {
        d.in.resize(d.in.get()->sqld);
        api.isc_dsql_describe_bind(status, &d.handle, d.dialect(), d.in.get());
        check(api, status);
    }

    const char item[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    api.isc_dsql_sql_info(status, &d.handle, sizeof item, item, sizeof info, info);
    check(api, status);
    d.type = StatementType::Unknown;
    // The answer is the item code, a two-byte length and the value; with any other item the type
    // stays Unknown.
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = static_cast<short>(api.isc_vax_integer(info + 1, 2));
        d.type = typeFromInfo(static_cast<int>(api.isc_vax_integer(info + 3, len)));
    }
    // A block that returns rows is reported as a select, and just the text tells the two apart.
    if (d.type == StatementType::Select && startsWithExecuteBlock(d.preparedSql)) d.type = StatementType::SelectableBlock;

    d.columns.clear();
    d.params.clear();
    // The columns are described before bind() changes the nullable bits of the same variables.
    for (int i = 0; i < d.out.get()->sqld; ++i) d.columns.push_back(describe(d.out.get()->sqlvar[i]));
    for (int i = 0; i < d.in.get()->sqld; ++i) d.params.push_back(describe(d.in.get()->sqlvar[i]));
    d.out.bind(d.outSlots);
    d.in.bind(d.inSlots);
    // A parameter that is never set is sent as NULL; -1 is the library's mark for it.
    for (auto& s : d.inSlots) s.nullFlag = -1;
    // A text with no named parameters keeps "?" unnamed; the server may count differently
    // (e.g. no rewriting), so names only hold when they match the described count.
    if (d.names.size() != d.inSlots.size()) d.names.assign(d.inSlots.size(), std::string());
    // Blobs waiting for the previous text's parameters have no place in the new one.
    d.anyPendingBlob = false;
    d.hasRow = false;
    d.prepared = true;
}

bool Statement::prepared() const { return d_->prepared; }
const std::string& Statement::sql() const { return d_->sql; }
const std::string& Statement::preparedSql() const { return d_->preparedSql; }
StatementType Statement::type() const { return d_->type; }
const std::vector<Column>& Statement::columns() const { return d_->columns; }
const std::vector<Column>& Statement::params() const { return d_->params; }
const std::vector<std::string>& Statement::paramNames() const { return d_->names; }
std::shared_ptr<detail::Attachment> Statement::attachment() const { return d_->att; }

// Aliases are searched before column names, without regard to case, and the first match wins. In
// "SELECT A AS B, B AS C" the name "B" gives 0, the column with that alias. Returns -1 when
// nothing matches.
int Statement::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < d_->columns.size(); ++i)
        if (equalsNoCase(d_->columns[i].alias, name)) return static_cast<int>(i);
    for (std::size_t i = 0; i < d_->columns.size(); ++i)
        if (equalsNoCase(d_->columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Gives the first position of a name; one used several times in the text has further positions
// with the same name in paramNames().
int Statement::paramIndex(std::string_view name) const {
    for (std::size_t i = 0; i < d_->names.size(); ++i)
        if (equalsNoCase(d_->names[i], name)) return static_cast<int>(i);
    return -1;
}

std::string Statement::plan() const {
    if (!d_->prepared) throw Error("The statement is not prepared");
    const ClientApi& api = d_->api();
    const char item[] = {isc_info_sql_get_plan};
    std::vector<char> buffer(4096);
    for (;;) {
        ISC_STATUS_ARRAY status;
        {
            // The lock covers just the client call; looking at the answer needs no other statement
            // to wait.
            std::lock_guard lock(d_->att->mutex);
            api.isc_dsql_sql_info(status, &d_->handle, sizeof item, item, static_cast<short>(buffer.size()), buffer.data());
        }
        check(api, status);
        if (buffer[0] == isc_info_truncated && buffer.size() < 32000) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A statement without a plan gives an empty string, not an error.
        if (buffer[0] != isc_info_sql_get_plan) return {};
        const auto len = static_cast<std::size_t>(api.isc_vax_integer(buffer.data() + 1, 2));
        // The text follows a three-byte header, and the reported length is capped at what the
        // buffer holds.
        std::string plan(buffer.data() + 3, std::min(len, buffer.size() - 3));
        return std::string(trim(plan));
    }
}

// Takes no lock of its own: prepare(), execute(), fetch() and close() call it with the
// attachment's mutex held.
void Statement::Impl::freeCursor() {
    if (!cursorOpen) return;
    // The flags change before the call, so the cursor counts as closed even when an error is
    // raised.
    cursorOpen = false;
    hasRow = false;
    ISC_STATUS_ARRAY status;
    // Closes the cursor but keeps the prepared statement, unlike DSQL_drop in the destructor.
    api().isc_dsql_free_statement(status, &handle, DSQL_close);
    // A cursor whose transaction has ended is already closed by the server.
    if (status[1] && status[1] != isc_dsql_cursor_close_err) check(api(), status);
}

// May be repeated without preparing again; the input slots keep their values between runs.
void Statement::execute(const Transaction& tr) {
    Impl& d = *d_;
    if (!d.prepared) throw Error("The statement is not prepared");
    if (tr.attachment() != d.att) throw Error("The transaction belongs to another attachment");
    if (!tr.active()) throw Error("The transaction is not active");
    const ClientApi& api = d.api();
    std::lock_guard lock(d.att->mutex);
    d.att->requireAttached();
    // Rows left from the previous run are given up here, since the handle cannot open a second
    // cursor.
    d.freeCursor();
    d.singletonRow = false;
    d.hasRow = false;
    d.tr = *tr.handle();
    // Blobs are written in the transaction that runs the statement, and before it, so that they
    // exist when it refers to them.
    if (d.anyPendingBlob) d.writeBlobs(tr.handle());
    ISC_STATUS_ARRAY status;
    // A procedure with outputs returns its one row with the call itself and opens no cursor, so
    // the output area has to be passed along.
    const bool withOutputs = d.type == StatementType::ExecProcedure && !d.outSlots.empty();
    if (withOutputs)
        api.isc_dsql_execute2(status, tr.handle(), &d.handle, d.dialect(), d.in.get(), d.out.get());
    else
        api.isc_dsql_execute(status, tr.handle(), &d.handle, d.dialect(), d.in.get());
    check(api, status);
    // Set after check(), so a failed run leaves neither a row nor a cursor. Statements without
    // outputs set neither flag.
    if (withOutputs) d.singletonRow = true;
    else if (!d.outSlots.empty()) d.cursorOpen = true;
}

// Returns true when a row is in the output slots. Each fetch from a cursor overwrites the same
// slots, so values have to be read before the next call.
bool Statement::fetch() {
    Impl& d = *d_;
    // The row is already in the slots from execute(). It is handed out once; the next call finds
    // no cursor and returns false.
    if (d.singletonRow) {
        d.singletonRow = false;
        d.hasRow = true;
        return true;
    }
    if (!d.cursorOpen) {
        d.hasRow = false;
        return false;
    }
    const ClientApi& api = d.api();
    std::lock_guard lock(d.att->mutex);
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = api.isc_dsql_fetch(status, &d.handle, d.dialect(), d.out.get());
    // 100 is the library's code for "no more rows". The cursor is closed at once, and later calls
    // return false without asking the server.
    if (rc == 100) {
        d.freeCursor();
        return false;
    }
    if (rc) {
        // Cleared before check() raises, so the slots are not taken for a valid row.
        d.hasRow = false;
        check(api, status);
    }
    d.hasRow = true;
    return true;
}

// Ends reading but leaves the statement prepared, ready for another execute(). The flags are
// cleared here as well because freeCursor() does nothing when no cursor is open.
void Statement::close() {
    std::lock_guard lock(d_->att->mutex);
    d_->singletonRow = false;
    d_->hasRow = false;
    d_->freeCursor();
}

bool Statement::cursorOpen() const { return d_->cursorOpen; }

// Adds up inserted, updated and deleted rows. With 2 inserts, 3 updates and 10 rows read the
// result is 5; an unprepared statement gives 0.
std::int64_t Statement::rowsAffected() const {
    if (!d_->prepared) return 0;
    const ClientApi& api = d_->api();
    const char item[] = {isc_info_sql_records};
    char buffer[64] = {};
    ISC_STATUS_ARRAY status;
    {
        std::lock_guard lock(d_->att->mutex);
        api.isc_dsql_sql_info(status, &d_->handle, sizeof item, item, sizeof buffer, buffer);
    }
    check(api, status);
    if (buffer[0] != isc_info_sql_records) return 0;
    std::int64_t total = 0;
    // The outer item code and its two length bytes come first; the single counts follow.
    const char* p = buffer + 3;
    const char* end = buffer + sizeof buffer;
    // Each count is a kind byte, a two-byte length and the number, so a four-byte count moves p by
    // 7. The loop needs room for those three header bytes before it reads them.
    while (p + 3 <= end && *p != isc_info_end) {
        const char kind = *p;
        const short len = static_cast<short>(api.isc_vax_integer(p + 1, 2));
        // A count reaching past the buffer is not read, and the total so far is returned.
        if (p + 3 + len > end) break;
        const auto count = api.isc_vax_integer(p + 3, len);
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            total += count;
        p += 3 + len;
    }
    return total;
}

}  // namespace fbapi
