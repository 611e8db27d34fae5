// Round trips judged by what the target answers: once the script ran, its views and selectable
// procedures answer as the master's do on the same rows.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using testing::Case;

// Both sides hold the row; the master's column order is (ID, X, A).
const char* kRowT = "INSERT INTO T (ID, A) VALUES (1, 'Дом')";

// The bodies here read and write T by position, so the column order is part of what they mean. X
// and A are both VARCHAR(10): a wrong order raises no error and shows only in the values that come
// back.
TEST(AnswersRoundTrip, ColumnOrderReadByPositionAnswersAsTheMaster) {
    const char* selectAll = "CREATE PROCEDURE P RETURNS (ID INTEGER, X VARCHAR(10), A VARCHAR(10)) AS BEGIN "
                            "FOR SELECT * FROM T INTO :ID, :X, :A DO SUSPEND; END";
    // Without a column list, 'x-value' goes to whichever column stands second. On a table still
    // ordered (ID, A, X) it would land in A.
    const char* insertAll = "CREATE PROCEDURE Q (I INTEGER) AS BEGIN INSERT INTO T VALUES (:I, 'x-value', 'a-value'); END";
    // The order matters: V and P are read while T holds only the first row, then Q adds row 2, and
    // the last query names its columns, so it shows where Q's two values landed whatever the order
    // of T.
    const std::vector<std::string> answers = {"SELECT * FROM V ORDER BY ID", "SELECT * FROM P ORDER BY ID",
                                              "EXECUTE PROCEDURE Q 2", "SELECT ID, X, A FROM T ORDER BY ID"};
    // In the first case X can only be added at the end, giving (ID, A, X), and A moved to position
    // 3 then gives (ID, X, A). In the second the view and procedure texts are equal on both sides,
    // so only the column order tells that they must be written again. The third puts the computed
    // column C second; insertAll still passes three values, as a computed column takes none.
    testing::RunCases({
        {"a column added among kept ones under SELECT * and an INSERT without columns",
         {"CREATE TABLE T (ID INTEGER NOT NULL, X VARCHAR(10), A VARCHAR(10))", "CREATE VIEW V AS SELECT * FROM T",
          selectAll, insertAll, kRowT},
         {"CREATE TABLE T (ID INTEGER NOT NULL, A VARCHAR(10))", "CREATE VIEW V AS SELECT * FROM T",
          "CREATE PROCEDURE P RETURNS (ID INTEGER, X VARCHAR(10), A VARCHAR(10)) AS BEGIN "
          "FOR SELECT * FROM T INTO :ID, :A DO SUSPEND; END",
          "CREATE PROCEDURE Q (I INTEGER) AS BEGIN INSERT INTO T VALUES (:I, 'a-value'); END", kRowT},
         {},
         {"ALTER TABLE T ADD X", "POSITION 3", "CREATE VIEW V", "ALTER PROCEDURE P"},
         {},
         {},
         {},
         true,
         answers},
        {"kept columns swapped: the same bodies compiled again",
         {"CREATE TABLE T (ID INTEGER NOT NULL, X VARCHAR(10), A VARCHAR(10))",
          "CREATE VIEW V (ID, X, A) AS SELECT * FROM T", selectAll, insertAll, kRowT,
          "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS DECLARE N INTEGER; BEGIN "
          "SELECT COUNT(*) FROM (SELECT T.* FROM T) INTO :N; NEW.ID = NEW.ID + 0 * N; END"},
         {"CREATE TABLE T (ID INTEGER NOT NULL, A VARCHAR(10), X VARCHAR(10))",
          "CREATE VIEW V (ID, X, A) AS SELECT * FROM T", selectAll, insertAll, kRowT,
          "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS DECLARE N INTEGER; BEGIN "
          "SELECT COUNT(*) FROM (SELECT T.* FROM T) INTO :N; NEW.ID = NEW.ID + 0 * N; END"},
         {},
         {"POSITION 3", "CREATE VIEW V", "ALTER PROCEDURE P", "ALTER PROCEDURE Q"},
         {},
         {},
         {},
         true,
         answers},
        {"a computed column among reordered ones",
         {"CREATE TABLE T (ID INTEGER NOT NULL, X VARCHAR(10), A VARCHAR(10))",
          "ALTER TABLE T ADD C COMPUTED BY (A || '!')", "ALTER TABLE T ALTER C POSITION 2",
          "CREATE VIEW V AS SELECT * FROM T", kRowT,
          "CREATE PROCEDURE P RETURNS (ID INTEGER, C VARCHAR(11), X VARCHAR(10), A VARCHAR(10)) AS BEGIN "
          "FOR SELECT * FROM T INTO :ID, :C, :X, :A DO SUSPEND; END", insertAll},
         {"CREATE TABLE T (ID INTEGER NOT NULL, A VARCHAR(10), X VARCHAR(10))", "CREATE VIEW V AS SELECT * FROM T",
          kRowT,
          "CREATE PROCEDURE P RETURNS (ID INTEGER, C VARCHAR(11), X VARCHAR(10), A VARCHAR(10)) AS BEGIN "
          "FOR SELECT * FROM T INTO :ID, :X, :A DO SUSPEND; END", insertAll},
         {},
         {},
         {},
         {},
         {},
         true,
         answers},
    });
}

