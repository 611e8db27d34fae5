// The closing passes of a run: object, column and parameter descriptions (COMMENT ON, UPDATE of
// the system tables or DESCRIBE), and GRANT statements rebuilt from RDB$USER_PRIVILEGES.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <map>

namespace tarnwick {

namespace {
// Reads comments and grants back from the system tables and turns them into statements that follow
// the objects they refer to. The description methods share a pattern: query, drop blank texts and
// names that were not selected, choose the statement form from the options, then write to the
// script or, with FilePerObject, through WriteObjectFile. They rely on state left by earlier
// steps, namely lists_ and collationsWritten_, so they must run after these are filled.
// ExtractPrivileges instead gathers its rows into five groups by kind of grantee and writes them
// together at the end.
constexpr const char* kCRLF = "\r\n";

// Tells ExtractDescriptions where the comments of one kind of object are stored, which column
// names the object, which word the statement uses and which extension its file gets.
struct DescriptionKind {
    const char* table;
    const char* nameColumn;
    const char* word;
    const char* ext;
};

// Indexed directly by the kind passed to ExtractDescriptions, so the entries must stay in the
// order of the ek constants up to ekRole. Tables and views read the same system table and differ
// only in word, extension and the name list that filters them.
const DescriptionKind kObjectKinds[] = {
    {"RDB$FIELDS", "RDB$FIELD_NAME", "DOMAIN", "dom"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "TABLE", "tbl"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "VIEW", "view"},
    {"RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "PROCEDURE", "sp"},
    {"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TRIGGER", "trg"},
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "GENERATOR", "gen"},
    {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "EXCEPTION", "exc"},
    {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME", "FUNCTION", "udf"},
    {"RDB$ROLES", "RDB$ROLE_NAME", "ROLE", "role"},
};

bool InListNoCase(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
}

// One bit per privilege, so that the separate rows of RDB$USER_PRIVILEGES for one grantee and
// object can be merged into a single number. SELECT and INSERT together give 1 + 2 = 3.
enum Privilege : int { pSelect = 1, pInsert = 2, pUpdate = 4, pDelete = 8, pReferences = 16, pExecute = 32,
                       pMember = 64, pEncrypt = 128, pUsage = 256 };

// The object word of EXECUTE and USAGE by RDB$OBJECT_TYPE: a function or a sequence granted as a
// procedure would stop the replay.
const char* ObjectWord(int objectType) {
    switch (objectType) {
        case 7: return "EXCEPTION";
        case 14: return "SEQUENCE";
        case 15: return "FUNCTION";
        case 18: return "PACKAGE";
        default: return "PROCEDURE";
    }
}

// A DDL right (RDB$OBJECT_TYPE 20 to 32, privilege C, L or O) as Firebird 3 writes it; "" for others.
std::string DdlRight(int objectType, char privilege) {
    // The position in this table is the object type minus 20, so entries must not be moved: 21 is
    // TABLE, 26 is GENERATOR, 32 is FILTER.
    static const char* const kinds[] = {"DATABASE", "TABLE", "VIEW", "PROCEDURE", "FUNCTION", "PACKAGE", "GENERATOR",
                                        "DOMAIN", "EXCEPTION", "ROLE", "CHARACTER SET", "COLLATION", "FILTER"};
    // Guards the index below. The empty result also tells ExtractPrivileges that the row is an
    // ordinary grant and goes through the grouping.
    if (objectType < 20 || objectType > 32) return {};
    const std::string kind = kinds[objectType - 20];
    const bool database = objectType == 20;
    switch (privilege) {
        // Type 21 with C gives CREATE TABLE and with L gives ALTER ANY TABLE. The database takes
        // no ANY, and creating one yields nothing here.
        case 'C': return database ? std::string() : "CREATE " + kind;
        case 'L': return database ? "ALTER DATABASE" : "ALTER ANY " + kind;
        case 'O': return database ? "DROP DATABASE" : "DROP ANY " + kind;
        default: return {};
    }
}
}  // namespace

// Serves two families. Kinds up to ekRole are objects with a comment of their own and use
// kObjectKinds; the kinds after that are columns and parameters, whose comments are found through
// the list of the tables, views or procedures that own them.
void TpFIBExtract::ExtractDescriptions(int kind) {
    const int listKind = kind == ekFieldDescription ? ekTable
                         : kind == ekParameterDescription ? ekProcedure
                         : kind == ekViewFieldDescription ? ekView
                                                          : kind;
    auto& list = lists_[listKind];
    if (list.empty()) return;
    // Sorts the shared list itself, so later users of lists_ see this order too. Being stable, it
    // keeps names that differ only in case in their previous order.
    std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return UpperCase(a) < UpperCase(b);
    });
    Fire(OnBeforeExtractObjects, kind, "comment");
    // COMMENT ON wins when both options are set, and it also replaces UPDATE where the system
    // tables cannot be written. With neither option the statement is DESCRIBE.
    const bool comment = Has(eopUseComment) || (Has(eopDescAsUpdate) && systemTablesReadOnly_);
    const bool update = !comment && Has(eopDescAsUpdate);

