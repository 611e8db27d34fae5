#pragma once
// The Firebird 3 schema corpus (testdata/fb3corpus) as the corpus tests read it: each schema's
// script, built into a database by isql-fb, and every table's rows as text.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fbapi/database.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"
#include "tarnwick/DBComparer/tests/run_command.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc::testing {

inline const std::filesystem::path kCorpus = std::filesystem::path(TESTDATA_DIR) / "fb3corpus";

inline std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kCorpus))
        if (e.path().extension() == ".sql") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One schema: its script, the client character set it is written for, its dialect and the tables
// whose rows the database writes itself (a line "-- Rows written by the database: A, B").
struct Schema {
    std::string name, script, charset = "UTF8";
    int dialect = 3;
    std::set<std::string> selfWritten;

    explicit Schema(const std::string& n) : name(n), script(ReadFile(kCorpus / (n + ".sql"))) {
        // The WIN1251 schema is kept in UTF-8 here and given to isql-fb as a WIN1251 client writes it;
        // a schema without SET NAMES is kept in the bytes its NONE connection sends, and given as it is.
        if (Says("SET NAMES WIN1251;")) charset = "WIN1251";
        if (Says("SET SQL DIALECT 1;")) dialect = 1;
        if (!Says("SET NAMES")) charset = "NONE";
        const std::string mark = "-- Rows written by the database: ";
        if (const std::size_t at = script.find(mark); at != std::string::npos) {
            std::istringstream names(script.substr(at + mark.size(), script.find('\n', at) - at - mark.size()));
            for (std::string n; std::getline(names >> std::ws, n, ',');) selfWritten.insert(Trim(n));
        }
    }
    // Whether a line of the script starts with the text (a comment may name it too).
    bool Says(const std::string& text) const {
        return script.starts_with(text) || script.find("\n" + text) != std::string::npos;
    }
    // The statements up to CREATE DATABASE: an empty database of the same kind.
    std::string Head() const { return script.substr(0, script.find(';', script.find("CREATE DATABASE")) + 1) + "\n"; }
};

// Runs a script with isql-fb (stopping at the first error unless told to go on); "" when it ran
// cleanly, else the output.
inline std::string Isql(const std::filesystem::path& folder, const std::string& text, const std::string& charset,
                        const std::string& database = "", bool bail = true) {
    // A file, not a pipe: isql-fb loses 8-bit characters it reads from a pipe.
    const std::filesystem::path utf8 = folder / "isql_utf8.sql", file = folder / "isql_input.sql";
    WriteFile(utf8, text);
    const std::string convert = charset == "WIN1251" ? "iconv -f UTF-8 -t CP1251 " : "cat ";
    RunCommand(convert + "'" + utf8.string() + "' > '" + file.string() + "'");
    const std::string out = RunCommand(std::string("/usr/bin/isql-fb -q ") + (bail ? "-b " : "") + "-user SYSDBA -ch " + charset + " -i '" + file.string() +
                                       "'" + (database.empty() ? "" : " '" + database + "'") + " 2>&1 < /dev/null");
    return IsqlErrors(out);
}

inline fbapi::AttachParams Params(const std::string& path, const std::string& charset, int dialect) {
    fbapi::AttachParams p;
    p.database = path;
    p.user = "SYSDBA";
    p.lcCtype = charset;
    p.sqlDialect = dialect;
    return p;
}

// One table's rows as text (blobs whole), ordered by its first orderBy columns.
inline std::string TableRows(fbapi::Transaction& tr, const std::string& table, const std::vector<std::string>& columns,
                             int dialect, std::size_t orderBy) {
    std::string select;
    for (const auto& c : columns) select += (select.empty() ? "" : ", ") + FormatIdentifier(c, dialect, nullptr);
    std::string order;
    for (std::size_t i = 1; i <= orderBy; ++i) order += (i > 1 ? ", " : "") + std::to_string(i);
    fbapi::Statement st(tr, "select " + select + " from " + FormatIdentifier(table, dialect, nullptr) +
                                (order.empty() ? "" : " order by " + order));
    st.execute(tr);
    std::string out = table + ":\n";
    while (st.fetch()) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            out += (st.isNull(static_cast<int>(i)) ? "<null>" : st.getText(static_cast<int>(i))) + "|";
        out += "\n";
    }
    return out;
}

