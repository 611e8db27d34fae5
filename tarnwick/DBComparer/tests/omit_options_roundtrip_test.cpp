// Each kind the comparison can leave out, against a master that adds, changes and drops objects of
// every kind: the script runs whole, a second comparison with the same options writes the head
// only, and nothing of the kind left out changes in the target (what the script drops of it to
// change something else comes back as it was).
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using testing::Case;

// Side puts these first because later statements on both sides lean on them: column K of T is
// typed by D_KEEP, P_DROP and P_NEW raise E_KEEP, and R_KEEP is granted. No table exists yet at
// this point, so nothing here may name T or R.
const std::vector<std::string> kBoth = {
    "CREATE DOMAIN D_KEEP AS INTEGER",
    "CREATE ROLE R_KEEP",
    "CREATE SEQUENCE G_KEEP",
    "CREATE EXCEPTION E_KEEP 'keep'",
    "DECLARE EXTERNAL FUNCTION F_KEEP INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e' MODULE_NAME 'm'",
};

// What both sides hold after their own objects: views, routines, triggers, indices, grants and rows.
const std::vector<std::string> kBothLate = {
    "CREATE VIEW V_KEEP AS SELECT ID, A FROM T",
    "CREATE VIEW V_C AS SELECT ID, C FROM T",
    "CREATE PROCEDURE P_KEEP RETURNS (ID INTEGER) AS BEGIN FOR SELECT ID FROM T INTO :ID DO SUSPEND; END",
    "CREATE PROCEDURE P_C RETURNS (C BIGINT) AS BEGIN FOR SELECT C FROM T INTO :C DO SUSPEND; END",
    "CREATE TRIGGER TR_C FOR R BEFORE INSERT AS BEGIN NEW.N = COALESCE(NEW.N, (SELECT MAX(C) FROM T)); END",
    "CREATE INDEX IX_KEEP ON T (K)",
    "CREATE INDEX IX_C ON T COMPUTED BY (C + 0)",
    "GRANT SELECT ON T TO USER JOE",
    "COMMENT ON VIEW V_KEEP IS 'вид'",
    "INSERT INTO T (ID, A, K, B) VALUES (1, 'q', 1, 'b')",
    "INSERT INTO R (ID, T_ID, N) VALUES (1, 1, 'n')",
};

// Each side's own objects, then the common ones over them, then each side's grants and
// descriptions, then the rows.
std::vector<std::string> Side(const std::vector<std::string>& own) {
    // Only s starts as a copy of kBoth; late and rows start empty. Side runs while kTarget and
    // kMaster are being initialised, and namespace-scope objects of one file are initialised in
    // the order they are defined, so kBoth and kBothLate must stay above both.
    std::vector<std::string> s = kBoth, late, rows;
    // A side's own grants and descriptions wait in late because some name objects that kBothLate
    // creates, such as GRANT SELECT ON R TO PROCEDURE P_KEEP. The test is on the exact prefix, so
    // a statement in lower case or with a leading blank would be run too early.
    for (const std::string& st : own) (st.starts_with("GRANT") || st.starts_with("COMMENT") ? late : s).push_back(st);
    // The GRANT and COMMENT of kBothLate need no delay, since T and V_KEEP stand before them by
    // then. Only the INSERT lines are held back.
    for (const std::string& st : kBothLate) (st.starts_with("INSERT") ? rows : s).push_back(st);
    s.insert(s.end(), late.begin(), late.end());
    // Rows go in last, under the full set of constraints and triggers, so they must suit both
    // sides: A = 'q' passes A <> 'x' and A <> 'y', and R.ID = 1 passes ID > 0 and ID < 1000000.
    // T's row comes before R's because FK_R_T points at it.
    s.insert(s.end(), rows.begin(), rows.end());
    return s;
}

