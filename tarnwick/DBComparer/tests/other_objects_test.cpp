// Texts of the other server kinds' objects: script heads, indices, constraints, Oracle
// sequences, bound defaults and packages, and the objects only PostgreSQL and Oracle have.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/tests/statement_texts.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

using testing::Texts;

// One connection and one pair of option sets are fed to all kinds, so the exact comparison also
// shows that a kind leaves the other kinds' settings out of its header.
TEST(ComparerOtherScriptHeader, PerKind) {
    TConnectionOptions conn;
    conn.DatabaseName = "shop";
    conn.UserName = "scott";
    conn.Password = "tiger";
    TOtherServerOptions t, m;
    t.MySQLCharSet = "utf8";
    t.MySQLNames = "utf8mb4";
    t.MSSQLCharSet = "iso_1";
    t.MSSQLCollation = "Latin1_General_CI_AS";
    // Set only in m, and the expected line is SET RECURSIVE_TRIGGERS ON: the script moves the
    // database towards m, while the character set and owner lines are taken from t.
    m.MSSQLRecursiveTriggers = true;
    t.ASEServerText = "Adaptive Server";
    t.ASEOwner = "sa";
    t.CompareDBOptions = true;
    // The option bits differ in both directions. Bit 11 is set only in t, which gives the line
    // ending in False; bit 13 is set only in m, which gives the line ending in True. A checkpoint
    // follows the option calls.
    t.ASEOptionBits = 1u << 11;
    m.ASEOptionBits = (1u << 13);
    t.HostName = "db1";
    struct Case {
        TDatabaseType kind;
        Lines lines;
    };
    // The lists are complete and ordered, down to the newline that ends the MS SQL comment lines
    // but not the ASE ones. An empty list means that the kind writes no header at all.
    const Case cases[] = {
        {dbMySQL, {"SET CHARACTER SET utf8", "SET NAMES utf8mb4", "USE `shop`"}},
        {dbMSSQL,
         {"-- Default character set: iso_1\n", "-- Default collation: Latin1_General_CI_AS\n", "USE shop",
          "ALTER DATABASE shop SET RECURSIVE_TRIGGERS ON"}},
        {dbSybaseASE,
         {"-- Adaptive Server", "-- Database: shop", "-- Owner   : sa", "", "use shop",
          "exec master.dbo.sp_dboption shop, 'select into/bulkcopy/pllsort', False",
          "exec master.dbo.sp_dboption shop, 'trunc log on chkpt', True", "checkpoint"}},
        {dbOracle, {"-- CONNECT scott/*****@shop;", "ALTER SESSION SET CURRENT_SCHEMA = \"shop\""}},
        {dbPostgreSQL, {}},
        {dbDB2, {}},
    };
    for (const Case& c : cases) {
        // Statements accumulate in the exec, so each kind needs a fresh one for the exact
        // comparison.
        TIBSQLExec exec;
        WriteOtherScriptHeader(exec, c.kind, conn, t, m);
        EXPECT_EQ(Texts(exec), c.lines) << static_cast<int>(c.kind);
        // The password must not reach any statement or comment; Oracle's connect line shows *****
        // in its place. This holds for each kind, whether or not its header mentions a login.
        for (const std::string& s : Texts(exec)) EXPECT_EQ(s.find("tiger"), std::string::npos);
    }
    // Oracle: no schema switch when the database name is the host's.
    conn.DatabaseName = "db1";
    // t.HostName is still db1 from the setup. In the loop it differed from shop, which is why the
    // ALTER SESSION line was expected there and is not here.
    TIBSQLExec exec;
    WriteOtherScriptHeader(exec, dbOracle, conn, t, m);
    EXPECT_EQ(Texts(exec), (Lines{"-- CONNECT scott/*****@db1;"}));
    EXPECT_STREQ(ASEOptionName(0), "abort tran on log full");
    // An index without an option name has to give an empty string and not a null pointer:
    // EXPECT_STREQ treats null and "" as different.
    EXPECT_STREQ(ASEOptionName(15), "");
}

// A container of one server kind with helpers to fill it. The items are built with a pointer to
// objs and take their kind from it, so the kind is set in the constructor, before any item exists,
// and the fixture has to outlive the items.
struct Objects {
    explicit Objects(TDatabaseType kind) { objs.DatabaseType = kind; }
    TObjs objs;
    // The container takes ownership and the caller gets a plain pointer, valid while objs holds
    // the index. Unique, Descending and Schema are left alone; tests set them through that
    // pointer.
    TIdxData* Index(const std::string& name, const std::string& table, const Lines& cols) {
        auto i = std::make_unique<TIdxData>(&objs);
        i->Name = name;
        i->TableName = table;
        i->Columns = cols;
        return objs.Indices.Add(std::move(i));
    }
    // Fills only what all constraint kinds share. Referenced table and columns, delete rule and
    // source text are for the caller to set, and the returned pointer stays owned by
    // objs.Constraints.
    TCtrData* Constraint(TCtrData::Kind kind, const std::string& name, const std::string& table, const Lines& cols) {
        auto c = std::make_unique<TCtrData>(&objs);
        c->SetKind(kind);
        c->Name = name;
        c->TableName = table;
        c->Columns = cols;
        return objs.Constraints.Add(std::move(c));
    }
};

