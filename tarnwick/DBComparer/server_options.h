#pragma once
// The versions and compare options of the other server kinds, and the
// network side of a connection. Plain values: copying is Assign; Reset
// gives back the values a new object has (MS SQL: its first three compare
// options only).
#include <cstdint>
#include <string>

namespace tarnwick::dbc {

enum TDBCProtocol : std::uint8_t { ptTCP, ptSPX, ptNamedPipe, ptLocal };

enum TMSSQLServerVersionType : std::uint8_t { st_MSSQL2000, st_MSSQL2005 };
enum TASAServerVersionType : std::uint8_t { st_ASA5, st_ASA6, st_ASA7, st_ASA8, st_ASA9 };
enum TASEServerVersionType : std::uint8_t { st_ASE12 };
enum TPGSQLServerVersionType : std::uint8_t { st_PostgreSQL_7x, st_PostgreSQL_8x };
enum TMySQLServerVersionType : std::uint8_t { st_MySQL_3x, st_MySQL_4x, st_MySQL_5x };
enum TOracleServerVersionType : std::uint8_t { st_Oracle_7x, st_Oracle_8x, st_Oracle_9x, st_Oracle_10x };
enum TDB2ServerVersionType : std::uint8_t { st_DB2_8x };

// Where a server is reached, besides the database name and the user.
struct TNetworkOptions {
    int Port = 0;
    std::string HostName;
    TDBCProtocol Protocol = ptTCP;
    bool UseWindowsAuthentication = false;
    std::string ConnectionString;
    void Reset() { *this = TNetworkOptions{}, Protocol = ptLocal; }
};

struct TMSSQLCompareOptions {
    bool IgnoreFileGroup = false;
    bool IgnoreSysName = true;
    // Off: names are upper-cased when they are set (TDbObj::SetName).
    bool CaseSensitiveIdentifiers = false;
    bool UpdateColumnPosition = false;
    void Reset() {
        IgnoreFileGroup = false;
        IgnoreSysName = true;
        CaseSensitiveIdentifiers = false;
    }
};

struct TASECompareOptions {
    bool IgnoreFileGroup = false, IgnoreSysName = true, CaseSensitiveIdentifiers = false, CompareDBOptions = true;
    void Reset() { *this = TASECompareOptions{}; }
};

// The versions and the compare options of every other server kind.
struct TOtherVersions {
    TMSSQLServerVersionType MSSQL = st_MSSQL2000;
    TMySQLServerVersionType MySQL = st_MySQL_5x;
    TASAServerVersionType ASA = st_ASA9;
    TASEServerVersionType ASE = st_ASE12;
    TOracleServerVersionType Oracle = st_Oracle_10x;
    TPGSQLServerVersionType PostgreSQL = st_PostgreSQL_8x;
    TDB2ServerVersionType DB2 = st_DB2_8x;
    TMSSQLCompareOptions MSSQLCompareOptions;
    bool MySQLCaseSensitiveIdentifiers = true;
    bool ASACaseSensitiveIdentifiers = false;
    TASECompareOptions ASECompareOptions;
    void Reset() {
        MSSQLCompareOptions.Reset();
        MySQLCaseSensitiveIdentifiers = true;
        ASACaseSensitiveIdentifiers = false;
        ASECompareOptions.Reset();
    }
};

}  // namespace tarnwick::dbc
