// The table comparer over every table of every schema of testdata/fb3corpus. Each table is
// compared with a changed copy of itself, both ways (the source as master, then the copy): rows
// only the master has, rows only the target has, and rows whose every other column differs (to
// values, to NULL and back), with values of every column type of the corpus. The script is run by
// the script executor, as a user runs it; the target's rows (blobs too) then read as the
// master's, and a second comparison finds nothing. A table without a primary key is refused.
//
// The schemas' triggers are made inactive first: they rewrite what is inserted (timestamps, logs),
// which no data script can keep from happening. Domain checks that read tables go too: the made-up
// values are not in those tables.
#include "tarnwick/DBComparer/tests/fb3corpus.h"

#include "fbapi/statement.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/extract/compare_error.h"
#include "tarnwick/extract/table_comparer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarnwick::extract {
namespace {

namespace fs = std::filesystem;
using namespace dbc::testing;

struct Column {
    std::string name;
    int type = 0, subType = 0, scale = 0, length = 0, charset = 0;
    bool skipped = false;  // computed or array: the comparer leaves it out
    bool nullable = true;
    std::string references;  // "TABLE.COLUMN" of a foreign key, or ""
};

struct Table {
    std::string name;  // as a UTF8 connection reads it
    int relationType = 0;
    std::vector<Column> columns;  // primary-key columns first
    std::size_t keys = 0;
};

std::string Quoted(const std::string& name, int dialect) { return FormatIdentifier(name, dialect, nullptr); }

// Every user table of the database, with what the test needs of its columns.
std::vector<Table> ReadTables(fbapi::Transaction& tr) {
    std::vector<Table> tables;
    fbapi::Statement list(tr,
                          "select trim(rdb$relation_name), rdb$relation_type from rdb$relations "
                          "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by rdb$relation_id");
    list.execute(tr);
    while (list.fetch()) tables.push_back({list.getText(0), static_cast<int>(list.getInt64(1)), {}, 0});
    for (Table& t : tables) {
        const std::string name = SqlStringLiteral(t.name, false, false);
        std::set<std::string> keys;
        std::map<std::string, std::string> references;
        fbapi::Statement k(tr,
                           "select trim(c.rdb$constraint_type), trim(s.rdb$field_name), trim(ri.rdb$relation_name), "
                           "trim(rs.rdb$field_name) from rdb$relation_constraints c "
                           "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                           "join rdb$indices i on i.rdb$index_name = c.rdb$index_name "
                           "left join rdb$indices ri on ri.rdb$index_name = i.rdb$foreign_key "
                           "left join rdb$index_segments rs on rs.rdb$index_name = ri.rdb$index_name "
                           "and rs.rdb$field_position = s.rdb$field_position "
                           "where c.rdb$relation_name = " + name +
                               " and c.rdb$constraint_type in ('PRIMARY KEY', 'FOREIGN KEY')");
        k.execute(tr);
        while (k.fetch()) {
            if (k.getText(0) == "PRIMARY KEY") keys.insert(k.getText(1));
            else references[k.getText(1)] = k.getText(2) + "." + k.getText(3);
        }
        fbapi::Statement c(tr,
                           "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), "
                           "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$character_length, f.rdb$field_length), "
                           "coalesce(f.rdb$character_set_id, 0), "
                           "iif(f.rdb$dimensions is null and f.rdb$computed_blr is null, 0, 1), "
                           "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) "
                           "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                           "where rf.rdb$relation_name = " + name + " order by rf.rdb$field_position");
        c.execute(tr);
        std::vector<Column> others;
        while (c.fetch()) {
            Column col{c.getText(0),
                       static_cast<int>(c.getInt64(1)),
                       static_cast<int>(c.getInt64(2)),
                       static_cast<int>(c.getInt64(3)),
                       static_cast<int>(c.getInt64(4)),
                       static_cast<int>(c.getInt64(5)),
                       c.getInt64(6) != 0,
                       c.getInt64(7) == 0,
                       references.contains(c.getText(0)) ? references[c.getText(0)] : ""};
            if (keys.contains(col.name)) t.columns.push_back(col);
            else others.push_back(col);
        }
        t.keys = t.columns.size();
        t.columns.insert(t.columns.end(), others.begin(), others.end());
    }
    return tables;
}

// A text of the column's character set: letters it and the comparer's connection (WIN1251 or
// another) can hold, then the number, cut to its length.
std::string Text(const Column& c, int n, bool win1251, int repeat = 1) {
    std::string letters = "g'";  // NONE, ASCII and the rest: plain letters
    switch (c.charset) {
        case 3: case 4: letters = win1251 ? "Жж€" : "Жé€"; break;  // UNICODE_FSS, UTF8
        case 52: letters = "Жж"; break;                             // WIN1251
        case 21: case 53: if (!win1251) letters = "éü"; break;      // ISO8859_1, WIN1252
        default: break;
    }
    std::string whole;
    for (int i = 0; i < repeat; ++i) whole += letters;
    std::vector<std::string> chars;  // UTF-8 characters
    for (std::size_t i = 0; i < whole.size();) {
        std::size_t len = 1;
        while (i + len < whole.size() && (static_cast<unsigned char>(whole[i + len]) & 0xC0) == 0x80) ++len;
        chars.push_back(whole.substr(i, len));
        i += len;
    }
    const std::string digits = std::to_string(n);
    std::string out;
    const std::size_t room = c.length > static_cast<int>(digits.size()) ? c.length - digits.size() : 0;
    for (std::size_t i = 0; i < chars.size() && i < room; ++i) out += chars[i];
    return SqlStringLiteral(out + digits, false, false);
}

std::string Hex(int n) {
    static const char* digits = "0123456789ABCDEF";
    return std::string(1, digits[(n >> 4) & 15]) + digits[n & 15];
}

// A value of the column's type for the number n (a key: one no corpus row has).
std::string Literal(const Column& c, int n, bool key, const Schema& schema) {
    const std::string number = std::to_string((key ? 1000 : 100) + n);
    switch (c.type) {
        case 7: case 8: case 16: case 27:
            if (c.scale < 0) return number + "." + std::string("123456789012345678").substr(0, -c.scale);
            if (c.type == 27) return "CAST(" + number + " AS DOUBLE PRECISION) / 3";
            return number;
        case 10: return "CAST(" + number + " AS FLOAT) / 3";
        case 12: return "CAST('2021-03-01' AS DATE) + " + number;
        case 13: return "CAST('10:11:12.3456' AS TIME) + " + number;
        case 35: return std::string("CAST('2021-03-01 10:11:12.3456' AS ") + (schema.dialect == 1 ? "DATE" : "TIMESTAMP") +
                        ") + " + number;
        case 23: return n % 2 ? "TRUE" : "FALSE";
        case 14: case 37:
            if (c.charset == 1) return "x'00" + Hex(n) + "FF'";
            return Text(c, n, schema.charset == "WIN1251");
        case 261:
            if (c.subType == 1) {
                Column longer = c;
                longer.length = 200;
                return Text(longer, n, schema.charset == "WIN1251", 20);
            }
            return "x'000D0A1AFF" + Hex(n) + "'";
        default: ADD_FAILURE() << "no value for type " << c.type << " of " << c.name; return "NULL";
    }
}

// The changes one pass makes, numbered from seed: rows only the master has (seed, seed + 1), a row
// only the target has (seed + 2), a row in both whose other columns differ (seed + 3 against
// seed + 4), one whose master columns are NULL (seed + 5 against seed + 6), and the target's first
// existing row changed in every other column (seed + 7).
class Changes {
public:
    Changes(const Table& t, const Schema& schema, int seed) : t_(t), schema_(schema), dialect_(schema.dialect), seed_(seed) {}

    // False when the table's own rules (a check, a foreign key, a column's length) refuse the
    // made-up rows: such a table is left out, since no change of the test's could be compared.
    bool Apply(fbapi::Database& master, fbapi::Database& target) const {
        refused_ = false;
        Run(target, UpdateFirst(seed_ + 7));
        Run(master, Insert(seed_, seed_, false));
        Run(master, Insert(seed_ + 1, seed_ + 1, false));
        Run(target, Insert(seed_ + 2, seed_ + 2, false));
        Run(master, Insert(seed_ + 3, seed_ + 3, false));
        Run(target, Insert(seed_ + 3, seed_ + 4, false));
        Run(master, Insert(seed_ + 5, seed_ + 5, true));
        Run(target, Insert(seed_ + 5, seed_ + 6, false));
        return !refused_;
    }
    bool Updates() const { return !UpdateFirst(seed_ + 7).empty(); }

private:
    std::string Value(const Column& c, int n, bool nulls) const {
        if (!c.references.empty()) {
            if (nulls && c.nullable) return "NULL";
            const std::size_t dot = c.references.find('.');
            return "(SELECT MIN(" + Quoted(c.references.substr(dot + 1), dialect_) + ") FROM " +
                   Quoted(c.references.substr(0, dot), dialect_) + ")";
        }
        return nulls && c.nullable ? "NULL" : Literal(c, n, false, schema_);
    }
    std::string Insert(int key, int n, bool nulls) const {
        std::string names, values;
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            const Column& c = t_.columns[i];
            if (c.skipped) continue;
            names += (names.empty() ? "" : ", ") + Quoted(c.name, dialect_);
            values += (values.empty() ? "" : ", ") + (i < t_.keys ? Literal(c, key, true, schema_) : Value(c, n, nulls));
        }
        return "INSERT INTO " + Quoted(t_.name, dialect_) + " (" + names + ") VALUES (" + values + ")";
    }
    std::string UpdateFirst(int n) const {
        std::string set, order;
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            const Column& c = t_.columns[i];
            if (i < t_.keys) order += (order.empty() ? "" : ", ") + Quoted(c.name, dialect_);
            else if (!c.skipped) set += (set.empty() ? "" : ", ") + Quoted(c.name, dialect_) + " = " + Value(c, n, false);
        }
        if (set.empty()) return "";
        return "UPDATE " + Quoted(t_.name, dialect_) + " SET " + set + " ORDER BY " + order + " ROWS 1";
    }
    void Run(fbapi::Database& db, const std::string& sql) const {
        if (sql.empty() || refused_) return;
        fbapi::Transaction tr(db);
        try {
            tr.executeImmediate(sql);
        } catch (const std::exception& e) {
            const std::string why = e.what();
            for (const char* rule : {"violates CHECK constraint", "violation of FOREIGN KEY", "string right truncation"})
                if (why.find(rule) != std::string::npos) {
                    refused_ = true;
                    return;
                }
            ADD_FAILURE() << "the test's change failed: " << sql << "\n" << why;
            return;
        }
        tr.commit();
    }