// Each kind gets the same unique index on ORDERS(A, B), so differences in the texts come only from
// the kind, the schema and the options.
TEST(ComparerOtherIndices, CreateAndDropPerKind) {
    struct Case {
        TDatabaseType kind;
        std::string schema, owner;
        TOtherIndexOptions options;
        std::string create, drop;
    };
    TOtherIndexOptions mssql;
    mssql.Clustered = true;
    mssql.Include = {"NOTE"};
    mssql.FileGroup = "FG1";
    TOtherIndexOptions oracle;
    oracle.OracleCompress = true;
    oracle.OracleTablespace = "USERS";
    TOtherIndexOptions mysql;
    mysql.FullText = true;
    // The lengths run parallel to the columns: 10 belongs to A and gives A(10), while 0 belongs to
    // B and means the whole column, written without a length.
    mysql.PrefixLengths = {10, 0};
    TOtherIndexOptions db2;
    db2.AllowReverseScans = true;
    // The drop text shows where a kind looks an index up: below its table (ORDERS.IX) for MS SQL
    // and both Sybase kinds, in a schema for PostgreSQL and Oracle, through ON ORDERS for MySQL,
    // and by bare name for DB2. With an empty schema ASA falls back to DBA, while ASE, MySQL and
    // DB2 write no prefix. PostgreSQL quotes the upper-case names but leaves public bare.
    const Case cases[] = {
        {dbMSSQL, "dbo", "", mssql,
         "CREATE UNIQUE CLUSTERED INDEX IX ON dbo.ORDERS(A, B)\n  INCLUDE (NOTE)\nON FG1", "DROP INDEX dbo.ORDERS.IX"},
        {dbSybaseASA, "", "", {}, "CREATE UNIQUE INDEX IX ON DBA.ORDERS(A, B)", "DROP INDEX DBA.ORDERS.IX"},
        {dbPostgreSQL, "public", "", {}, "CREATE UNIQUE INDEX \"IX\" ON public.\"ORDERS\"(\"A\", \"B\")",
         "DROP INDEX public.\"IX\""},
        {dbOracle, "SCOTT", "", oracle, "CREATE UNIQUE INDEX SCOTT.IX ON SCOTT.ORDERS(A, B)\nCOMPRESS\nTABLESPACE USERS",
         "DROP INDEX SCOTT.IX"},
        {dbMySQL, "", "", mysql, "CREATE UNIQUE FULLTEXT INDEX IX ON ORDERS(A(10), B)", "DROP INDEX IX ON ORDERS"},
        {dbSybaseASE, "", "", {}, "CREATE UNIQUE INDEX IX ON ORDERS(A, B)", "DROP INDEX ORDERS.IX"},
        {dbDB2, "", "", db2, "CREATE UNIQUE INDEX IX ON ORDERS(A, B)\n  ALLOW REVERSE SCANS", "DROP INDEX IX"},
    };
    for (const Case& c : cases) {
        Objects o(c.kind);
        TIdxData* i = o.Index("IX", "ORDERS", {"A", "B"});
        i->Unique = true;
        i->Schema = c.schema;
        EXPECT_EQ(OtherIndexCreateText(*i, c.options), c.create) << static_cast<int>(c.kind);
        // The drop text takes no options: kind, names and schema are enough to identify the index.
        EXPECT_EQ(OtherIndexDropText(*i), c.drop) << static_cast<int>(c.kind);
    }
    // The object's own text follows its container's kind; Firebird's stays its own.
    Objects pg(dbPostgreSQL);
    TIdxData* d = pg.Index("ix", "orders", {"a"});
    // PostgreSQL states the direction after the column, where InterBase below puts DESC before
    // INDEX. The lower-case names also stay unquoted here.
    d->Descending = true;
    EXPECT_EQ(d->GetDDL(), "CREATE INDEX ix ON orders(a DESC)");
    Objects ib(dbInterBase);
    TIdxData* f = ib.Index("IX", "ORDERS", {"A"});
    f->Descending = true;
    EXPECT_EQ(f->GetDDL(), "CREATE DESC INDEX IX ON ORDERS(A)");
}