    if (kind <= ekRole) {
        const DescriptionKind& k = kObjectKinds[kind];
        // Generators and roles are queried only when their bit is set in caps_; otherwise only the
        // events are fired for them.
        const bool skip = (kind == ekGenerator && !(caps_ & 0x02)) || (kind == ekRole && !(caps_ & 0x04));
        if (!skip) {
            std::string sql = std::string("SELECT ") + k.nameColumn + ", RDB$DESCRIPTION FROM " + k.table +
                              " WHERE (not (RDB$DESCRIPTION is null))\r\n";
            // A packaged routine may share a standalone one's name.
            if (kind == ekProcedure || kind == ekUDF) sql += "and (RDB$PACKAGE_NAME is null)\r\n";
            // Short lists are filtered by the server. From 50 names on the query reads the whole
            // system table, and the check on each row does the filtering.
            if (list.size() < 50) sql += "and " + InFilter(list, k.nameColumn) + "\r\n";
            sql += std::string("order by ") + k.nameColumn;
            Query q(*this, sql);
            bool first = true;
            while (q.Next()) {
                if (first) Write(SectionComment("Descriptions"));
                first = false;
                const std::string name = q.Str(0);
                const std::string desc = q.Raw(1);
                // Needed for long lists, where the query is not narrowed and a pass over tables
                // would also meet views. Trim serves only to detect a blank comment; the text that
                // is written keeps its surrounding blanks.
                if (!InListNoCase(list, name) || Trim(desc).empty()) continue;
                std::string text;
                if (comment) {
                    // The word depends on the server: where the system tables are read-only a
                    // function is commented as FUNCTION, elsewhere as EXTERNAL FUNCTION.
                    text = std::string("COMMENT ON ") + (kind == ekUDF && !systemTablesReadOnly_ ? "EXTERNAL FUNCTION" : k.word) + " " +
                           Quote(name) + " IS " + kCRLF + Literal(desc) + ";";
                } else if (update) {
                    // The name is a string value here and so passes through Literal, while the
                    // other two forms use it as an identifier and need Quote.
                    text = std::string("UPDATE ") + k.table + kCRLF + "SET RDB$DESCRIPTION = " + Literal(desc) + kCRLF +
                           "WHERE (" + k.nameColumn + " = " + Literal(name) + ");";
                } else {
                    text = std::string("DESCRIBE ") + k.word + " " + Quote(name) + kCRLF + Literal(desc) + ";";
                }
                text += std::string(kCRLF) + kCRLF;
                ++descriptionsWritten_;
                // Generators share one file.
                if (FilePerObject)
                    WriteObjectFile(std::string(kCRLF) + kCRLF + text, kind == ekGenerator ? "Generators" : name, true,
                                    k.ext);
                else Write(text);
            }
        }
    } else {
        const bool params = kind == ekParameterDescription;
        const bool viewFields = kind == ekViewFieldDescription;
        // The condition on the description removes owners that have no commented item, so the left
        // join yields only real pairs. Packaged procedures are kept out because their names may
        // equal those of standalone ones; ExtractRoutineDescriptions handles them. The name filter
        // is applied here whatever the length of the list.
        std::string sql = params ? "select p.rdb$procedure_name,pp.rdb$parameter_name, pp.rdb$description\r\n"
                                   "from rdb$procedures p\r\n"
                                   "left join rdb$procedure_parameters pp on p.rdb$procedure_name = pp.rdb$procedure_name\r\n"
                                   "and (pp.rdb$package_name is null)\r\n"
                                   "where (not (pp.rdb$description is null)) and (p.rdb$package_name is null) and\r\n" +
                                       InFilter(list, "p.rdb$procedure_name") +
                                       "\r\norder by p.rdb$procedure_name, pp.rdb$parameter_name"
                                 : "select r.rdb$relation_name,f.rdb$field_name, f.rdb$description\r\n"
                                   "from rdb$relations r\r\n"
                                   "left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name\r\n"
                                   "where (not (f.rdb$description is null)) and\r\n" +
                                       InFilter(list, "r.rdb$relation_name") +
                                       (viewFields ? "\r\norder by r.rdb$relation_name, f.rdb$field_name"
                                                   : "\r\norder by r.rdb$relation_name, f.rdb$field_position");
        const char* heading = params ? "/* Parameters descriptions */"
                              : viewFields ? "/* View fields descriptions */"
                                           : "/* Fields descriptions */";
        const char* ext = params ? "sp" : viewFields ? "view" : "tbl";
        Query q(*this, sql);
        bool first = true;
        while (q.Next()) {
            const std::string owner = q.Str(0);
            const std::string item = q.Str(1);
            const std::string desc = q.Raw(2);
            if (Trim(desc).empty()) continue;
            std::string text;
            // The heading is put in front of the first statement, which is why the branches below
            // append to text. Blank comments are passed over before this point, so the heading
            // never stands without a statement.
            if (first && Has(eopIncludeComments)) text = std::string(kCRLF) + kCRLF + heading + kCRLF + kCRLF;
            first = false;
            if (comment) {
                text += std::string(params ? "COMMENT ON PARAMETER " : "COMMENT ON COLUMN ") + Quote(owner) + "." +
                        Quote(item) + " IS " + kCRLF + Literal(desc) + ";" + kCRLF + kCRLF;
            } else if (update) {
                // Both conditions are needed, as a column or parameter name is unique only within
                // its owner.
                text += std::string(params ? "UPDATE RDB$PROCEDURE_PARAMETERS" : "UPDATE RDB$RELATION_FIELDS") + kCRLF +
                        "SET RDB$DESCRIPTION = " + Literal(desc) + kCRLF +
                        (params ? "WHERE (RDB$PROCEDURE_NAME = " : "WHERE (RDB$RELATION_NAME = ") + Literal(owner) +
                        ") AND (" + (params ? "RDB$PARAMETER_NAME = " : "RDB$FIELD_NAME = ") + Literal(item) + ");" +
                        kCRLF + kCRLF;
            } else {
                text += std::string(params ? "DESCRIBE PARAMETER " : "DESCRIBE FIELD ") + Quote(item) +
                        (params ? " PROCEDURE " : viewFields ? " VIEW " : " TABLE ") + Quote(owner) + kCRLF +
                        Literal(desc) + ";" + kCRLF + kCRLF;
            }
            if (viewFields) ++descriptionsWritten_;
            if (FilePerObject) WriteObjectFile(kCRLF + Trim(text), owner, true, ext);
            else Write(text);
        }
    }
    Fire(OnAfterExtractObjects, kind, "");
    CommitRead();
}

