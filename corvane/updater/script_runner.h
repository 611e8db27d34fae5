#pragma once
// The script of the script-mode load: one statement a line, each ending in
// ";", run in order inside the load transaction. A failing statement stops the
// script: it is logged with its number, kept in "script_error.log" in the
// updates folder, and the load fails (the caller rolls the whole load back).
#include "corvane/updater/updater_host.h"

#include <string>
#include <vector>

namespace fbapi {
class Transaction;
}

namespace corvane::updater {

class ScriptRunner {
public:
    ScriptRunner(fbapi::Transaction& tr, UpdaterHost& host);

    void add(std::string statement) { lines_.push_back(std::move(statement)); }
    bool empty() const { return lines_.empty(); }
    void clear() { lines_.clear(); }
    const std::vector<std::string>& lines() const { return lines_; }

    // Writes the script to path when the program's SQL log is on.
    void saveCopy(const std::string& path) const;
    // Runs every statement and empties the script; raises updater::Error when one fails.
    void run();

private:
    [[noreturn]] void statementFailed(int number, const std::string& statement, int sqlCode,
                                      const std::string& message);

    fbapi::Transaction& tr_;
    UpdaterHost& host_;
    std::vector<std::string> lines_;
};

}  // namespace corvane::updater