TEST(ComparerOtherConstraints, TextsPerKind) {
    struct Case {
        TDatabaseType kind;
        TCtrData::Kind ctr;
        std::string name;
        TOtherConstraintOptions options;
        std::string create, drop;
    };
    // Shared by an MS SQL unique constraint and an ASA primary key. MS SQL states the choice
    // either way, so its primary key without this option reads NONCLUSTERED; ASA writes nothing
    // when it is off.
    TOtherConstraintOptions clustered;
    clustered.Clustered = true;
    TOtherConstraintOptions replication;
    replication.NotForReplication = true;
    TOtherConstraintOptions asa;
    // An unnamed ASA foreign key is known by its role name: R1 stands after FOREIGN KEY in the
    // create text and is the only handle for the drop. RefOwner becomes the prefix of the
    // referenced table.
    asa.RoleName = "R1";
    asa.RefOwner = "DBA";
    asa.CheckOnCommit = true;
    TOtherConstraintOptions deferrable;
    deferrable.Deferrable = true;
    // A constraint without a name can be dropped only where the kind has another way to point at
    // it, as ASA does with DROP PRIMARY KEY, UNIQUE(A) or CHECK. Where there is none, as for the
    // MS SQL default and the PostgreSQL reference, the drop text is the create text inside a
    // comment, so running it changes nothing.
    const Case cases[] = {
        {dbMSSQL, TCtrData::PrimaryKey, "PK_O", {}, "ALTER TABLE ORDERS ADD CONSTRAINT PK_O PRIMARY KEY NONCLUSTERED (A)",
         "ALTER TABLE ORDERS DROP CONSTRAINT PK_O"},
        {dbMSSQL, TCtrData::Unique, "UQ", clustered, "ALTER TABLE ORDERS ADD CONSTRAINT UQ UNIQUE CLUSTERED (A)",
         "ALTER TABLE ORDERS DROP CONSTRAINT UQ"},
        {dbMSSQL, TCtrData::ForeignKey, "FK", replication,
         "ALTER TABLE ORDERS ADD CONSTRAINT FK FOREIGN KEY (A) REFERENCES CLIENTS (ID) ON DELETE CASCADE NOT FOR "
         "REPLICATION",
         "ALTER TABLE ORDERS DROP CONSTRAINT FK"},
        {dbMSSQL, TCtrData::Default, "", {}, "ALTER TABLE ORDERS ADD DEFAULT (0) FOR A",
         "/* drop constraint: ALTER TABLE ORDERS ADD DEFAULT (0) FOR A */\n"},
        {dbSybaseASA, TCtrData::ForeignKey, "", asa,
         "ALTER TABLE DBA.ORDERS ADD FOREIGN KEY R1 (A) REFERENCES DBA.CLIENTS (ID) ON DELETE CASCADE CHECK ON COMMIT",
         "ALTER TABLE DBA.ORDERS DROP FOREIGN KEY R1"},
        {dbSybaseASA, TCtrData::PrimaryKey, "", clustered, "ALTER TABLE DBA.ORDERS ADD PRIMARY KEY CLUSTERED (A)",
         "ALTER TABLE DBA.ORDERS DROP PRIMARY KEY"},
        {dbSybaseASA, TCtrData::Unique, "", {}, "ALTER TABLE DBA.ORDERS ADD UNIQUE (A)",
         "ALTER TABLE DBA.ORDERS DROP UNIQUE(A)"},
        {dbSybaseASA, TCtrData::Check, "", {}, "ALTER TABLE DBA.ORDERS ADD CHECK (A > 0)",
         "ALTER TABLE DBA.ORDERS DROP CHECK"},
        {dbMySQL, TCtrData::PrimaryKey, "PK", {}, "ALTER TABLE ORDERS ADD CONSTRAINT PK PRIMARY KEY (A)",
         "ALTER TABLE ORDERS DROP PRIMARY KEY"},
        {dbMySQL, TCtrData::ForeignKey, "FK", {}, "ALTER TABLE ORDERS ADD CONSTRAINT FK FOREIGN KEY (A) REFERENCES CLIENTS (ID) ON DELETE CASCADE",
         "ALTER TABLE ORDERS DROP FOREIGN KEY FK"},
        {dbOracle, TCtrData::Check, "CK", deferrable, "ALTER TABLE ORDERS ADD CONSTRAINT CK CHECK (A > 0)\nDEFERRABLE INITIALLY DEFERRED",
         "ALTER TABLE ORDERS DROP CONSTRAINT CK"},
        {dbOracle, TCtrData::NotNull, "NN", {}, "ALTER TABLE ORDERS MODIFY (A CONSTRAINT NN NOT NULL)",
         "ALTER TABLE ORDERS DROP CONSTRAINT NN"},
        {dbPostgreSQL, TCtrData::References, "", {}, "ALTER TABLE \"ORDERS\" ADD REFERENCES \"CLIENTS\"(\"ID\")",
         "/* drop constraint: ALTER TABLE \"ORDERS\" ADD REFERENCES \"CLIENTS\"(\"ID\") */\n"},
    };
    for (const Case& c : cases) {
        Objects o(c.kind);
        TCtrData* k = o.Constraint(c.ctr, c.name, "ORDERS", {"A"});
        // The reference, delete rule and source are filled in for all cases, so the texts also
        // show that a key or check ignores the fields that are not its own.
        k->RefTable = "CLIENTS";
        k->RefColumns = {"ID"};
        // Rule 2 is written as ON DELETE CASCADE on the foreign keys. The PostgreSQL REFERENCES
        // case has the same rule but its text leaves it out.
        k->DeleteRule = 2;
        // The source brings its own parentheses: "(A > 0)" becomes CHECK (A > 0), with no second
        // pair added.
        k->Source = c.ctr == TCtrData::Default ? "(0)" : "(A > 0)";
        EXPECT_EQ(OtherConstraintCreateText(*k, c.options), c.create) << static_cast<int>(c.kind) << " " << int(c.ctr);
        // The drop needs the options as well, since an ASA foreign key may have its role name
        // nowhere else.
        EXPECT_EQ(OtherConstraintDropText(*k, c.options), c.drop) << static_cast<int>(c.kind) << " " << int(c.ctr);
    }
    // Unnamed constraints of other kinds are keyed by their text, so equal definitions meet.
    Objects pg(dbPostgreSQL);
    TCtrData* u = pg.Constraint(TCtrData::Unique, "", "orders", {"a"});
    // A key taken from the text changes with the text, so altering how a constraint is written
    // also alters how unnamed ones are matched.
    EXPECT_EQ(u->GetKey(), "ALTER TABLE orders ADD UNIQUE (a)");
}

