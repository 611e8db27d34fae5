// Two sides of different SQL dialects (round_trip.h, both master modes): names are quoted as the
// target needs them and compared as names, a dialect 1 master's "..." strings in bodies reach a
// dialect 3 target as literals, and a type dialect 1 lacks is left to it where the server derived it.
#include "tarnwick/DBComparer/tests/round_trip.h"

#include <deque>

#include "tarnwick/DBComparer/dialect_texts.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

TEST(DialectTexts, StringsAndNamesBetweenDialects) {
    struct Row {
        const char* text;
        int from, to;
        const char* expected;  // nullptr: no form in the target's dialect
    };
    const Row rows[] = {
        {"WHERE NAME <> \"x\"", 1, 3, "WHERE NAME <> 'x'"},
        {"S = \"it's \"\"so\"\"\"", 1, 3, "S = 'it''s \"so\"'"},
        {"/* \"a\" */ 'b\"c' -- \"d\"\n\"e\"", 1, 3, "/* \"a\" */ 'b\"c' -- \"d\"\n'e'"},
        {"SELECT \"KEY\", \"LENGTH\" FROM T", 3, 1, "SELECT KEY, LENGTH FROM T"},
        {"SELECT \"Low\" FROM T", 3, 1, nullptr},
        {"SELECT \"ORDER\" FROM T", 3, 1, nullptr},
        {"SELECT \"KEY\" FROM T", 3, 3, "SELECT \"KEY\" FROM T"},
        {"'\"x\"'", 1, 3, "'\"x\"'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::optional<std::string> got = TextForDialect(r.text, r.from, r.to);
        if (!r.expected) {
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, r.expected);
        }
    }
}

// Non-reserved words as columns, with indices, keys, a check and a view naming them.
std::vector<std::string> WordsSchema(bool dialect3) {
    // Dialect 3 states them quoted, as a cautious writer does; dialect 1 cannot.
    auto q = [dialect3](const char* name) { return dialect3 ? "\"" + std::string(name) + "\"" : std::string(name); };
    return {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, " + q("KEY") + " INTEGER, " + q("LENGTH") +
            " INTEGER, " + q("COMPUTED") + " INTEGER, " + q("ASCENDING") + " INTEGER, " + q("DESCENDING") +
            " INTEGER, " + q("CONTAINING") + " VARCHAR(10), CONSTRAINT UQ_T UNIQUE (" + q("KEY") + "), " +
            "CONSTRAINT CK_T CHECK (" + q("LENGTH") + " >= 0))",
        "CREATE INDEX IX_T_WORDS ON T (" + q("COMPUTED") + ", " + q("ASCENDING") + ")",
        "CREATE DESCENDING INDEX IX_T_DESC ON T (" + q("DESCENDING") + ")",
        "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, " + q("KEY") + " INTEGER, CONSTRAINT FK_C FOREIGN KEY (" +
            q("KEY") + ") REFERENCES T (" + q("KEY") + "))",
        "CREATE VIEW V AS SELECT ID, " + q("KEY") + ", " + q("LENGTH") + ", " + q("CONTAINING") + " FROM T WHERE " +
            q("CONTAINING") + " IS NOT NULL",
        "INSERT INTO T (ID, " + q("KEY") + ", " + q("CONTAINING") + ") VALUES (1, 10, 'a')",
    };
}

TEST(DialectsRoundTrip, NonReservedWordsAsNamesConvergeInEveryDialectPair) {
    const std::vector<std::string> kept = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)",
                                           "INSERT INTO T (ID) VALUES (1)"};
    std::vector<Case> cases;
    std::deque<std::string> names;  // the cases' titles
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {3, 1}}) {
        const std::string pair = std::to_string(from) + ":" + std::to_string(to);
        Case empty{"", WordsSchema(from == 3), {}};
        Case grows{"", WordsSchema(from == 3), kept, {{"T", 1}}};
        // A dialect 1 target takes the names bare; a dialect 3 one as the server's words want them.
        if (to == 1) empty.absent = grows.absent = {"\"KEY\"", "\"LENGTH\"", "\"DESCENDING\""};
        else grows.written = {"ALTER TABLE T ADD \"KEY\" INTEGER"};
        for (Case* c : {&empty, &grows}) {
            if (from == 1) c->masterDb = Dialect1();
            if (to == 1) c->targetDb = Dialect1();
            c->isqlEqual = from == to;
        }
        names.push_back("dialect " + pair + ", an empty target");
        empty.what = names.back().c_str();
        cases.push_back(empty);
        names.push_back("dialect " + pair + ", a kept table gains the columns");
        grows.what = names.back().c_str();
        cases.push_back(grows);
    }
    RunCases(cases);
}

