/*
 * Puts the catalog's privileges and foreign owners into words and hands them to warn, since the
 * model keeps neither. The grant rows come sorted so that rows of the same object, grantee, option
 * and grantor stand together; the loop gathers their privileges into one text and flush sends it
 * when the key changes and once more after the last row. Role memberships and rights on whole
 * kinds of objects go out one by one. A second query then names the objects that do not belong to
 * the database's owner.
 */
#include "tarnwick/CASE/tools/database_model.h"

#include "fbapi/statement.h"
#include "tarnwick/engine/text_routines.h"

#include <map>

namespace tarnwick::model {

namespace {

// A code the table does not list comes back unchanged, so the warning still shows it.
std::string PrivilegeText(const std::string& code) {
    static const std::map<std::string, std::string> names = {
        {"S", "SELECT"}, {"I", "INSERT"}, {"U", "UPDATE"}, {"D", "DELETE"}, {"R", "REFERENCES"}, {"X", "EXECUTE"},
        {"G", "USAGE"},  {"M", "MEMBER"}, {"C", "CREATE"}, {"L", "ALTER"},  {"O", "DROP"}};
    const auto it = names.find(code);
    return it == names.end() ? code : it->second;
}

// A DDL right's object kind by the catalog's pseudo object (SQL$TABLES ...).
std::string DdlKind(const std::string& object) {
    static const std::map<std::string, std::string> kinds = {
        {"SQL$TABLES", "TABLE"},       {"SQL$VIEWS", "VIEW"},         {"SQL$PROCEDURES", "PROCEDURE"},
        {"SQL$FUNCTIONS", "FUNCTION"}, {"SQL$PACKAGES", "PACKAGE"},   {"SQL$GENERATORS", "GENERATOR"},
        {"SQL$DOMAINS", "DOMAIN"},     {"SQL$EXCEPTIONS", "EXCEPTION"}, {"SQL$ROLES", "ROLE"},
        {"SQL$CHARSETS", "CHARACTER SET"}, {"SQL$COLLATIONS", "COLLATION"}, {"SQL$FILTERS", "FILTER"}};
    const auto it = kinds.find(object);
    return it == kinds.end() ? object : it->second;
}

// CREATE TABLE, ALTER ANY PROCEDURE, DROP ANY VIEW, ALTER DATABASE, as GRANT writes them.
std::string DdlRight(const std::string& privilege, long long objectType, const std::string& object) {
    // The database is a single object, so its rights take neither a kind nor ANY: L gives ALTER
    // DATABASE.
    if (objectType == 20) return PrivilegeText(privilege) + " DATABASE";
    // CREATE alone goes without ANY: on SQL$TABLES, C gives CREATE TABLE and L gives ALTER ANY
    // TABLE.
    return PrivilegeText(privilege) + (privilege == "C" ? " " : " ANY ") + DdlKind(object);
}

// Types without a case of their own give the bare name, which is also how GRANT writes a table or
// a view.
std::string ObjectText(long long objectType, const std::string& name) {
    switch (objectType) {
        case 5: return "the procedure " + name;
        case 7: return "the exception " + name;
        case 14: return "the generator " + name;
        case 15: return "the function " + name;
        case 18: return "the package " + name;
        default: return name;
    }
}

std::string GranteeText(long long userType, const std::string& name) {
    switch (userType) {
        case 1: return "the view " + name;
        case 2: return "the trigger " + name;
        case 5: return "the procedure " + name;
        // PUBLIC stands for everyone and is no user's name, so it is written bare.
        case 8: return name == "PUBLIC" ? name : "the user " + name;
        case 12: return "the group " + name;
        case 13: return "the role " + name;
        case 15: return "the function " + name;
        case 18: return "the package " + name;
        default: return name;
    }
}

}  // namespace

void ReadDatabaseGrants(const fbapi::Transaction& tr, const std::function<void(const std::string&)>& warn) {
    // The owner's own rights come with each object (the grantee is its own grantor); a DDL right or
    // a role never does, so one granted to oneself is named too. The grantor is named where it is not the
    // database's owner, as isql-fb -x writes GRANTED BY. Each object, grantee, grant option and
    // grantor makes one warning.
    fbapi::Statement st(
        tr,
        "SELECT P.RDB$USER, P.RDB$PRIVILEGE, P.RDB$RELATION_NAME, P.RDB$FIELD_NAME, P.RDB$GRANT_OPTION, "
        "P.RDB$GRANTOR, P.RDB$USER_TYPE, P.RDB$OBJECT_TYPE, (SELECT MON$OWNER FROM MON$DATABASE) "
        "FROM RDB$USER_PRIVILEGES P WHERE P.RDB$GRANTOR IS NOT NULL "
        "AND (P.RDB$USER <> P.RDB$GRANTOR OR P.RDB$PRIVILEGE IN ('C', 'L', 'O', 'M')) "
        "ORDER BY P.RDB$RELATION_NAME, P.RDB$OBJECT_TYPE, P.RDB$USER, P.RDB$USER_TYPE, P.RDB$GRANT_OPTION, "
        "P.RDB$GRANTOR, P.RDB$PRIVILEGE, P.RDB$FIELD_NAME",
        false);
    st.execute(tr);
    auto text = [&](int c) { return st.isNull(c) ? std::string() : Trim(st.getText(c)); };
    auto num = [&](int c) { return st.isNull(c) ? 0LL : st.getInt64(c); };
    std::string key, privileges, tail;
    // An empty text sends nothing, which makes the call before the first group and the one after a
    // single right harmless. The text is cleared even without a warn, or the next group would be
    // added to it.
    auto flush = [&] {
        if (!privileges.empty() && warn) warn("grant of " + privileges + tail + "; the model has no place for grants");
        privileges.clear();
    };
    while (st.fetch()) {
        const std::string privilege = text(1), object = text(2), grantor = text(5), owner = text(8);
        const long long option = num(4), objectType = num(7);
        const std::string to = " to " + GranteeText(num(6), text(0));
        const std::string by = grantor == owner ? "" : ", granted by " + grantor;
        // The line breaks keep the parts apart: without them object A1 of type 5 and object A of
        // type 15 would both begin with A15 and could be taken for one group.
        const std::string next = object + '\n' + std::to_string(objectType) + '\n' + text(0) + '\n' +
                                 std::to_string(num(6)) + '\n' + std::to_string(option) + '\n' + grantor;
        // These rows are worded on their own, so they are never joined with a neighbour, even
        // where the key is the same: CREATE and DROP rights of one user on SQL$TABLES make two
        // warnings.
        const bool single = privilege == "M" || objectType >= 20;
        // This must come before the new row is stored, while privileges and tail still describe
        // the group before it.
        if (next != key || single) flush();
        key = next;
        if (privilege == "M") {
            // In a membership row the object's name is the role being granted.
            privileges = "the role " + object;
            tail = to + (option ? " with admin option" : "") + by;
        } else if (objectType >= 20) {
            privileges = DdlRight(privilege, objectType, object);
            tail = to + (option ? " with grant option" : "") + by;
        } else {
            // A right on one column carries the column's name, so a group may read SELECT, UPDATE
            // (A), UPDATE (B).
            privileges += (privileges.empty() ? "" : ", ") + PrivilegeText(privilege) +
                          (st.isNull(3) ? "" : " (" + text(3) + ")");
            // Every part of this text belongs to the key, so rewriting it for each row of a group
            // gives the same words.
            tail = " on " + ObjectText(objectType, object) + to + (option ? " with grant option" : "") + by;
        }
        // Sent at once, so that the next row starts from an empty text.
        if (single) flush();
    }
    // No row follows the last group to show that its key has changed.
    flush();

    // The script's objects belong to whoever runs it: an owner other than the database's is lost.
    fbapi::Statement owners(
        tr,
        "SELECT K, N, O FROM (SELECT IIF(RDB$VIEW_BLR IS NULL, 'table', 'view') K, RDB$RELATION_NAME N, "
        "RDB$OWNER_NAME O, RDB$SYSTEM_FLAG F FROM RDB$RELATIONS UNION ALL "
        "SELECT 'procedure', RDB$PROCEDURE_NAME, RDB$OWNER_NAME, RDB$SYSTEM_FLAG FROM RDB$PROCEDURES "
        "WHERE RDB$PACKAGE_NAME IS NULL UNION ALL "
        "SELECT 'domain', RDB$FIELD_NAME, RDB$OWNER_NAME, RDB$SYSTEM_FLAG FROM RDB$FIELDS "
        "WHERE RDB$FIELD_NAME NOT STARTING 'RDB$' UNION ALL "
        "SELECT 'generator', RDB$GENERATOR_NAME, RDB$OWNER_NAME, RDB$SYSTEM_FLAG FROM RDB$GENERATORS UNION ALL "
        "SELECT 'exception', RDB$EXCEPTION_NAME, RDB$OWNER_NAME, RDB$SYSTEM_FLAG FROM RDB$EXCEPTIONS UNION ALL "
        "SELECT 'role', RDB$ROLE_NAME, RDB$OWNER_NAME, RDB$SYSTEM_FLAG FROM RDB$ROLES UNION ALL "
        "SELECT 'collation', RDB$COLLATION_NAME, RDB$OWNER_NAME, RDB$SYSTEM_FLAG FROM RDB$COLLATIONS) "
        "WHERE COALESCE(F, 0) = 0 AND O IS NOT NULL AND O <> (SELECT MON$OWNER FROM MON$DATABASE) ORDER BY 1, 2",
        false);
    // The kinds are trimmed below because the UNION pads them to the longest, so that table comes
    // back nine characters long.
    owners.execute(tr);
    while (owners.fetch())
        if (warn)
            warn(Trim(owners.getText(0)) + " " + Trim(owners.getText(1)) + " belongs to " + Trim(owners.getText(2)) +
                 "; the model keeps no owner (what its script makes belongs to whoever runs it)");
}

}  // namespace tarnwick::model
