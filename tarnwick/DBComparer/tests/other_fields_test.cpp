// The column attributes only the other server kinds have (MySQL flags and ENUM values, MS SQL
// ROWGUIDCOL and PERSISTED, Oracle REF and time zones, DB2 generated columns, ASE Java classes),
// the texts and column changes that use them, and routines that are functions.
#include <gtest/gtest.h>

#include <functional>

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/constraint.h"
#include "tarnwick/DBComparer/index.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/tests/kind_container.h"
#include "tarnwick/DBComparer/tests/statement_texts.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;

using testing::Texts;
using Db = testing::KindContainer;

// Each row adjusts one fresh column and gives the type text expected for it. The same text is then
// checked twice, alone and behind the column name, so a change to the type writer shows in both
// places.
TEST(ComparerOtherFields, TypeDefinitionsUseTheKindsAttributes) {
    struct Case {
        TDatabaseType kind;
        int type;
        // Runs after the column has been made with the row's type, so it needs to set only the
        // attributes under test.
        std::function<void(TFldData&)> set;
        std::string typeDef;
    };
    const Case cases[] = {
        // MySQL: values as string literals, the flags in their order, AUTO_INCREMENT last.
        {dbMySQL, dt::Enum,
         [](TFldData& f) {
             // An apostrophe inside a value is escaped with a backslash, giving 'it\'s'. The
             // default is source text that already has its own quotes, so it is copied as it
             // stands.
             f.EnumValues = {"a", "it's"};
             f.Nullable = false;
             f.DefaultSource = "'a'";
         },
         "ENUM('a', 'it\\'s') NOT NULL DEFAULT 'a'"},
        {dbMySQL, dt::Set, [](TFldData& f) { f.EnumValues = {"x"}; }, "SET('x')"},
        {dbMySQL, dt::Integer,
         [](TFldData& f) {
             // The precision becomes the number in parentheses after the type, and UNSIGNED and
             // ZEROFILL come before the nullability.
             f.Precision = 10;
             f.Unsigned = f.ZeroFill = f.AutoIncrement = true;
             f.Nullable = false;
         },
         "INTEGER(10) UNSIGNED ZEROFILL NOT NULL AUTO_INCREMENT"},
        {dbMySQL, dt::Char,
         [](TFldData& f) {
             // This column is left nullable and the text says nothing about it; the MS SQL rows
             // below write NULL in that case.
             f.CharLength = 4;
             f.CharSet = "latin1";
             f.BinaryFlag = true;
         },
         "CHAR(4) CHARACTER SET latin1 BINARY"},
        // MS SQL: PERSISTED on a computed column (which writes no nullability), the XML schema
        // collection clause, a user type of a schema, ROWGUIDCOL, IDENTITY with seed and increment.
        {dbMSSQL, dt::Integer,
         [](TFldData& f) {
             // The expression takes the place of the type, so INTEGER does not appear in the text
             // at all.
             f.Source = "(A * 2)";
             f.Persisted = true;
         },
         "AS (A * 2) PERSISTED"},
        {dbMSSQL, dt::Xml, [](TFldData& f) { f.XmlSchemaCollection = "(CONTENT dbo.Orders)"; },
         "XML (CONTENT dbo.Orders) NULL"},
        {dbMSSQL, dt::Xml, [](TFldData&) {}, "XML NULL"},
        {dbMSSQL, dt::Domain,
         [](TFldData& f) {
             // With dt::Domain the type's name comes from DomainName, and a schema, when set, is
             // put before it with a dot.
             f.DomainName = "Phone";
             f.DomainSchema = "dbo";
         },
         "dbo.Phone NULL"},
        {dbMSSQL, dt::UniqueIdentifier,
         [](TFldData& f) {
             // The order differs from MySQL: here the default comes before ROWGUIDCOL and the
             // nullability ends the text, whereas the ENUM row has NOT NULL before DEFAULT.
             f.RowGuidCol = true;
             f.Nullable = false;
             f.DefaultSource = "(newid())";
         },
         "UNIQUEIDENTIFIER DEFAULT (newid()) ROWGUIDCOL NOT NULL"},
        {dbMSSQL, dt::Integer,
         [](TFldData& f) {
             // Seed and increment are written as a pair, (100, 5). When neither is set, as in the
             // next row, MS SQL gets the bare word IDENTITY.
             f.Identity = true;
             f.IdentitySeed = 100;
             f.IdentityIncrement = 5;
             f.Nullable = false;
         },
         "INTEGER IDENTITY (100, 5) NOT NULL"},
        {dbMSSQL, dt::Integer, [](TFldData& f) { f.Identity = true; }, "INTEGER IDENTITY NULL"},
        // Sybase ASA: the seed and increment read, (1, 1) when none was.
        {dbSybaseASA, dt::Integer,
         [](TFldData& f) {
             // Unlike MS SQL, this kind has the pair in parentheses even when no values were set,
             // which the next row shows with (1, 1).
             f.Identity = true;
             f.IdentitySeed = 10;
             f.IdentityIncrement = 2;
         },
         "INTEGER IDENTITY (10, 2) NULL"},
        {dbSybaseASA, dt::Binary,
         [](TFldData& f) {
             // CharLength also gives the size of a binary type, hence BINARY(16). IDENTITY comes
             // before ROWGUIDCOL when a column has both.
             f.CharLength = 16;
             f.Identity = f.RowGuidCol = true;
             f.Nullable = false;
         },
         "BINARY(16) IDENTITY (1, 1) ROWGUIDCOL NOT NULL"},
        // Oracle: REF before the type (also before a rewritten interval), the two time zones.
        {dbOracle, dt::Domain,
         [](TFldData& f) {
             f.DomainName = "ADDRESS_T";
             f.IsRef = true;
         },
         "REF ADDRESS_T"},
        {dbOracle, dt::IntervalYM,
         [](TFldData& f) {
             // The precision belongs to the YEAR part and not to the end of the type: 2 gives
             // YEAR(2) TO MONTH.
             f.Precision = 2;
             f.IsRef = true;
         },
         "REF INTERVAL YEAR(2) TO MONTH"},
        {dbOracle, dt::Timestamp,
         [](TFldData& f) {
             // The zone words belong to the type and so come before NOT NULL. The two rows after
             // this one show the other zone flag and no flag.
             f.WithLocalTimeZone = true;
             f.Nullable = false;
         },
         "TIMESTAMP WITH LOCAL TIME ZONE NOT NULL"},
        {dbOracle, dt::Timestamp, [](TFldData& f) { f.WithTimeZone = true; }, "TIMESTAMP WITH TIME ZONE"},
        {dbOracle, dt::Timestamp, [](TFldData&) {}, "TIMESTAMP"},
        // DB2: bit data, LOB logging and compaction, generated columns and identity options.
        {dbDB2, dt::VarChar,
         [](TFldData& f) {
             f.CharLength = 8;
             f.ForBitData = true;
         },
         "VARCHAR(8) FOR BIT DATA"},
        {dbDB2, dt::Clob,
         [](TFldData& f) {
             // For both settings 1 writes the word and 0 writes it with NOT in front, so 1 and 0
             // give LOGGED NOT COMPACT. The next row turns the two around.
             f.CharLength = 1000;
             f.Logged = 1;
             f.Compact = 0;
         },
         "CLOB(1000) LOGGED NOT COMPACT"},
        {dbDB2, dt::Blob,
         [](TFldData& f) {
             // No length is set here, so the type has no parentheses.
             f.Logged = 0;
             f.Compact = 1;
         },
         "BLOB NOT LOGGED COMPACT"},
        {dbDB2, dt::Integer,
         [](TFldData& f) {
             // Kind 'A' gives GENERATED ALWAYS, and the generator's numbers fill START WITH,
             // INCREMENT BY and CACHE. The nullability goes before the generated clause. An
             // identity without a kind, the last DB2 row, falls back to GENERATED BY DEFAULT, and
             // a blank kind without identity or expression adds nothing.
             f.Nullable = false;
             f.GeneratedKind = 'A';
             f.Identity = true;
             f.IdentityGenerator = {true, 1, 1, 20};
         },
         "INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY(START WITH 1, INCREMENT BY 1, CACHE 20)"},
        {dbDB2, dt::Decimal,
         [](TFldData& f) {
             // Without the identity flag the clause holds the expression, put in parentheses by
             // the writer: PRICE * 2 becomes AS(PRICE * 2).
             f.Precision = 9;
             f.Scale = 2;
             f.GeneratedKind = 'A';
             f.GeneratedExpression = "PRICE * 2";
         },
         "DECIMAL(9,2) GENERATED ALWAYS AS(PRICE * 2)"},
        {dbDB2, dt::Integer, [](TFldData& f) { f.GeneratedKind = ' '; }, "INTEGER"},
        {dbDB2, dt::Integer, [](TFldData& f) { f.Identity = true; }, "INTEGER GENERATED BY DEFAULT AS IDENTITY"},
        // Sybase ASE: a Java class column goes on with default and nullability; a computed one stops.
        {dbSybaseASE, dt::None,
         [](TFldData& f) {
             // The type is dt::None, so the text rests on the class name alone, which gets
             // java.lang. in front.
             f.JavaClass = true;
             f.JavaClassName = "String";
             f.Nullable = false;
         },
         "java.lang.String NOT NULL"},
        {dbSybaseASE, dt::None,
         [](TFldData& f) {
             // A class that takes a precision and scale shows them like a DECIMAL does: 12 and 3
             // give (12,3).
             f.JavaClass = true;
             f.JavaClassName = "BigDecimal";
             f.Precision = 12;
             f.Scale = 3;
         },
         "java.lang.BigDecimal(12,3) NULL"},
        {dbSybaseASE, dt::Integer,
         [](TFldData& f) {
             // Persisted is set but adds no word for this kind; the text ends after the
             // expression, without nullability.
             f.Source = "(A + 1)";
             f.Persisted = true;
         },
         "AS (A + 1)"},
    };
    // A TABLE-typed item gives its row type's table clause, or the bare word without one.
    Db mssql(dbMSSQL);
    // One field serves both cases: it is checked before it has a row type and again after one is
    // attached.
    TFldData* result = mssql.Field(mssql.Table("T"), "R", dt::Table);
    EXPECT_EQ(OtherTypeDef(*result, dbMSSQL), "TABLE");
    // The row type is a table description made directly and held by the field through a shared
    // pointer; it is not asked for with Table as T was.
    result->RowType = std::make_shared<TTblData>(&mssql.objs);
    result->RowType->Name = "Rows";
    TFldData* column = mssql.Field(result->RowType.get(), "ID", dt::Integer);
    column->Nullable = false;
    mssql.Field(result->RowType.get(), "Name", dt::NVarChar, 20);
    // The clause uses the same column definitions as a table, separated by a comma and a line
    // break, each with its own nullability.
    EXPECT_EQ(OtherTypeDef(*result, dbMSSQL), "TABLE Rows(ID INTEGER NOT NULL,\nName NVARCHAR(20) NULL)");

    for (const Case& c : cases) {
        // A new container per row keeps a column of one kind from reaching the next.
        Db db(c.kind);
        TFldData* f = db.Field(db.Table("T"), "F", c.type);
        c.set(*f);
        EXPECT_EQ(OtherTypeDef(*f, c.kind), c.typeDef) << static_cast<int>(c.kind);
        // The column definition of CREATE TABLE and ALTER TABLE ... ADD carries the same text.
        EXPECT_EQ(f->GetDDL(), "F " + c.typeDef) << static_cast<int>(c.kind);
    }
}