// collate is put straight behind NOT NULL, so it is empty or starts with a blank. NAME is held by
// a unique constraint, an index and a view, all of which a change of its collation has to get
// past. W looks for 'дом' while the row says 'Дом': it finds row 1 under UNICODE_CI and nothing
// under the character set's default collation.
std::vector<std::string> NamedSide(const std::string& collate) {
    return {"CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) CHARACTER SET UTF8 NOT NULL" +
                collate + ", CONSTRAINT UQ_N UNIQUE (NAME))",
            "CREATE INDEX IX_N ON N (NAME)", "CREATE VIEW W AS SELECT ID, NAME FROM N WHERE NAME = 'дом'",
            "INSERT INTO N VALUES (1, 'Дом')", "INSERT INTO N VALUES (2, 'Ёж')"};
}

TEST(AnswersRoundTrip, CollationSetChangedOrClearedKeepsKeysAndRows) {
    // The lower-case 'дом' tells a collation that ignores case from one that does not, and 'еж'
    // finds 'Ёж' only where accents are ignored too, which parts UNICODE_CI_AI from UNICODE_CI.
    // The query on RDB$INDICES shows whether the indices came back under their names and with
    // their unique flags.
    const std::vector<std::string> answers = {
        "SELECT * FROM W", "SELECT ID FROM N WHERE NAME = 'дом'", "SELECT ID FROM N WHERE NAME = 'еж'",
        "SELECT ID FROM N ORDER BY NAME",
        "SELECT RDB$INDEX_NAME, RDB$UNIQUE_FLAG FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'N' ORDER BY 1"};
    std::vector<Case> cases = {
        {"set", NamedSide(" COLLATE UNICODE_CI"), NamedSide("")},
        {"changed", NamedSide(" COLLATE UNICODE_CI_AI"), NamedSide(" COLLATE UNICODE_CI")},
        {"cleared", NamedSide(""), NamedSide(" COLLATE UNICODE_CI")},
        {"a target-only collation cleared, then dropped", NamedSide(""), NamedSide(" COLLATE COLL_OLD")},
    };
    // Goes in front of the last case's target statements, because the CREATE TABLE there already
    // names COLL_OLD. The master has no such collation, so the script has to free the column of it
    // before it can drop it.
    cases.back().target.insert(cases.back().target.begin(),
                               "CREATE COLLATION COLL_OLD FOR UTF8 FROM UNICODE CASE INSENSITIVE");
    // By reference, so that the settings reach the cases in the vector. Both rows of N must
    // outlast the change of collation.
    for (Case& c : cases) {
        c.rows = {{"N", 2}};
        c.answers = answers;
        c.absent = {"not supported"};
    }
    testing::RunCases(cases);
}