TEST(ComparerOracleSequences, CreateDropAlter) {
    Objects o(dbOracle);
    auto g = std::make_unique<TGnrData>(&o.objs);
    g->Name = "SEQ_ORDERS";
    g->Schema = "SCOTT";
    TOracleSequence m;
    // A minimum of 1 is given but appears neither in the create text nor in the ALTER statements,
    // so it counts as nothing to state. The cache is the reverse case: it is not set here, yet the
    // create text says cache 20.
    m.MinValue = "1";
    m.MaxValue = "1000";
    m.Increment = "5";
    m.Order = true;
    EXPECT_EQ(OracleSequenceCreateText(*g, m), "CREATE SEQUENCE SCOTT.SEQ_ORDERS\nmaxvalue 1000\nincrement by 5\ncache 20\norder");
    EXPECT_EQ(OracleSequenceDropText(*g), "DROP SEQUENCE SCOTT.SEQ_ORDERS");
    TOracleSequence t;
    t.Increment = "1";
    t.Cycle = true;
    // Set only after the create text has been checked, because that text still expects cache 20.
    m.NoCache = true;
    TIBSQLExec exec;
    // The wanted state comes first and the present one second. Each difference gets its own ALTER:
    // increment 1 becomes 5, and the cycle that only t has is switched off with nocycle.
    AlterSequence(exec, *g, m, t);
    EXPECT_EQ(Texts(exec), (Lines{"ALTER SEQUENCE SCOTT.SEQ_ORDERS increment by 5", "ALTER SEQUENCE SCOTT.SEQ_ORDERS maxvalue 1000",
                                  "ALTER SEQUENCE SCOTT.SEQ_ORDERS nocycle", "ALTER SEQUENCE SCOTT.SEQ_ORDERS order",
                                  "ALTER SEQUENCE SCOTT.SEQ_ORDERS nocache"}));
    TIBSQLExec same;
    // Comparing a sequence with itself must leave the exec empty, without even a comment line.
    AlterSequence(same, *g, m, m);
    EXPECT_TRUE(same.Statements().empty());
}

TEST(ComparerOtherDropTexts, ViewsProceduresTriggers) {
    for (TDatabaseType kind : {dbSybaseASA, dbMSSQL, dbPostgreSQL, dbOracle, dbMySQL}) {
        Objects o(kind);
        // One object serves as view, procedure and trigger, since all three drop functions accept
        // it. It is never added to the container; the pointer to objs is what tells them the kind.
        TPrcData p(&o.objs);
        p.Name = "P";
        // The schema is left empty for ASA to bring out its DBA prefix.
        p.Schema = kind == dbSybaseASA ? "" : "S";
        auto prm = std::make_unique<TFldData>(&o.objs);
        prm->Name = "X";
        prm->DataType = dt::Integer;
        // The parameter matters only to PostgreSQL, which identifies a function by its argument
        // types and so drops P(integer). The other kinds must not let it into their text.
        p.InputParams.Add(std::move(prm));
        const std::string viewDrop = OtherViewDropText(p);
        // The flag selects between procedure and function. MS SQL follows it, as the second call
        // below shows, whereas PostgreSQL writes DROP FUNCTION even for false.
        const std::string procDrop = OtherProcedureDropText(p, false);
        // T and S are the trigger's table and that table's schema. PostgreSQL needs both for its
        // ON part; ASA puts the table between owner and trigger but still writes DBA, not S.
        const std::string trgDrop = OtherTriggerDropText(p, "T", "S");
        switch (kind) {
            case dbSybaseASA:
                EXPECT_EQ(viewDrop, "DROP VIEW DBA.P");
                EXPECT_EQ(procDrop, "DROP PROCEDURE DBA.P");
                EXPECT_EQ(trgDrop, "DROP TRIGGER DBA.T.P");
                break;
            case dbMSSQL:
                EXPECT_EQ(procDrop, "DROP PROCEDURE S.P");
                EXPECT_EQ(OtherProcedureDropText(p, true), "DROP FUNCTION S.P");
                EXPECT_EQ(trgDrop, "DROP TRIGGER S.P");
                break;
            case dbPostgreSQL:
                EXPECT_EQ(viewDrop, "DROP VIEW \"S\".\"P\"");
                EXPECT_EQ(procDrop, "DROP FUNCTION \"S\".\"P\"(integer)");
                EXPECT_EQ(trgDrop, "DROP TRIGGER \"P\" ON \"S\".\"T\"");
                break;
            case dbOracle: EXPECT_EQ(trgDrop, "DROP TRIGGER S.P"); break;
            // Of the kinds in the loop only MySQL gets here. Its schema is S, yet the names are
            // written without it.
            default:
                EXPECT_EQ(viewDrop, "DROP VIEW P");
                EXPECT_EQ(procDrop, "DROP PROCEDURE P");
                break;
        }
    }
}

