#pragma once
// Option objects of the comparer: connection data, InterBase/Firebird
// server options and script options. Plain values: copying is Assign.
#include <string>

#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

struct TConnectionOptions {
    std::string DatabaseName;
    std::string UserName = "SYSDBA";
    std::string Password;  // none by default: a built-in password would be a secret in code
    std::string RoleName;
    std::string ClientLibrary;
    void Reset() { *this = TConnectionOptions{}; }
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
    bool IgnoreUVAObjects = true;  // the engine's own version history is no part of a schema
    bool GenerateCOMMIT = false;
    bool UseRECONNECT = true;
    TUpdateDescriptionMode UpdateDescriptionMode = TUpdateDescriptionMode::udComment;
    // A connected target below ODS 12 may take an unsafe type change through its system tables.
    bool AllowDataTypeConversion = false;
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
    // The database in a comment for a script's head: server version, dialect, ODS, forced writes,
    // sweep interval, page size, cache and read-only; empty when nothing is known.
    std::string GetDatabaseSummary() const;

private:
    std::string charSet_;
};

struct TScriptOptions {
    bool DBCharSet = true;
    bool SQLDialect = true;
    bool Connect = false;
};

// The server kind of a version text as Firebird reports it ("LI-V3.0.11 Firebird 3.0").
TIBSQLServerVersionType VersionFromServerText(const std::string& text);

// "Server version ... ODS ..." report of a database (empty without a version text).
std::string GetServerInfo(const TConnectionOptions& conn, const TIBServerOptions& ib);

}  // namespace tarnwick::dbc