// The two databases' default character sets differ: the column's set is the master's, named
// where the column's type leaves it to the master's default.
TEST(AnswersRoundTrip, CollationSetUnderDefaultSetsThatDiffer) {
    // type is all that differs between the sides: it holds the column's character set and
    // collation, or leaves the set to the database's default.
    auto side = [](const std::string& type) {
        return std::vector<std::string>{"CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, NAME " + type + ")",
                                        "CREATE INDEX IX_N ON N (NAME)", "CREATE VIEW W AS SELECT ID, NAME FROM N WHERE NAME = 'дом'",
                                        "INSERT INTO N VALUES (1, 'Дом')", "INSERT INTO N VALUES (2, 'Ёж')"};
    };
    // The master's type names no character set and gets WIN1251 from its database. Copied as it
    // stands to a UTF8 target it would mean UTF8, a set that PXW_CYRL does not belong to, so the
    // expected domain names WIN1251.
    Case win{"master WIN1251, target UTF8", side("VARCHAR(20) COLLATE PXW_CYRL"),
             side("VARCHAR(20) CHARACTER SET WIN1251")};
    win.masterDb.charset = "WIN1251";
    win.written = {"CREATE DOMAIN TMP$RECOLLATE AS VARCHAR(20) CHARACTER SET WIN1251 COLLATE PXW_CYRL"};
    // The same the other way round: UNICODE_CI needs UTF8, which the target's default of WIN1251
    // would not give, so the set has to be named again.
    Case utf{"master UTF8, target WIN1251", side("VARCHAR(20) COLLATE UNICODE_CI"),
             side("VARCHAR(20) CHARACTER SET UTF8")};
    utf.targetDb.charset = "WIN1251";
    utf.written = {"CREATE DOMAIN TMP$RECOLLATE AS VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI"};
    // Pointers, so that the loop changes win and utf themselves; a braced list of the two cases
    // would hold copies.
    for (Case* c : {&win, &utf}) {
        c->isqlEqual = false;
        c->rows = {{"N", 2}};
        c->absent = {"not supported"};
        // The last query reads the character set from the field source and the collation from the
        // column, falling back to the field source where the column has none. A collation kept in
        // either place therefore gives the same answer.
        c->answers = {"SELECT * FROM W", "SELECT ID FROM N WHERE NAME = 'дом'", "SELECT ID FROM N ORDER BY NAME",
                      "SELECT F.RDB$CHARACTER_SET_ID, COALESCE(R.RDB$COLLATION_ID, F.RDB$COLLATION_ID) FROM RDB$RELATION_FIELDS R "
                      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                      "WHERE R.RDB$RELATION_NAME = 'N' AND R.RDB$FIELD_NAME = 'NAME'"};
    }
    testing::RunCases({win, utf});
}

// A WIN1251 database whose exception was made over a UTF8 attachment keeps the message's UTF-8
// bytes (RDB$MESSAGE is NONE); isql-fb -x writes them as they stand under a WIN1251 CREATE DATABASE.
TEST(AnswersRoundTrip, ExceptionMessageKeepsTheBytesItsClientSent) {
    const std::vector<std::string> master = {"CREATE EXCEPTION \"Ошибка\" 'Ошибка цены'",
                                             "CREATE EXCEPTION E_PLAIN 'plain'",
                                             "CREATE EXCEPTION E_ALTERED 'новое'",
                                             // A body's message is the body's text, read as the script reads.
                                             "CREATE PROCEDURE P_RAISE AS BEGIN EXCEPTION E_PLAIN 'ой'; END"};
    std::vector<std::string> target = master;
    // Index 2 is E_ALTERED in the list above, so a statement put in before it must move this index
    // too.
    target[2] = "CREATE EXCEPTION E_ALTERED 'старое'";
    // With equal sides no statement may hold the word EXCEPTION. That covers P_RAISE as well,
    // whose body contains it: neither the messages nor the procedure may be taken for changed.
    Case own{"its own database", master, master};
    own.absent = {"EXCEPTION"};
    Case altered{"a message changed", master, target};
    altered.written = {"ALTER EXCEPTION E_ALTERED"};
    altered.absent = {"\"Ошибка\""};
    for (Case* c : {&own, &altered}) {
        c->masterDb.charset = c->targetDb.charset = "WIN1251";
        // OCTET_LENGTH shows a message that was converted on its way: 'Ошибка цены' has ten
        // Cyrillic letters and a blank, 21 bytes in UTF-8 but 11 in WIN1251.
        c->answers = {"SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, OCTET_LENGTH(RDB$MESSAGE) FROM RDB$EXCEPTIONS ORDER BY 1",
                      "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES"};
    }
    testing::RunCases({own, altered});
}