TEST(ComparerOtherTables, CreateTextPerKind) {
    Objects pg(dbPostgreSQL);
    auto t = std::make_unique<TTblData>(&pg.objs);
    t->Name = "orders";
    t->Schema = "public";
    // The value 2 selects ON COMMIT PRESERVE ROWS.
    t->OnCommit = 2;
    auto f = std::make_unique<TFldData>(&pg.objs);
    f->Name = "id";
    f->DataType = dt::Integer;
    f->Nullable = false;
    t->Fields.Add(std::move(f));
    EXPECT_EQ(OtherTableCreateText(*t), "CREATE TABLE public.orders(id integer not null)\n ON COMMIT PRESERVE ROWS");
    // MySQL lists the table's keys (in the container's order) and indices, which then count as created.
    Objects my(dbMySQL);
    auto m = std::make_unique<TTblData>(&my.objs);
    m->Name = "ORDERS";
    auto id = std::make_unique<TFldData>(&my.objs);
    id->Name = "ID";
    id->DataType = dt::Integer;
    m->Fields.Add(std::move(id));
    // The table has to sit in the same container as its keys and index, since that is where the
    // text finds them by table name. The unique_ptr is empty after the move, so the returned
    // pointer is used from here on.
    TTblData* table = my.objs.Tables.Add(std::move(m));
    TCtrData* pk = my.Constraint(TCtrData::PrimaryKey, "PK", "ORDERS", {"ID"});
    // Added after PK but listed before it. Having no name, it is keyed by its text, which begins
    // with ALTER TABLE and sorts ahead of PK.
    TCtrData* uq = my.Constraint(TCtrData::Unique, "", "ORDERS", {"ID"});
    TIdxData* ix = my.Index("IX", "ORDERS", {"ID"});
    // Cleared first so that the last check proves the flags were set by building the text.
    // OtherTableCreateText is therefore not a plain query: calling it marks these objects as
    // present.
    pk->Exists = uq->Exists = ix->Exists = false;
    EXPECT_EQ(OtherTableCreateText(*table),
              "CREATE TABLE ORDERS(ID INTEGER,\nUNIQUE(ID),\nCONSTRAINT PK PRIMARY KEY(ID),\nKEY IX(ID))");
    EXPECT_TRUE(pk->Exists && uq->Exists && ix->Exists);
}

TEST(ComparerOtherKindsOnly, DefaultsRulesPackages) {
    Objects ms(dbMSSQL);
    // The extra true makes r1 a rule. It passes through the same CreateDefaults call, but both the
    // comment and the statement then say Rule.
    TDefData d1(&ms.objs), d2(&ms.objs), t1(&ms.objs), t3(&ms.objs), r1(&ms.objs, true);
    d1.Name = "D_ZERO";
    d1.Value = "0";
    // A closing bracket inside a bracketed name has to be doubled, so this one is written [D]]X];
    // otherwise the name would end after D.
    d2.Name = "D]X";
    d2.Value = "1";
    // Same name as d1 with value 1 instead of 0, which makes it a change: the default is dropped
    // and created again. d2 has no partner and is created, t3 has none on the other side and is
    // dropped.
    t1.Name = "D_ZERO";
    t1.Value = "1";
    t3.Name = "D_OLD";
    t3.Value = "2";
    r1.Name = "R_POS";
    r1.Value = "@v > 0";
    TIBSQLExec exec;
    // The wanted list goes first and the existing one second in all three calls. Each call picks
    // only its own share of the same lists, so D_ZERO appears in the alter group alone. Each group
    // is a comment, its statements and a closing newline.
    CreateDefaults(exec, {&d1, &d2}, {&t1, &t3});
    AlterDefaults(exec, {&d1, &d2}, {&t1, &t3});
    DropDefaults(exec, {&d1, &d2}, {&t1, &t3});
    CreateDefaults(exec, {&r1}, {});
    EXPECT_EQ(Texts(exec), (Lines{"/* Create Default... */", "CREATE DEFAULT [D]]X] AS 1", "\n", "/* Alter Default... */",
                                  "DROP DEFAULT D_ZERO", "CREATE DEFAULT [D_ZERO] AS 0", "\n", "/* Drop Default... */",
                                  "DROP DEFAULT D_OLD", "\n", "/* Create Rule... */", "CREATE RULE [R_POS] AS @v > 0",
                                  "\n"}));
    Objects asa(dbSybaseASA);
    TDefData a(&asa.objs);
    a.Name = "D";
    a.Value = "0";
    TIBSQLExec asaExec;
    CreateDefaults(asaExec, {&a}, {});
    // ASA opens the group with a % comment and writes the name without brackets.
    EXPECT_EQ(Texts(asaExec), (Lines{"% Create Default...", "CREATE DEFAULT D AS 0", "\n"}));

    Objects ora(dbOracle);
    TPkgData p(&ora.objs), q(&ora.objs);
    p.Name = "PK_A";
    p.Declaration = "AS PROCEDURE X; END;";
    p.Body = "AS PROCEDURE X IS BEGIN NULL; END; END;";
    q.Name = "PK_OLD";
    TIBSQLExec pkg;
    // p exists only in the first list and q only in the second, so one is created and the other
    // dropped. Declaration and body go out as a single statement text, parted by a line holding a
    // slash.
    DropPackages(pkg, {&p}, {&q});
    CreatePackages(pkg, {&p}, {&q});
    EXPECT_EQ(Texts(pkg), (Lines{"/* Drop package... */", "DROP PACKAGE PK_OLD", "\n", "/* Create package... */",
                                 "CREATE OR REPLACE PACKAGE PK_A\nAS PROCEDURE X; END;\n/\n\nCREATE OR REPLACE PACKAGE "
                                 "BODY PK_A\nAS PROCEDURE X IS BEGIN NULL; END; END;",
                                 "\n"}));
}

