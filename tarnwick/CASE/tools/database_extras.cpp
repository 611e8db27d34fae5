/*
 * Carries over what lies outside the model's own objects. User collations, changed default
 * collations and roles become statements of the script header, and the database's description
 * becomes one of the footer. What has no place in the script either is named through warn, block
 * by block, each with its own catalog query. Grants and owners come last, through
 * ReadDatabaseGrants.
 */
#include "tarnwick/CASE/tools/database_model.h"

#include "fbapi/statement.h"
#include "tarnwick/CASE/db_objects.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/engine/text_routines.h"


namespace tarnwick::model {

namespace {

// The query runs on construction, so a caller goes straight to next and may read columns once it
// has returned true. A null comes back as an empty text or as 0; where that differs from a real
// empty or 0, ask null first.
struct Query {
    fbapi::Statement st;
    Query(const fbapi::Transaction& tr, const std::string& sql) : st(tr, sql, false) { st.execute(tr); }
    bool next() { return st.fetch(); }
    std::string text(int c) { return st.isNull(c) ? std::string() : Trim(st.getText(c)); }
    long long num(int c) { return st.isNull(c) ? 0 : st.getInt64(c); }
    bool null(int c) { return st.isNull(c); }
};

// The line break goes between statements only, so an untouched text stays empty and can still be
// tested with empty().
void AddStatement(std::string& to, const std::string& statement) {
    if (!to.empty()) to += "\r\n";
    to += statement;
}

}  // namespace

void ReadDatabaseExtras(const fbapi::Transaction& tr, TDocument& doc, NameStyle names,
                        const std::function<void(const std::string&)>& warn) {
    auto Name = [&](const std::string& name) { return FormatModelIdentifier(name, names); };
    auto Warn = [&](const std::string& text) {
        if (warn) warn(text);
    };
    // What must exist before the domains: the header runs first.
    std::string header;
    {
        Query c(tr, "SELECT C.RDB$COLLATION_NAME, S.RDB$CHARACTER_SET_NAME, C.RDB$BASE_COLLATION_NAME, "
                    "C.RDB$COLLATION_ATTRIBUTES, C.RDB$SPECIFIC_ATTRIBUTES FROM RDB$COLLATIONS C JOIN RDB$CHARACTER_SETS S "
                    "ON S.RDB$CHARACTER_SET_ID = C.RDB$CHARACTER_SET_ID WHERE COALESCE(C.RDB$SYSTEM_FLAG, 0) = 0 "
                    "ORDER BY C.RDB$COLLATION_NAME");
        while (c.next()) {
            const long long attributes = c.num(3);
            // A collation with no base collation recorded is written with its own name as the
            // external one. The character set's name goes in as the catalog holds it, while the
            // collation's is written in the model's name style.
            std::string s = "CREATE COLLATION " + Name(c.text(0)) + " FOR " + c.text(1) + " FROM EXTERNAL (" +
                            QuoteLiteral(c.null(2) ? c.text(0) : c.text(2)) + ")";
            // The attributes are bits that combine: 3 gives PAD SPACE CASE INSENSITIVE, and 6
            // gives CASE INSENSITIVE ACCENT INSENSITIVE.
            if (attributes & 1) s += " PAD SPACE";
            if (attributes & 2) s += " CASE INSENSITIVE";
            if (attributes & 4) s += " ACCENT INSENSITIVE";
            if (!c.text(4).empty()) s += " " + QuoteLiteral(c.text(4));
            AddStatement(header, s + ";");
        }
    }
    {
        // A character set's default collation bears the set's own name unless it was changed, so
        // only changed ones are written. They follow the collations because the new default may be
        // one created just above.
        Query c(tr, "SELECT RDB$CHARACTER_SET_NAME, RDB$DEFAULT_COLLATE_NAME FROM RDB$CHARACTER_SETS "
                    "WHERE RDB$DEFAULT_COLLATE_NAME <> RDB$CHARACTER_SET_NAME ORDER BY 1");
        while (c.next())
            AddStatement(header, "ALTER CHARACTER SET " + c.text(0) + " SET DEFAULT COLLATION " + Name(c.text(1)) + ";");
    }
    {
        Query r(tr, "SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        while (r.next()) AddStatement(header, "CREATE ROLE " + Name(r.text(0)) + ";");
    }
    // The new statements go after the header text already there, so a SET SQL DIALECT line set
    // earlier still runs first.
    if (!header.empty()) doc.ScriptHeader = doc.ScriptHeader.empty() ? header : doc.ScriptHeader + "\r\n\r\n" + header;
    {
        Query d(tr, "SELECT RDB$DESCRIPTION FROM RDB$DATABASE");
        if (d.next() && !d.null(0)) {
            // The description is read past the text helper, which would trim the blanks at its
            // ends.
            const std::string statement = "COMMENT ON DATABASE IS " + QuoteLiteral(d.st.getText(0)) + ";";
            doc.ScriptFooter = doc.ScriptFooter.empty() ? statement : doc.ScriptFooter + "\r\n" + statement;
        }
    }

    // What the model has no place for: each object named.
    {
        // Packaged functions are left out here because the next query names their package as a
        // whole.
        Query f(tr, "SELECT RDB$FUNCTION_NAME, RDB$MODULE_NAME IS NOT NULL FROM RDB$FUNCTIONS "
                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL ORDER BY 1");
        while (f.next())
            Warn(std::string(f.num(1) ? "external function " : "function ") + f.text(0) + "; the model has no place for it");
    }
    {
        Query p(tr, "SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        while (p.next()) Warn("package " + p.text(0) + "; the model has no place for it");
    }
    {
        Query f(tr, "SELECT RDB$FUNCTION_NAME FROM RDB$FILTERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        while (f.next()) Warn("filter " + f.text(0) + "; the model has no place for it");
    }
    {
        // Descriptions the model's script cannot write back: a generator's (the script writes
        // none), a role's and a user collation's (written to the script header without it), a view
        // column's (a model view has no columns).
        Query d(tr, "SELECT 'generator ', RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                    "AND RDB$DESCRIPTION IS NOT NULL UNION ALL "
                    "SELECT 'role ', RDB$ROLE_NAME FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                    "AND RDB$DESCRIPTION IS NOT NULL UNION ALL "
                    "SELECT 'collation ', RDB$COLLATION_NAME FROM RDB$COLLATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                    "AND RDB$DESCRIPTION IS NOT NULL UNION ALL "
                    "SELECT 'column ', TRIM(F.RDB$RELATION_NAME) || '.' || F.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS F "
                    "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME WHERE R.RDB$VIEW_BLR IS NOT NULL "
                    "AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$DESCRIPTION IS NOT NULL ORDER BY 1, 2");
        // The kind is trimmed on reading, since the UNION pads the shorter ones to a common
        // length; the blank after it is therefore put back here.
        while (d.next())
            Warn(d.text(0) + " " + d.text(1) + " has a description; the model has no place for it");
    }
    {
        // A model column is NOT NULL or not: a name given to that constraint is lost.
        Query n(tr, "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$RELATION_NAME, CC.RDB$TRIGGER_NAME FROM RDB$RELATION_CONSTRAINTS RC "
                    "JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                    "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME "
                    "WHERE RC.RDB$CONSTRAINT_TYPE = 'NOT NULL' AND RC.RDB$CONSTRAINT_NAME NOT STARTING 'INTEG_' "
                    "AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 3");
        // For a NOT NULL constraint the catalog's trigger name column holds the name of the
        // table's column, which is what the third value prints. Names starting with INTEG_ are
        // generated by the server, so losing one loses nothing and the query skips them.
        while (n.next())
            Warn("the NOT NULL constraint " + n.text(0) + " of column " + n.text(1) + "." + n.text(2) +
                 "; the model keeps NOT NULL without its name");
    }
    {
        // One differing value is enough: a generator that starts with 100 and increments by 1 is
        // named, one with 0 and 1 is not.
        Query g(tr, "SELECT RDB$GENERATOR_NAME, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT FROM RDB$GENERATORS "
                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND (RDB$INITIAL_VALUE <> 0 OR RDB$GENERATOR_INCREMENT <> 1) "
                    "ORDER BY 1");
        while (g.next())
            Warn("generator " + g.text(0) + " starts with " + std::to_string(g.num(1)) + " and increments by " +
                 std::to_string(g.num(2)) + "; the model keeps it as START WITH 0 INCREMENT BY 1");
    }
    ReadDatabaseGrants(tr, warn);
}

}  // namespace tarnwick::model