TEST(DialectsRoundTrip, Dialect1StringsInBodiesReachDialect3AsLiterals) {
    const std::vector<std::string> schema = {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CONSTRAINT CK_NAME CHECK (NAME <> \"bad\"))",
        "CREATE VIEW VN AS SELECT ID, NAME FROM T WHERE NAME <> \"x\"",
        "CREATE PROCEDURE P RETURNS (S VARCHAR(20)) AS BEGIN S = \"it's\"; SUSPEND; END",
        "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN IF (NEW.NAME IS NULL) THEN NEW.NAME = \"none\"; END",
        "INSERT INTO T (ID, NAME) VALUES (1, 'a')"};
    Case toDialect3{"a dialect 1 master, a dialect 3 target",
                    schema,
                    {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))", "INSERT INTO T (ID) VALUES (1)"},
                    {{"T", 1}},
                    {"WHERE NAME <> 'x'", "CHECK (NAME <> 'bad')", "S = 'it''s'", "NEW.NAME = 'none'"}};
    toDialect3.masterDb = Dialect1();
    toDialect3.isqlEqual = false;
    Case sameDialect{"both dialect 1", schema, {}, {}, {"WHERE NAME <> \"x\""}};
    sameDialect.masterDb = sameDialect.targetDb = Dialect1();
    sameDialect.isqlEqual = false;  // the check's source is written single-quoted on a new table
    RunCases({toDialect3, sameDialect});
}

// A computed column whose type the master's server derived (BIGINT of dialect 3's INTEGER + 1) is
// left to a dialect 1 target to derive, and the two then compare equal.
TEST(DialectsRoundTrip, DerivedBigintOfAComputedColumnIsLeftToADialect1Target) {
    Case c{"ID + 1 onto dialect 1",
           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, C COMPUTED BY (ID + 1))", "INSERT INTO T (ID) VALUES (1)"},
           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO T (ID) VALUES (1)"},
           {{"T", 1}},
           {"ALTER TABLE T ADD C COMPUTED BY (ID + 1)"},
           {"BIGINT"}};
    c.targetDb = Dialect1();
    c.isqlEqual = false;
    RunCases({c});
}

// A type a master script states, which the dialect 1 target cannot hold, is named as not
// supported; the rest of the table is made.
TEST(DialectsRoundTrip, StatedBigintOfAComputedColumnIsNotSupportedOnDialect1) {
    fbapi::TempDatabase t(Dialect1());
    t.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    const std::string master = "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, "
                               "C BIGINT COMPUTED BY (ID + 1), N INTEGER);\n";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "compared again" : "first comparison");
        TDBStructure ms, ts;
        ReadScript(master, ms);
        ReadDatabase(t, ts);
        std::vector<std::string> errors;
        const Result r = Compare(ms, ts, st_Firebird_30, [&errors](TDBComparer& cmp) {
            cmp.OnErrorMessage = [&errors](const std::string& e) { errors.push_back(e); };
        });
        ASSERT_EQ(errors.size(), 1u) << r.script;
        EXPECT_EQ(errors[0], "Computed column T.C BIGINT in SQL dialect 1: not supported by DDL, left as it is");
        EXPECT_EQ(r.script.find("BIGINT COMPUTED"), std::string::npos) << r.script;
        if (run == 0) {
            EXPECT_NE(r.script.find("ALTER TABLE T ADD N INTEGER"), std::string::npos) << r.script;
            ASSERT_TRUE(ApplyScript(t, r));
        } else {
            EXPECT_EQ(Body(r), "") << r.script;
        }
    }
}

// The comparison's server is every side's: a target read for another server (FB25 named, the
// database of ODS 12) quotes a grant's key as the master does, so equal grants match.
TEST(DialectsRoundTrip, OneServerQuotesBothSidesGrantKeys) {
    const std::vector<std::string> schema = {"CREATE TABLE \"ROW\" (ID INTEGER)", "GRANT ALL ON \"ROW\" TO PUBLIC",
                                             "GRANT SELECT ON \"ROW\" TO BOB"};
    fbapi::TempDatabase m, t;
    TDBStructure ms, ts;
    BuildAndRead(m, t, schema, schema, ms, ts);
    if (HasFatalFailure()) return;
    for (const TIBSQLServerVersionType named : {st_Firebird_25, st_Firebird_30}) {
        SCOPED_TRACE(named == st_Firebird_25 ? "FB25 named" : "FB30 named");
        ms.Objs.IBServerOptions.SQLServerVersion = st_Firebird_30;
        ts.Objs.IBServerOptions.SQLServerVersion = named;
        const Result r = Compare(ms, ts, st_Firebird_30);
        EXPECT_EQ(Body(r), "") << r.script;
    }
}

}  // namespace
}  // namespace tarnwick::dbc