TEST(ComparerPostgreSQLObjects, TextsAndPhases) {
    TObjs m, t;
    m.DatabaseType = t.DatabaseType = dbPostgreSQL;
    TPGObjects master, target;
    auto op = std::make_unique<TOprData>(&m);
    op->Schema = "public";
    op->Name = "!";
    op->Procedure = "factorial";
    // Only the left side is given. The key and the drop text name the absent right side as NONE,
    // while the create text just has no line for it.
    op->LeftArg = "bigint";
    EXPECT_EQ(op->GetKey(), "public.! (bigint, NONE)");
    EXPECT_EQ(op->DropText(), "DROP OPERATOR public.! (bigint, NONE)");
    EXPECT_EQ(op->GetDDL(), "CREATE OPERATOR public.!(\nPROCEDURE = factorial,\nLEFTARG = bigint)");
    auto cnv = std::make_unique<TCnvData>(&m);
    cnv->Schema = "public";
    cnv->Name = "my_conv";
    cnv->SourceEncoding = "LATIN1";
    cnv->DestEncoding = "UTF8";
    // Given without a schema; the text qualifies the function with the conversion's own schema,
    // public.
    cnv->FunctionName = "latin1_to_utf8";
    cnv->IsDefault = true;
    EXPECT_EQ(cnv->GetDDL(),
              "CREATE DEFAULT CONVERSION public.my_conv FOR 'LATIN1' TO 'UTF8' FROM public.latin1_to_utf8");
    auto opc = std::make_unique<TOpcData>(&m);
    opc->Schema = "public";
    opc->Name = "complex_ops";
    opc->IsDefault = true;
    opc->DataType = "complex";
    opc->Method = "btree";
    // An operator without argument types is written bare, as OPERATOR 1 <. As soon as one is
    // given, both positions are written, so the missing second type turns into NONE.
    opc->Operators = {{1, "<", "", ""}, {3, "=", "complex", ""}};
    opc->Functions = {{1, "complex_cmp", {"complex", "complex"}}};
    // The key joins name and access method and leaves the schema out, unlike the operator's key
    // above, which starts with public.
    EXPECT_EQ(opc->GetKey(), "complex_ops(btree)");
    EXPECT_EQ(opc->GetDDL(),
              "CREATE OPERATOR CLASS public.complex_ops DEFAULT FOR TYPE complex USING btree AS\nOPERATOR 1 <,\n"
              "OPERATOR 3 = (complex, NONE),\nFUNCTION 1 complex_cmp(complex, complex)");
    EXPECT_EQ(opc->DropText(), "DROP OPERATOR CLASS public.complex_ops USING btree");
    // The target has the operator class in another form and a conversion the master lacks.
    auto opcOld = std::make_unique<TOpcData>(&t);
    opcOld->Schema = "public";
    opcOld->Name = "complex_ops";
    opcOld->DataType = "complex";
    opcOld->Method = "btree";
    auto cnvOld = std::make_unique<TCnvData>(&t);
    cnvOld->Schema = "public";
    cnvOld->Name = "old_conv";
    // The moves leave op, cnv and opc empty, so their own texts had to be checked before this
    // point.
    master.Operators.push_back(std::move(op));
    master.Conversions.push_back(std::move(cnv));
    master.OperatorClasses.push_back(std::move(opc));
    target.OperatorClasses.push_back(std::move(opcOld));
    target.Conversions.push_back(std::move(cnvOld));
    // Matching comes after both sides are filled and before the phases write anything.
    MatchPGObjects(master, target);
    TIBSQLExec exec;
    PGPhasesBegin(exec, master, target);
    PGPhasesEnd(exec, master, target);
    const Lines texts = Texts(exec);
    // An ASSERT, because the lines below index up to texts[4] and must not run on a shorter list.
    // Five also means that the phases add no comment lines of their own.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_TRUE(texts[0].starts_with("CREATE DEFAULT CONVERSION public.my_conv"));
    EXPECT_TRUE(texts[1].starts_with("CREATE OPERATOR public.!"));
    // The changed class keeps its name and method, so the old one has to go before the new one can
    // be created. The surplus conversion is dropped last, after all the creates.
    EXPECT_EQ(texts[2], "DROP OPERATOR CLASS public.complex_ops USING btree");
    EXPECT_TRUE(texts[3].starts_with("CREATE OPERATOR CLASS public.complex_ops DEFAULT"));
    EXPECT_EQ(texts[4], "DROP CONVERSION public.old_conv");
}

