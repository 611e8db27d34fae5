// A model read from a real database's catalog: the grid near the document's aspect with a document
// that holds every box, warnings that name each column whose type the model cannot hold, and
// catalog names that are bound, not spliced, into the catalog queries.
#include "tarnwick/CASE/tools/database_model.h"
#include "tarnwick/CASE/tools/literal_bytes.h"

#include "fbapi/testing/temp_database.h"
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/grid_layout.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tarnwick::model;

namespace {

bool Inside(const TDocRect& r, const TDocument& d) {
    return r.left >= 0 && r.top >= 0 && r.right <= d.Width && r.bottom <= d.Height;
}

bool Has(const std::vector<std::string>& warnings, const std::string& text) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(text) != std::string::npos; });
}

}  // namespace

TEST(GridLayout, KeepsNearTheDocumentsAspectAndSizesTheDocument) {
    struct Case {
        int count;
        double aspect;
        int columns, rows;
    };
    // 2,000 boxes of 260 x 320: 50 x 40 is about square; a wide document takes more columns.
    for (const Case& c : {Case{0, 1, 1, 0}, Case{1, 1, 1, 1}, Case{11, 1, 4, 3}, Case{2000, 1, 50, 40}, Case{2000, 2, 70, 29},
                          Case{3, 100, 3, 1}}) {
        SCOPED_TRACE(c.count);
        const GridLayout grid(c.count, c.aspect);
        EXPECT_EQ(grid.Columns(), c.columns);
        EXPECT_EQ(grid.Rows(), c.rows);
    }
    const GridLayout grid(2000, 1);
    const auto [w, h] = grid.DocumentSize(7200, 7200);
    const TDocRect last = grid.Box(1999);
    EXPECT_EQ(last, (TDocRect{40 + 49 * 260, 40 + 39 * 320, 40 + 49 * 260 + 220, 40 + 39 * 320 + 280}));
    EXPECT_EQ(w, static_cast<int>(last.right + 40));
    EXPECT_EQ(h, static_cast<int>(last.bottom + 40));
    // A small grid keeps the document's own size.
    EXPECT_EQ(GridLayout(11, 1).DocumentSize(7200, 7200), std::make_pair(7200, 7200));
}

TEST(DatabaseModel, LaysTheTablesOutAndNamesEveryColumnTheModelCannotHold) {
    fbapi::TempDatabase db;
    std::vector<std::string> ddl = {
        "CREATE DOMAIN D_QUARTERS AS INTEGER[0:3]",
        "CREATE TABLE JOB (JOB_CODE VARCHAR(5) NOT NULL PRIMARY KEY, LANGUAGE_REQ VARCHAR(15)[5])",
        "CREATE TABLE PROJ (ID INTEGER NOT NULL PRIMARY KEY, HEAD_CNT INTEGER[4], QPLAN D_QUARTERS, "
        "GRID SMALLINT[2,0:3], JOB_CODE VARCHAR(5) REFERENCES JOB (JOB_CODE))",
        "CREATE TABLE \"it's\" (A INTEGER)",
        "CREATE PROCEDURE SHOW_LANGS (CODE VARCHAR(5)) RETURNS (L VARCHAR(15)) AS BEGIN "
        "SELECT LANGUAGE_REQ[1] FROM JOB WHERE JOB_CODE = :CODE INTO :L; SUSPEND; END",
    };
    for (int i = 0; i < 30; ++i) ddl.push_back("CREATE TABLE T" + std::to_string(i) + " (ID INTEGER)");
    for (const std::string& sql : ddl) db.execute(sql);

    TCaseEditor editor;
    std::vector<std::string> warnings;
    {
        fbapi::Transaction tr(db.db(), "read");
        ReadDatabaseModel(tr, editor.Document(), [&](const std::string& w) { warnings.push_back(w); });
        tr.commit();
    }
    for (const char* expected : {"column JOB.LANGUAGE_REQ is VARCHAR(15)[5]; the model keeps VARCHAR(15)",
                                 "column PROJ.HEAD_CNT is INTEGER[4]; the model keeps INTEGER",
                                 "column PROJ.GRID is SMALLINT[2,0:3]; the model keeps SMALLINT",
                                 "domain D_QUARTERS is INTEGER[0:3]; the model keeps INTEGER",
                                 "column PROJ.QPLAN is of the domain D_QUARTERS",
                                 "SHOW_LANGS indexes the array column LANGUAGE_REQ; it is not generated"})
        EXPECT_TRUE(Has(warnings, expected)) << expected;
    EXPECT_FALSE(Has(warnings, "JOB.JOB_CODE"));
    EXPECT_FALSE(Has(warnings, "PROJ.ID"));

    // 33 tables: 6 columns by 6 rows inside the default document, every box inside it.
    TDocument& d = editor.Document();
    int tables = 0;
    double right = 0, bottom = 0;
    bool quoted = false;
    for (int i = 0; i < d.Objects->Count(); ++i) {
        auto* t = dynamic_cast<TCaseTable*>(d.Objects->Object(i));
        if (!t) continue;
        ++tables;
        EXPECT_TRUE(Inside(t->GetRect(), d)) << t->Name;
        right = std::max(right, t->GetRect().right);
        bottom = std::max(bottom, t->GetRect().bottom);
        if (t->Name == "it's") quoted = t->Fields.Count() == 1 && t->Fields.items[0]->Name == "A";
    }
    EXPECT_EQ(tables, 33);
    EXPECT_EQ(right, 40 + 5 * 260 + 220);
    EXPECT_EQ(bottom, 40 + 5 * 320 + 280);
    EXPECT_EQ(d.Width, 7200);
    EXPECT_TRUE(quoted);
    // Models of a database show their keys.
    EXPECT_EQ(d.TableOptions & 0x30, 0x30u);
}