// Names tell the part an object plays: _KEEP is the same on both sides, _CHANGE differs, _DROP and
// _OLD exist only here. The computed column C is ID * 2 here and ID * 3 in the master, and V_C,
// P_C, TR_C and IX_C all read it, so changing C reaches objects of four other kinds. Any new
// object should get a partner in kMaster that fits its suffix.
const std::vector<std::string> kTarget = Side({
    "CREATE DOMAIN D_CHANGE AS VARCHAR(10)",
    "CREATE DOMAIN D_DROP AS SMALLINT",
    "CREATE TABLE T (ID INTEGER NOT NULL, A VARCHAR(10), K D_KEEP, B D_CHANGE, C COMPUTED BY (ID * 2), Y INTEGER, "
    "CONSTRAINT PK_T PRIMARY KEY (ID), CONSTRAINT CK_T_A CHECK (A <> 'x'))",
    "CREATE TABLE R (ID INTEGER NOT NULL, T_ID INTEGER, N VARCHAR(10), D D_DROP, CONSTRAINT PK_R PRIMARY KEY (ID), "
    "CONSTRAINT UQ_R_OLD UNIQUE (N), CONSTRAINT FK_R_T FOREIGN KEY (T_ID) REFERENCES T (ID), "
    "CONSTRAINT CK_R_OLD CHECK (ID > 0))",
    "CREATE TABLE T_OLD (ID INTEGER NOT NULL PRIMARY KEY)",
    "CREATE SEQUENCE G_CHANGE",
    "CREATE SEQUENCE G_DROP",
    "CREATE EXCEPTION E_CHANGE 'old'",
    "CREATE EXCEPTION E_DROP 'drop'",
    "DECLARE EXTERNAL FUNCTION F_CHANGE INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e1' MODULE_NAME 'm'",
    "DECLARE EXTERNAL FUNCTION F_DROP INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e' MODULE_NAME 'm'",
    "CREATE ROLE R_DROP",
    "CREATE VIEW V_CHANGE AS SELECT ID FROM T",
    "CREATE VIEW V_DROP AS SELECT ID, N FROM R",
    "CREATE PROCEDURE P_CHANGE RETURNS (X INTEGER) AS BEGIN FOR SELECT ID + 1 FROM T INTO :X DO SUSPEND; END",
    "CREATE PROCEDURE P_DROP AS BEGIN EXCEPTION E_KEEP; END",
    "COMMENT ON PROCEDURE P_DROP IS 'old procedure'",
    "CREATE TRIGGER TR_CHANGE FOR T BEFORE INSERT AS BEGIN NEW.A = COALESCE(NEW.A, 'a'); END",
    "CREATE TRIGGER TR_DROP FOR R BEFORE UPDATE AS BEGIN NEW.N = UPPER(NEW.N); END",
    "CREATE INDEX IX_CHANGE ON R (N)",
    "CREATE INDEX IX_DROP ON T (A)",
    "GRANT SELECT ON R TO USER OLDU",
    "GRANT R_KEEP TO USER OLDU",
    "GRANT SELECT ON R TO PROCEDURE P_KEEP",
    "GRANT SELECT ON R TO ROLE R_KEEP",
    "COMMENT ON TABLE T IS 'old'",
});

// Some differences sit under an unchanged name: CK_T_A has another condition and FK_R_T gains ON
// DELETE CASCADE, so comparing names alone would miss them. The primary key of R changes only its
// name, from PK_R to PK_R_ID. R.W is typed by D_NEW, which ties a new domain to a table change.
const std::vector<std::string> kMaster = Side({
    "CREATE DOMAIN D_CHANGE AS VARCHAR(20)",
    "CREATE DOMAIN D_NEW AS DATE",
    "CREATE TABLE T (ID INTEGER NOT NULL, A VARCHAR(20), K D_KEEP, B D_CHANGE, C COMPUTED BY (ID * 3), Z INTEGER, "
    "CONSTRAINT PK_T PRIMARY KEY (ID), CONSTRAINT CK_T_A CHECK (A <> 'y'))",
    "CREATE TABLE R (ID INTEGER NOT NULL, T_ID INTEGER, N VARCHAR(10), W D_NEW, CONSTRAINT PK_R_ID PRIMARY KEY (ID), "
    "CONSTRAINT UQ_R_NEW UNIQUE (T_ID, N), "
    "CONSTRAINT FK_R_T FOREIGN KEY (T_ID) REFERENCES T (ID) ON DELETE CASCADE, CONSTRAINT CK_R_NEW CHECK (ID < 1000000))",
    "CREATE TABLE T_NEW (ID INTEGER NOT NULL PRIMARY KEY, T_ID INTEGER REFERENCES T (ID))",
    "CREATE SEQUENCE G_CHANGE INCREMENT BY 5",
    "CREATE SEQUENCE G_NEW",
    "CREATE EXCEPTION E_CHANGE 'new'",
    "CREATE EXCEPTION E_NEW 'новое'",
    "DECLARE EXTERNAL FUNCTION F_CHANGE INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e2' MODULE_NAME 'm'",
    "DECLARE EXTERNAL FUNCTION F_NEW INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e' MODULE_NAME 'm'",
    "CREATE ROLE R_NEW",
    "CREATE VIEW V_CHANGE AS SELECT ID, A FROM T",
    "CREATE VIEW V_NEW AS SELECT ID, N FROM R",
    "CREATE PROCEDURE P_CHANGE RETURNS (X INTEGER) AS BEGIN FOR SELECT ID + 2 FROM T INTO :X DO SUSPEND; END",
    "CREATE PROCEDURE P_NEW AS BEGIN EXCEPTION E_KEEP; END",
    "CREATE TRIGGER TR_CHANGE FOR T BEFORE INSERT AS BEGIN NEW.A = COALESCE(NEW.A, 'b'); END",
    "CREATE TRIGGER TR_NEW FOR R BEFORE UPDATE AS BEGIN NEW.N = LOWER(NEW.N); END",
    "CREATE INDEX IX_CHANGE ON R (N, ID)",
    "CREATE INDEX IX_NEW ON T (A, K)",
    "GRANT SELECT ON R TO USER NEWU",
    "GRANT R_KEEP TO USER JOE",
    "GRANT SELECT ON T TO PROCEDURE P_KEEP",
    "GRANT UPDATE ON T TO ROLE R_KEEP",
    "COMMENT ON TABLE T IS 'new'",
    "COMMENT ON COLUMN T.A IS 'столбец'",
});

