// Version history: when the database has UVA$VERSION_HISTORY, the source of
// every view, procedure and trigger a script changes is written there after
// each commit, in a transaction of its own.
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <ctime>

namespace tarnwick {

namespace {

void ProbeVersionHistory(TpFIBScript& script) {
    script.HistoryTableExists = false;
    ScriptDatabase* db = script.Database();
    if (!db || !db->Connected()) return;
    try {
        fbapi::Transaction tr(db->Handle(), "read_committed, rec_version, nowait");
        fbapi::Statement q(tr,
                           "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'UVA$VERSION_HISTORY'",
                           false);
        q.execute(tr);
        script.HistoryTableExists = q.fetch() && q.getInt64(0) > 0;
        q.close();
        tr.commit();
    } catch (const fbapi::Error&) {
        // a catalogue the probe cannot read has no history; the statements report the connection
    }
}

fbapi::Timestamp Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec, 0}};
}

// Leading blank lines dropped; every line ended by CR LF.
std::string HistoryBody(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    std::size_t first = 0;
    while (first < lines.size() && Trim(lines[first]).empty()) ++first;
    if (first == lines.size()) throw fbapi::Error("Empty source");
    std::string body;
    for (std::size_t i = first; i < lines.size(); ++i) body += lines[i] + "\r\n";
    return body;
}

void WriteVersionHistory(TpFIBScript& script, const PendingHistoryRecord& record) {
    ScriptDatabase* db = script.Database();
    if (!script.HistoryTableExists || !db || !db->Connected()) return;
    fbapi::Transaction tr(db->Handle(), "read_committed, rec_version, nowait");
    fbapi::Statement id(tr, "SELECT GEN_ID(UVA$VERSION_HISTORY_ID_GEN,1), USER FROM RDB$DATABASE", false);
    id.execute(tr);
    if (!id.fetch()) throw fbapi::Error("No row");
    std::int64_t newId = id.getInt64(0);
    std::string user = Trim(id.getText(1));
    id.close();
    fbapi::Statement q(tr,
                       "INSERT INTO UVA$VERSION_HISTORY\r\n"
                       "(UVA$VH_ID, UVA$VH_OBJECT_TYPE, UVA$VH_OBJECT_NAME, UVA$VH_BODY, UVA$VH_USER_NAME, UVA$VH_MODIFY_DATE)\r\n"
                       "VALUES (:ID, :OT, :ON, :OB, :UN, :MD)");
    q.set("ID", fbapi::Value::integer(newId));
    q.set("OT", fbapi::Value::integer(record.objectType));
    q.set("ON", fbapi::Value::text(record.objectName));
    q.set("OB", fbapi::Value::text(HistoryBody(record.text)));
    q.set("UN", fbapi::Value::text(user));
    q.set("MD", fbapi::Value::timestamp(Now()));
    q.execute(tr);
    tr.commit();
}

// After every commit; entries wait while the table is absent.
void FlushVersionHistory(TpFIBScript& script) {
    if (!script.HistoryTableExists) return;
    std::vector<PendingHistoryRecord> queue;
    queue.swap(script.PendingHistory);
    for (const PendingHistoryRecord& record : queue) {
        try {
            WriteVersionHistory(script, record);
        } catch (const std::exception&) {
            // history is a record on the side; a failed entry must not disturb the script
        }
    }
}

}  // namespace

void RegisterVersionHistory(HandlerRegistry& registry) {
    registry.SetConnected(ProbeVersionHistory);
    registry.SetAfterCommit(FlushVersionHistory);
}

}  // namespace tarnwick
