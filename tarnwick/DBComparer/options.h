#pragma once
// Option objects of the comparer: connection data, InterBase/Firebird
// server options and script options. Plain values: copying is Assign.
#include <string>

#include "tarnwick/DBComparer/server_options.h"
#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

struct TConnectionOptions {
    std::string DatabaseName;
    std::string UserName = "SYSDBA";
    std::string Password;  // none by default: a built-in password would be a secret in code
    std::string RoleName;
    std::string ClientLibrary;
    int Port = 0;
    std::string HostName;
    TDBCProtocol Protocol = ptTCP;
    bool UseWindowsAuthentication = false;
    std::string ConnectionString;
    // Every text cleared; the protocol becomes local.
    void Reset() {
        *this = TConnectionOptions{};
        UserName.clear();
        Protocol = ptLocal;
    }
};

// What the database itself reports (ODS, page size ...).
struct TIBDatabaseOptions {
    std::string ServerVersion;
    int ODSMajor = 0, ODSMinor = 0, PageSize = 0, SweepInterval = 0, CachePages = 0;
    int ForcedWrites = -1;  // -1 unknown, 0 off, 1 on
    bool ReadOnly = false;
    void Reset() { *this = TIBDatabaseOptions{}; }
};

enum class TUpdateDescriptionMode : std::uint8_t { udSysTables, udDescribe, udComment };

struct TIBCompareOptions {
    bool DbCharsetCompare = false;   // the database character set phase
    bool FldCharsetCompare = false;  // character sets and collations of domains and fields
    bool IgnoreUVAObjects = true;  // the engine's own version history is no part of a schema
    bool GenerateCOMMIT = false;
    bool UseRECONNECT = true;
    TUpdateDescriptionMode UpdateDescriptionMode = TUpdateDescriptionMode::udComment;
    // A connected target below ODS 12 may take an unsafe type change through its system tables.
    bool AllowDataTypeConversion = false;
    bool UpdateFieldPosition = true;          // the field position phase
    bool ModifySystemTables = false;          // kept for hosts; nothing reads it
    bool ExtractOnlyComparedObjects = true;   // kept for hosts; the readers read every kind
    // GenerateCOMMIT, AllowDataTypeConversion and ModifySystemTables stay as they are; system-table
    // descriptions fall back to COMMENT ON for a Firebird 3 target (description.cpp).
    void Reset() {
        UseRECONNECT = true;
        DbCharsetCompare = FldCharsetCompare = false;
        UpdateDescriptionMode = TUpdateDescriptionMode::udSysTables;
        UpdateFieldPosition = ExtractOnlyComparedObjects = IgnoreUVAObjects = true;
    }
};

class TIBServerOptions {
public:
    int SQLDialect = 3;
    TIBSQLServerVersionType SQLServerVersion = st_Firebird_30;
    TIBCompareOptions IBCompareOptions;
    TIBDatabaseOptions DatabaseOptions;

    const std::string& DBCharSet() const { return charSet_; }
    void SetDBCharSet(const std::string& value);  // stored in upper case
    void ResetDatabaseOptions() { DatabaseOptions.Reset(); }
    // Dialect 3, no character set, database and compare options reset; the server version stays.
    void Reset();
    // An InterBase 6 or later server (dialect 3, generators, ...).
    bool HasVersion6Features() const { return DatabaseOptions.ODSMajor > 9 || SQLServerVersion > st_InterBase_5x; }
    // The database in a comment for a script's head: server version, dialect, ODS, forced writes,
    // sweep interval, page size, cache and read-only; empty when nothing is known.
    std::string GetDatabaseSummary() const;
    // The same of a script: what its statements say (no server, cache or sweep of its own).
    std::string GetScriptSummary() const;
    // A script's head: "SET NAMES <character set>" (none for an unset or NONE one), "SET SQL
    // DIALECT 3" (dialect 3 only) and the CONNECT of the connection options (none without a
    // database name; a password is written as asterisks, never in the clear).
    std::string GetSetNamesStatement() const;
    std::string GetDialectStatement() const;
    std::string GetConnectStatement(const TConnectionOptions& conn) const;

private:
    std::string charSet_;
};

// What the whole-database script writes in its head (SET NAMES, SET SQL DIALECT, CREATE
// DATABASE); the other fields are kept for hosts and read by nothing here.
struct TScriptOptions {
    bool GenerateScript = true;
    bool Connect = true;
    bool SQLDialect = true;
    bool DBCharSet = true;
    bool LocalSQL = false;
    std::string FloatFormat, DateFormat, TimeFormat, DateTimeFormat;
};

// The server kind of a version text as Firebird reports it ("LI-V3.0.11 Firebird 3.0").
TIBSQLServerVersionType VersionFromServerText(const std::string& text);

// "Server version ... ODS ..." report of a database (empty without a version text).
std::string GetServerInfo(const TConnectionOptions& conn, const TIBServerOptions& ib);

}  // namespace tarnwick::dbc