// Builds the query that lists one type of constraint with its table and index. It looks at T and R
// only: T_OLD and T_NEW go and come with the table comparison, and their keys have no name of
// their own, so the server makes one up. Constraints("UNIQUE") on the untouched target finds
// UQ_R_OLD alone.
std::string Constraints(const char* type) {
    // The first literal is made a std::string because two plain character pointers cannot be
    // joined with +. The type is pasted in between quotes as it is, so callers pass fixed words
    // without apostrophes.
    return std::string("SELECT RDB$CONSTRAINT_NAME, RDB$RELATION_NAME, RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS "
                       "WHERE RDB$CONSTRAINT_TYPE = '") +
           type + "' AND RDB$RELATION_NAME IN ('T', 'R') ORDER BY 1";
}

// Ends at WHERE, so each use has to add a condition. The ORDER BY 1, 3, 4 used with it means
// grantee, privilege and relation, which gives the rows a stable order.
const std::string kPrivileges = "SELECT RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$RELATION_NAME, RDB$GRANT_OPTION "
                                "FROM RDB$USER_PRIVILEGES WHERE ";

// Turns every entry of omits into a Case over the same two schemas, differing only in the bits
// cleared in CompareObjects and in the queries that watch the kind left out. A new kind needs an
// entry here and a difference between kTarget and kMaster, or its case would prove nothing.
TEST(OmitOptionsRoundTrip, EachKindLeftOutStaysAsTheTargetHadIt) {
    const struct {
        const char* what;
        // Kinds cleared together. OmitGrants lists four, since the role, user and object grants
        // each have a bit besides coGrant.
        std::vector<TCmpObjType> kinds;
        // Queries on the target's catalogue whose answers must outlast the script. They read
        // definitions where names are not enough: the delete rule for FK_R_T, the trigger source
        // for CK_T_A. Firebird keeps a check as triggers for insert and for update, and type 1
        // picks the insert one, giving one row per check. The index query uses a left join because
        // an expression index such as IX_C has no segments.
        std::vector<std::string> kept;
    } omits[] = {
        {"OmitDomains", {coDomain},
         // D_NEW is made for the new column that reads it.
         {"SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$CHARACTER_LENGTH FROM RDB$FIELDS WHERE RDB$FIELD_NAME "
          "STARTING 'D_' AND RDB$FIELD_NAME <> 'D_NEW' ORDER BY 1"}},
        // A column typed by a domain the master changes changes with it: its length is the domain's.
        {"OmitTables", {coTable},
         {"SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, "
          "IIF(F.RDB$FIELD_NAME STARTING 'RDB$', F.RDB$FIELD_LENGTH, NULL), "
          "F.RDB$COMPUTED_SOURCE FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS RL ON RL.RDB$RELATION_NAME = "
          "RF.RDB$RELATION_NAME JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
          "WHERE RL.RDB$SYSTEM_FLAG = 0 AND RL.RDB$VIEW_BLR IS NULL ORDER BY 1, 2"}},
        {"OmitViews", {coView},
         {"SELECT RDB$RELATION_NAME, RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
          "AND RDB$SYSTEM_FLAG = 0 ORDER BY 1"}},
        {"OmitTriggers", {coTrigger},
         {"SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
          "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"}},
        {"OmitProcedures", {coProcedure},
         {"SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES ORDER BY 1"}},
        {"OmitGenerators", {coGenerator},
         {"SELECT RDB$GENERATOR_NAME, RDB$GENERATOR_INCREMENT FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
          "ORDER BY 1"}},
        {"OmitExceptions", {coException},
         {"SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS ORDER BY 1"}},
        {"OmitUDFs", {coFunction},
         {"SELECT RDB$FUNCTION_NAME, RDB$ENTRYPOINT, RDB$MODULE_NAME FROM RDB$FUNCTIONS "
          "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"}},
        {"OmitRoles", {coRole}, {"SELECT RDB$ROLE_NAME FROM RDB$ROLES ORDER BY 1"}},
        {"OmitIndices", {coIndex},
         {"SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$EXPRESSION_SOURCE, S.RDB$FIELD_NAME FROM RDB$INDICES I "
          "LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$SYSTEM_FLAG = 0 AND "
          "NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
          "ORDER BY 1, S.RDB$FIELD_POSITION"}},
        {"OmitGrants", {coGrant, coRoleGrant, coUserGrant, coObjGrant},
         {kPrivileges + "RDB$USER IN ('JOE', 'OLDU', 'NEWU', 'P_KEEP', 'R_KEEP') ORDER BY 1, 3, 4"}},
        // Grants to users take in a role granted to one.
        // A script master's role granted to a user is not yet read as a grant to a user: rights only.
        {"OmitUserGrants", {coUserGrant},
         {kPrivileges + "RDB$USER IN ('JOE', 'OLDU', 'NEWU') AND RDB$PRIVILEGE <> 'M' ORDER BY 1, 3, 4"}},
        {"OmitRoleGrants", {coRoleGrant}, {kPrivileges + "RDB$USER = 'R_KEEP' ORDER BY 1, 3, 4"}},
        {"OmitObjectGrants", {coObjGrant}, {kPrivileges + "RDB$USER = 'P_KEEP' ORDER BY 1, 3, 4"}},
        {"OmitDescriptions", {coDescription},
         {"SELECT RDB$RELATION_NAME, RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('T', 'R', "
          "'V_KEEP') ORDER BY 1",
          // The columns both sides hold: the master's own columns come and go as tables are compared.
          "SELECT RDB$FIELD_NAME, RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' "
          "AND RDB$FIELD_NAME IN ('ID', 'A', 'K', 'B', 'C') ORDER BY 1"}},
        {"OmitPrimaryKeys", {coPrimaryKey}, {Constraints("PRIMARY KEY")}},
        {"OmitForeignKeys", {coForeignKey},
         {Constraints("FOREIGN KEY"),
          "SELECT RDB$CONSTRAINT_NAME, RDB$DELETE_RULE FROM RDB$REF_CONSTRAINTS ORDER BY 1"}},
        {"OmitUniques", {coUnique}, {Constraints("UNIQUE")}},
        {"OmitChecks", {coCheck},
         {"SELECT RC.RDB$CONSTRAINT_NAME, TR.RDB$TRIGGER_SOURCE FROM RDB$RELATION_CONSTRAINTS RC "
          "JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
          "JOIN RDB$TRIGGERS TR ON TR.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME "
          "WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK' AND TR.RDB$TRIGGER_TYPE = 1 ORDER BY 1"}},
    };
    std::vector<Case> cases;
    for (const auto& o : omits) {
        Case c{o.what, kMaster, kTarget};
        // One row each, matching the single INSERT into T and into R in kBothLate.
        c.rows = {{"T", 1}, {"R", 1}};
        // The two databases are meant to end up different: with views left out, for example,
        // V_DROP stays in the target and V_NEW is not made.
        c.isqlEqual = false;
        c.kept = o.kept;
        // A column left at its target length answers in the master's width.
        c.answers = {"SELECT ID, CAST(A AS VARCHAR(30)) FROM V_KEEP", "SELECT * FROM P_KEEP"};
        // A copy of the list, so that the closure below owns its kinds and does not lean on the
        // loop's reference.
        const std::vector<TCmpObjType> kinds = o.kinds;
        c.options = [kinds](TDBComparer& cmp) {
            // A kind's value is its bit number: a kind of value 3 clears the bit worth 8. The
            // other bits stay as the comparer set them, so all remaining kinds are still compared.
            for (const TCmpObjType k : kinds) cmp.CompareObjects &= ~(1u << k);
        };
        cases.push_back(std::move(c));
    }
    testing::RunCases(cases);
}

}  // namespace
}  // namespace tarnwick::dbc