// Every user table's rows (but blob, array and, unless asked for, computed columns, and the tables
// left out) as text.
inline std::string Rows(const fbapi::AttachParams& params, const std::set<std::string>& leftOut,
                        bool computed = false) {
    fbapi::Database db = fbapi::Database::attach(params);
    fbapi::Transaction tr(db);
    std::map<std::string, std::vector<std::string>> columns;
    fbapi::Statement list(tr,
                          "select trim(r.rdb$relation_name), trim(rf.rdb$field_name) from rdb$relations r "
                          "join rdb$relation_fields rf on rf.rdb$relation_name = r.rdb$relation_name "
                          "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                          "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$relation_type = 0 "
                          "and f.rdb$field_type <> 261 and f.rdb$dimensions is null " +
                              std::string(computed ? "" : "and f.rdb$computed_blr is null ") +
                              "order by 1, rf.rdb$field_position");
    list.execute(tr);
    while (list.fetch()) columns[list.getText(0)].push_back(list.getText(1));
    std::string out;
    for (const auto& [table, cols] : columns)
        if (!leftOut.contains(table)) out += TableRows(tr, table, cols, params.sqlDialect, cols.size());
    return out;
}

// A test over every schema: a folder of its own, and databases built from the schema by isql-fb.
class CorpusTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        schema_ = std::make_unique<Schema>(GetParam());
        fbapi::endEngineAtExit();
        char pattern[] = "/tmp/fb3corpus_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A new database from the whole schema (full) or its head only. isql-fb builds each once for
    // all checks of a run: the database and its isql-fb -x are kept in TEST_CACHE_DIR (when set),
    // named by what built them, and each check gets a copy.
    std::string Build(const std::string& file, bool full) {
        const std::filesystem::path path = folder_ / file;
        const std::string text = full ? schema_->script : schema_->Head();
        const std::filesystem::path cached = CachePath(text);
        if (!cached.empty() && std::filesystem::exists(cached)) {
            std::filesystem::copy_file(cached, path);
            built_[path.string()] = cached;
            return path.string();
        }
        const std::string errors = Isql(folder_, Replace(text, "%DB%", path.string()), schema_->charset);
        EXPECT_EQ(errors, "") << "isql-fb could not build " << file;
        if (errors.empty() && !cached.empty()) {
            Keep(path, cached);
            built_[path.string()] = cached;
        }
        return path.string();
    }
    // isql-fb -x of a database Build made and nothing changed since.
    std::string BuiltDdl(const std::string& path) {
        const auto it = built_.find(path);
        if (it == built_.end()) return IsqlExtract(path);
        std::filesystem::path ddl = it->second;
        ddl.replace_extension(".ddl");
        if (std::filesystem::exists(ddl)) return ReadFile(ddl);
        const std::string text = IsqlExtract(path);
        const std::filesystem::path own = folder_ / "built.ddl";
        WriteFile(own, text);
        Keep(own, ddl);
        return text;
    }
    fbapi::AttachParams ParamsOf(const std::string& path, const std::string& charset = "") const {
        return Params(path, charset.empty() ? schema_->charset : charset, schema_->dialect);
    }

    std::unique_ptr<Schema> schema_;
    std::filesystem::path folder_;

private:
    // Where a database built of this text is kept, or "" when nothing is kept.
    std::filesystem::path CachePath(const std::string& text) const {
        const char* dir = std::getenv("TEST_CACHE_DIR");
        if (!dir || !*dir) return {};
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const unsigned char c : text + "\n" + schema_->charset) hash = (hash ^ c) * 1099511628211ull;
        char name[32];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
        return std::filesystem::path(dir) / "fb3corpus" / (schema_->name + "-" + name + ".fdb");
    }
    // A copy under its cache name, made whole before it is seen there (checks run side by side).
    void Keep(const std::filesystem::path& file, const std::filesystem::path& cached) const {
        std::filesystem::create_directories(cached.parent_path());
        const std::filesystem::path part = cached.string() + "." + std::to_string(getpid()) + ".part";
        std::filesystem::copy_file(file, part, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(part, cached);
    }

    std::map<std::string, std::filesystem::path> built_;
};

inline std::string SchemaTestName(const ::testing::TestParamInfo<std::string>& i) { return i.param; }

}  // namespace tarnwick::dbc::testing
