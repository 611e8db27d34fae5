// The statements written for server kinds other than Firebird, checked on their texts: column
// types and changes per dialect, script heads, indices, constraints, sequences, the objects
// only PostgreSQL and Oracle have, and the conversion of a master of another kind.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/master_conversion.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/tests/kind_container.h"
#include "tarnwick/DBComparer/tests/statement_texts.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;

using testing::Texts;
using Db = testing::KindContainer;

// Checks two levels of text for one column: OtherTypeText gives the bare type, and OtherTypeDef
// adds the default and the null rule in the order and wording of the kind.
TEST(ComparerOtherTypes, TypeTextAndDefinitionPerKind) {
    struct Case {
        TDatabaseType kind;
        int type, length, precision, scale;
        bool nullable;
        std::string def, text, typeDef;
    };
    // A length of -1 stands for MAX on MS SQL, and a CHAR of length 1 is written without a length.
    // MS SQL and ASE spell out NULL, while the other kinds leave a nullable column unmarked.
    // PostgreSQL puts "not null" before the default, MS SQL and DB2 do not agree on where it goes,
    // and MySQL turns a doubled quote into \'.
    const Case cases[] = {
        {dbMSSQL, dt::VarChar, 20, 0, 0, true, "", "VARCHAR(20)", "VARCHAR(20) NULL"},
        {dbMSSQL, dt::NVarChar, -1, 0, 0, false, "0", "NVARCHAR(MAX)", "NVARCHAR(MAX) DEFAULT 0 NOT NULL"},
        {dbMSSQL, dt::Decimal, 0, 10, 2, true, "", "DECIMAL(10,2)", "DECIMAL(10,2) NULL"},
        {dbPostgreSQL, dt::TimestampTz, 0, 3, 0, true, "", "timestamp(3) with time zone", "timestamp with time zone"},
        {dbPostgreSQL, dt::VarChar, 5, 0, 0, false, "'x'", "varchar(5)", "varchar(5) not null default 'x'"},
        {dbOracle, dt::VarChar2, 30, 0, 0, false, "", "VARCHAR2(30)", "VARCHAR2(30) NOT NULL"},
        {dbOracle, dt::Number, 0, 12, 0, true, "1", "NUMBER(12)", "NUMBER(12) DEFAULT 1"},
        {dbMySQL, dt::Decimal, 0, 8, 3, true, "'1.5'", "DECIMAL(8,3)", "DECIMAL(8,3) DEFAULT '1.5'"},
        {dbMySQL, dt::VarChar, 10, 0, 0, true, "'it''s'", "VARCHAR(10)", "VARCHAR(10) DEFAULT 'it\\'s'"},
        {dbSybaseASA, dt::Char, 1, 0, 0, false, "", "CHAR", "CHAR NOT NULL"},
        {dbDB2, dt::Decimal, 0, 9, 2, false, "0", "DECIMAL(9,2)", "DECIMAL(9,2) NOT NULL WITH DEFAULT 0"},
        {dbSybaseASE, dt::Money, 0, 0, 0, true, "", "MONEY", "MONEY NULL"},
    };
    for (const Case& c : cases) {
        // Each case gets a container of its own kind, so one table name and one column name serve
        // for all of them.
        Db db(c.kind);
        TTblData* t = db.Table("T");
        TFldData* f = db.Field(t, "F", c.type, c.length);
        f->Precision = c.precision;
        f->Scale = c.scale;
        f->Nullable = c.nullable;
        f->DefaultSource = c.def;
        EXPECT_EQ(OtherTypeText(*f, c.kind), c.text) << static_cast<int>(c.kind);
        EXPECT_EQ(OtherTypeDef(*f, c.kind), c.typeDef) << static_cast<int>(c.kind);
    }
    // A double-quoted default is given as a string literal.
    Db db(dbMSSQL);
    TFldData* f = db.Field(db.Table("T"), "F", dt::VarChar, 5);
    // The double quotes are taken off, the text is put in single quotes, and the quote inside it
    // is doubled: "it's" becomes 'it''s'.
    f->DefaultSource = "\"it's\"";
    EXPECT_EQ(DefaultValueText(*f), "'it''s'");
    EXPECT_EQ(DataTypeName(dt::UniqueIdentifier), "UNIQUEIDENTIFIER");
    // A type code without a name gives an empty string instead of an error.
    EXPECT_EQ(DataTypeName(94), "");
}