TEST(ComparerPostgreSQLObjects, BaseAndCompositeTypes) {
    TObjs objs;
    objs.DatabaseType = dbPostgreSQL;
    TDbObj type(&objs, ok::Domain);
    type.Name = "box3";
    TPGTypeOptions o;
    o.Input = "box3_in";
    o.Output = "box3_out";
    // Only the optional functions that are set get a line. Alignment and storage are not set
    // either, but are written with their defaults, int4 and plain.
    o.Receive = "box3_recv";
    o.InternalLength = 24;
    o.PassedByValue = true;
    o.Delimiter = ",";
    EXPECT_EQ(PGTypeCreateText(type, o),
              "CREATE TYPE box3(\nINPUT = box3_in,\nOUTPUT = box3_out,\nRECEIVE = box3_recv,\nINTERNALLENGTH = 24,\n"
              "PASSEDBYVALUE,\nALIGNMENT = int4,\nSTORAGE = plain,\nDELIMITER = ',')");
    TFldData a(&objs), b(&objs);
    a.Name = "x";
    a.DataType = dt::Double;
    b.Name = "label";
    b.DataType = dt::VarChar;
    b.CharLength = 10;
    TPGTypeOptions composite;
    // Filling the attributes is all it takes to switch from the base form to CREATE TYPE ... AS.
    // The list holds plain addresses, so a and b have to live until the text is built.
    composite.Attributes = {&a, &b};
    EXPECT_EQ(PGTypeCreateText(type, composite), "CREATE TYPE box3 AS (\nx double precision,\nlabel varchar(10))");
}

TEST(ComparerOracleObjectTypes, Forms) {
    TObjs objs;
    objs.DatabaseType = dbOracle;
    TDbObj type(&objs, ok::Domain);
    type.Name = "PHONES";
    // The element has no name because only its type is written: VARCHAR2 with length 20 gives
    // VARCHAR2(20).
    TFldData element(&objs);
    element.DataType = dt::VarChar2;
    element.CharLength = 20;
    TOracleObjectType varray;
    // Form 3 selects VARRAY, which is the form that uses Size. Form 5 further down selects a
    // nested table and has no size in its text.
    varray.Form = 3;
    varray.Size = 10;
    varray.Element = &element;
    EXPECT_EQ(OracleTypeCreateText(type, varray), "CREATE OR REPLACE TYPE PHONES AS VARRAY(10) OF VARCHAR2(20)");
    TOracleObjectType table;
    table.Form = 5;
    table.Element = &element;
    EXPECT_EQ(OracleTypeCreateText(type, table), "CREATE OR REPLACE TYPE PHONES IS TABLE OF VARCHAR2(20)");

    TFldData name(&objs), age(&objs);
    name.Name = "NAME";
    name.DataType = dt::VarChar2;
    name.CharLength = 30;
    age.Name = "AGE";
    age.DataType = dt::Number;
    age.Precision = 3;
    TMemberPrcData member(&objs);
    member.Name = "GET_AGE";
    member.IsFunction = true;
    member.Directive.NotFinal = true;
    // A function's return value is kept as an output parameter. It has no name, and no precision
    // is set, so it reads NUMBER, while AGE with precision 3 reads NUMBER(3).
    auto ret = std::make_unique<TFldData>(&objs);
    ret->DataType = dt::Number;
    member.OutputParams.Add(std::move(ret));
    TOracleObjectType obj;
    obj.Attributes = {&name, &age};
    obj.Members = {&member};
    // The type's own directives follow the closing parenthesis, whereas the member's NOT FINAL
    // stands before MEMBER FUNCTION.
    obj.Directive.NotFinal = true;
    obj.Directive.Instantiable = true;
    EXPECT_EQ(OracleTypeCreateText(type, obj),
              "CREATE OR REPLACE TYPE PHONES AS OBJECT\n  (NAME VARCHAR2(30),\n   AGE NUMBER(3),\n"
              "   NOT FINAL MEMBER FUNCTION GET_AGE RETURN NUMBER)\n   NOT FINAL INSTANTIABLE");
    TOracleObjectType sub;
    // A supertype replaces AS OBJECT with UNDER PERSON.
    sub.Supertype = "PERSON";
    sub.Attributes = {&age};
    // Added attributes stay out of the parentheses of the create statement and go into an ALTER
    // TYPE after it, in the same text. CASCADE belongs to that second statement.
    sub.AddedAttributes = {&name};
    sub.Cascade = true;
    EXPECT_EQ(OracleTypeCreateText(type, sub),
              "CREATE OR REPLACE TYPE PHONES UNDER PERSON\n  (AGE NUMBER(3));\n\nALTER TYPE PHONES ADD ATTRIBUTE\n"
              "(NAME VARCHAR2(30))\n   CASCADE");
}

