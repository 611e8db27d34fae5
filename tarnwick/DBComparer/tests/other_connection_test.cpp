// The other server kinds' connection work: what is sent after connecting, the server report's
// queries and how their rows make the report, and the refused CREATE DATABASE. Only Firebird can
// be reached here: a client that answers each query with set rows stands in for the server.
#include <gtest/gtest.h>

#include <map>

#include "tarnwick/DBComparer/other_connection.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

// Records every text sent; a select answers the rows set for its text (none otherwise).
struct FakeServer {
    Lines sent;
    std::map<std::string, std::vector<TOtherRow>> rows;
    std::string failOn;  // Execute of this text raises
    TOtherServerClient Client() {
        return {[this](const std::string& sql) {
                    sent.push_back(sql);
                    auto it = rows.find(sql);
                    return it == rows.end() ? std::vector<TOtherRow>{} : it->second;
                },
                [this](const std::string& sql) {
                    sent.push_back(sql);
                    if (sql == failOn) throw std::runtime_error("ORA-01435: user does not exist");
                }};
    }
};

TEST(ComparerOtherConnection, ServerReportPerKind) {
    const std::string asa =
        "SELECT\nxp_msver( 'ProductName') PN,\nxp_msver( 'ProductVersion') PV,\nxp_msver( 'CompanyName') CN,\n"
        "xp_msver('FileDescription') FD,\nxp_msver('LegalCopyright') LC,\nxp_msver('LegalTrademarks') LT,\n"
        "xp_msver('Language') LG";
    const std::string props =
        "Select ServerProperty('Edition') Edition, ServerProperty('ProductLevel') ProductLevel, "
        "ServerProperty('ProductVersion') ProductVersion, ServerProperty('Collation') Collation";
    struct Case {
        TDatabaseType kind;
        std::string database;
        std::map<std::string, std::vector<TOtherRow>> rows;
        Lines sent;
        std::string report;
    };
    const Case cases[] = {
        {dbSybaseASA, "",
         {{asa, {{{"PN", "SQL Anywhere"}, {"PV", "12.0.1"}, {"CN", "Sybase"}, {"FD", "Server"}, {"LC", "(c)"},
                  {"LT", "TM"}, {"LG", "English"}}}}},
         {asa}, "SQL Anywhere v.12.0.1\nSybase\nServer\n(c)\nTM"},
        {dbMySQL, "shop", {{"Select version()", {{{"version()", "8.0.36"}}}}}, {"Select version()"}, "MySQL 8.0.36"},
        {dbOracle, "",
         {{"select * from v$version",
           {{{"BANNER", "Oracle Database 19c"}, {"CON_ID", "0"}}, {{"BANNER", "PL/SQL Release 19.0"}, {"CON_ID", "0"}}}}},
         {"select * from v$version"}, "Oracle Database 19c\nPL/SQL Release 19.0\n"},
        {dbPostgreSQL, "", {{"select version()", {{{"version", "PostgreSQL 15.5"}}}}}, {"select version()"},
         "PostgreSQL 15.5"},
        {dbMSSQL, "Shop DB",
         {{"xp_msver 'ProductName'", {{{"Index", "1"}, {"Name", "ProductName"}, {"Character_Value", "Microsoft SQL Server"}}}},
          {props, {{{"Edition", "Express Edition"}, {"ProductLevel", "SP2"}, {"ProductVersion", "15.0.4"},
                    {"Collation", "Cyrillic_General_CI_AS"}}}},
          {"xp_msver 'Language'", {{{"Character_Value", "English (United States)"}}}},
          {"sp_helpdb 'Shop DB'", {{{"name", "Shop DB"}, {"db_size", "   16.00 MB"}, {"owner", "sa"},
                                   {"created", "Jan 1 2024"}, {"status", "Status=ONLINE"}}}}},
         {"Use master", "xp_msver 'ProductName'", props, "xp_msver 'Language'", "sp_helpdb 'Shop DB'", "Use [Shop DB]"},
         "Microsoft SQL Server [Express Edition]  v.15.0.4 (SP2)\nDefault collation: Cyrillic_General_CI_AS\n"
         "Language: English (United States)\nDatabase: Shop DB\nOwner   : sa\nSize    : 16.00 MB\nCreated : Jan 1 2024\n"
         "Options : Status=ONLINE"},
        {dbSybaseASE, "shop",
         {{"select @@version", {{{"", "Adaptive Server Enterprise/16.0"}}}},
          {"exec sp_helpdb 'shop'", {{{"name", "shop"}, {"db_size", " 20.0 MB "}, {"owner", "dbo"},
                                      {"created", "Feb 2 2024"}, {"status", "select into"}}}}},
         {"Use master", "select @@version", "exec sp_helpdb 'shop'", "Use shop"},
         "Adaptive Server Enterprise/16.0\n  Database: shop\n  Size    : 20.0 MB\n  Owner   : dbo\n"
         "  Created : Feb 2 2024\n  Status  : select into"},
        // No report of its own (DB2): nothing asked.
        {dbDB2, "shop", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        FakeServer server;
        server.rows = c.rows;
        TDBCOtherConnection conn(c.kind);
        conn.ConnectionOptions.DatabaseName = c.database;
        EXPECT_EQ(conn.GetServerInfo(), "");  // not connected: nothing sent
        EXPECT_TRUE(server.sent.empty());
        conn.Client = server.Client();
        EXPECT_EQ(conn.GetServerInfo(), c.report);
        EXPECT_EQ(server.sent, c.sent);
    }
}

TEST(ComparerOtherConnection, AfterConnecting) {
    // MySQL: the names first, then the character set.
    FakeServer my;
    TDBCOtherConnection mysql(dbMySQL);
    mysql.ServerOptions.MySQLNames = "utf8mb4";
    mysql.ServerOptions.MySQLCharSet = "utf8";
    mysql.Client = my.Client();
    mysql.DoAfterConnect();
    EXPECT_EQ(my.sent, (Lines{"SET NAMES utf8mb4", "SET CHARACTER SET utf8"}));

    // Oracle as SYSTEM (any letter case) takes the database's schema; another user, a database
    // named like the host or no database sends nothing.
    struct Case {
        std::string user, database, host;
        Lines sent;
    };
    const Case cases[] = {{"system", "SHOP", "db1", {"ALTER SESSION SET CURRENT_SCHEMA = SHOP"}},
                          {"Sys", "shop", "db1", {"ALTER SESSION SET CURRENT_SCHEMA = \"shop\""}},
                          {"SCOTT", "SHOP", "db1", {}},
                          {"SYSTEM", "db1", "db1", {}},
                          {"SYSTEM", "", "db1", {}}};
    for (const Case& c : cases) {
        FakeServer ora;
        TDBCOtherConnection oracle(dbOracle);
        oracle.ConnectionOptions.UserName = c.user;
        oracle.ConnectionOptions.DatabaseName = c.database;
        oracle.ServerOptions.HostName = c.host;
        oracle.Client = ora.Client();
        oracle.DoAfterConnect();
        EXPECT_EQ(ora.sent, c.sent) << c.user << " " << c.database;
    }
    // A failing switch is reported with its statement; the connection stays usable.
    FakeServer ora;
    ora.failOn = "ALTER SESSION SET CURRENT_SCHEMA = SHOP";
    TDBCOtherConnection oracle(dbOracle);
    oracle.ConnectionOptions.DatabaseName = "SHOP";
    oracle.ConnectionOptions.UserName = "SYSTEM";
    oracle.Client = ora.Client();
    Lines errors;
    oracle.OnErrorMessage = [&](const std::string& e) { errors.push_back(e); };
    EXPECT_NO_THROW(oracle.DoAfterConnect());
    EXPECT_EQ(errors, Lines{"ALTER SESSION SET CURRENT_SCHEMA = SHOP\nORA-01435: user does not exist"});
    EXPECT_TRUE(oracle.Messages.HasErrors());
}

TEST(ComparerOtherConnection, CreateDatabaseIsRefused) {
    FakeServer server;
    TDBCOtherConnection conn(dbMSSQL);
    conn.Client = server.Client();
    EXPECT_FALSE(conn.CreateDatabase());  // no handler: kept in the messages
    ASSERT_EQ(conn.Messages.Count(), 1u);
    EXPECT_EQ(conn.Messages.Items()[0].Text, "CREATE DATABASE not implemented (TDBCOtherConnection).");
    EXPECT_TRUE(server.sent.empty());
}

}  // namespace
}  // namespace tarnwick::dbc
