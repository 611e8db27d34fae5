/*
 * Lets a test put files in a folder, run script text or a script file there, and then check what
 * is left: messages, finished statements, written files and table rows. Each run first clears the
 * two records and reopens the database if it was closed, while the executor itself lives on, so
 * its state carries over from run to run. Rows are read over a separate attachment, which shows
 * only what the script has committed.
 */
#pragma once
// An executor on a fresh embedded database whose folder is the script's
// folder, recording the events the host would see.
#include "tarnwick/engine/script_executor.h"

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct ScriptHarness {
    // Members are destroyed in reverse order, so the script goes first, then its connection, and
    // the database under both last.
    fbapi::TempDatabase temp;
    ScriptDatabase db;
    TpFIBScript script;
    std::vector<std::string> errors;
    std::vector<std::string> after;   // "ok TEXT" / "failed TEXT"

    ScriptHarness() {
        db.DatabaseName = temp.path();
        db.Params = {"user_name=SYSDBA", "lc_ctype=UTF8"};
        db.Open();
        script.SetDatabase(&db);
        script.KeepConnection = true;
        // The callbacks hold this, so a harness must stay where it was built.
        script.OnAfterExecuteStatement = [this](TScriptStatement&, const std::string& src, bool ok) {
            after.push_back(std::string(ok ? "ok " : "failed ") + src);
        };
        script.OnError = [this](EScriptError& e) { errors.push_back(e.what()); };
    }

    std::string Path(const std::string& name) const { return temp.folder() + "/" + name; }

    void Run(const std::string& text) {
        errors.clear();
        after.clear();
        if (!db.Connected()) db.Open();
        script.BaseDir = temp.folder();
        script.ScriptText = text;
        script.ExecuteScript();
    }

    void RunFile(const std::string& name) {
        errors.clear();
        after.clear();
        if (!db.Connected()) db.Open();
        script.ExecuteFile(Path(name));
    }

    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
    }

    std::string Read(const std::string& name) const {
        // A file that does not exist reads as an empty string, just like an empty one.
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The rows of a query as text lines, columns joined by "|", NULL as "<null>".
    std::vector<std::string> Rows(const std::string& sql) {
        fbapi::Database d = temp.attach();
        fbapi::Transaction tr(d);
        fbapi::Statement st(tr, sql);
        st.execute(tr);
        std::vector<std::string> rows;
        while (st.fetch()) {
            std::string row;
            for (std::size_t c = 0; c < st.columns().size(); ++c) {
                int i = static_cast<int>(c);
                row += (c ? "|" : "") + (st.isNull(i) ? std::string("<null>") : st.getText(i));
            }
            rows.push_back(row);
        }
        return rows;
    }
};

}  // namespace tarnwick::testing
