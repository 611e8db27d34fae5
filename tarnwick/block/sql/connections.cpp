/*
 * Carries out the statements that open, select and close connections or create and drop databases,
 * and finds the connection on which another statement runs. RunConnectionStatement dispatches by
 * statement kind. An opened connection is owned by the block's list, while the script holds only
 * an integer handle in a variable, which ByHandle maps back to the connection. Statements that
 * name an alias, or nothing, are resolved by StatementConnection instead. Creating or dropping a
 * database uses a temporary ScriptDatabase and leaves the block's connections alone.
 */
#include "tarnwick/block/sql/connections.h"

#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/format_identifier.h"

#include <charconv>
#include <memory>

namespace tarnwick::block {

namespace {

constexpr const char* kTransactionParams = "isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait";

// A connection the block opened itself: it owns its database and transaction.
class NamedConnection final : public TUVABlockConnection {
public:
    using TUVABlockConnection::TUVABlockConnection;
    // Must stay declared before OwnTransaction: members are destroyed in reverse order, so the
    // transaction goes while its database still exists.
    std::unique_ptr<ScriptDatabase> OwnDatabase;
    std::unique_ptr<ScriptTransaction> OwnTransaction;  // ended before its database
};

[[noreturn]] void Fail(const TUVAProcStatement& s, const std::string& message) {
    throw EUVABlockError(message, &s, s.Text);
}

// Finds the first "key=value" entry, ignoring the key's case. Testing for = right after the key
// keeps "user" from matching "username=x", and a value may itself contain =. A missing option and
// an empty one both give an empty text.
std::string Option(const TUVAProcStatement& s, std::string_view key) {
    for (const std::string& p : s.Params)
        if (p.size() > key.size() && p[key.size()] == '=' && SameTextNoCase(std::string_view(p).substr(0, key.size()), key))
            return p.substr(key.size() + 1);
    return {};
}

int Number(const std::string& text) {
    int n = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a number that fits an int; "8k", an empty text and an overflowing
    // number all give 0.
    return ec == std::errc() && ptr == text.data() + text.size() ? n : 0;
}

std::string Trimmed(std::string_view text) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1));
}

// The connection a variable's handle names; an unknown or closed handle is an error.
TUVABlockConnection& ByHandle(TUVABlock& block, const TUVAProcStatement& s, std::size_t target) {
    if (target >= s.Targets.size() || !s.Targets[target]) Fail(s, "The statement names no connection");
    const Value& v = block.Value(*s.Targets[target]).value();
    // NULL, texts and other non-integers become 0, which matches no connection because only
    // positive handles are compared.
    const std::int64_t handle = v.isInteger() ? toInt64(v) : 0;
    for (auto& c : block.Connections())
        if (handle > 0 && c->Handle == handle) return *c;
    Fail(s, "Unknown connection handle: " + displayText(v));
}

// The connection joins the list as the last step. If Open throws, c frees it, and neither the list
// nor the target variable has changed; the handle number is used up all the same, since the caller
// has already incremented it.
void CreateConnection(TUVABlock& block, const TUVAProcStatement& s, int handle) {
    // Trimmed and upper-cased just as StatementConnection treats an alias, because names are
    // compared there exactly.
    auto c = std::make_unique<NamedConnection>(AsciiUpper(Trimmed(Option(s, "alias"))));
    c->Handle = handle;
    c->OwnDatabase = std::make_unique<ScriptDatabase>();
    ScriptDatabase& db = *c->OwnDatabase;
    db.DatabaseName = Option(s, "dbname");
    if (const std::string lib = Option(s, "clientlib"); !lib.empty()) db.ClientLibName = lib;
    db.SQLDialect = Number(Option(s, "dialect"));
    db.Params = {"user_name=" + Option(s, "user"), "password=" + Option(s, "password")};
    if (const std::string cs = Option(s, "lc_ctype"); !cs.empty()) db.Params.push_back("lc_ctype=" + cs);
    db.Open();
    c->OwnTransaction = std::make_unique<ScriptTransaction>(kTransactionParams);
    c->OwnTransaction->SetDatabase(&db);
    c->Plug(&db, c->OwnTransaction.get());
    if (!s.Targets.empty() && s.Targets.front()) block.Value(*s.Targets.front()).assign(Value::int32(handle));
    block.Connections().push_back(std::move(c));
}