// Runs one change of column "C" of table "Orders" (lower-case name: quoted where the kind asks).
struct AlterCase {
    TDatabaseType kind;
    // The "from" fields describe the target's column as it stands, and the "to" fields the
    // master's column that it must become.
    int fromType, fromLength;
    std::string fromDefault;
    bool fromNull;
    int toType, toLength;
    std::string toDefault;
    bool toNull;
    // The complete list in order. An empty list means that the change is accepted without any
    // text.
    std::vector<std::string> statements;
};

TEST(ComparerColumnAlterOther, StatementsPerKind) {
    // Oracle changes type and default in two separate MODIFY statements. PostgreSQL goes through
    // type, default and null rule in that order, and leaves out whatever did not change. A
    // conversion that MS SQL refuses is kept as a comment holding the statement, so nothing is run
    // for it. The DB2 case changes the type and writes nothing.
    const AlterCase cases[] = {
        // MS SQL converts VARCHAR to DATETIME by itself, DATETIME to INTEGER not.
        {dbMSSQL, dt::VarChar, 10, "", true, dt::DateTime, 0, "", true,
         {"ALTER TABLE Orders ALTER COLUMN C DATETIME NULL"}},
        {dbMSSQL, dt::DateTime, 0, "", true, dt::Integer, 0, "", false,
         {"/* Datatype conversion is not allowed: DATETIME -> INTEGER\nALTER TABLE Orders ALTER COLUMN C INTEGER "
          "NOT NULL */"}},
        {dbMSSQL, dt::Integer, 0, "", true, dt::Integer, 0, "(0)", true, {"ALTER TABLE Orders ADD DEFAULT (0) FOR C"}},
        // No default in the master: the old default constraint goes with the constraints.
        {dbMSSQL, dt::Integer, 0, "(0)", true, dt::Integer, 0, "", true, {}},
        {dbOracle, dt::VarChar2, 10, "", true, dt::VarChar2, 20, "'a'", true,
         {"ALTER TABLE \"Orders\" MODIFY(C VARCHAR2(20))", "ALTER TABLE \"Orders\" MODIFY(C DEFAULT 'a')"}},
        {dbOracle, dt::Integer, 0, "1", true, dt::Integer, 0, "", true, {"ALTER TABLE \"Orders\" MODIFY(C DEFAULT NULL)"}},
        {dbPostgreSQL, dt::Integer, 0, "1", true, dt::BigInt, 0, "", false,
         {"ALTER TABLE \"Orders\" ALTER COLUMN \"C\" TYPE bigint",
          "ALTER TABLE \"Orders\" ALTER COLUMN \"C\" DROP DEFAULT",
          "ALTER TABLE \"Orders\" ALTER COLUMN \"C\" SET NOT NULL"}},
        {dbPostgreSQL, dt::Integer, 0, "", false, dt::Integer, 0, "2", true,
         {"ALTER TABLE \"Orders\" ALTER COLUMN \"C\" SET DEFAULT 2",
          "ALTER TABLE \"Orders\" ALTER COLUMN \"C\" DROP NOT NULL"}},
        {dbMySQL, dt::VarChar, 10, "", true, dt::VarChar, 30, "", false,
         {"ALTER TABLE `Orders` MODIFY COLUMN C VARCHAR(30) NOT NULL"}},
        {dbSybaseASA, dt::Char, 5, "", true, dt::Char, 8, "'x'", false,
         {"ALTER TABLE Orders MODIFY C CHAR(8)", "ALTER TABLE Orders MODIFY C NOT NULL",
          "ALTER TABLE Orders ALTER C SET DEFAULT 'x'"}},
        {dbSybaseASA, dt::Integer, 0, "1", true, dt::Integer, 0, "2", true, {"ALTER TABLE Orders MODIFY C DEFAULT 2"}},
        {dbSybaseASA, dt::Integer, 0, "1", true, dt::Integer, 0, "", true, {"ALTER TABLE Orders ALTER C DROP DEFAULT"}},
        // Sybase ASE compares defaults only.
        {dbSybaseASE, dt::Integer, 0, "", true, dt::BigInt, 0, "", true, {}},
        {dbSybaseASE, dt::Integer, 0, "1", true, dt::Integer, 0, "", true, {"ALTER TABLE Orders REPLACE C DEFAULT NULL"}},
        {dbDB2, dt::Integer, 0, "", true, dt::BigInt, 0, "", true, {}},
    };
    for (const AlterCase& c : cases) {
        Db master(c.kind), target(c.kind);
        TTblData* mt = master.Table("Orders");
        TTblData* tt = target.Table("Orders");
        // a is the master's column with the wanted state, b the target's with the present one. The
        // calls below take them in that order; swapped, they would describe the reverse change.
        TFldData* a = master.Field(mt, "C", c.toType, c.toLength);
        TFldData* b = target.Field(tt, "C", c.fromType, c.fromLength);
        a->DefaultSource = c.toDefault;
        a->Nullable = c.toNull;
        b->DefaultSource = c.fromDefault;
        b->Nullable = c.fromNull;
        TIBSQLExec exec;
        int dropped = 0;
        TColumnAlterHost host{exec, c.kind};
        // The callback must receive the target's column, since the objects that stand in the way
        // depend on the column as it is now. The stub counts the calls and writes nothing, so the
        // expected statements hold the column's own changes alone.
        host.DropDependents = [&](const TFldData& f) {
            EXPECT_EQ(&f, b);
            ++dropped;
        };
        AlterFieldOther(host, *mt, *a, *b);
        EXPECT_EQ(Texts(exec), c.statements) << static_cast<int>(c.kind) << " " << c.fromType << "->" << c.toType;
        // Statements carry data about their subject beside the text: action, object type, table
        // and column. Comments are skipped because they alter nothing.
        for (const auto& st : exec.Statements())
            if (st->Kind != StmtKind::Comment) {
                EXPECT_EQ(st->Action, act::Alter);
                EXPECT_EQ(st->ObjectType, ot::Field);
                EXPECT_EQ(st->ParentName, "Orders");
                EXPECT_EQ(st->ObjectName, "C");
            }
        // Both PostgreSQL cases must call it exactly once, including the second, where the type
        // stays INTEGER and only the default and the null rule change.
        if (c.kind == dbPostgreSQL) {
            EXPECT_EQ(dropped, 1);
        }
    }
}

