/*
 * Prepares a session on a server of another kind and asks it for a descriptive report, through the
 * two callbacks of Client. DoAfterConnect sends the session settings, GetServerInfo picks the
 * queries by DatabaseType and joins their results into text, and the small helpers read values out
 * of the rows. Both do nothing unless the two callbacks are set. Errors reported here go through
 * ErrorMessage; other exceptions of the callbacks pass to the caller.
 */
#include "tarnwick/DBComparer/other_connection.h"

#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// The column of that name (letter case ignored), empty when the row has none.
std::string Column(const TOtherRow& row, const std::string& name) {
    // The first match wins. Ignoring case lets callers ask for "EDITION" while the query names the
    // column Edition.
    for (const auto& [n, v] : row)
        if (SameText(n, name)) return v;
    return {};
}

// The first value of the first row, for queries that return a single cell; no rows or an empty row
// give an empty text.
std::string First(const std::vector<TOtherRow>& rows) {
    return rows.empty() || rows.front().empty() ? std::string() : rows.front().front().second;
}

std::string Named(const std::vector<TOtherRow>& rows, const std::string& name) {
    return rows.empty() ? std::string() : Column(rows.front(), name);
}

// Database, size, owner ... of sp_helpdb, each line as (label, column, trimmed).
struct HelpLine {
    const char* label;
    const char* column;
    // Set for the size, so that padding around the value does not reach the report.
    bool trimmed;
};

// Reads the first row only. A column the server does not return still gets its line, with the
// label and no value.
std::string HelpDb(const std::vector<TOtherRow>& rows, const std::vector<HelpLine>& lines) {
    std::string r;
    for (const HelpLine& l : lines) {
        const std::string v = Named(rows, l.column);
        r += "\n" + std::string(l.label) + (l.trimmed ? Trim(v) : v);
    }
    return r;
}

}  // namespace

void TDBCOtherConnection::ErrorMessage(const std::string& text) {
    // Stored before the handler runs, so the message is kept even if the handler throws.
    Messages.Add(text, TMsgManager::kError);
    if (OnErrorMessage) OnErrorMessage(text);
}

void TDBCOtherConnection::DoAfterConnect() {
    if (!Connected()) return;
    const TOtherServerOptions& o = ServerOptions;
    if (DatabaseType == dbMySQL) {
        if (!o.MySQLNames.empty()) Client.Execute("SET NAMES " + o.MySQLNames);
        // Sent after SET NAMES on purpose of effect: MySQL's SET CHARACTER SET replaces the client
        // and result character sets that SET NAMES chose, so the order decides which setting
        // holds.
        if (!o.MySQLCharSet.empty()) Client.Execute("SET CHARACTER SET " + o.MySQLCharSet);
    }
    const std::string& db = ConnectionOptions.DatabaseName;
    // Upper-cased so that "system" is recognised as SYSTEM in the test below.
    const std::string user = UpperCase(ConnectionOptions.UserName);
    if (DatabaseType == dbOracle && !db.empty() && db != o.HostName && (user == "SYSTEM" || user == "SYS")) {
        const std::string sql = "ALTER SESSION SET CURRENT_SCHEMA = " + QuoteObjectName(db, dbOracle, st_Firebird_30, 3);
        try {
            // Unlike the MySQL statements above, a failure here is caught, because the session
            // remains usable without the schema switch.
            Client.Execute(sql);
        } catch (const std::exception& e) {
            ErrorMessage(sql + "\n" + e.what());  // the connection stays open on the server's own schema
        }
    }
}

bool TDBCOtherConnection::CreateDatabase() {
    ErrorMessage("CREATE DATABASE not implemented (TDBCOtherConnection).");
    return false;
}

std::string TDBCOtherConnection::GetServerInfo() {
    if (!Connected()) return {};
    const std::string& db = ConnectionOptions.DatabaseName;
    // sp_helpdb's lines of the database, which then becomes the session's.
    const auto helpDb = [&](const std::string& sql, const std::vector<HelpLine>& lines) {
        // The rows are read before the switch, while the session is still in master, where the
        // callers have put it.
        const std::string r = HelpDb(Client.Select(sql), lines);
        Client.Execute("Use " + QuoteObjectName(db, DatabaseType, st_Firebird_30, 3));
        return r;
    };
    switch (DatabaseType) {
        case dbSybaseASA: {
            const auto rows = Client.Select(
                "SELECT\n"
                "xp_msver( 'ProductName') PN,\n"
                "xp_msver( 'ProductVersion') PV,\n"
                "xp_msver( 'CompanyName') CN,\n"
                "xp_msver('FileDescription') FD,\n"
                "xp_msver('LegalCopyright') LC,\n"
                "xp_msver('LegalTrademarks') LT,\n"
                "xp_msver('Language') LG");
            std::string r = Named(rows, "PN") + " v." + Named(rows, "PV");
            for (const char* c : {"CN", "FD", "LC", "LT"}) r += "\n" + Named(rows, c);
            return r;
        }
        case dbMySQL: return "MySQL " + First(Client.Select("Select version()"));
        case dbOracle: {
            std::string r;
            // One line for each row of the view, taken from its first column.
            for (const TOtherRow& row : Client.Select("select * from v$version"))
                r += (row.empty() ? std::string() : row.front().second) + "\n";
            return r;
        }
        case dbMSSQL: {
            // The session moves to master for the queries below; helpDb moves it on to the
            // configured database. With no database name that step is skipped and the session
            // stays in master.
            Client.Execute("Use master");
            // The call needs no EXEC as it is the first statement of its batch; each Select text
            // has to keep it in that place.
            std::string r = Named(Client.Select("xp_msver 'ProductName'"), "CHARACTER_VALUE");
            const auto p = Client.Select(
                "Select ServerProperty('Edition') Edition, ServerProperty('ProductLevel') ProductLevel, "
                "ServerProperty('ProductVersion') ProductVersion, ServerProperty('Collation') Collation");
            r += " [" + Named(p, "EDITION") + "] " + " v." + Named(p, "PRODUCTVERSION");
            // Level and collation are optional: an empty value drops its whole part, brackets or
            // label included.
            if (const std::string level = Named(p, "PRODUCTLEVEL"); !level.empty()) r += " (" + level + ")";
            if (const std::string collation = Named(p, "COLLATION"); !collation.empty())
                r += "\nDefault collation: " + collation;
            r += "\nLanguage: " + Named(Client.Select("xp_msver 'Language'"), "CHARACTER_VALUE");
            if (!db.empty())
                r += helpDb("sp_helpdb " + QuoteLiteral(db, dbMSSQL),
                            {{"Database: ", "NAME", false}, {"Owner   : ", "OWNER", false}, {"Size    : ", "DB_SIZE", true},
                             {"Created : ", "CREATED", false}, {"Options : ", "STATUS", false}});
            return r;
        }
        case dbPostgreSQL: return First(Client.Select("select version()"));
        case dbSybaseASE: {
            Client.Execute("Use master");
            std::string r = First(Client.Select("select @@version"));
            if (!db.empty())
                r += helpDb("exec sp_helpdb " + QuoteLiteral(db, dbSybaseASE),
                            {{"  Database: ", "NAME", false}, {"  Size    : ", "DB_SIZE", true},
                             {"  Owner   : ", "OWNER", false}, {"  Created : ", "CREATED", false},
                             {"  Status  : ", "STATUS", false}});
            return r;
        }
        // Kinds without queries of their own, such as InterBase, give an empty report.
        default: return {};
    }
}

}  // namespace tarnwick::dbc