// One change of column C of table Orders, master A against target B.
struct Pair {
    // Both sides start as the same plain INTEGER column, so whatever a test sets on one side only
    // is the whole difference that AlterFieldOther sees.
    explicit Pair(TDatabaseType kind) : master(kind), target(kind) {
        mt = master.Table("Orders");
        a = master.Field(mt, "C", dt::Integer);
        b = target.Field(target.Table("Orders"), "C", dt::Integer);
    }
    // Returns everything host.Exec has gathered and not just the last change. A test that alters
    // the same pair again therefore needs a new TIBSQLExec, or the earlier statements would be in
    // the list too.
    std::vector<std::string> Alter(TColumnAlterHost& host) {
        AlterFieldOther(host, *mt, *a, *b);
        return Texts(host.Exec);
    }
    Db master, target;
    // These pointers lead into master and target, so they are good only as long as the Pair
    // itself.
    TTblData* mt;
    TFldData *a, *b;
};

TEST(ComparerOtherFields, MSSQLRowGuidColChange) {
    for (bool add : {true, false}) {
        Pair p(dbMSSQL);
        // Both columns change type together, so the type is no difference and the flag is the one
        // thing left to alter.
        p.a->DataType = p.b->DataType = dt::UniqueIdentifier;
        p.a->RowGuidCol = add;
        // The flag is opposite on the two sides in both rounds: set on the master it gives ADD,
        // set on the target it gives DROP.
        p.b->RowGuidCol = !add;
        TIBSQLExec exec;
        TColumnAlterHost host{exec, dbMSSQL};
        int marked = 0;
        // The host is told about the table whose column changes so that it can deal with views on
        // it. The count proves this happens once for the one column.
        host.MarkDependentViews = [&](const TTblData&) { ++marked; };
        EXPECT_EQ(p.Alter(host), (std::vector<std::string>{std::string("ALTER TABLE Orders ALTER COLUMN C ") +
                                                            (add ? "ADD ROWGUIDCOL" : "DROP ROWGUIDCOL")}));
        EXPECT_EQ(marked, 1);
    }
}

