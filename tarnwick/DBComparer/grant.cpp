/*
 * Writes a grant as GRANT text and decides when two grants are one. The text has two uses: GetDDL
 * gives what a script runs, and for Firebird GetKey gives the text with the grantor spelled out,
 * whoever it is. DefaultGrantor can look at the other side through OtherObjs, so a key can change
 * once the two sides are linked. SettleGrantors therefore belongs after that link: it merges the
 * grants that have become one, removes the spare ones and files the rest again.
 */
#include "tarnwick/DBComparer/grant.h"

#include <algorithm>

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_roles.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

// The words end in a blank so that a name can follow directly, and a kind without a word adds
// nothing. A view or trigger gets its word only after TO: a view granted on reads "ON V", a view
// granted to reads "TO VIEW V".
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
    // PUBLIC is the SQL keyword for every user, not a name, so it goes out without passing through
    // QuoteName.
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
// One row ties the words of a DDL privilege to the server's object name and its type number; the
// two lookups below search the same rows in opposite directions.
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
    // The table holds one row for both spellings: SEQUENCE gives {"SQL$GENERATORS", 26}, and
    // DdlKindWords turns that name back into GENERATOR. The match is exact, so the words must come
    // in capitals with single blanks.
    const std::string w = words == "SEQUENCE" ? "GENERATOR" : words;
    for (const DdlKind& k : kDdlKinds)
        if (w == k.words) return {k.name, k.type};
    return {"", -1};
}

// The given privilege replaces the mask instead of joining it, because a column list in the text
// belongs to one privilege. NamedPrivileges and OwnerGrant are not carried over and keep their
// defaults.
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
    // All is 2 + 4 + 8 + 16 + 64 = 94, so a mask of 94 reads ALL. EXECUTE (32) lies outside it, so
    // 94 + 32 = 126 is spelled out word by word.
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
    // A mask of 18 (INSERT 2, SELECT 16) reads "INSERT, SELECT" from the Firebird table and
    // "SELECT, INSERT" from the other one.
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
    // Without Objs there is no default to compare with, so a grantor that was read is then
    // written.
    const bool named = !Grantor.empty() && GetDatabaseType() == TDatabaseType::dbInterBase &&
                       (!Objs || Grantor != DefaultGrantor(*Objs));
    return FirebirdText(named ? Grantor : std::string());
}

std::string TGntData::FirebirdText(const std::string& grantor) const {
    std::string r = "GRANT ";
    const char* option = " WITH GRANT OPTION";
    // A role grant has neither a privilege list nor ON: "GRANT R TO U", and its option is called
    // ADMIN, not GRANT.
    if (GrantObjectKind == 13) {
        r += QuoteName(GrantObject) + " TO " + GranteeText(*this);
        option = " WITH ADMIN OPTION";
    } else if (Privileges & priv::Ddl) {
        // The object here is a name such as SQL$TABLES, so a mask of 256 on it reads "GRANT CREATE
        // TABLE TO U". One DDL bit is expected: with several set, CREATE wins over ALTER ANY, and
        // that over DROP ANY.
        r += std::string(Privileges & priv::DdlCreate ? "CREATE " : Privileges & priv::DdlAlter ? "ALTER ANY " : "DROP ANY ") +
             DdlKindWords(GrantObject) + " TO " + GrantKindWord(GranteeKind, true) + GranteeText(*this);
    } else {
        r += PrivilegeText();
        // The list comes after the whole privilege text, so it would apply to the last word alone
        // if there were several: "UPDATE (A, B)" needs a grant with one privilege, as ColumnGrant
        // makes it.
        if (!Columns.empty()) {
            r += " (";
            for (std::size_t i = 0; i < Columns.size(); ++i) r += (i ? ", " : "") + QuoteName(Columns[i]);
            r += ")";
        }
        r += std::string(" ON ") + GrantKindWord(GrantObjectKind, false) + QuoteName(GrantObject) + " TO " +
             GrantKindWord(GranteeKind, true) + GranteeText(*this);
    }
    if (GrantOption) r += option;
    return grantor.empty() ? r : r + " GRANTED BY " + QuoteName(grantor);
}