// The relation has a direction and cannot be read backwards: NTEXT to NVARCHAR is implicit, while
// TEXT to NVARCHAR is not. A type converts to itself even where others cannot reach it, as XML to
// XML shows next to INTEGER to XML.
TEST(ComparerColumnAlterOther, ImplicitConversionsOfMSSQL) {
    struct Case {
        int from, to;
        bool implicit;
    };
    const Case cases[] = {{dt::VarChar, dt::DateTime, true}, {dt::DateTime, dt::Integer, false},
                          {dt::Text, dt::NVarChar, false},   {dt::NText, dt::NVarChar, true},
                          {dt::NChar, dt::Image, false},     {dt::Char, dt::Image, true},
                          {dt::Float, dt::Timestamp, false}, {dt::Integer, dt::Timestamp, true},
                          {dt::Money, dt::VarChar, false},   {dt::SqlVariant, dt::VarChar, false},
                          {dt::Integer, dt::Xml, false},     {dt::Xml, dt::Xml, true}};
    Db db(dbMSSQL);
    TTblData* t = db.Table("T");
    for (const Case& c : cases) {
        // The new type comes first in the call, as with the master and target columns elsewhere,
        // so a is built from "to" and b from "from".
        TFldData* a = db.Field(t, "A", c.to);
        TFldData* b = db.Field(t, "B", c.from);
        EXPECT_EQ(IsImplicitConversion(*a, *b), c.implicit) << c.from << " -> " << c.to;
    }
}