TEST(ComparerOtherDescriptions, PerKind) {
    struct Case {
        TDatabaseType kind;
        std::string table, column, index;
    };
    // The quote in It's shows the escaping: doubled on most kinds, a backslash on MySQL. MySQL
    // also has to repeat the column's type, since it sets the comment through MODIFY COLUMN, and
    // gives no text for an index. DB2 gives none for any of the three.
    const Case cases[] = {
        {dbSybaseASA, "COMMENT ON TABLE ORDERS IS\n'It''s'", "COMMENT ON COLUMN ORDERS.QTY IS\n'It''s'",
         "COMMENT ON INDEX IX IS\n'It''s'"},
        {dbMySQL, "ALTER TABLE ORDERS COMMENT = 'It\\'s'", "ALTER TABLE ORDERS MODIFY COLUMN QTY INTEGER COMMENT 'It\\'s'",
         ""},
        {dbOracle, "COMMENT ON TABLE S.ORDERS IS\n'It''s'", "COMMENT ON COLUMN S.ORDERS.QTY IS\n'It''s'",
         "COMMENT ON INDEX S.IX IS\n'It''s'"},
        {dbPostgreSQL, "COMMENT ON TABLE \"S\".\"ORDERS\" IS 'It''s'",
         "COMMENT ON COLUMN \"S\".\"ORDERS\".\"QTY\" IS 'It''s'", "COMMENT ON INDEX \"S\".\"IX\" IS 'It''s'"},
        {dbMSSQL,
         "exec sys.sp_addextendedproperty @name=N'MS_Description', @value=N'It''s', @level0type=N'SCHEMA', "
         "@level0name=N'S', @level1type=N'TABLE', @level1name=N'ORDERS'",
         "exec sys.sp_addextendedproperty @name=N'MS_Description', @value=N'It''s', @level0type=N'SCHEMA', "
         "@level0name=N'S', @level1type=N'TABLE', @level1name=N'ORDERS', @level2type=N'COLUMN', @level2name=N'QTY'",
         "exec sys.sp_addextendedproperty @name=N'MS_Description', @value=N'It''s', @level0type=N'SCHEMA', "
         "@level0name=N'S', @level1type=N'TABLE', @level1name=N'ORDERS', @level2type=N'INDEX', @level2name=N'IX'"},
        {dbDB2, "", "", ""},
    };
    for (const Case& c : cases) {
        Objects o(c.kind);
        // Needed by MS SQL alone, which writes no property without a version, but harmless to set
        // for the other kinds.
        o.objs.Other.Options.MSSQLServerVersion = "15.0";
        auto t = std::make_unique<TTblData>(&o.objs);
        t->Name = "ORDERS";
        t->Schema = c.kind == dbSybaseASA || c.kind == dbMySQL ? "" : "S";
        t->Description = "It's";
        auto f = std::make_unique<TFldData>(&o.objs);
        f->Name = "QTY";
        f->DataType = dt::Integer;
        f->Description = "It's";
        // The column's text needs the table's name and schema, which it reaches through its
        // parent. Moving the unique_ptr into the container later does not move the table itself,
        // so this address stays valid.
        f->Parent = t.get();
        f->ParentName = "ORDERS";
        const TFldData* field = t->Fields.Add(std::move(f));
        const TTblData* table = o.objs.Tables.Add(std::move(t));
        TIdxData* i = o.Index("IX", "ORDERS", {"QTY"});
        i->Schema = table->Schema;
        i->Description = "It's";
        EXPECT_EQ(GetDescriptionStatement(*table), c.table) << static_cast<int>(c.kind);
        EXPECT_EQ(GetDescriptionStatement(*field), c.column) << static_cast<int>(c.kind);
        EXPECT_EQ(GetDescriptionStatement(*i), c.index) << static_cast<int>(c.kind);
        // Clears the single description bit and keeps the rest. It comes last because the three
        // checks above need the bit set; the description is still there, so the empty text is due
        // to the bit alone.
        o.objs.CompareObjects &= ~(TCmpObjSetType{1} << coDescription);
        EXPECT_EQ(GetDescriptionStatement(*table), "");
    }
    // MS SQL without a server version writes no property; an old compatibility level uses dbo.
    Objects ms(dbMSSQL);
    // No description is set on this table, so what changes between the checks below is only the
    // version, the compatibility level and the schema.
    TTblData t(&ms.objs);
    t.Name = "T";
    t.Schema = "S";
    EXPECT_EQ(GetDescriptionStatement(t), "");
    ms.objs.Other.Options.MSSQLServerVersion = "9.0";
    // Level 90 moves the procedure from sys to dbo; the loop above leaves the level unset and
    // expects sys.
    ms.objs.Other.Options.MSSQLCompatLevel = 90;
    EXPECT_TRUE(GetDescriptionStatement(t).starts_with("exec dbo.sp_addextendedproperty "));
    // The property is addressed through its schema at level 0, so without a schema name there is
    // nothing to write, even with a version set.
    t.Schema.clear();
    EXPECT_EQ(GetDescriptionStatement(t), "");
}

}  // namespace
}  // namespace tarnwick::dbc