std::string TGntData::EffectiveGrantor() const {
    if (!Grantor.empty()) return Grantor;
    return Objs ? DefaultGrantor(*Objs) : "SYSDBA";
}

// The key depends on the privileges and on the default grantor, so a change to either calls for a
// Rekey of the list.
std::string TGntData::GetKey() const {
    if (GetDatabaseType() != TDatabaseType::dbInterBase) return GetDDL();
    return FirebirdText(EffectiveGrantor());
}

// Privileges are left out on purpose, since they are what gets merged. Columns must agree in order
// too: (A, B) and (B, A) are different targets.
bool TGntData::SameTarget(const TGntData& o, bool effectiveGrantor) const {
    return GrantObject == o.GrantObject && GrantObjectKind == o.GrantObjectKind && Grantee == o.Grantee &&
           GranteeKind == o.GranteeKind && GrantOption == o.GrantOption && Columns == o.Columns &&
           (effectiveGrantor ? EffectiveGrantor() == o.EffectiveGrantor() : Grantor == o.Grantor);
}

std::string DefaultGrantor(const TObjs& objs) {
    if (!objs.DatabaseOwner.empty()) return objs.DatabaseOwner;
    // A script rarely tells who runs it (isql-fb -x never does): against a database, its owner.
    if (objs.OtherObjs && !objs.OtherObjs->DatabaseOwner.empty()) return objs.OtherObjs->DatabaseOwner;
    // A user name is a string the server takes in capitals.
    const std::string user = UpperCase(objs.ConnectionOptions.UserName);
    return user.empty() ? "SYSDBA" : user;
}

void SettleGrantors(TObjs& objs) {
    if (objs.DatabaseType != TDatabaseType::dbInterBase) return;
    std::vector<TGntData*> kept;
    std::vector<const TGntData*> merged;
    for (const auto& [k, g] : objs.Grants) {
        const TGntData* one = g.get();
        const auto into =
            std::find_if(kept.begin(), kept.end(), [one](const TGntData* h) { return h->SameTarget(*one, true); });
        // The first grant of a target stays and takes in the masks of later ones: SELECT (16) and
        // INSERT (2) become 18. The spare ones are only noted here, as the loop is still walking
        // the list.
        if (into == kept.end()) {
            kept.push_back(g.get());
            continue;
        }
        (*into)->Privileges |= one->Privileges;
        merged.push_back(one);
    }
    // Firebird keeps one right a grantor gives: a plain grant beside the same privilege WITH GRANT
    // OPTION from the same grantor is that one (a script master names no grantor, so two may become one).
    for (TGntData* plain : kept) {
        // A role grant's text does not use the privilege mask, so an empty mask there must not
        // count as nothing left and remove the grant.
        if (plain->GrantOption || plain->GrantObjectKind == 13) continue;
        for (const TGntData* option : kept)
            if (option->GrantOption && option->GrantObject == plain->GrantObject &&
                option->GrantObjectKind == plain->GrantObjectKind && option->Grantee == plain->Grantee &&
                option->GranteeKind == plain->GranteeKind && option->Columns == plain->Columns &&
                option->EffectiveGrantor() == plain->EffectiveGrantor())
                plain->Privileges &= ~option->Privileges;
        // A plain 18 beside an option grant of 16 keeps 18 & ~16 = 2, INSERT alone; beside an
        // option grant of 18 nothing is left and the plain one goes.
        if (plain->Privileges == 0) merged.push_back(plain);
    }
    // Removal waits until both passes are over, because they hold pointers into the list. Rekey
    // comes last since the merged masks have changed the texts the keys are made of.
    for (const TGntData* g : merged) objs.Grants.Remove(g);
    objs.Grants.Rekey();
}

bool Compared(const TGntData& grant) { return !grant.OwnerGrant; }

}  // namespace tarnwick::dbc