// A default constraint of the master on the given columns, used by field f, not yet in the target.
TCtrData* DefaultConstraint(Db& db, TFldData& f, const std::string& name, std::vector<std::string> columns) {
    auto c = std::make_unique<TCtrData>(&db.objs);
    c->SetKind(TCtrData::Default);
    c->Name = name;
    c->TableName = f.ParentName;
    c->Columns = std::move(columns);
    c->Source = "(0)";
    // Marks the constraint as still to be created. The code under test sets this to true once it
    // has written the constraint.
    c->Exists = false;
    TCtrData* ctr = db.objs.Constraints.Add(std::move(c));
    // After this the constraint can be reached from the container's list and also from the
    // column's UsedBy. The link repeats the name and kind beside the pointer, so they must be
    // taken from the finished constraint.
    auto link = std::make_unique<TDependObj>();
    link->RefObject = ctr;
    link->Name = ctr->Name;
    link->ObjectKind = ctr->ObjectKind;
    f.UsedBy.push_back(std::move(link));
    return ctr;
}

TEST(ComparerOtherFields, MSSQLAddedNotNullColumnTakesItsDefault) {
    Db db(dbMSSQL);
    TFldData* f = db.Field(db.Table("Orders"), "C", dt::Integer);
    TCtrData* own = DefaultConstraint(db, *f, "DF_C", {"c"});  // column names compare without case
    // A constraint over two columns is not this column's own default, so it must be passed over
    // and stay uncreated.
    TCtrData* wide = DefaultConstraint(db, *f, "DF_CD", {"C", "D"});
    // A nullable column can be added without a default, because existing rows simply get NULL. The
    // constraint is left for later and keeps its state.
    EXPECT_EQ(OtherFieldAddText(*f), "ALTER TABLE Orders ADD C INTEGER NULL");
    EXPECT_FALSE(own->Exists);
    f->Nullable = false;
    // SQL Server refuses to add a NOT NULL column to a table with rows unless a default supplies
    // their value, so the constraint has to travel in the same statement.
    EXPECT_EQ(OtherFieldAddText(*f), "ALTER TABLE Orders ADD C INTEGER NOT NULL CONSTRAINT DF_C DEFAULT (0)");
    // Building the text has a side effect: the constraint written inside it is marked as existing,
    // so a later step does not create it again.
    EXPECT_TRUE(own->Exists);
    EXPECT_FALSE(wide->Exists);
}

