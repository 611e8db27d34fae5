#include "tarnwick/DBComparer/grant.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_roles.h"

namespace tarnwick::dbc {

const char* GrantKindWord(int kind, bool grantee) {
    switch (kind) {
        case gk::View: return grantee ? "VIEW " : "";
        case gk::Trigger: return grantee ? "TRIGGER " : "";
        case gk::Group: return "GROUP ";
        case gk::Procedure: return "PROCEDURE ";
        case gk::Function: return "FUNCTION ";
        case gk::Package: return "PACKAGE ";
        case gk::Generator: return "SEQUENCE ";
        case gk::Exception: return "EXCEPTION ";
        default: return "";
    }
}

namespace {

// A grantee named like a kind word is quoted: bare, TO ROLE would read as the kind.
std::string GranteeText(const TGntData& g) {
    static const char* const kKindWords[] = {"USER", "ROLE", "GROUP", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "VIEW"};
    for (const char* word : kKindWords)
        if (g.Grantee == word) return "\"" + g.Grantee + "\"";
    return g.Grantee == "PUBLIC" ? g.Grantee : g.QuoteName(g.Grantee);
}

}  // namespace

bool KnownGrantKind(int kind) {
    switch (kind) {
        case gk::Table: case gk::View: case gk::Trigger: case gk::Procedure: case gk::Exception: case gk::User:
        case gk::Group: case gk::Role: case gk::Generator: case gk::Function: case gk::Package: return true;
        default: return false;
    }
}

namespace {
struct DdlKind {
    const char* words;
    const char* name;
    int type;
};
constexpr DdlKind kDdlKinds[] = {
    {"TABLE", "SQL$TABLES", 21},       {"VIEW", "SQL$VIEWS", 22},           {"PROCEDURE", "SQL$PROCEDURES", 23},
    {"FUNCTION", "SQL$FUNCTIONS", 24}, {"PACKAGE", "SQL$PACKAGES", 25},     {"GENERATOR", "SQL$GENERATORS", 26},
    {"DOMAIN", "SQL$DOMAINS", 27},     {"EXCEPTION", "SQL$EXCEPTIONS", 28}, {"ROLE", "SQL$ROLES", 29},
    {"CHARACTER SET", "SQL$CHARSETS", 30}, {"COLLATION", "SQL$COLLATIONS", 31}, {"FILTER", "SQL$FILTERS", 32}};
}  // namespace

std::string DdlKindWords(const std::string& sqlName) {
    for (const DdlKind& k : kDdlKinds)
        if (sqlName == k.name) return k.words;
    return {};
}

std::pair<std::string, int> DdlKindOf(const std::string& words) {
    const std::string w = words == "SEQUENCE" ? "GENERATOR" : words;
    for (const DdlKind& k : kDdlKinds)
        if (w == k.words) return {k.name, k.type};
    return {"", -1};
}

std::unique_ptr<TGntData> TGntData::ColumnGrant(int privilege, std::vector<std::string> columns) const {
    auto c = std::make_unique<TGntData>(Objs);
    c->Line = Line;
    c->GrantObject = GrantObject;
    c->GrantObjectKind = GrantObjectKind;
    c->Grantee = Grantee;
    c->Grantor = Grantor;
    c->GranteeKind = GranteeKind;
    c->GrantOption = GrantOption;
    c->Category = Category;
    c->Privileges = privilege;
    c->Columns = std::move(columns);
    return c;
}

std::string TGntData::PrivilegeText() const {
    if ((Privileges & priv::All) == priv::All && !(Privileges & priv::Execute)) return "ALL";
    static const std::pair<int, const char*> kWords[] = {
        {priv::Select, "SELECT"}, {priv::Insert, "INSERT"}, {priv::Update, "UPDATE"},
        {priv::Delete, "DELETE"}, {priv::References, "REFERENCES"}, {priv::Execute, "EXECUTE"}, {priv::Usage, "USAGE"}};
    // A Firebird script writes them in one order, whatever order they were granted in.
    static const std::pair<int, const char*> kFirebirdWords[] = {
        {priv::Delete, "DELETE"}, {priv::Insert, "INSERT"}, {priv::Select, "SELECT"},
        {priv::Update, "UPDATE"}, {priv::References, "REFERENCES"}, {priv::Execute, "EXECUTE"},
        {priv::Usage, "USAGE"}};
    const TDatabaseType kind = GetDatabaseType();
    const bool firebird = kind == TDatabaseType::dbInterBase || kind == TDatabaseType::dbAbstract;
    std::string r;
    for (const auto& [bit, word] : firebird ? kFirebirdWords : kWords)
        if (Privileges & bit) r += (r.empty() ? "" : ", ") + std::string(word);
    return r;
}

std::string TGntData::GetDDL() const {
    if (GetDatabaseType() != TDatabaseType::dbInterBase) {
        std::string other = OtherGrantText(*this);
        if (!other.empty()) return other;
    }
    return GetFirebirdDDL();
}

std::string TGntData::GetFirebirdDDL() const {
    std::string r = "GRANT ";
    if (GrantObjectKind == 13) {
        r += QuoteName(GrantObject) + " TO " + GranteeText(*this);
        return GrantOption ? r + " WITH ADMIN OPTION" : r;
    }
    if (Privileges & priv::Ddl) {
        r += std::string(Privileges & priv::DdlCreate ? "CREATE " : Privileges & priv::DdlAlter ? "ALTER ANY " : "DROP ANY ") +
             DdlKindWords(GrantObject) + " TO " + GrantKindWord(GranteeKind, true) + GranteeText(*this);
        return GrantOption ? r + " WITH GRANT OPTION" : r;
    }
    r += PrivilegeText();
    if (!Columns.empty()) {
        r += " (";
        for (std::size_t i = 0; i < Columns.size(); ++i) r += (i ? ", " : "") + QuoteName(Columns[i]);
        r += ")";
    }
    r += std::string(" ON ") + GrantKindWord(GrantObjectKind, false) + QuoteName(GrantObject) + " TO " +
         GrantKindWord(GranteeKind, true);
    r += GranteeText(*this);
    return GrantOption ? r + " WITH GRANT OPTION" : r;
}

bool ComparedWith(const TGntData& grant, const TObjs& otherSide) {
    return !grant.OwnerGrant || otherSide.SourceKind != 2;
}

}  // namespace tarnwick::dbc
