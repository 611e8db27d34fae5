/*
 * Holds SQL statements as lines and executes them in order in the load transaction. PackageLoader
 * adds the lines, may save a copy, and then calls run(), which leaves the list empty whether it
 * succeeds or a statement fails with fbapi::Error.
 */
#include "corvane/updater/script_runner.h"

#include "corvane/updater/updater_error.h"

#include "fbapi/error.h"
#include "fbapi/transaction.h"

#include <cstdio>
#include <fstream>

namespace corvane::updater {

namespace {

void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    // Binary mode keeps CR LF as written; text mode on Windows would add a second CR.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << "\r\n";
}

}  // namespace

ScriptRunner::ScriptRunner(fbapi::Transaction& tr, UpdaterHost& host) : tr_(tr), host_(host) {}

void ScriptRunner::saveCopy(const std::string& path) const {
    if (host_.sqlLogging()) writeLines(path, lines_);
}

void ScriptRunner::run() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view statement = lines_[i];
        // The semicolon only ends the line in the script text; logs and saved copies keep it.
        if (!statement.empty() && statement.back() == ';') statement.remove_suffix(1);
        try {
            tr_.executeImmediate(statement);
        } catch (const fbapi::Error& e) {
            statementFailed(static_cast<int>(i) + 1, lines_[i], e.sqlcode(), e.what());
        }
    }
    lines_.clear();
}

void ScriptRunner::statementFailed(int number, const std::string& statement, int sqlCode,
                                   const std::string& message) {
    host_.log("Ошибка при выполнении скрипта", LogError);
    // One statement a line: its line is its number.
    char place[96];
    std::snprintf(place, sizeof place, "StatementNo=%d, Line=%d, SQLCode=%d", number, number, sqlCode);
    host_.log(place, LogError);
    host_.log(message, LogError);
    host_.log(statement, LogError);
    const std::string errorFile = host_.updatesFolder() + "script_error.log";
    writeLines(errorFile, {statement});
    host_.log("Error statement in file " + errorFile, LogError);
    // statement refers to an element of lines_, so it has to be logged and written out before this
    // clear.
    lines_.clear();
    // The load transaction is rolled back by the load as a whole.
    throw Error(message);
}

}  // namespace corvane::updater