TEST(AnswersRoundTrip, Dialect1QuotedStringsMatchTheirDialect3Forms) {
    // In dialect 1 "bad" between double quotes is a string, in dialect 3 it would be a name. The
    // master's check therefore equals the target's 'bad' and must be left alone, while PR, which
    // the target lacks, has to be written with its default between single quotes.
    Case c{"an unnamed check and a parameter's default",
           {"CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR(10) CHARACTER SET UTF8, CHECK (NAME <> \"bad\"))",
            "CREATE PROCEDURE PR (A VARCHAR(5) CHARACTER SET UTF8 DEFAULT \"r\") AS BEGIN EXIT; END"},
           {"CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR(10) CHARACTER SET UTF8, CHECK (NAME <> 'bad'))",
            "INSERT INTO T1 VALUES (1, 'good')"}};
    c.masterDb = testing::Dialect1();
    c.targetDb.charset = "";
    c.targetDb.lcCtype = "NONE";
    c.isqlEqual = false;
    c.rows = {{"T1", 1}};
    c.absent = {"DROP CONSTRAINT", "ADD CHECK"};
    c.written = {"DEFAULT 'r'"};
    // Default sets that differ (NONE and UTF8), left alone: the head says so.
    Case sets{"default character sets", {"CREATE TABLE T0 (ID INTEGER)"}, {"CREATE TABLE T0 (ID INTEGER)"}};
    sets.masterDb = testing::Dialect1();
    sets.isqlEqual = false;
    sets.written = {"default character set (master NONE, target UTF8)"};
    testing::RunCases({c, sets});
}

// Each case leaves one kind out of the comparison, yet the new objects of the other kinds still
// need what they read, so the script has to make that as well.
TEST(AnswersRoundTrip, NewObjectsMakeWhatTheyReadOfKindsLeftOut) {
    const std::vector<std::string> target = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER)",
                                             "INSERT INTO T VALUES (1, 5)", "INSERT INTO T VALUES (2, 7)"};
    std::vector<std::string> master = target;
    // Each statement may use the ones before it: PV reads V, V reads P, and P reads T, T2, SQ and
    // E_BAD. For the rows with X 5 and 7, P returns 5 + 0 + 50 = 55 and 77, as the added Q is NULL
    // and QC is ten times X, so PV sums 132. N is NULL, since SUM(L) over the empty T2 is NULL.
    // GEN_ID with a step of 0 reads SQ without moving it.
    for (const char* s : {
             "CREATE DOMAIN D_NAME AS VARCHAR(20) CHARACTER SET UTF8",
             "CREATE SEQUENCE SQ",
             "ALTER TABLE T ADD Q INTEGER",
             "ALTER TABLE T ADD QC COMPUTED BY (X * 10)",
             "CREATE TABLE T2 (ID INTEGER NOT NULL, NAME D_NAME, L COMPUTED BY (CHAR_LENGTH(NAME) + GEN_ID(SQ, 0)))",
             "CREATE EXCEPTION E_BAD 'плохо'",
             "CREATE PROCEDURE P RETURNS (ID INTEGER, X INTEGER, N INTEGER) AS BEGIN "
             "IF (EXISTS (SELECT 1 FROM T WHERE X < 0)) THEN EXCEPTION E_BAD; "
             "FOR SELECT ID, X + COALESCE(Q, 0) + QC, (SELECT COUNT(*) + SUM(L) FROM T2) + GEN_ID(SQ, 0) FROM T "
             "INTO :ID, :X, :N DO SUSPEND; END",
             "CREATE VIEW V AS SELECT ID, X, N FROM P",
             "CREATE PROCEDURE PV RETURNS (S INTEGER) AS BEGIN SELECT SUM(X) FROM V INTO :S; SUSPEND; END",
             "CREATE TRIGGER T2_BI FOR T2 BEFORE INSERT AS BEGIN NEW.ID = NEXT VALUE FOR SQ; END"})
        master.push_back(s);
    const std::pair<const char*, TCmpObjType> omits[] = {
        {"tables", coTable},         {"views", coView},         {"procedures", coProcedure},
        {"generators", coGenerator}, {"domains", coDomain},     {"exceptions", coException},
    };
    std::vector<Case> cases;
    for (const auto& [what, kind] : omits) {
        Case c{what, master, target};
        c.rows = {{"T", 2}};
        c.answers = {"SELECT * FROM V", "SELECT * FROM PV", "SELECT * FROM P"};
        // Each kind is one bit of CompareObjects, and clearing it leaves the kind out. The lambda
        // keeps its own copy of the kind, as it runs after this turn of the loop.
        c.options = [k = kind](TDBComparer& cmp) { cmp.CompareObjects &= ~(1u << k); };
        // P is still made although procedures are left out, because the new view V selects from
        // it, so its answer stays in the list. The entry erased is the second, the one that reads
        // PV, and this relies on the order of answers above.
        if (kind == coProcedure) {
            // PV reads the view only, which stays: it is left out as asked.
            c.answers.erase(c.answers.begin() + 1);
            // The target ends without PV, so the two databases do differ here.
            c.isqlEqual = false;
            c.absent = {"PROCEDURE PV"};
        }
        cases.push_back(std::move(c));
    }
    testing::RunCases(cases);
}

