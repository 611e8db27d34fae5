#pragma once
// A comparer connection to a server of another kind (MS SQL, MySQL, Oracle, PostgreSQL, Sybase
// ASA and ASE): the statements it sends after connecting and the queries of its server report.
// No client of those servers is part of this system: a host that reaches one hands in the
// client below; without it the connection is not connected and sends nothing.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/options.h"
#include "tarnwick/DBComparer/other_servers.h"

namespace tarnwick::dbc {

// One row of a result: column name and value as text (NULL as empty), in column order.
using TOtherRow = std::vector<std::pair<std::string, std::string>>;

struct TOtherServerClient {
    std::function<std::vector<TOtherRow>(const std::string& sql)> Select;  // a statement with rows
    std::function<void(const std::string& sql)> Execute;                   // a statement without
};

class TDBCOtherConnection {
public:
    explicit TDBCOtherConnection(TDatabaseType kind) : DatabaseType(kind) {}
    TDatabaseType DatabaseType;
    TConnectionOptions ConnectionOptions;
    TOtherServerOptions ServerOptions;  // MySQL character set and names, the Oracle host
    TOtherServerClient Client;
    std::function<void(const std::string&)> OnErrorMessage;
    TMsgManager Messages;  // every error reported, also without a handler

    bool Connected() const { return Client.Select && Client.Execute; }
    // MySQL: SET NAMES, SET CHARACTER SET; Oracle as SYS or SYSTEM: the database's schema as
    // the session's (a failure is reported, the connection stays).
    void DoAfterConnect();
    // No server kind here creates a database through the comparer: reported, false.
    bool CreateDatabase();
    // The server's report, from the kind's own queries (empty for a kind that has none).
    std::string GetServerInfo();

private:
    void ErrorMessage(const std::string& text);
};

}  // namespace tarnwick::dbc