void CloseConnection(TUVABlock& block, const TUVAProcStatement& s) {
    TUVABlockConnection& c = ByHandle(block, s, 0);
    // The DEFAULT connection's database and transaction are lent: closing it only detaches them.
    if (&c == block.GetCurrentConnection()) {
        // Returning here keeps the DEFAULT connection in the list and its handle in the variable.
        c.Unplug();
        return;
    }
    // GetCurrentConnection gives the DEFAULT connection, CurrentConnection the one selected by
    // USE. The switch back to DEFAULT must come before the erase, which destroys c and would leave
    // the block pointing at a freed connection.
    if (block.CurrentConnection() == &c) block.SetCurrentConnection(block.GetCurrentConnection());
    auto& list = block.Connections();
    std::erase_if(list, [&c](const auto& p) { return p.get() == &c; });
    // ByHandle has already checked that the first target exists. Setting it to NULL makes a later
    // use of the variable fail as an unknown handle.
    block.Value(*s.Targets.front()).assign(Value());
}

void CreateDatabase(const TUVAProcStatement& s) {
    ScriptDatabase db;
    db.DatabaseName = Option(s, "dbname");
    if (const std::string lib = Option(s, "clientlib"); !lib.empty()) db.ClientLibName = lib;
    // A dialect that is given but is not a positive number becomes 1; without the option the
    // ScriptDatabase keeps its own setting.
    if (const std::string d = Option(s, "dialect"); !d.empty()) db.SQLDialect = Number(d) > 0 ? Number(d) : 1;
    // Collects the clauses that follow the database name, each only when its option is present. A
    // page_size of 8192 adds "PAGE_SIZE 8192 ", while "8k" reads as 0 and adds nothing.
    std::string rest;
    if (const std::string u = Option(s, "user"); !u.empty()) rest += "USER " + SqlStringLiteral(u, false, false) + " ";
    if (const std::string p = Option(s, "password"); !p.empty())
        rest += "PASSWORD " + SqlStringLiteral(p, false, false) + " ";
    if (const std::string n = Option(s, "page_size"); Number(n) > 0) rest += "PAGE_SIZE " + std::to_string(Number(n)) + " ";
    if (const std::string cs = Option(s, "lc_ctype"); !cs.empty())
        rest += "DEFAULT CHARACTER SET " + FormatIdentifier(cs, 3, nullptr);
    db.CreateDatabase(rest);
    // The block gains no connection from this; a script that wants to work in the new database has
    // to open one.
    db.Close();
}

void DropDatabase(const TUVAProcStatement& s) {
    ScriptDatabase db;
    db.DatabaseName = Option(s, "dbname");
    if (const std::string lib = Option(s, "clientlib"); !lib.empty()) db.ClientLibName = lib;
    if (const std::string u = Option(s, "user"); !u.empty()) db.Params.push_back("user_name=" + u);
    if (const std::string p = Option(s, "password"); !p.empty()) db.Params.push_back("password=" + p);
    // Dropping works on an open database, so the attachment comes first, with whichever of user
    // and password were given.
    db.Open();
    db.Drop();
}

}  // namespace

// Returns false for a statement of another kind, leaving it to the caller. nextHandle must start
// at 1 or more, since ByHandle accepts only positive handles.
bool RunConnectionStatement(TUVABlock& block, TUVAProcStatement& s, int& nextHandle) {
    switch (s.Kind) {
        case sk::CreateConnection: CreateConnection(block, s, nextHandle++); return true;
        case sk::Use:
            if (!s.Params.empty() && SameTextNoCase(s.Params.front(), "DEFAULT"))
                block.SetCurrentConnection(block.GetCurrentConnection());
            else
                block.SetCurrentConnection(&ByHandle(block, s, 0));
            return true;
        case sk::CloseConnection: CloseConnection(block, s); return true;
        case sk::CreateDatabase: CreateDatabase(s); return true;
        case sk::DropDatabase: DropDatabase(s); return true;
        default: return false;
    }
}

// An alias takes precedence over the connection selected by USE, and an unknown alias is an error
// with no fallback to the current one.
TUVABlockConnection& StatementConnection(TUVABlock& block, const TUVAProcStatement& s) {
    TUVABlockConnection* c = block.CurrentConnection();
    if (!s.Alias.empty()) {
        c = nullptr;
        const std::string name = AsciiUpper(Trimmed(s.Alias));
        // The loop does not stop at a match, so of several connections with the same name the last
        // in the list is used.
        for (auto& each : block.Connections())
            if (each->Name == name) c = each.get();
        if (!c) Fail(s, "There is no connection with name " + name);
    }
    // The tests run from left to right, each guarding the pointer that the next one follows.
    if (!c || !c->Transaction || !c->Transaction->Database() || !c->Transaction->Database()->Connected())
        Fail(s, s.Alias.empty() ? std::string("There is no active connection.")
                                : "Connection " + AsciiUpper(Trimmed(s.Alias)) + " is not active!");
    return *c;
}

}  // namespace tarnwick::block
