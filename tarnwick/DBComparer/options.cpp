/*
 * Turns the settings and reported facts of an InterBase or Firebird database into text: the head
 * statements of a script, two summary comments and a plain report. Nothing here talks to a server;
 * each function reads the option objects as they were filled before and returns a string, empty
 * where the needed value is unset. SetDBCharSet normalises the one private field, and the texts
 * that name a character set rely on that.
 */
#include "tarnwick/DBComparer/options.h"

#include <cmath>

#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

// Folds ASCII letters only, so the result does not depend on the locale. GetSetNamesStatement
// compares with "NONE" exactly and counts on this: "none" is stored as "NONE" and yields no
// statement.
void TIBServerOptions::SetDBCharSet(const std::string& value) {
    charSet_ = value;
    for (char& c : charSet_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void TIBServerOptions::Reset() {
    SQLDialect = 3;
    charSet_.clear();
    DatabaseOptions.Reset();
    IBCompareOptions.Reset();
}

std::string TIBServerOptions::GetSetNamesStatement() const {
    return charSet_.empty() || charSet_ == "NONE" ? std::string() : "SET NAMES " + charSet_;
}

std::string TIBServerOptions::GetDialectStatement() const {
    return SQLDialect == 3 ? "SET SQL DIALECT 3" : std::string();
}

// The clauses keep the order CONNECT, USER, PASSWORD, ROLE. Each is left out when its value is
// empty; host, port and protocol are not written.
std::string TIBServerOptions::GetConnectStatement(const TConnectionOptions& c) const {
    if (c.DatabaseName.empty()) return {};
    std::string text = "CONNECT " + QuoteLiteral(c.DatabaseName);
    if (!c.UserName.empty()) text += " USER " + QuoteLiteral(c.UserName);
    if (!c.Password.empty()) text += " PASSWORD '********'";
    if (!c.RoleName.empty()) text += " ROLE " + QuoteLiteral(c.RoleName);
    return text;
}

// Tests run from newest to oldest and the first hit wins: "LI-V2.5.9 Firebird 2.5" passes the
// first test and stops at st_Firebird_25. The bare "Firebird" test must stay last, or it would
// catch the versions above it. A text without any of these marks counts as st_Firebird_30.
TIBSQLServerVersionType VersionFromServerText(const std::string& text) {
    const auto has = [&](const char* s) { return text.find(s) != std::string::npos; };
    if (has("Firebird 3") || has("Firebird 4") || has("Firebird 5") || has("-V3.") || has("-V4."))
        return st_Firebird_30;
    if (has("Firebird 2.5") || has("-V2.5")) return st_Firebird_25;
    if (has("Firebird 2.1") || has("-V2.1")) return st_Firebird_21;
    if (has("Firebird 2.0") || has("-V2.0")) return st_Firebird_20;
    if (has("Firebird 1.5") || has("-V1.5")) return st_FireBird_15;
    if (has("Firebird")) return st_FireBird_1x;
    return st_Firebird_30;
}

std::string TIBServerOptions::GetDatabaseSummary() const {
    const TIBDatabaseOptions& d = DatabaseOptions;
    std::string r;
    if (!d.ServerVersion.empty()) r += "   Server version: " + d.ServerVersion + " \n";
    if (d.ODSMajor > 0) {
        // Widened before multiplying, as pages times page size can exceed an int. 2048 pages of
        // 8192 bytes give 16384 Kb; a fraction is cut off.
        const long long kb = static_cast<long long>(d.CachePages) * d.PageSize / 1024;
        r += "   SQLDialect: " + std::to_string(SQLDialect) + ". ODS: " + std::to_string(d.ODSMajor) + "." +
             std::to_string(d.ODSMinor) + ". Forced writes: " + (d.ForcedWrites == 1 ? "On" : "Off") +
             ". Sweep inteval: " + std::to_string(d.SweepInterval) + ".\n   Page size: " + std::to_string(d.PageSize) +
             ". Cache pages: " + std::to_string(d.CachePages) + " (" + std::to_string(kb) +
             " Kb). Read-only: " + (d.ReadOnly ? "True" : "False") + ". ";
    }
    // Both parts begin with three blanks, so whichever comes first loses two and one blank stays
    // after the comment opener.
    return r.empty() ? r : "/*" + r.substr(2) + "*/";
}

std::string TIBServerOptions::GetScriptSummary() const {
    const TIBDatabaseOptions& d = DatabaseOptions;
    std::string r = "/* Target script: SQLDialect: " + std::to_string(SQLDialect) + ".";
    if (d.ODSMajor > 0) r += " Read as ODS " + std::to_string(d.ODSMajor) + "." + std::to_string(d.ODSMinor) + ".";
    if (d.PageSize > 0) r += " Page size: " + std::to_string(d.PageSize) + ".";
    if (!charSet_.empty()) r += " Character set: " + charSet_ + ".";
    return r + " */";
}

std::string GetServerInfo(const TConnectionOptions& conn, const TIBServerOptions& ib) {
    const TIBDatabaseOptions& d = ib.DatabaseOptions;
    if (d.ServerVersion.empty()) return {};
    std::string r = d.ServerVersion + "\n";
    if (!conn.ClientLibrary.empty()) r += "Client library: " + conn.ClientLibrary + "\n";
    r += "Database name : " + conn.DatabaseName + "\n";
    if (!ib.DBCharSet().empty()) r += "Character set : " + ib.DBCharSet() + "\n";
    r += "ODS version   : " + std::to_string(d.ODSMajor) + "." + std::to_string(d.ODSMinor) + "\n";
    r += "SQL Dialect   : " + std::to_string(ib.SQLDialect) + "\n";
    r += "Sweep interval: " + std::to_string(d.SweepInterval) + "\n";
    r += "Page size     : " + std::to_string(d.PageSize) + "\n";
    r += d.ReadOnly ? "Read-only     : True\n" : "Read-only     : False\n";
    r += d.ForcedWrites == 1 ? "Forced writes : On\n" : "Forced writes : Off\n";
    // Rounds where GetDatabaseSummary truncates: 3 pages of 512 bytes are 1.5 Kb, shown as 2 here
    // and as 1 there.
    const double kb = std::nearbyint(static_cast<double>(d.CachePages) * d.PageSize / 1024.0);
    r += "Buffers       : " + std::to_string(d.CachePages) + " pages (" +
         std::to_string(static_cast<long long>(kb)) + " Kb)\n";
    return r;
}

}  // namespace tarnwick::dbc