// Index comments depend on two choices: the table must be selected, and the kind of index must be
// one the run writes. Otherwise the script would comment on an index it never creates.
void TpFIBExtract::ExtractIndexDescriptions() {
    const auto& tables = lists_[ekTable];
    if (tables.empty()) return;
    // An index comes with its constraint when that kind is written, else with the indices.
    std::string sql = "select i.rdb$index_name, i.rdb$relation_name, i.rdb$description, c.rdb$constraint_type\r\n"
                      "from rdb$indices i\r\n"
                      "left join rdb$relation_constraints c on c.rdb$index_name = i.rdb$index_name\r\n"
                      "where (not (i.rdb$description is null)) and (coalesce(i.rdb$system_flag, 0) = 0)\r\n";
    // As with the objects, a long list leaves the query open and the Selected test in the loop
    // does the narrowing.
    if (tables.size() < 50) sql += "and " + InFilter(tables, "i.rdb$relation_name") + "\r\n";
    sql += "order by i.rdb$relation_name, i.rdb$index_name";
    // UPDATE is used only when it is asked for, COMMENT ON is not, and the system tables are
    // writable.
    const bool update = Has(eopDescAsUpdate) && !Has(eopUseComment) && !systemTablesReadOnly_;
    Query q(*this, sql);
    bool first = true;
    while (q.Next()) {
        const std::string name = q.Str(0), table = q.Str(1), desc = q.Raw(2), constraint = q.Str(3);
        // The left join gives an empty constraint type for a plain index. PRIMARY KEY and UNIQUE
        // have options of their own, and whatever remains is treated as the index of a foreign
        // key.
        const bool written = constraint.empty()           ? Has(eopExtractIndices)
                             : constraint == "PRIMARY KEY" ? Has(eopExtractPrimaryKeys)
                             : constraint == "UNIQUE"      ? Has(eopExtractUniques)
                                                           : Has(eopExtractReferences);
        if (!written || !Selected(ekTable, table) || Trim(desc).empty()) continue;
        // The opening event waits for the first statement, and the closing one is fired only if
        // that happened, so handlers get both or neither.
        if (first) Fire(OnBeforeExtractObjects, ekIndex, "comment");
        first = false;
        // The script language has no DESCRIBE for an index: its comment is plain SQL.
        const std::string text = update ? "UPDATE RDB$INDICES" + std::string(kCRLF) + "SET RDB$DESCRIPTION = " +
                                              Literal(desc) + kCRLF + "WHERE (RDB$INDEX_NAME = " + Literal(name) + ");"
                                        : "COMMENT ON INDEX " + Quote(name) + " IS " + kCRLF + Literal(desc) + ";";
        ++descriptionsWritten_;
        if (FilePerObject) WriteObjectFile(kCRLF + text, table, true, "tbl");
        else Write(text + kCRLF + kCRLF);
    }
    if (!first) Fire(OnAfterExtractObjects, ekIndex, "");
    CommitRead();
}