TEST(ComparerOtherFields, MSSQLDefaultConstraintBeforeNotNull) {
    Pair p(dbMSSQL);
    // The target column stays nullable, so the change under test is from NULL to NOT NULL.
    p.a->Nullable = false;
    TCtrData* ctr = DefaultConstraint(p.master, *p.a, "DF_C", {"C"});

    TIBSQLExec exec;
    TColumnAlterHost host{exec, dbMSSQL};
    // This host has no CreateObject, so the constraint's statement goes straight to the exec,
    // ahead of the column change.
    EXPECT_EQ(p.Alter(host), (std::vector<std::string>{"ALTER TABLE Orders ADD CONSTRAINT DF_C DEFAULT (0) FOR C",
                                                        "ALTER TABLE Orders ALTER COLUMN C INTEGER NOT NULL"}));
    EXPECT_TRUE(ctr->Exists);

    // Once there (or with a host that creates it itself) it is not written again.
    TIBSQLExec again;
    // The target column was not touched by the first run, so the same NOT NULL change comes out
    // again; only the constraint, now marked as existing, is left out.
    TColumnAlterHost second{again, dbMSSQL};
    EXPECT_EQ(p.Alter(second), (std::vector<std::string>{"ALTER TABLE Orders ALTER COLUMN C INTEGER NOT NULL"}));
    // Puts the constraint back to uncreated, so that the next run has to deal with it again, this
    // time through the host.
    ctr->Exists = false;
    TIBSQLExec third;
    TColumnAlterHost viaHost{third, dbMSSQL};
    std::vector<std::string> created;
    // The callback only notes the name and writes nothing. The exec therefore holds just the
    // column change, which shows that the constraint was handed over and not written a second
    // time.
    viaHost.CreateObject = [&](TDbObj& o) { created.push_back(o.Name); };
    EXPECT_EQ(p.Alter(viaHost), (std::vector<std::string>{"ALTER TABLE Orders ALTER COLUMN C INTEGER NOT NULL"}));
    EXPECT_EQ(created, (std::vector<std::string>{"DF_C"}));
    // A column that stays nullable takes no constraint here.
    p.b->Nullable = false;
    // Both columns are now NOT NULL, so the pair has no difference left and not even the
    // constraint leads to a statement.
    p.a->Nullable = false;
    TIBSQLExec fourth;
    TColumnAlterHost same{fourth, dbMSSQL};
    EXPECT_TRUE(p.Alter(same).empty());
}

