// uvac_CopyData: the rows of a SELECT on any block connection (Firebird or ODBC) inserted into a
// table of a Firebird connection, through one INSERT prepared once with exactly bound values,
// committed in batches, with an optional callback block per row.
#include "fbapi/error.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/text_routines.h"

#include <charconv>

namespace tarnwick::block {

namespace {

using data::BlockConnection;
using data::ConnectionQuery;

constexpr int kBlobFieldType = 261;
// Also the batch size when CommitAfter is given but unusable.
constexpr std::int64_t kDefaultCommitAfter = 500;

// Being noreturn, it can end a function that must return a value, as in Switch, and code after a
// failed check may rely on the check.
[[noreturn]] void Fail(const std::string& message) { throw BlockError(BlockError::Kind::Argument, message); }

// Reads an option once and removes its item. A switch is on when bare or 1, TRUE, YES; off when
// absent or 0, FALSE, NO; any other value is refused before anything is written.
class CopyOptions {
public:
    explicit CopyOptions(const std::string& text) { list_.SetOptionsText(text); }

    // Returns the text after the equals sign, or "1" for a bare item, so a bare switch reads as
    // on. Only the first item of that name is removed, and present tells an absent option from an
    // empty value.
    std::string Take(std::string_view name, bool& present) {
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            // A copy, because Erase replaces the whole list and the item is still read afterwards.
            const std::string item = list_[i];
            if (!SameText(Trim(TMyStringList::NameOf(item)), name)) continue;
            present = true;
            Erase(i);
            return item.find('=') == std::string::npos ? std::string("1") : TMyStringList::ValueOf(item);
        }
        present = false;
        return {};
    }
    // The value is trimmed and upper-cased first, so "EmptyTable= yes" is on. An item with an
    // equals sign but nothing after it matches neither group and is refused.
    bool Switch(std::string_view name) {
        bool present = false;
        const std::string value = UpperCase(Trim(Take(name, present)));
        if (!present) return false;
        if (value == "1" || value == "TRUE" || value == "YES") return true;
        if (value == "0" || value == "FALSE" || value == "NO") return false;
        Fail("Invalid value of option " + std::string(name) + ": " + value);
    }
    // Unlike a switch, a bad value is not an error. The whole text must be a number of at least 1:
    // "1000" gives 1000, while "10x", "0", an overflowing number or no option give 500. A bare
    // CommitAfter reads as "1" and commits after every row.
    std::int64_t CommitAfter() {
        bool present = false;
        const std::string value = Trim(Take("CommitAfter", present));
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        return ec == std::errc() && end == value.data() + value.size() && n >= 1 ? n : kDefaultCommitAfter;
    }

private:
    void Erase(std::size_t at) {
        TMyStringList rest;
        for (std::size_t i = 0; i < list_.Count(); ++i)
            if (i != at) rest.Add(list_[i]);
        list_ = std::move(rest);
    }
    TMyStringList list_;
};

// Gives null both for a null argument and for a handle that finds no connection; the caller turns
// that into its own message.
BlockConnection* ConnectionArg(CallContext& c, std::size_t i) {
    const Value& v = c.arg(i);
    if (v.isNull()) return nullptr;
    return data::DataOf(c.block).Handles().find<BlockConnection>(v);
}

// The source's value for a destination column: blobs as text, ODBC booleans as 1 or 0; texts are
// UTF-8 between the two queries, each converting at its own connection.
Value ColumnValue(ConnectionQuery& source, int i, const BlockConnection::TableField& column) {
    if (source.IsNull(i)) return Value();
    Value v = source.FieldValue(i);
    if (v.isNull()) return v;
    // This comes before the boolean step, so an ODBC boolean bound for a blob column is already
    // text and is not turned into 1 or 0.
    if (column.fieldType == kBlobFieldType && v.type() != ValueType::Text) v = Value::text(toText(v));
    if (source.Kind() == data::ctODBC && v.type() == ValueType::Boolean) return Value::int32(v.asBoolean() ? 1 : 0);
    return v;
}

// Checks arguments and options first, then opens the source, since a missing table is created from
// the open query, and only then empties and fills the table. The result stays null until a batch
// or the whole copy is committed.
void uvac_CopyData(CallContext& c) {
    c.result = Value();
    BlockConnection* source = ConnectionArg(c, 0);
    if (!source) Fail("Invalid source connection.");
    BlockConnection* destination = ConnectionArg(c, 1);
    if (!destination) Fail("Invalid destination connection.");
    if (!destination->IsFirebird()) Fail("Destination connection must be InterBase/Firebird connection.");
    if (!destination->Database() || !destination->Database()->Connected())
        Fail("The destination connection is not connected.");
    const std::string tableArg = c.arg(2).isNull() ? std::string() : toText(c.arg(2));
    const std::string select = c.arg(3).isNull() ? std::string() : toText(c.arg(3));
    // Comments are stripped before the test, so a leading comment is accepted, but the first word
    // must be SELECT followed by a blank or control character; a query starting with WITH is
    // refused.
    if (!CachedRegExpr(R"((?i)^SELECT[\x01-\x20]+)").Matches(Trim(RemoveSQLComments(select, true))))
        Fail("Invalid SELECT statement.");

    CopyOptions options(c.arg(4).isNull() ? std::string() : toText(c.arg(4)));
    const std::int64_t commitAfter = options.CommitAfter();
    const bool emptyTable = options.Switch("EmptyTable");
    const bool createTable = options.Switch("CreateTable");
    bool dontQuote = options.Switch("DontQuoteIdents");
    ScriptDatabase& db = *destination->Database();
    // Dialect 1 has no quoted identifiers: double quotes delimit strings there, so quoting is
    // turned off whatever the option says.
    if (db.ConnectionDialect() == 1) dontQuote = true;

    std::unique_ptr<ConnectionQuery> query = source->NewQuery();
    query->SetParamCheck(true);
    query->SetSql(select);
    if (source->IsFirebird()) source->StartTransaction();
    query->Prepare();
    // Each :NAME takes the calling block's variable of that name, on ODBC as on Firebird.
    for (int i = 0, n = query->ParamCount(); i < n; ++i) {
        const std::string name = query->ParamName(i);
        // A parameter without a name, or without a matching variable, is left unset here.
        if (VarValue* var = name.empty() ? nullptr : c.block->FindValue(name)) query->SetParamValue(i, var->value());
    }
    // The copy loop reads fields before its first Next, so the query must already stand on the
    // first row once opened.
    query->SetGoToFirstRecord(true);
    query->Open();

    // Follows Firebird's naming rule: customers becomes CUSTOMERS, while "Customers" in double
    // quotes loses the quotes and keeps its case.
    const std::string table = !tableArg.empty() && tableArg[0] == '"' ? DequoteString(tableArg, '"') : UpperCase(tableArg);
    if (!destination->TableExists(table)) {
        if (!createTable) Fail("There is no " + table + " table in the destination database.");
        if (!destination->CreateTableFromQuery(table, *query, dontQuote)) return;
    }
    std::vector<BlockConnection::TableField> columns = destination->GetTableFields(table, true, !dontQuote);
    const int sourceFields = query->FieldCount();
    // Columns are paired with source fields by position, not by name. With five columns and three
    // fields only the first three columns are filled; with more fields than columns the surplus
    // fields are ignored.
    if (static_cast<int>(columns.size()) > sourceFields) columns.resize(static_cast<std::size_t>(sourceFields));
    std::string names;
    std::string marks;
    for (const auto& column : columns) {
        names += (names.empty() ? "" : ", ") + column.name;
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string target = destination->FormatName(table);

    CallbackBlock callback(*c.block, c.arg(5).isNull() ? std::string() : toText(c.arg(5)));
    // A transaction of the copy's own, made after the source query was opened, so committing it
    // batch by batch does not end the one the source rows are read in.
    ScriptTransaction tr("write, read_committed, rec_version, nowait");
    tr.SetDatabase(&db);
    if (emptyTable) {
        tr.Start();
        tr.ExecuteImmediate(destination->Charset().SqlFromUtf8("DELETE FROM " + target));
        // The deletion is committed by itself, so a copy that fails later does not bring the old
        // rows back.
        tr.Commit();
    }
    auto insert = data::NewFirebirdQuery(destination->Kind(), db, tr);
    insert->SetParamCheck(false);
    insert->SetGoToFirstRecord(false);
    insert->SetSql("INSERT INTO " + target + " (" + names + ")\r\nVALUES (" + marks + ")");
    // Firebird prepares a statement within a transaction, so the start has to come first.
    tr.Start();
    insert->Prepare();

    std::int64_t count = 0;
    // Trails count by the rows inserted since the last commit, which are the ones a rollback
    // loses.
    std::int64_t committed = 0;
    try {
        for (; !query->Eof(); query->Next()) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                insert->SetParamValue(static_cast<int>(i), ColumnValue(*query, static_cast<int>(i), columns[i]));
            insert->Open();
            // Counted only after the INSERT succeeded, so when an INSERT fails, count + 1 in the
            // message is the failing row.
            ++count;
            callback.Notify(Value::integer(count));
            // With 1200 rows and batches of 500, commits fall at 500 and 1000, and the commit
            // after the loop takes the last 200. The INSERT stays prepared across them.
            if (count % commitAfter == 0) {
                tr.Commit();
                committed = count;
                c.result = Value::integer(count);
                tr.Start();
            }
        }
        insert->Close();
        tr.Commit();
    } catch (const std::exception& e) {
        // What came after the last commit goes back, so a run after the fix starts from there.
        insert->Close();
        try {
            tr.Rollback();
        } catch (const std::exception&) {
            // the error that stopped the copy is the one to report
        }
        const std::string message = std::string(e.what()) + "\r\nCopying stopped at row " + std::to_string(count + 1) +
                                    "; rows committed: " + std::to_string(committed) + ".";
        // A database error keeps its type and codes, so code that tells errors apart by them still
        // can; only the message grows. Other exceptions become an Operation error.
        if (const auto* fb = dynamic_cast<const fbapi::Error*>(&e))
            throw fbapi::Error(message, fb->sqlcode(), fb->gdscode(), fb->lines(), fb->sqlstate());
        throw BlockError(BlockError::Kind::Operation, message);
    }
    c.result = Value::integer(count);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_CopyData", uvac_CopyData},
};

}  // namespace

std::span<const BodyEntry> copyDataBodies() { return kBodies; }

}  // namespace tarnwick::block