TEST(DatabaseModel, TriggerTypesOfEveryEventOrderTakeTheModelsCode) {
    // Firebird: 1 + phase (0 before, 1 after) + each event (1 insert, 2 update, 3 delete) of slot s
    // shifted by 2s - 1.
    auto rdb = [](int phase, std::vector<int> events) {
        long long v = phase;
        for (std::size_t s = 0; s < events.size(); ++s) v += static_cast<long long>(events[s]) << (2 * s + 1);
        return v - 1;
    };
    const char* names[] = {"", "INSERT", "UPDATE", "DELETE"};
    std::vector<std::vector<int>> orders = {{1}, {2}, {3}};
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) {
            if (b == a) continue;
            orders.push_back({a, b});
            for (int c = 1; c <= 3; ++c)
                if (c != a && c != b) orders.push_back({a, b, c});
        }
    for (int phase = 0; phase < 2; ++phase)
        for (const auto& events : orders) {
            std::vector<int> sorted = events;
            std::sort(sorted.begin(), sorted.end());
            std::string expected = phase ? "AFTER" : "BEFORE";
            for (std::size_t i = 0; i < sorted.size(); ++i) expected += std::string(i ? " OR " : " ") + names[sorted[i]];
            const int code = ModelTriggerType(rdb(phase, events));
            EXPECT_EQ(TriggerTypeText(code), expected) << rdb(phase, events);
        }
    EXPECT_EQ(ModelTriggerType(11), 16) << "BEFORE UPDATE OR INSERT";
    EXPECT_EQ(ModelTriggerType(22), 27) << "AFTER DELETE OR UPDATE";
    for (long long other : {0LL, 8192LL, 8193LL, 16385LL, -1LL}) EXPECT_EQ(ModelTriggerType(other), -1) << other;
}

// A message is kept in the bytes of the client that made it: the model holds it as UTF-8 and notes
// the 8-bit set it was in.
TEST(DatabaseModel, ExceptionMessagesOfAWindowsDatabaseTurnUtf8) {
    fbapi::TempDatabase db({.charset = "WIN1251", .lcCtype = "WIN1251"});
    db.execute("CREATE EXCEPTION E_CYR '\xC7\xE0\xEF\xE8\xF1\xFC'");  // "Запись" from a WIN1251 client
    db.execute("CREATE EXCEPTION E_UTF 'plain'");
    fbapi::AttachParams params = db.params();
    params.lcCtype = "NONE";  // as model_from_db reads
    fbapi::Database none = fbapi::Database::attach(params);
    TCaseEditor editor;
    {
        fbapi::Transaction tr(none, "read");
        ReadDatabaseModel(tr, editor.Document(), {});
        tr.commit();
    }
    std::vector<std::string> messages;
    for (const auto& e : editor.Document().Exceptions.items) messages.push_back(e->Message);
    EXPECT_EQ(messages, (std::vector<std::string>{"Запись", "plain"}));
    // The script, UTF-8 whatever replays it, stores the message in the client's bytes again.
    const int set = editor.Document().CharSet;
    EXPECT_EQ(set, 204);
    EXPECT_EQ(editor.Document().Exceptions.items[0]->GetCreateDDL(set), "CREATE EXCEPTION E_CYR _WIN1251 x'C7E0EFE8F1FC'");
    EXPECT_EQ(editor.Document().Exceptions.items[1]->GetCreateDDL(set), "CREATE EXCEPTION E_UTF 'plain'");
    TCException e;
    e.Name = "E";
    e.Message = "Ἀθῆναι, it's";  // a text the set lacks stays as it is
    EXPECT_EQ(e.GetCreateDDL(set), "CREATE EXCEPTION E 'Ἀθῆναι, it''s'");
    e.Message = "Запись";  // a model that names no 8-bit set
    EXPECT_EQ(e.GetCreateDDL(0), "CREATE EXCEPTION E 'Запись'");
}