    const Table& t_;
    const Schema& schema_;
    int dialect_;
    mutable bool refused_ = false;
    int seed_;
};

class Fb3CorpusTables : public CorpusTest {
protected:
    // Both databases of the schema, their triggers inactive.
    void SetUp() override {
        CorpusTest::SetUp();
        source_ = Build("source.fdb", true);
        copy_ = Build("copy.fdb", true);
        for (const std::string& path : {source_, copy_}) {
            fbapi::Database db = fbapi::Database::attach(ParamsOf(path, "UTF8"));
            // Each name the query gives, altered by head + name + tail.
            auto alterEach = [&](const std::string& query, const std::string& head, const std::string& tail) {
                std::vector<std::string> names;
                {
                    fbapi::Transaction tr(db);
                    fbapi::Statement st(tr, query);
                    st.execute(tr);
                    while (st.fetch()) names.push_back(st.getText(0));
                }
                for (const std::string& name : names) {
                    fbapi::Transaction tr(db);
                    tr.executeImmediate(head + Quoted(name, schema_->dialect) + tail);
                    tr.commit();
                }
            };
            alterEach("select trim(rdb$trigger_name) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0",
                      "ALTER TRIGGER ", " INACTIVE");
            // The made-up values are in no table a domain check reads.
            alterEach("select distinct trim(rdb$dependent_name) from rdb$dependencies "
                      "where rdb$dependent_type = 4 and rdb$depended_on_type in (0, 1, 5)",
                      "ALTER DOMAIN ", " DROP CONSTRAINT");
        }
    }