void TpFIBExtract::ExtractRoutineDescriptions() {
    // Firebird 3's function arguments, packages and what a package holds: COMMENT ON, which is all
    // that server takes, whatever the mode.
    if (!systemTablesReadOnly_ || (lists_[ekUDF].empty() && lists_[ekProcedure].empty())) return;
    // Each branch delivers the same five columns: the words after COMMENT ON, package, routine,
    // argument and text. The casts in the first branch give the union its column types. Sorting by
    // package and then routine keeps the comments of one package together.
    Query q(*this,
            "select cast('FUNCTION PARAMETER' as varchar(20)), cast(null as varchar(63)), rdb$function_name,\r\n"
            "rdb$argument_name, rdb$description from rdb$function_arguments\r\n"
            "where (rdb$package_name is null) and (rdb$argument_name is not null)\r\n"
            "and (rdb$description is not null)\r\n"
            "union all select 'PACKAGE', rdb$package_name, null, null, rdb$description from rdb$packages\r\n"
            "where (rdb$description is not null) and (coalesce(rdb$system_flag, 0) = 0)\r\n"
            "union all select 'PROCEDURE', rdb$package_name, rdb$procedure_name, null, rdb$description\r\n"
            "from rdb$procedures where (rdb$package_name is not null) and (rdb$description is not null)\r\n"
            "and (coalesce(rdb$system_flag, 0) = 0)\r\n"
            "union all select 'FUNCTION', rdb$package_name, rdb$function_name, null, rdb$description\r\n"
            "from rdb$functions where (rdb$package_name is not null) and (rdb$description is not null)\r\n"
            "and (coalesce(rdb$system_flag, 0) = 0)\r\n"
            "union all select 'PROCEDURE PARAMETER', rdb$package_name, rdb$procedure_name, rdb$parameter_name,\r\n"
            "rdb$description from rdb$procedure_parameters\r\n"
            "where (rdb$package_name is not null) and (rdb$description is not null)\r\n"
            "and (coalesce(rdb$system_flag, 0) = 0)\r\n"
            "union all select 'FUNCTION PARAMETER', rdb$package_name, rdb$function_name, rdb$argument_name,\r\n"
            "rdb$description from rdb$function_arguments\r\n"
            "where (rdb$package_name is not null) and (rdb$description is not null)\r\n"
            "and (coalesce(rdb$system_flag, 0) = 0)\r\n"
            "order by 2, 3, 1, 4");
    bool first = true;
    while (q.Next()) {
        const std::string word = q.Str(0), package = q.Str(1), routine = q.Str(2), item = q.Str(3), desc = q.Raw(4);
        const bool packaged = !package.empty();
        // A packaged row is judged by its package, looked up among the procedures; a standalone
        // function's argument is judged by its function.
        if (Trim(desc).empty() || !(packaged ? Selected(ekProcedure, package) : Selected(ekUDF, routine))) continue;
        if (first) Write(SectionComment("Descriptions"));
        first = false;
        // Joins the parts that are present with dots. A package alone gives PKG, an argument of a
        // packaged routine PKG.CALC.RATE, and an argument of a standalone function CALC.RATE, each
        // part passing through Quote.
        std::string name = packaged ? Quote(package) : "";
        if (!routine.empty()) name += (name.empty() ? "" : ".") + Quote(routine);
        if (!item.empty()) name += "." + Quote(item);
        const std::string text = "COMMENT ON " + word + " " + name + " IS " + kCRLF + Literal(desc) + ";";
        ++descriptionsWritten_;
        if (FilePerObject) WriteObjectFile(kCRLF + text, packaged ? package : routine, true, packaged ? "pkg" : "udf");
        else Write(text + kCRLF + kCRLF);
    }
    CommitRead();
}

void TpFIBExtract::ExtractCollationDescriptions() {
    // With the collations the run created; COMMENT ON, which is all Firebird has for them.
    if (!collationsWritten_) return;
    // All statements are collected first, so that with FilePerObject they reach their common file
    // in one call, and no file is written when there are none.
    std::string text;
    {
        Query q(*this, "SELECT RDB$COLLATION_NAME, RDB$DESCRIPTION FROM RDB$COLLATIONS\r\n"
                       "WHERE (COALESCE(RDB$SYSTEM_FLAG, 0) = 0) AND (RDB$DESCRIPTION IS NOT NULL)\r\n"
                       "ORDER BY RDB$COLLATION_NAME");
        while (q.Next()) {
            const std::string desc = q.Raw(1);
            if (Trim(desc).empty()) continue;
            text += "COMMENT ON COLLATION " + Quote(q.Str(0)) + " IS " + kCRLF + Literal(desc) + ";" + kCRLF + kCRLF;
            ++descriptionsWritten_;
        }
    }
    CommitRead();
    if (text.empty()) return;
    if (FilePerObject) WriteObjectFile(kCRLF + text, "Collations", true, "coll");
    else Write(text);
}