// The master's column is computed and the target's is an ordinary one. The change is made by
// removing the column and creating it again, after which the views on the table are marked.
TEST(ComparerColumnAlterOther, ComputedColumnOfMSSQLIsDroppedAndAdded) {
    Db master(dbMSSQL), target(dbMSSQL);
    TFldData* a = master.Field(master.Table("T"), "C", dt::Integer);
    a->Source = "(A + 1)";
    TFldData* b = target.Field(target.Table("T"), "C", dt::Integer);
    TIBSQLExec exec;
    std::vector<std::string> calls;
    TColumnAlterHost host{exec, dbMSSQL};
    // The callbacks record their calls in one list, which proves their order. They write no
    // statements themselves, so exec must stay empty: no ALTER COLUMN may be added beside them.
    host.DropField = [&](const TFldData& f) { calls.push_back("drop " + f.Name); };
    host.CreateField = [&](const TFldData& f) { calls.push_back("create " + f.Name); };
    host.MarkDependentViews = [&](const TTblData& t) { calls.push_back("views " + t.Name); };
    AlterFieldMSSQL(host, *master.objs.FindTable("T"), *a, *b);
    EXPECT_TRUE(exec.Statements().empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"drop C", "create C", "views T"}));
}

// Columns are compared by place. B is first in the master and second in the target, A the other
// way round, so both are named. C is third on both sides and gets no statement. Each move refers
// to the column before it in the master, which is why B has to be placed before A can go after it.
TEST(ComparerColumnAlterOther, MySQLColumnOrder) {
    Db master(dbMySQL), target(dbMySQL);
    TTblData* m = master.Table("ORDERS");
    TTblData* t = target.Table("ORDERS");
    for (const char* n : {"B", "A", "C"}) master.Field(m, n, dt::Integer);
    for (const char* n : {"A", "B", "C"}) target.Field(t, n, dt::Integer);
    TIBSQLExec exec;
    TColumnAlterHost host{exec, dbMySQL};
    ReorderColumnsMySQL(host, *m, *t);
    EXPECT_EQ(Texts(exec), (std::vector<std::string>{"ALTER TABLE ORDERS MODIFY COLUMN B INTEGER FIRST",
                                                     "ALTER TABLE ORDERS MODIFY COLUMN A INTEGER AFTER B"}));
    // Another number of columns: nothing.
    target.Field(t, "D", dt::Integer);
    TIBSQLExec none;
    TColumnAlterHost other{none, dbMySQL};
    ReorderColumnsMySQL(other, *m, *t);
    EXPECT_TRUE(none.Statements().empty());
}

// Widening INTEGER to BIGINT on MySQL is reported to ConversionLog as a message and a statement.
// The test joins the two, so the slash in the expected text marks where they meet.
TEST(ComparerColumnAlterOther, MySQLConversionLog) {
    Db master(dbMySQL), target(dbMySQL);
    TFldData* a = master.Field(master.Table("ORDERS"), "N", dt::BigInt);
    TFldData* b = target.Field(target.Table("ORDERS"), "N", dt::Integer);
    TIBSQLExec exec;
    std::vector<std::string> log;
    TColumnAlterHost host{exec, dbMySQL};
    host.ConversionLog = [&](const std::string& m, const std::string& st) { log.push_back(m + st); };
    AlterFieldMySQL(host, *master.objs.FindTable("ORDERS"), *a, *b);
    EXPECT_EQ(log, (std::vector<std::string>{"Modify column: ORDERS(N)/ALTER TABLE ORDERS MODIFY COLUMN N BIGINT"}));
}

