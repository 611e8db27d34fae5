// SHUTDOWN and ONLINE: take the connected database off line (forced, at
// once) and bring it back, through the services manager.
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"
#include "fbapi/service.h"

namespace tarnwick {

namespace {

std::string ParamValue(const std::vector<std::string>& params, std::string_view name) {
    for (const std::string& line : params) {
        std::size_t eq = line.find('=');
        std::string key = Trim(line.substr(0, eq));
        if (key.rfind("isc_dpb_", 0) == 0) key = key.substr(8);
        if (eq != std::string::npos && SameText(key, name)) return line.substr(eq + 1);
    }
    return {};
}

// The forced shutdown has ended the executor's own attachment as well.
void DropEndedConnection(ScriptDatabase& db) {
    try {
        db.Close();
    } catch (const fbapi::Error&) {
        // the server reports the attachment as shut down; there is nothing left to end
    }
}

void RunService(TpFIBScript& script, TScriptStatement& st, bool shutdown) {
    const std::string text = Trim(script.GetStatementText(st, true));
    try {
        ScriptDatabase* db = script.Database();
        if (!db) throw fbapi::Error("Database not assigned!");
        fbapi::ServiceParams p;
        p.clientLibrary = db->ClientLibName;
        p.server = GetConnectionProtocol(db->DatabaseName) == 0 ? ExtractServerName(db->DatabaseName) : std::string();
        std::string user = ParamValue(db->Params, "user_name");
        if (!user.empty()) p.user = user;
        p.password = ParamValue(db->Params, "password");
        std::string path = ExtractDatabasePath(db->DatabaseName);
        if (shutdown && script.Transaction.Active()) {
            // a forced shutdown rolls back every transaction, the script's own too
            script.Transaction.Commit();
            script.UncommittedCount = 0;
            script.AfterCommitWork();
        }
        fbapi::ServiceManager service(p);
        if (shutdown) service.shutdown(path, fbapi::ShutdownMode::Forced, 0);
        else service.bringOnline(path);
    } catch (const std::exception& e) {
        script.ReportException(&st, e, text);
        return;
    }
    if (shutdown) DropEndedConnection(*script.Database());
}

void ExecShutdown(TpFIBScript& script, TScriptStatement& st) { RunService(script, st, true); }
void ExecOnline(TpFIBScript& script, TScriptStatement& st) { RunService(script, st, false); }

}  // namespace

void RegisterServiceStatements(HandlerRegistry& registry) {
    registry.Set(kind::Shutdown, ExecShutdown);
    registry.Set(kind::Online, ExecOnline);
}

}  // namespace tarnwick