void TpFIBExtract::ExtractDatabaseDescription() {
    std::string desc;
    {
        // RDB$DATABASE has a single row, so one fetch is enough and the UPDATE form below needs no
        // WHERE.
        Query q(*this, "SELECT RDB$DESCRIPTION FROM RDB$DATABASE");
        if (q.Next()) desc = q.Raw(0);
    }
    CommitRead();
    if (Trim(desc).empty()) return;
    // The script language has no DESCRIBE for the database: its comment is plain SQL.
    const std::string text =
        Has(eopDescAsUpdate) && !Has(eopUseComment) && !systemTablesReadOnly_
            ? std::string("UPDATE RDB$DATABASE") + kCRLF + "SET RDB$DESCRIPTION = " + Literal(desc) + ";" + kCRLF
            : std::string("COMMENT ON DATABASE IS ") + kCRLF + Literal(desc) + ";" + kCRLF;
    // One file per object: the database is an object of its own.
    if (FilePerObject) WriteObjectFile(text, "Database", false, "desc");
    else Write(text + kCRLF);
}

// Works in stages: two queries build lookup maps, a third reads the grants in an order that puts
// related rows side by side, and each run of such rows is collected in g until complete turns it
// into one GRANT. Statements wait in groups until all rows are read, because the output is ordered
// by kind of grantee.
void TpFIBExtract::ExtractPrivileges() {
    Fire(OnBeforeExtractObjects, ekPrivilege, "");
    Write(SectionComment("Privileges"));
    std::map<std::string, int> objects;   // upper-cased name -> 1 view, 2 trigger, 3 procedure
    {
        // Decides which heading a grantee's statements come under. Since emplace does not
        // overwrite, a name that occurs twice keeps the kind met first.
        Query q(*this, "select rdb$relation_name, cast(1 as integer) from rdb$relations\r\nwhere not (rdb$view_blr is null)\r\n"
                       "union all\r\nselect rdb$trigger_name, cast(2 as integer) from rdb$triggers\r\n"
                       "union all\r\nselect rdb$procedure_name, cast(3 as integer) from rdb$procedures\r\n"
                       "where rdb$package_name is null" +
                       // Firebird 3's functions and packages are granted as procedures are.
                       std::string(systemTablesReadOnly_ ? "\r\nunion all\r\nselect rdb$function_name, 3 from rdb$functions "
                                                           "where rdb$package_name is null\r\n"
                                                           "union all\r\nselect rdb$package_name, 3 from rdb$packages"
                                                         : ""));
        while (q.Next()) objects.emplace(UpperCase(q.Str(0)), static_cast<int>(q.Int(1)));
    }
    // Grants on Firebird's own objects (PUBLIC on system tables and the like) are never written.
    std::map<std::string, bool> systemObjects;
    {
        Query q(*this, "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) <> 0\r\n"
                       "union all select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) <> 0\r\n"
                       "union all select rdb$role_name from rdb$roles where coalesce(rdb$system_flag, 0) <> 0\r\n"
                       "union all select rdb$function_name from rdb$functions where coalesce(rdb$system_flag, 0) <> 0\r\n"
                       "union all select rdb$package_name from rdb$packages where coalesce(rdb$system_flag, 0) <> 0");
        while (q.Next()) systemObjects[q.Str(0)] = true;
    }
    // Answers whether the grantee is part of the run. Users, Unix groups and roles (8, 12 and 13)
    // pass unconditionally, types not listed are refused.
    auto grantee = [&](int userType, const std::string& user) {
        switch (userType) {
            case 0: return Selected(ekTable, user);
            case 1: return Selected(ekView, user);
            case 2: return Selected(ekTrigger, user);
            case 5:
            case 18: return Selected(ekProcedure, user);
            case 15: return Selected(ekUDF, user);
            case 8:
            case 12:
            case 13: return true;
            default: return false;
        }
    };
    // The counterpart for the object granted on. Type 0 has to look in both lists, because grants
    // on views are stored under the same type as grants on tables. RDB$ADMIN passes without being
    // listed, but only when all roles are extracted.
    auto objectCheck = [&](int objectType, const std::string& name) {
        switch (objectType) {
            case 0: return Selected(ekTable, name) || Selected(ekView, name);
            case 1: return Selected(ekView, name);
            case 2: return Selected(ekTrigger, name);
            case 5:
            case 18: return Selected(ekProcedure, name);
            case 15: return Selected(ekUDF, name);
            case 13: return Selected(ekRole, name) || (name == "RDB$ADMIN" && extractAll_[ekRole]);
            case 8: return true;
            default: return false;
        }
    };
    std::vector<std::string> groups[5];   // users, roles, views, triggers, procedures
    // Collects the rows that will become one statement. The first six values form its identity;
    // set and the two column lists grow row by row. grantedBy holds the finished clause with its
    // leading space, or nothing. While open is false no row has been taken in, so the first call
    // of complete writes nothing.
    struct Group {
        std::string user, object, grantedBy;
        int option = 0, userType = -1, objectType = 0, set = 0;
        std::vector<std::string> updateColumns, referenceColumns;
        bool open = false;
    } g;
    // Called whenever the identity of the rows changes and once more after the last row. It only
    // reads g; the caller starts the new group.
    auto complete = [&] {
        // A group of privileges this extractor does not know (DDL rights) writes nothing.
        if (!g.open || (g.set == 0 && g.updateColumns.empty() && g.referenceColumns.empty())) return;
        auto columnList = [&](const std::vector<std::string>& cols) {
            std::string r(1, '(');
            for (const auto& c : cols) {
                if (r.size() > 1) r += ',';
                r += Quote(c);
            }
            r += ')';
            return r;
        };
        std::string priv;
        const int all = pSelect | pInsert | pUpdate | pDelete | pReferences;
        // ALL needs exactly the five table privileges, 1 + 2 + 4 + 8 + 16 = 31, and no column
        // lists, since a right limited to columns is not a full one.
        if (g.set == all && g.updateColumns.empty() && g.referenceColumns.empty()) {
            priv = " ALL";
        } else if (g.set == pEncrypt) {
            priv = " ENCRYPT ON ENCRYPTION";
        } else {
            // Each piece ends in a comma and the last comma is removed afterwards. A set of 3
            // builds " SELECT, INSERT,", which ends as GRANT SELECT, INSERT ON followed by the
            // object.
            if (g.set & pSelect) priv += " SELECT,";
            if (g.set & pInsert) priv += " INSERT,";
            if ((g.set & pUpdate) || !g.updateColumns.empty())
                priv += std::string(" UPDATE") + (g.updateColumns.empty() ? "" : columnList(g.updateColumns)) + ",";
            if (g.set & pDelete) priv += " DELETE,";
            if ((g.set & pReferences) || !g.referenceColumns.empty())
                priv += std::string(" REFERENCES") + (g.referenceColumns.empty() ? "" : columnList(g.referenceColumns)) + ",";
            if (g.set & pExecute)
                priv += g.objectType == 5 ? std::string(" EXECUTE ON PROCEDURE,")
                                          : std::string(" EXECUTE ON ") + ObjectWord(g.objectType) + ",";
            if (g.set & pUsage) priv += std::string(" USAGE ON ") + ObjectWord(g.objectType) + ",";
            // Membership has no privilege word. The lone comma is there for pop_back to remove,
            // which leaves GRANT, the role, TO and the member.
            if (g.set & pMember) priv += ",";
            // There is a comma to remove, because the test at the top of complete guarantees at
            // least one bit or column, and each of them adds a piece.
            priv.pop_back();
        }
        // EXECUTE, USAGE and ENCRYPT already carry their ON with the object word, and membership
        // takes none, so only table privileges get it here.
        std::string text = "GRANT" + priv + ((g.set & (pMember | pExecute | pEncrypt | pUsage)) ? " " : " ON ") + Quote(g.object) +
                           " TO ";
        const char* typeWord = g.userType == 1    ? "VIEW "
                               : g.userType == 2  ? "TRIGGER "
                               : g.userType == 5  ? "PROCEDURE "
                               : g.userType == 12 ? "GROUP "
                               : g.userType == 15 ? "FUNCTION "
                               : g.userType == 18 ? "PACKAGE "
                                                  : "";
        std::string who = Quote(g.user);
        // PUBLIC is a keyword in this place; in quotes it would name a user called PUBLIC.
        if (who == "\"PUBLIC\"") who = "PUBLIC";
        text += typeWord + who;
        if (g.option == 1) text += " WITH GRANT OPTION";
        else if (g.option == 2) text += " WITH ADMIN OPTION";
        text += g.grantedBy + ";";
        // Roles go to their own group before the name lookup, so a role that shares its name with
        // a view or procedure is not filed under that object.
        if (g.userType == 13) {
            groups[1].push_back(text);
            return;
        }
        // A Unix group is no object of the database: its grants stand with the users'.
        if (g.userType == 12) {
            groups[0].push_back(text);
            return;
        }
        // The stored kinds 1, 2 and 3 lead to groups 2, 3 and 4, so a trigger's grants land in
        // groups[3]. A name that is not found is kept only for a plain user; other kinds of
        // grantee write nothing.
        auto it = objects.find(UpperCase(g.user));
        if (it == objects.end()) {
            if (g.userType == 8) groups[0].push_back(text);
        } else {
            groups[1 + it->second].push_back(text);
        }
    };
    // Grants made by this user need no GRANTED BY. SYSDBA stands in when the owner cannot be read;
    // otherwise the owner of the system table RDB$DATABASE is taken as the owner of the database.
    std::string databaseOwner = "SYSDBA";
    {
        Query q(*this, "select rdb$owner_name from rdb$relations where rdb$relation_name = 'RDB$DATABASE'");
        if (q.Next() && !q.Str(0).empty()) databaseOwner = q.Str(0);
    }
    {
        // The sort order is part of the logic: rows of one grantee, object, option and grantor
        // must be neighbours, or the loop would split them into several statements. The coalesce
        // looks up the owner in the system table that fits the object type and gives an empty
        // string when none is found.
        Query q(*this, "select rdb$user,\r\nrdb$grantor,\r\nrdb$privilege,\r\nrdb$grant_option,\r\nrdb$relation_name,\r\n"
                       "rdb$field_name,\r\nrdb$user_type,\r\nrdb$object_type,\r\n"
                       "coalesce((select x.rdb$owner_name from rdb$relations x where x.rdb$relation_name = p.rdb$relation_name\r\n"
                       "and p.rdb$object_type in (0, 1)),\r\n"
                       "(select x.rdb$owner_name from rdb$procedures x where x.rdb$procedure_name = p.rdb$relation_name\r\n"
                       "and x.rdb$package_name is null and p.rdb$object_type = 5),\r\n"
                       "(select x.rdb$owner_name from rdb$functions x where x.rdb$function_name = p.rdb$relation_name\r\n"
                       "and x.rdb$package_name is null and p.rdb$object_type = 15),\r\n"
                       "(select x.rdb$owner_name from rdb$packages x where x.rdb$package_name = p.rdb$relation_name\r\n"
                       "and p.rdb$object_type = 18),\r\n"
                       "(select x.rdb$owner_name from rdb$roles x where x.rdb$role_name = p.rdb$relation_name\r\n"
                       "and p.rdb$object_type = 13),\r\n"
                       "(select x.rdb$owner_name from rdb$generators x where x.rdb$generator_name = p.rdb$relation_name\r\n"
                       "and p.rdb$object_type = 14),\r\n"
                       "(select x.rdb$owner_name from rdb$exceptions x where x.rdb$exception_name = p.rdb$relation_name\r\n"
                       "and p.rdb$object_type = 7), '')\r\n"
                       "from rdb$user_privileges p\r\n"
                       "where (rdb$user <> 'SYSDBA')\r\n"
                       "order by rdb$user_type desc, rdb$user, rdb$object_type, rdb$relation_name, rdb$grant_option, rdb$grantor");
        while (q.Next()) {
            const std::string user = q.Str(0);
            const std::string relation = q.Str(4);
            const int userType = static_cast<int>(q.Int(6));
            const int objectType = static_cast<int>(q.Int(7));
            const int option = static_cast<int>(q.Int(3));
            // Membership of Firebird's own role is the database's, as isql-fb -x writes it.
            const bool adminRole = objectType == 13 && relation == "RDB$ADMIN" && q.Str(2) == "M";
            if (systemObjects.count(relation) && !adminRole) continue;
            // What the server grants by itself (an owner's rights on what it owns, the database owner's on
            // system objects) is made again with the objects. A grant its grantee made to itself on what
            // another owns (GRANTED BY its grantee) is a grant of its own.
            const std::string owner = q.Str(8);
            // An empty owner is treated like the grantee's own object, so a self-made grant is
            // dropped in that case too.
            if (q.Str(1).empty() || (q.Str(1) == user && (owner.empty() || owner == user))) continue;
            bool selected = true;
            // Without this option the selection is not consulted at all. With it, the tests below
            // can only add to the first answer, so a grant refused by one may still be admitted by
            // a later one.
            if (Has(eopCheckPrivilegesObjects)) {
                const bool granteeOk = Has(eopDontCheckPrivilegeUser) || grantee(userType, user);
                selected = granteeOk && objectCheck(objectType, relation);
                if (!selected && Has(eopExtractObjectPrivilegesAnyway)) selected = objectCheck(objectType, user);
                // Views, triggers, procedures, functions and packages need their rights to work,
                // so an accepted grantee of these kinds is enough even when the object itself was
                // not selected.
                if (!selected && (userType == 1 || userType == 2 || userType == 5 || userType == 15 || userType == 18))
                    selected = granteeOk;
                // A dropped and recreated view lost every grant on it, whoever the grantee.
                if (!selected && Has(eopRecreateScript) && Selected(ekView, relation)) selected = true;
            }
            // Comes after all the other tests so that it overrules them. Searching backwards from
            // position 0 can match only at the start, which makes this a prefix test on both
            // names.
            if (ExcludeUVA && (user.rfind("UVA$", 0) == 0 || relation.rfind("UVA$", 0) == 0)) selected = false;
            if (!selected) continue;
            // A grant made by someone other than the database's owner names its grantor, as isql-fb -x does.
            const std::string grantor = q.Str(1);
            const std::string grantedBy =
                grantor.empty() || grantor == databaseOwner ? "" : " GRANTED BY " + Quote(grantor);
            // The blank for an empty privilege avoids reading a character that is not there, and
            // it matches no case in DdlRight.
            const std::string right = DdlRight(objectType, q.Str(2).empty() ? ' ' : q.Str(2)[0]);
            if (!right.empty()) {
                // A DDL right stands alone: one statement each, its grantee named with its kind.
                if (userType != 8 && userType != 12 && userType != 13) continue;
                std::string who = Quote(user);
                if (who == "\"PUBLIC\"") who = "PUBLIC";
                const char* word = userType == 13 ? "ROLE " : userType == 12 ? "GROUP " : who == "PUBLIC" ? "" : "USER ";
                // Goes straight to the users' or roles' group without touching g. Type 21 with
                // privilege C for user ANN gives GRANT CREATE TABLE TO USER, then the quoted name.
                groups[userType == 13 ? 1 : 0].push_back("GRANT " + right + " TO " + word + who +
                                                         (option == 1 ? " WITH GRANT OPTION" : "") + grantedBy + ";");
                continue;
            }
            // A difference in any of these values would change the wording of the statement, so it
            // closes the current group. Assigning a fresh Group also clears the privilege bits and
            // column lists; otherwise the next grantee would inherit them.
            if (!g.open || g.user != user || g.object != relation || g.option != option || g.userType != userType ||
                g.objectType != objectType || g.grantedBy != grantedBy) {
                complete();
                g = Group();
                g.open = true;
                g.user = user;
                g.object = relation;
                g.option = option;
                g.userType = userType;
                g.objectType = objectType;
                g.grantedBy = grantedBy;
            }
            const std::string privilege = q.Str(2);
            const std::string column = q.Str(5);
            // Only the first character counts, so padding after the letter does no harm.
            switch (privilege.empty() ? ' ' : privilege[0]) {
                case 'S': g.set |= pSelect; break;
                case 'I': g.set |= pInsert; break;
                case 'U':
                    // An UPDATE row with a column adds just that column and leaves the bit clear,
                    // since the bit stands for the whole table. Rows for A and B become
                    // UPDATE(A,B), with each name quoted.
                    if (!column.empty()) g.updateColumns.push_back(column);
                    else g.set |= pUpdate;
                    break;
                case 'D': g.set |= pDelete; break;
                case 'R':
                    // Unlike UPDATE, the bit is set for column rows as well; the column list is
                    // what keeps such a grant from being written as ALL.
                    g.set |= pReferences;
                    if (!column.empty()) g.referenceColumns.push_back(column);
                    break;
                case 'X': g.set |= pExecute; break;
                case 'M': g.set |= pMember; break;
                case 'E': g.set |= pEncrypt; break;
                case 'G': g.set |= pUsage; break;
                // Unknown letters add nothing. If a group holds only such rows, its set stays 0
                // and complete writes no statement.
                default: break;
            }
        }
        // The last group has no following row to close it.
        complete();
    }
    CommitRead();
    // The headings run parallel to groups, so both must keep the same order.
    static const char* headings[] = {"/* Privileges of users */", "/* Privileges of roles */", "/* Privileges of views */",
                                     "/* Privileges of triggers */", "/* Privileges of procedures */"};
    std::string all;
    for (int i = 0; i < 5; ++i) {
        if (groups[i].empty()) continue;
        std::string text = std::string(kCRLF) + headings[i] + kCRLF;
        for (const auto& s : groups[i]) text += s + kCRLF;
        all += text;
    }
    // One file per object has no script after the rows: the grants get a file of their own.
    if (FilePerObject && !toStrings_ && !Has(eopRecreateScript)) {
        // The file is written only when there are grants, and Trim removes the blank line that the
        // first heading would otherwise leave at its top.
        if (!all.empty()) WriteObjectFile(Trim(all) + kCRLF, "Privileges", false, "grant");
    } else {
        Write(all);
    }
}

}  // namespace tarnwick