TEST(ComparerColumnAlterOther, MSSQLRebuildForColumnOrder) {
    // Runs the rebuild with and without an identity column, because SET IDENTITY_INSERT may be
    // written just where the table has one.
    for (bool identity : {false, true}) {
        Db master(dbMSSQL), target(dbMSSQL);
        TTblData* m = master.Table("Orders");
        master.Field(m, "B", dt::Integer)->Identity = identity;
        master.Field(m, "A", dt::VarChar, 10);
        // S is computed, so it appears in the CREATE TABLE of the copy but in neither insert: its
        // values follow from B and cannot be written.
        master.Field(m, "S", dt::Integer)->Source = "(B + 1)";
        TTblData* t = target.Table("Orders");
        // The target model has neither B nor S, yet the copy reads B from Orders. The column list
        // comes from the master, so columns it adds have to be in the real table before this
        // function is called.
        target.Field(t, "A", dt::VarChar, 10);
        // The link shows that the table already exists in the target and has rows to keep. Without
        // it the function writes nothing, as the last part of this test checks.
        m->Counterpart = t;
        TIBSQLExec exec;
        std::vector<std::string> calls, log;
        TColumnAlterHost host{exec, dbMSSQL};
        // Compares addresses because both tables are called Orders: the one to drop must be the
        // target's, while the one to create is the master's.
        host.DropTable = [&](const TTblData& x) { calls.push_back("drop " + x.Name + (&x == t ? " (target)" : "")); };
        host.CreateTable = [&](const TTblData& x) {
            calls.push_back("create " + x.Name);
            // The count proves when the new table is made. With an identity, CREATE TABLE, ON,
            // insert and OFF make 4 statements; without one, CREATE TABLE and insert make 2. Any
            // earlier, and the rows would not have been copied out yet.
            EXPECT_EQ(exec.Count(), identity ? 4u : 2u);  // after the copy, before copying back
        };
        host.Log = [&](const std::string& s) { log.push_back(s); };
        RecreateTableForColumnOrder(host, *m);
        // DROP and CREATE of Orders itself are missing from this list because they go through the
        // callbacks. What remains are the copy table, the two inserts with their switches, and the
        // final drop of the copy.
        std::vector<std::string> want = {"CREATE TABLE DBC$ORDERS(B INTEGER" + std::string(identity ? " IDENTITY" : "") +
                                             " NULL,\nA VARCHAR(10) NULL,\nS AS (B + 1))"};
        if (identity) want.push_back("SET IDENTITY_INSERT DBC$ORDERS ON");
        want.push_back("insert into DBC$ORDERS(B, A)\nselect B, A from Orders");
        if (identity) want.push_back("SET IDENTITY_INSERT DBC$ORDERS OFF");
        if (identity) want.push_back("SET IDENTITY_INSERT Orders ON");
        want.push_back("insert into Orders(B, A)\nselect B, A from DBC$ORDERS");
        if (identity) want.push_back("SET IDENTITY_INSERT Orders OFF");
        want.push_back("DROP TABLE DBC$ORDERS");
        EXPECT_EQ(Texts(exec), want);
        EXPECT_EQ(calls, (std::vector<std::string>{"drop Orders (target)", "create Orders"}));
        EXPECT_EQ(log, (std::vector<std::string>{"ReCreate table (upd. column position): Orders"}));
        // The copy was written from the master's own definition under the name DBC$ORDERS, so the
        // table must still carry its real name afterwards.
        EXPECT_EQ(m->Name, "Orders");
    }
    // A table the script creates anyway is not copied (its rows would come back twice).
    Db master(dbMSSQL);
    // No Counterpart is set here, which is what marks the table as new.
    TTblData* m = master.Table("NEW");
    master.Field(m, "A", dt::Integer);
    TIBSQLExec exec;
    TColumnAlterHost host{exec, dbMSSQL};
    RecreateTableForColumnOrder(host, *m);
    EXPECT_TRUE(exec.Statements().empty());
}

}  // namespace
}  // namespace tarnwick::dbc
