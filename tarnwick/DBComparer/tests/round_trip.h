#pragma once
// Round trips in both master modes: the master is read from its database, or from the script
// isql-fb -x writes of it. The comparison's script file runs on the target, whole, by tarnwick-run
// and by isql-fb without a failed statement, isql-fb -x of the target then reads as that of the master, rows stay, and a second
// comparison writes the head only.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/tests/run_command.h"

namespace tarnwick::dbc::testing {

// The same of a test database: its own attachment is closed meanwhile.
inline std::string IsqlExtract(fbapi::TempDatabase& db) {
    db.db().detach();
    std::string text = IsqlExtract(db.path());
    db.db() = db.attach();
    return text;
}

inline std::string Collapsed(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

inline void ReadDatabase(const fbapi::AttachParams& params, TDBStructure& s) {
    TDBCConnection conn(params);
    TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractDatabase()) << (reader.Messages.Count() ? reader.Messages.Items()[0].Text : "");
}

inline void ReadDatabase(fbapi::TempDatabase& db, TDBStructure& s) { ReadDatabase(db.params(), s); }

// charset: the set the script's bytes are in when the script does not say (isql-fb -x -ch of a
// NONE database), else "".
inline void ReadScript(const std::string& text, TDBStructure& s, const std::string& charset = {}) {
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    reader.CharacterSet = charset;
    ASSERT_TRUE(reader.ExtractTexts({{"master.sql", text}}))
        << (reader.Messages.Count() ? TMsgManager::Format(reader.Messages.Items()[0]) : "") << "\n" << text;
}

// Two test databases built of their statements, each read as a database.
inline void BuildAndRead(fbapi::TempDatabase& m, fbapi::TempDatabase& t, const std::vector<std::string>& master,
                         const std::vector<std::string>& target, TDBStructure& ms, TDBStructure& ts) {
    for (const auto& s : master) m.execute(s);
    for (const auto& s : target) t.execute(s);
    ReadDatabase(m, ms);
    ReadDatabase(t, ts);
}

struct Result {
    std::vector<TStatement> statements;
    std::string script;
    std::string notes;  // the system-table notes
};

// options: set on the comparer just before it runs (after the defaults here).
inline Result Compare(TDBStructure& master, TDBStructure& target, TIBSQLServerVersionType version = st_Firebird_30,
                      const std::function<void(TDBComparer&)>& options = {}) {
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.IBServerOptions.SQLServerVersion = version;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.SQLExec = &exec;
    cmp.Options.FldCharsetCompare = true;
    cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udComment;
    Result r;
    cmp.OnErrorMessage = [&](const std::string& e) { ADD_FAILURE() << e; };
    if (options) options(cmp);
    cmp.Compare();
    for (const auto& st : exec.Statements()) r.statements.push_back(*st);
    r.script = exec.GetScriptText();
    r.notes = cmp.SystemTableNotes.Text();
    return r;
}

inline bool IsHead(const TStatement& st) {
    switch (st.Kind) {
        case StmtKind::Comment: case StmtKind::SetNames: case StmtKind::SqlDialect: case StmtKind::Set:
        case StmtKind::Connect: case StmtKind::ReConnect: return true;
        default: return false;
    }
}

inline std::string Body(const Result& r) {
    std::string out;
    for (const auto& st : r.statements)
        if (!IsHead(st)) out += st.Text + "\n";
    return out;
}

// The script file as a user runs it, whole: tarnwick-run on the target, and isql-fb on a copy of
// the target taken before (each RECONNECT read as COMMIT and a CONNECT to the copy). Both runs
// must end without a failed statement and leave the two databases alike (isql-fb -x); false, with
// the failure added, otherwise. No attachment may hold the target meanwhile.
// targetDdl, when given, receives isql-fb -x of the target as the script left it.
inline bool ApplyScriptFile(const std::string& target, const std::string& script, int dialect = 3,
                            std::string* targetDdl = nullptr) {
    namespace fs = std::filesystem;
    const fs::path t(target), folder = t.parent_path();
    const std::string copy = (folder / (t.stem().string() + "_isql.fdb")).string();
    const fs::path file = folder / (t.stem().string() + "_script.sql"), isqlFile = folder / (t.stem().string() + "_isql.sql");
    fs::copy_file(t, copy, fs::copy_options::overwrite_existing);
    WriteFile(file, script);
    const Ran run = Command(std::string(TARNWICK_RUN) + " -c 'db_name=" + target +
                            ";user_name=SYSDBA;lc_ctype=UTF8;sql_dialect=" + std::to_string(dialect) + "' '" +
                            file.string() + "'");
    if (run.code != 0) {
        ADD_FAILURE() << "tarnwick-run failed:\n" << run.output << "\nscript:\n" << script;
        return false;
    }
    const std::string connect = "CONNECT '" + copy + "' USER 'SYSDBA';";
    std::string text = Replace(script, "CONNECT '" + target + "'", "CONNECT '" + copy + "'");
    text = std::regex_replace(text, std::regex("(^|\n)RECONNECT;"), "$1COMMIT;\n" + connect);
    WriteFile(isqlFile, text);
    // A script that connects itself is given no database: isql-fb would ask about the open work.
    const std::string database = text.find("\nCONNECT '" + copy + "'") == std::string::npos
                                     ? " '" + copy + "'" : "";
    const std::string errors = IsqlErrors(RunCommand("/usr/bin/isql-fb -q -b -user SYSDBA -ch UTF8 -i '" +
                                                     isqlFile.string() + "'" + database + " 2>&1 < /dev/null"));
    if (!errors.empty()) {
        ADD_FAILURE() << "isql-fb failed:\n" << errors << "\nscript:\n" << text;
        return false;
    }
    const std::string byTarnwick = IsqlExtract(target), byIsql = IsqlExtract(copy);
    fs::remove(copy);
    if (targetDdl) *targetDdl = byTarnwick;
    EXPECT_EQ(Collapsed(byIsql), Collapsed(byTarnwick)) << "isql-fb and tarnwick-run made different databases of:\n"
                                                        << script;
    return Collapsed(byIsql) == Collapsed(byTarnwick);
}

// The same on a test database: its own attachment is closed meanwhile.
inline bool ApplyScript(fbapi::TempDatabase& db, const Result& r) {
    db.db().detach();
    const bool ok = ApplyScriptFile(db.path(), r.script, db.params().sqlDialect);
    db.db() = db.attach();
    return ok;
}

inline std::int64_t Count(fbapi::TempDatabase& db, const std::string& table) {
    fbapi::Transaction tr(db.db());
    fbapi::Statement st(tr, "SELECT COUNT(*) FROM " + table);
    st.execute(tr);
    st.fetch();
    return st.getInt64(0);
}

enum class MasterMode { Database, IsqlScript };

// A dialect 1 database without a default character set.
inline fbapi::TempDatabaseOptions Dialect1() {
    fbapi::TempDatabaseOptions o;
    o.sqlDialect = 1;
    o.charset = "";
    o.lcCtype = "NONE";
    return o;
}

struct Case {
    const char* what;
    std::vector<std::string> master, target;
    std::vector<std::pair<std::string, std::int64_t>> rows = {};
    std::vector<std::string> written = {};  // texts, in this order, in the script of the database master
    std::vector<std::string> absent = {};   // texts that script never holds
    fbapi::TempDatabaseOptions masterDb = {}, targetDb = {};
    bool isqlEqual = true;  // false where the two databases' dialects differ
    // Queries (views, selectable procedures) the target answers as the master does once the script ran.
    std::vector<std::string> answers = {};
    std::function<void(TDBComparer&)> options = {};  // both comparisons
    // Queries the target answers alike before and after the script (what a kind left out keeps).
    std::vector<std::string> kept = {};
};

// isql-fb's answers to the queries, one after the other.
inline std::string IsqlAnswers(fbapi::TempDatabase& db, const std::vector<std::string>& queries) {
    if (queries.empty()) return {};
    namespace fs = std::filesystem;
    const fs::path file = fs::path(db.path()).parent_path() / (fs::path(db.path()).stem().string() + "_answers.sql");
    std::string text;
    for (const auto& q : queries) text += q + ";\n";
    WriteFile(file, text);
    db.db().detach();
    std::string out = RunCommand("/usr/bin/isql-fb -q -user SYSDBA -ch UTF8 -i '" + file.string() + "' '" +
                                 db.path() + "' 2>&1 < /dev/null");
    db.db() = db.attach();
    return out;
}

// Builds both sides, compares in the mode given, runs the script on the target and checks it.
inline std::string RoundTrip(MasterMode mode, const Case& c) {
    fbapi::TempDatabase m(c.masterDb), t(c.targetDb);
    for (const auto& s : c.master) m.execute(s);
    for (const auto& s : c.target) t.execute(s);
    const std::string masterDdl = IsqlExtract(m);
    auto readMaster = [&](TDBStructure& s) {
        if (mode == MasterMode::Database) ReadDatabase(m, s);
        else ReadScript(masterDdl, s);
    };
    TDBStructure ms, ts;
    readMaster(ms);
    ReadDatabase(t, ts);
    const Result r = Compare(ms, ts, st_Firebird_30, c.options);
    const std::string keptBefore = IsqlAnswers(t, c.kept);
    if (!ApplyScript(t, r)) return r.script;
    EXPECT_EQ(IsqlAnswers(t, c.answers), IsqlAnswers(m, c.answers)) << r.script;
    EXPECT_EQ(IsqlAnswers(t, c.kept), keptBefore) << r.script;
    TDBStructure ms2, ts2;
    readMaster(ms2);
    ReadDatabase(t, ts2);
    const Result again = Compare(ms2, ts2, st_Firebird_30, c.options);
    EXPECT_EQ(Body(again), "") << "first:\n" << r.script << "\nsecond:\n" << again.script;
    for (const auto& [table, n] : c.rows) EXPECT_EQ(Count(t, table), n) << table;
    // Blanks collapsed: a trigger made from a script reads "AS" on a line of its own.
    if (c.isqlEqual) {
        EXPECT_EQ(Collapsed(IsqlExtract(t)), Collapsed(masterDdl)) << r.script;
    }
    return r.script;
}

inline void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (const MasterMode mode : {MasterMode::Database, MasterMode::IsqlScript}) {
            SCOPED_TRACE(std::string(c.what) + (mode == MasterMode::Database ? " (database master)" : " (script master)"));
            const std::string script = RoundTrip(mode, c);
            if (mode != MasterMode::Database) continue;
            std::size_t at = 0;
            for (const std::string& w : c.written) {
                const std::size_t found = script.find(w, at);
                EXPECT_NE(found, std::string::npos) << w << "\n" << script;
                if (found != std::string::npos) at = found + w.size();
            }
            for (const std::string& a : c.absent) EXPECT_EQ(script.find(a), std::string::npos) << a << "\n" << script;
        }
    }
}

}  // namespace tarnwick::dbc::testing