TEST(ComparerOtherFields, FlagsChangeColumnsWhereTheKindAltersThem) {
    {
        Pair p(dbMySQL);
        // One flag is enough to count as a change, and MODIFY COLUMN then repeats the whole new
        // definition and not just the flag.
        p.a->Unsigned = true;
        TIBSQLExec exec;
        TColumnAlterHost host{exec, dbMySQL};
        EXPECT_EQ(p.Alter(host), (std::vector<std::string>{"ALTER TABLE `Orders` MODIFY COLUMN C INTEGER UNSIGNED"}));
    }
    {
        // MySQL: ENUM values differ.
        Pair p(dbMySQL);
        // Both sides must be ENUM, or the type itself would be the difference and the value lists
        // would prove nothing.
        p.a->DataType = p.b->DataType = dt::Enum;
        p.a->EnumValues = {"a", "b"};
        p.b->EnumValues = {"a"};
        TIBSQLExec exec;
        TColumnAlterHost host{exec, dbMySQL};
        // The statement lists the master's complete values, 'a' as well as the added 'b', because
        // MODIFY COLUMN replaces the old definition.
        EXPECT_EQ(p.Alter(host), (std::vector<std::string>{"ALTER TABLE `Orders` MODIFY COLUMN C ENUM('a', 'b')"}));
    }
    {
        // DB2 changes no column, a generated one neither.
        Pair p(dbDB2);
        // The master's column is generated and the target's is plain, a real difference that still
        // yields no statement for this kind.
        p.a->GeneratedKind = 'A';
        p.a->GeneratedExpression = "1";
        TIBSQLExec exec;
        TColumnAlterHost host{exec, dbDB2};
        EXPECT_TRUE(p.Alter(host).empty());
    }
}