// The master's computed column C reads X + 2, the target's X + 1: C is dropped and added again, and
// what reads it goes before and comes back after, whichever kind the comparison leaves out.
std::vector<std::string> ComputedSide(const char* expression) {
    // C is read by a check, a view, a procedure, a trigger and an index expression, and grants and
    // descriptions hang on some of these. With X 5 the row gives C 7 for "X + 2" and 6 for "X +
    // 1". The INSERT has to stay last, because TargetOwnSide puts its own statements right before
    // the final entry.
    return {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER, C COMPUTED BY (" + std::string(expression) + "))",
            "CREATE TABLE U (ID INTEGER NOT NULL, M INTEGER, CONSTRAINT CK_U CHECK (M IS NULL OR M < (SELECT MAX(C) FROM T) + 100))",
            "CREATE VIEW V AS SELECT ID, C FROM T",
            "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT C FROM T INTO :R DO SUSPEND; END",
            "CREATE TRIGGER U_BI FOR U BEFORE INSERT AS BEGIN NEW.M = (SELECT MAX(C) FROM T); END",
            "CREATE INDEX IX_T ON T COMPUTED BY (C + 0)",
            "GRANT SELECT ON V TO PUBLIC",
            "GRANT SELECT ON V TO USER JOE WITH GRANT OPTION",
            "GRANT EXECUTE ON PROCEDURE P TO PUBLIC",
            "COMMENT ON VIEW V IS 'вид'",
            "COMMENT ON COLUMN V.C IS 'столбец вида'",
            "COMMENT ON COLUMN T.C IS 'вычисляемый'",
            "COMMENT ON TRIGGER U_BI IS 'триггер'",
            "COMMENT ON INDEX IX_T IS 'индекс'",
            "INSERT INTO T (ID, X) VALUES (1, 5)"};
}

// Dropping C takes its readers along even when their kind is not compared, so leaving a kind out
// must not leave its objects missing. Grants take four kinds, as each of them has its own bit in
// CompareObjects.
TEST(AnswersRoundTrip, WhatThePlanDropsIsMadeAgainUnderEveryOmitOption) {
    const std::pair<const char*, std::vector<TCmpObjType>> omits[] = {
        {"views", {coView}},
        {"procedures", {coProcedure}},
        {"triggers", {coTrigger}},
        {"checks", {coCheck}},
        {"indices", {coIndex}},
        {"grants", {coGrant, coRoleGrant, coUserGrant, coObjGrant}},
        {"descriptions", {coDescription}},
    };
    std::vector<Case> cases;
    for (const auto& [what, kinds] : omits) {
        Case c{what, ComputedSide("X + 2"), ComputedSide("X + 1")};
        c.rows = {{"T", 1}};
        // The master answers 7 throughout, where a C still computed as X + 1 would give 6. C + 0
        // is the expression IX_T is built on.
        c.answers = {"SELECT * FROM V", "SELECT * FROM P", "SELECT C, C + 0 FROM T"};
        c.options = [left = kinds](TDBComparer& cmp) {
            for (const TCmpObjType k : left) cmp.CompareObjects &= ~(1u << k);
        };
        cases.push_back(std::move(c));
    }
    testing::RunCases(cases);
}

