#pragma once
// The two long tasks on the road of an order, without any window: the import of
// a wanted list from a workbook's first sheet into ORDERS, and the rebuild of
// PREORDER by the stored procedure ORDERBOOKS. Both run on a worker thread,
// write through the storage's write transaction and roll it back when they are
// cancelled or fail, so the database is then as it was before.
#include <atomic>
#include <functional>
#include <string>

namespace corvane {

class AppModule;
class StorageDatabase;

struct OrderTaskContext {
    AppModule& module;
    StorageDatabase& storage;
    // Status-bar text; called on the worker thread.
    std::function<void(const std::string&)> setStatus;
    // Set by the user's Cancel (any thread).
    const std::atomic<bool>& cancelled;
};

enum class OrderTaskOutcome { Done, Cancelled, NoSheet, NotConnected };

struct ImportResult {
    OrderTaskOutcome outcome = OrderTaskOutcome::Done;
    int rows = 0;
};

// Replaces ORDERS with the first sheet's rows (columns A to I). Failures raise after the rollback.
ImportResult importOrder(const OrderTaskContext& ctx, const std::string& path);

struct RebuildResult {
    OrderTaskOutcome outcome = OrderTaskOutcome::Done;
    std::string elapsed;  // hh:nn:ss, measured on a monotonic clock
    long long orders = 0;
    long long found = 0;
    std::string resultText;  // the status-bar summary; empty unless done
};

// EXECUTE PROCEDURE ORDERBOOKS(AppSettings/MinNumberErrorInWord). Failures raise after the rollback.
RebuildResult rebuildResult(const OrderTaskContext& ctx);

// Stops the running ORDERBOOKS (fbapi's cancel of the attachment's running statement).
// False when nothing was running yet: the caller tries again until it is true once, and then
// stops, so that no later statement of the task is cancelled as well.
bool cancelRunningStatement(StorageDatabase& storage);

// "hh:nn:ss" of a duration in seconds (hours past 24 keep counting).
std::string elapsedText(long long seconds);

}  // namespace corvane