// A MySQL column's own KEY follows the columns; a key the table's index list holds is written once,
// by the index.
TEST(ComparerOtherFields, MySQLColumnKeysInCreateTable) {
    Db db(dbMySQL);
    TTblData* t = db.Table("T");
    db.Field(t, "ID", dt::Integer);
    // No index in the container has this name, so the KEY line can come only from the column.
    db.Field(t, "CODE", dt::VarChar, 10)->KeyName = "K_CODE";
    // This name matches the index added below, so column and index both describe the same key and
    // one of them has to give way.
    db.Field(t, "REF", dt::Integer)->KeyName = "IX_REF";
    auto i = std::make_unique<TIdxData>(&db.objs);
    i->Name = "IX_REF";
    // The index is tied to its table by name, so this must match the table made above.
    i->TableName = "T";
    i->Columns = {"REF"};
    db.objs.Indices.Add(std::move(i));
    // The key taken from a column comes before the one from the index list, and ID, with no key
    // name, adds no line.
    EXPECT_EQ(OtherTableCreateText(*t),
              "CREATE TABLE T(ID INTEGER,\nCODE VARCHAR(10),\nREF INTEGER,\nKEY K_CODE(CODE),\nKEY IX_REF(REF))");
    // Names the kind must quote are quoted in the KEY line too.
    TTblData* q = db.Table("Q");
    // Both names are MySQL keywords and get backquotes wherever they occur, in the column line and
    // in the KEY line. The table name Q needs none and stays bare.
    db.Field(q, "order", dt::Integer)->KeyName = "key";
    EXPECT_EQ(OtherTableCreateText(*q), "CREATE TABLE Q(`order` INTEGER,\nKEY `key`(`order`))");
}

