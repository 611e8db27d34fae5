/*
 * Collects the statements between BATCH START and BATCH EXECUTE and sends them in one client call.
 * The start handler decides whether the call is available and turns collecting on; Intercept then
 * takes statements over, and the execute handler turns collecting off and sends the list. All
 * three share the script's BatchState. Where the call is missing, mode stays false and statements
 * pass through untouched.
 */
#include "tarnwick/engine/statements/batch.h"

#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/client.h"
#include "fbapi/error.h"

#include <dlfcn.h>

namespace tarnwick {

namespace {

constexpr const char* kBatchEntry = "isc_dsql_batch_execute_immed";
using BatchCall = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, unsigned short, ISC_ULONG,
                                 char**, ISC_ULONG*);

BatchCall FindBatchCall(TpFIBScript& script) {
    ScriptDatabase* db = script.Database();
    if (!db) return nullptr;
    std::string name = fbapi::resolveClientLibraryName(db->ClientLibName);
    // RTLD_NOLOAD finds the library only if the process has already loaded it, so this probe never
    // brings in a client by itself.
    void* lib = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return nullptr;
    auto call = reinterpret_cast<BatchCall>(::dlsym(lib, kBatchEntry));
    ::dlclose(lib);
    // Closing drops just the reference taken here, so the pointer is usable only as long as
    // something else keeps the library loaded. It is null when the library lacks the entry point.
    return call;
}

void SendThroughClient(TpFIBScript& script, const std::vector<std::string>& list) {
    BatchCall call = FindBatchCall(script);
    ScriptDatabase* db = script.Database();
    if (!call || !db || !db->Connected()) throw fbapi::Error("Database not connected");
    // The call wants writable char pointers, so it gets copies. The vector must not change size
    // once the pointers are taken, as that could move the strings.
    std::vector<std::string> texts(list);
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(t.data());
    ISC_STATUS status[20] = {};
    ISC_ULONG rows = 0;
    // Held until the function returns, so it spans both the call and the check of its status.
    auto lock = db->Handle().lock();
    call(status, db->Handle().handle(), script.Transaction.Handle().handle(),
         static_cast<unsigned short>(db->ConnectionDialect()), static_cast<ISC_ULONG>(pointers.size()),
         pointers.data(), &rows);
    fbapi::check(db->Handle().api(), status);
}

void ExecBatchStart(TpFIBScript& script, TScriptStatement&) {
    auto& batch = script.Extension<BatchState>();
    // A probe set on the state replaces the library lookup.
    batch.supported = batch.probe ? batch.probe(script) : FindBatchCall(script) != nullptr;
    batch.mode = batch.supported;
    batch.list.clear();
}

void ExecBatchExecute(TpFIBScript& script, TScriptStatement& st) {
    auto& batch = script.Extension<BatchState>();
    // Turned off before anything can fail, so statements after this one run normally even if the
    // batch does not.
    batch.mode = false;
    // Without support nothing was collected: the statements have already run one by one.
    if (!batch.supported) return;
    if (batch.list.empty()) {
        script.ReportError(&st, "BATCH EXECUTE: There are no statements to execute", "BATCH EXECUTE");
        return;
    }
    // Sent once: a second BATCH EXECUTE finds the list empty.
    std::vector<std::string> list;
    list.swap(batch.list);
    try {
        script.StartTransaction();
        if (batch.send) batch.send(script, list);
        else SendThroughClient(script, list);
    } catch (const std::exception& e) {
        script.ReportException(&st, e, "BATCH EXECUTE");
    }
}

}  // namespace

// BATCH EXECUTE must pass even while collecting, since its handler is what ends the mode.
bool BatchState::Intercept(TpFIBScript& script, TScriptStatement& statement) {
    if (!mode || statement.kind == kind::BatchExecute) return false;
    list.push_back(Trim(script.GetStatementText(statement, false)));
    return true;
}

void RegisterBatchStatements(HandlerRegistry& registry) {
    registry.Set(kind::BatchStart, ExecBatchStart);
    registry.Set(kind::BatchExecute, ExecBatchExecute);
}

}  // namespace tarnwick