// Stored sources are read by the server's own lexis: a q-literal may hold a quote, a parenthesis or
// a comment marker, and a function name inside a literal is no call.
TEST(DatabaseModel, StoredSourcesReadQLiteralsAsTheServerDoes) {
    fbapi::TempDatabase db;
    for (const char* sql : {
             "CREATE DOMAIN D_Q AS VARCHAR(20) DEFAULT q'{it's}' CHECK (VALUE <> q'!)!')",
             "CREATE TABLE Q (A VARCHAR(20) CHECK (A <> q'{'}'), B D_Q, C COMPUTED BY (q'(a)' || '--') /* c */, "
             "CONSTRAINT CK_Q CHECK (A <> q'[(]' /* ) */))",
             "CREATE FUNCTION F RETURNS INTEGER AS BEGIN RETURN 1; END",
             "CREATE VIEW V_TEXT (X) AS SELECT q'{F(}' || 'F(' FROM RDB$DATABASE /* F() */",
             "CREATE VIEW V_CALL (X) AS SELECT F /* x */ () FROM RDB$DATABASE",
         })
        db.execute(sql);

    TCaseEditor editor;
    {
        fbapi::Transaction tr(db.db(), "read");
        ReadDatabaseModel(tr, editor.Document(), [](const std::string&) {});
        tr.commit();
    }
    TDocument& d = editor.Document();
    ASSERT_EQ(d.Domains.Count(), 1);
    EXPECT_EQ(d.Domains.items[0]->DefaultValue, "q'{it's}'");
    EXPECT_EQ(d.Domains.items[0]->Check, "VALUE <> q'!)!'");
    ASSERT_EQ(d.GetTableList().size(), 1u);
    const TCaseTable& q = *d.GetTableList()[0].object;
    ASSERT_EQ(q.Fields.Count(), 3);
    EXPECT_EQ(q.Fields.items[2]->ComputedBy, "q'(a)' || '--'");
    ASSERT_EQ(q.Checks.Count(), 2);   // a column's check is the table's
    EXPECT_EQ(q.Checks.items[0]->Expression, "A <> q'[(]' /* ) */");
    EXPECT_EQ(q.Checks.items[1]->Expression, "A <> q'{'}'");
    for (const auto& v : d.GetViewList()) EXPECT_EQ(v.object->Generate, v.object->Name == "V_TEXT") << v.object->Name;
}

TEST(LiteralBytes, EightBitLiteralsOfAnotherSetKeepTheirBytes) {
    const std::string blr = std::string("\x05\x15\x0F\x34\x00\x02\x00\xE4\xE0", 9) +  // 'да' in WIN1251
                            std::string("\x15\x0F\x04\x00\x04\x00\xD0\xBD\xD0\xB5", 10) +  // 'не' in UTF8
                            std::string("\x15\x0F\x34\x01\x02\x00\xEE\x27", 8) +  // 'о''' in WIN1251, a collation
                            std::string("\x15\x0F\x34\x00\x01\x00x", 7) +  // 'x' in WIN1251
                            std::string("\x15\x0F\x04\x00\x01\x00y", 7) +  // 'y' in UTF8
                            std::string("\x15\x0F\x34\x00\x09\x00\xE4", 7);  // cut short: no literal
    const std::vector<StoredLiteral> stored = BlrTextLiterals(blr);
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[2].charset, 52);
    struct Case {
        std::string source;
        int databaseSet;
        bool dialect1;
        std::string kept;
        std::size_t unknown;
        bool expression = true;
    };
    for (const Case& c : {
             Case{"C <> 'да' AND D = 'не'", 0, false, "C <> _WIN1251 x'E4E0' AND D = 'не'", 0},
             Case{"C <> 'да' /* 'да' */ -- 'да'", 0, false, "C <> _WIN1251 x'E4E0' /* 'да' */ -- 'да'", 0},
             Case{"'о''' || q'{да}' || 'z'", 0, false, "_WIN1251 x'EE27' || _WIN1251 x'E4E0' || 'z'", 0},
             // in a database of set NONE an ASCII literal keeps the 8-bit set it was compiled in
             Case{"C || 'x' || q'{x}' || 'y'", 0, false, "C || _WIN1251 x'78' || _WIN1251 x'78' || 'y'", 0},
             Case{"C || 'x'", 52, false, "C || 'x'", 0},
             Case{"'x'", 0, false, "'x'", 0, false},  // a default
             Case{"C || _NONE 'x' || N'x' || DATE 'x' || timestamp\n'x'", 0, false,
                  "C || _NONE 'x' || N'x' || DATE 'x' || timestamp\n'x'", 0},
             // a replay over UTF-8 into a database of a set stores the same letters
             Case{"C <> 'да'", 52, false, "C <> 'да'", 0},
             Case{"C <> 'да'", 4, false, "C <> 'да'", 0},
             // an introducer reads the UTF-8 text as that set's bytes: always kept
             Case{"C <> _WIN1251  'да'", 52, false, "C <> _WIN1251 x'E4E0'", 0},
             Case{"C <> \"да\"", 0, true, "C <> _WIN1251 x'E4E0'", 0},
             Case{"C <> \"да\"", 0, false, "C <> \"да\"", 0},
             Case{"C <> 'где'", 0, false, "C <> 'где'", 1},
             Case{"C <> _UTF8 'где'", 0, false, "C <> _UTF8 'где'", 0},
         }) {
        const KeptLiterals k = KeepLiteralBytes(c.source, stored, c.databaseSet, c.dialect1, c.expression);
        EXPECT_EQ(k.text, c.kept) << c.source;
        EXPECT_EQ(k.unknown.size(), c.unknown) << c.source;
    }
}