// The target's own versions: V and P differ from the master's, W, PW and T_BU are the target's
// alone. All read C, which is dropped and added again: whichever of their kinds is left out comes
// back as the target had it, with its grants and descriptions.
std::vector<std::string> TargetOwnSide() {
    std::vector<std::string> s = ComputedSide("X + 1");
    for (std::string& st : s) {
        // Matched against the whole text, and the two below by their beginnings, so a change to
        // these statements in ComputedSide must be made here too; otherwise nothing is replaced
        // and the target loses its own versions.
        if (st == "CREATE VIEW V AS SELECT ID, C FROM T") st = "CREATE VIEW V AS SELECT ID, C, X FROM T";
        if (st.starts_with("CREATE PROCEDURE P "))
            st = "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT C + 100 FROM T INTO :R DO SUSPEND; END";
        if (st.starts_with("CREATE TRIGGER U_BI "))
            st = "CREATE TRIGGER U_BI FOR U BEFORE INSERT AS BEGIN NEW.M = (SELECT MAX(C) FROM T) + 1; END";
    }
    // Each goes in right before the closing INSERT, with the position taken anew each time, so
    // they keep this order: W and PW exist before the grants and the comment that name them.
    for (const char* st : {
             "CREATE VIEW W AS SELECT ID, C FROM T", "GRANT SELECT ON W TO PUBLIC", "COMMENT ON VIEW W IS 'своё'",
             "CREATE PROCEDURE PW RETURNS (R INTEGER) AS BEGIN FOR SELECT C FROM T INTO :R DO SUSPEND; END",
             "GRANT EXECUTE ON PROCEDURE PW TO PUBLIC",
             "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS DECLARE N INTEGER; BEGIN "
             "SELECT COUNT(C) FROM T INTO :N; NEW.X = NEW.X + 0 * N; END",
             "COMMENT ON TRIGGER T_BU IS 'свой'"})
        s.insert(s.end() - 1, st);
    return s;
}

TEST(AnswersRoundTrip, WhatThePlanDropsOfAKindLeftOutComesBackAsTheTargetHadIt) {
    // on is a list of quoted names, put between the parentheses of IN as it is. Only the rights of
    // PUBLIC are read, so those of JOE and of the owner are not judged here.
    const auto privileges = [](const char* on) {
        return std::string("SELECT RDB$USER, RDB$PRIVILEGE, RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES "
                           "WHERE RDB$USER = 'PUBLIC' AND RDB$RELATION_NAME IN (") + on + ") ORDER BY 3, 2";
    };
    // The kept queries ask for what must be the same before and after the script: sources,
    // descriptions and rights. W and PW are only counted, because their values follow C from 6 to
    // 7 while the number of rows stays 1.
    const struct {
        const char* what;
        TCmpObjType kind;
        std::vector<std::string> kept;
    } omits[] = {
        {"views", coView,
         {"SELECT RDB$RELATION_NAME, RDB$VIEW_SOURCE, RDB$DESCRIPTION FROM RDB$RELATIONS "
          "WHERE RDB$RELATION_NAME IN ('V', 'W') ORDER BY 1",
          "SELECT COUNT(*) FROM W", privileges("'V', 'W'")}},
        {"procedures", coProcedure,
         {"SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES ORDER BY 1", "SELECT COUNT(*) FROM PW",
          // A right on a target-only procedure left out is still revoked (grants name routines apart).
          privileges("'P'")}},
        {"triggers", coTrigger,
         {"SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_SOURCE, RDB$DESCRIPTION FROM RDB$TRIGGERS "
          "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"}},
    };
    std::vector<Case> cases;
    for (const auto& o : omits) {
        Case c{o.what, ComputedSide("X + 2"), TargetOwnSide()};
        c.rows = {{"T", 1}};
        // Only the table is held against the master. V, P or U_BI, whichever is of the kind left
        // out, keeps the target's own text, such as the C + 100 in P, and so cannot answer as the
        // master's does.
        c.answers = {"SELECT C, C + 0 FROM T"};
        c.isqlEqual = false;
        c.kept = o.kept;
        const TCmpObjType kind = o.kind;
        c.options = [kind](TDBComparer& cmp) { cmp.CompareObjects &= ~(1u << kind); };
        cases.push_back(std::move(c));
    }
    testing::RunCases(cases);
}

}  // namespace
}  // namespace tarnwick::dbc