    void Open(ScriptDatabase& db, const std::string& path) const {
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "lc_ctype=" + schema_->charset};
        db.Open();
    }

    // The comparer's script of the table from master to target (the comparer's counts in counts).
    std::string Compare(const std::string& master, const std::string& target, const std::string& table,
                        std::vector<int>* counts = nullptr) {
        ScriptDatabase m, t;
        Open(m, master);
        Open(t, target);
        TUVATableComparer comparer;
        comparer.MasterDB = &m;
        comparer.TargetDB = &t;
        comparer.MasterTable = comparer.TargetTable = table;
        comparer.SetFileName((folder_ / "compare.sql").string());
        fs::remove(comparer.FileName());
        comparer.Compare();
        if (counts) *counts = {comparer.InsertCount(), comparer.UpdateCount(), comparer.DeleteCount()};
        return ReadFile(comparer.FileName());
    }

    // Runs the script as the script executor does (it connects to the target itself); its errors.
    std::string Apply(const std::string& script) {
        WriteFile(folder_ / "apply.sql", script);
        ScriptDatabase db;
        TpFIBScript executor;
        executor.SetDatabase(&db);
        std::string errors;
        executor.OnError = [&](EScriptError& e) { errors += std::string(e.what()) + "\n"; };
        executor.ExecuteFile((folder_ / "apply.sql").string());
        return errors;
    }

    // The table's rows, blobs whole.
    std::string Rows(const std::string& path, const Table& t) const {
        fbapi::Database db = fbapi::Database::attach(ParamsOf(path, "UTF8"));
        fbapi::Transaction tr(db);
        std::vector<std::string> names;
        for (const Column& c : t.columns)
            if (!c.skipped) names.push_back(c.name);
        return TableRows(tr, t.name, names, schema_->dialect, t.keys);
    }

    // One direction: master changed against target, compared, the script run, compared again.
    void Pass(const Table& t, const std::string& master, const std::string& target, int seed) {
        bool updates = true;
        {
            fbapi::Database m = fbapi::Database::attach(ParamsOf(master, "UTF8"));
            fbapi::Database tg = fbapi::Database::attach(ParamsOf(target, "UTF8"));
            const Changes changes(t, *schema_, seed);
            if (!changes.Apply(m, tg)) return;
            updates = changes.Updates();
        }
        if (HasFailure()) return;
        std::vector<int> counts;
        const std::string script = Compare(master, target, t.name, &counts);
        EXPECT_GE(counts[0], 2) << "inserts";
        EXPECT_GE(counts[1], updates ? 1 : 0) << "updates";
        EXPECT_EQ(counts[2], 1) << "deletes";
        const std::string errors = Apply(script);
        ASSERT_EQ(errors, "") << script;
        EXPECT_EQ(Rows(target, t), Rows(master, t)) << script;
        EXPECT_EQ(Compare(master, target, t.name, &counts), "");
        EXPECT_EQ(counts, (std::vector<int>{0, 0, 0}));
    }

    std::string source_, copy_;
};

TEST_P(Fb3CorpusTables, EveryTableAgainstAChangedCopy) {
    std::vector<Table> tables;
    {
        fbapi::Database db = fbapi::Database::attach(ParamsOf(source_, "UTF8"));
        fbapi::Transaction tr(db);
        tables = ReadTables(tr);
    }
    for (const Table& t : tables) {
        SCOPED_TRACE("table " + t.name);
        if (t.keys == 0) {
            try {
                Compare(source_, copy_, t.name);
                ADD_FAILURE() << "compared without a primary key";
            } catch (const CompareError& e) {
                EXPECT_EQ(std::string(e.what()), "There is no primary key in master table!");
            }
            continue;
        }
        if (t.relationType != 0) {  // a temporary table's rows live no longer than a connection
            std::vector<int> counts;
            EXPECT_EQ(Compare(source_, copy_, t.name, &counts), "");
            continue;
        }
        Pass(t, source_, copy_, 0);
        Pass(t, copy_, source_, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Schemas, Fb3CorpusTables, ::testing::ValuesIn(CorpusNames()), SchemaTestName);

}  // namespace
}  // namespace tarnwick::extract