TEST(ComparerOtherFields, FunctionsAndProceduresPerKind) {
    // One routine with one input parameter is written for each row's kind, and all three texts are
    // compared in full.
    struct Case {
        TDatabaseType kind;
        bool function;
        std::string create, alter, drop;
    };
    // Points to watch: MS SQL puts a function's parameters in parentheses but not a procedure's;
    // Oracle has the same CREATE OR REPLACE text for create and alter; PostgreSQL names the
    // argument types in DROP, since functions there may share a name and differ only by arguments.
    const Case cases[] = {
        {dbMSSQL, true, "CREATE FUNCTION S.P (A INTEGER)\n RETURNS INTEGER\n AS \nBODY",
         "ALTER FUNCTION S.P (A INTEGER)\n RETURNS INTEGER\n AS \nBODY", "DROP FUNCTION S.P"},
        {dbMSSQL, false, "CREATE PROCEDURE S.P A INTEGER\n AS \nBODY", "ALTER PROCEDURE S.P A INTEGER\n AS \nBODY",
         "DROP PROCEDURE S.P"},
        {dbSybaseASE, true, "CREATE FUNCTION P (A INTEGER)\n RETURNS INTEGER\n AS \nBODY",
         "ALTER FUNCTION P (A INTEGER)\n RETURNS INTEGER\n AS \nBODY", "DROP FUNCTION P"},
        {dbSybaseASA, true, "CREATE FUNCTION DBA.P(In A INTEGER) RETURNS INTEGER\nBODY",
         "ALTER FUNCTION DBA.P(In A INTEGER) RETURNS INTEGER\nBODY", "DROP FUNCTION DBA.P"},
        {dbOracle, true, "CREATE OR REPLACE FUNCTION P\nBODY", "CREATE OR REPLACE FUNCTION P\nBODY",
         "DROP FUNCTION S.P"},
        {dbOracle, false, "CREATE OR REPLACE PROCEDURE P\nBODY", "CREATE OR REPLACE PROCEDURE P\nBODY",
         "DROP PROCEDURE S.P"},
        {dbPostgreSQL, true,
         "CREATE FUNCTION \"S\".\"P\"(in \"A\" integer)\nRETURNS integer\nAS $$BODY$$\nLANGUAGE 'plpgsql'",
         "CREATE OR REPLACE FUNCTION \"S\".\"P\"(in \"A\" integer)\nRETURNS integer\nAS $$BODY$$\nLANGUAGE 'plpgsql'",
         "DROP FUNCTION \"S\".\"P\"(integer)"},
        {dbMySQL, true, "", "", "DROP PROCEDURE P"},
        {dbInterBase, false, "CREATE PROCEDURE P (\n    A INTEGER)\nAS\nBODY", "ALTER PROCEDURE P (\n    A INTEGER)\nAS\nBODY",
         "DROP PROCEDURE P"},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        TPrcData p(&objs);
        p.Name = "P";
        // With no schema given the ASA texts fall back to the owner DBA, as in DBA.P; the other
        // kinds get S, which some of them write and others leave out.
        p.Schema = c.kind == dbSybaseASA ? "" : "S";
        p.Source = "BODY";
        p.IsFunction = c.function;
        auto a = std::make_unique<TFldData>(&objs);
        a->Name = "A";
        a->DataType = dt::Integer;
        // The parameter points back to the routine that owns it, so p must not move while the
        // parameter is in use.
        a->Parent = &p;
        p.InputParams.Add(std::move(a));
        TOtherProcedureOptions o;
        // The result type is copied into the text in the case given here, whereas the parameter's
        // type is spelled by the writer from dt::Integer, in lower case for PostgreSQL. Procedure
        // rows carry a result type too, and their texts must not show it.
        o.ReturnType = c.kind == dbPostgreSQL ? "integer" : "INTEGER";
        EXPECT_EQ(OtherProcedureCreateText(p, o), c.create) << static_cast<int>(c.kind);
        EXPECT_EQ(OtherProcedureAlterText(p, o), c.alter) << static_cast<int>(c.kind);
        EXPECT_EQ(OtherProcedureDropText(p), c.drop) << static_cast<int>(c.kind);
    }

    // Without a result type given, a function returns the type of its single output, which is no parameter.
    for (TDatabaseType kind : {dbMSSQL, dbSybaseASA}) {
        TObjs objs;
        objs.DatabaseType = kind;
        TPrcData f(&objs);
        f.Name = "F";
        f.Source = "BODY";
        // The flag decides how the output is used: for a function it supplies RETURNS, and the
        // parameter list stays empty, as F () shows.
        f.IsFunction = true;
        auto r = std::make_unique<TFldData>(&objs);
        r->Name = "R";
        r->DataType = dt::VarChar;
        // The length must reach the result type as well: VARCHAR with 10 gives RETURNS
        // VARCHAR(10).
        r->CharLength = 10;
        r->Parent = &f;
        f.OutputParams.Add(std::move(r));
        // Called without options, so no result type is given and the fallback to the output's type
        // is what gets tested.
        EXPECT_EQ(OtherProcedureCreateText(f), kind == dbMSSQL ? "CREATE FUNCTION F ()\n RETURNS VARCHAR(10)\n AS \nBODY"
                                                                : "CREATE FUNCTION DBA.F() RETURNS VARCHAR(10)\nBODY");
    }
}

}  // namespace
}  // namespace tarnwick::dbc
