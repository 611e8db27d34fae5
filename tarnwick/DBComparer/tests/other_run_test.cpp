// A whole comparison run whose target is another server kind writes that kind's statements
// throughout: no Firebird-only text, and a "not supported" comment where the kind has no form.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/links.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/tests/kind_container.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;

// Adds an object that has nothing but a name; callers fill in the rest through the returned
// pointer, which the list owns. That is too late for a list whose key comes from those other
// fields, so grants need a Rekey() after they are filled.
template <class T>
T* Put(TObjList<T>& list, TObjs& objs, const std::string& name) {
    auto o = std::make_unique<T>(&objs);
    o->Name = name;
    return list.Add(std::move(o));
}

// A non-empty computed text makes this a computed column. Callers then pass dt::None as its type,
// because the expression decides it.
TFldData* Column(TFieldList& list, TDbObj* parent, const std::string& name, int type, const std::string& computed = {}) {
    TFldData* f = testing::AddTypedField(list, parent, name, type);
    f->Source = computed;
    return f;
}

// The order of the names becomes the order of the columns, which the tests on column positions
// depend on. Each column is an INTEGER.
TTblData* Table(TObjs& objs, const std::string& name, const std::vector<std::string>& columns) {
    TTblData* t = Put(objs.Tables, objs, name);
    for (const auto& c : columns) Column(t->Fields, t, c, dt::Integer);
    return t;
}

// Every object kind, each new, gone and changed between the two sides.
void Build(TObjs& o, TDatabaseType kind, bool master) {
    o.DatabaseType = kind;
    // The suffix decides an object's fate. D_NEW exists in the master alone and is created, D_OLD
    // in the target alone and is dropped. Names ending in _CHG exist on both sides with different
    // contents and are altered.
    const std::string side = master ? "NEW" : "OLD";
    Put(o.Domains, o, "D_" + side)->Field->DataType = dt::Integer;
    Put(o.Domains, o, "D_CHG")->Field->DataType = master ? dt::Integer : dt::SmallInt;
    Put(o.Generators, o, "G_" + side);
    Put(o.Exceptions, o, "E_" + side)->Message = "stop";
    Put(o.Exceptions, o, "E_CHG")->Message = master ? "new text" : "old text";
    TUdfData* udf = Put(o.Functions, o, "F_" + side);
    udf->EntryPoint = "f";
    udf->ModuleName = "m";
    // One table covers three column changes: NOTE is added, OLDCOL is dropped, and the expression
    // of TOTAL goes from (QTY * 3) to (QTY * 2).
    TTblData* orders = Table(o, "ORDERS", {"ID", "QTY", master ? "NOTE" : "OLDCOL"});
    Column(orders->Fields, orders, "TOTAL", dt::None, master ? "(QTY * 2)" : "(QTY * 3)");
    // A computed column in a table that is itself new. Where the kind can express it, it follows
    // CREATE TABLE as its own ALTER TABLE ... ADD; on Oracle, MySQL and PostgreSQL it ends as a
    // comment.
    TTblData* own = Table(o, master ? "NEWT" : "OLDT", {"ID"});
    Column(own->Fields, own, "NEXT_ID", dt::None, "(ID + 1)");
    // The second name is wrapped in std::string because the elements of a braced list in a
    // range-for must have one type.
    for (const std::string& n : {"IX_" + side, std::string("IX_ACT")}) {
        TIdxData* i = Put(o.Indices, o, n);
        i->TableName = "ORDERS";
        i->Columns = {"QTY"};
        // Both of the master's indices are active. In the target IX_ACT is inactive and IX_OLD
        // active, so IX_ACT differs in its state alone: "ALTER INDEX IX_ACT ACTIVE" on Firebird, a
        // comment on MS SQL.
        i->Active = master || n != "IX_ACT";
    }
    TCtrData* check = Put(o.Constraints, o, "CHK_" + side);
    check->SetKind(TCtrData::Check);
    check->TableName = "ORDERS";
    check->Source = "(QTY > 0)";
    for (const std::string& n : {"V_" + side, std::string("V_CHG")}) {
        TViwData* v = Put(o.Views, o, n);
        // V_CHG gains a WHERE clause in the master, so its text differs while its column list
        // stays the same.
        v->Source = std::string("SELECT ID FROM ORDERS") + (n == "V_CHG" && master ? " WHERE QTY > 0" : "");
        Column(v->Fields, v, "ID", dt::Integer);
    }
    for (const std::string& n : {"P_" + side, std::string("P_CHG")}) {
        TPrcData* p = Put(o.Procedures, o, n);
        p->Source = "AS BEGIN END";
        // P_CHG changes in its parameter type, not in its body. On PostgreSQL the type belongs to
        // the function's identity, so the drop has to name the old one, "P_CHG"(integer), before
        // the version with bigint is created.
        Column(p->InputParams, p, "A", n == "P_CHG" && master ? dt::BigInt : dt::Integer);
    }
    for (const std::string& n : {"TR_" + side, std::string("TR_CHG")}) {
        TTrgData* t = Put(o.Triggers, o, n);
        t->TableName = "ORDERS";
        t->TriggerType = 1;
        t->Source = std::string("AS BEGIN ") + (n == "TR_CHG" && master ? "/* new */ " : "") + "END";
    }
    Put(o.Roles, o, "R_" + side);
    // A grant has no name, so at this point it goes in with an empty one. Object, grantee and
    // privileges are filled in below, and the Rekey() that follows lets the list find the grant by
    // them.
    TGntData* g = Put(o.Grants, o, "");
    g->GrantObject = "ORDERS";
    g->GrantObjectKind = 0;
    g->Grantee = "R_" + side;
    g->GranteeKind = 13;
    g->Privileges = priv::Select;
    o.Grants.Rekey();
    // Linking comes last, when the tables, columns and other objects that refer to each other by
    // name are all in place.
    LinkStructure(o, nullptr);
}

// The result of one run, copied out so that it outlives the exec and the comparer. Comments are
// kept apart from statements, which keeps the order within each list but loses how the two were
// interleaved; Script still shows that.
struct TRun {
    std::vector<std::string> Statements, Comments;
    std::vector<std::string> Errors;
    std::string Script;
};

// Runs master against target and collects what was written and reported. Both structures belong to
// the caller and must live through the call.
TRun Compare(TDBStructure& master, TDBStructure& target, const std::function<void(TDBComparer&)>& setup = {}) {
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.SQLExec = &exec;
    TRun r;
    // The handler writes into r by reference. That holds because cmp is local and cannot call it
    // after this function has returned.
    cmp.OnErrorMessage = [&](const std::string& e) { r.Errors.push_back(e); };
    // Runs after the structures and the error handler are set and before the comparison starts, so
    // options and callbacks set here apply to the whole run.
    if (setup) setup(cmp);
    cmp.Compare();
    for (const auto& st : exec.Statements())
        (st->Kind == StmtKind::Comment ? r.Comments : r.Statements).push_back(st->Text);
    // Switched on once the statements have been collected, so it can affect the script text alone.
    // The tests of the other kinds then prove that no COMMIT WORK appears even though it was asked
    // for.
    exec.IBServerOptions.IBCompareOptions.GenerateCOMMIT = true;  // Firebird's alone
    r.Script = exec.GetScriptText();
    return r;
}

// Both sides are of the same kind, so the differences come from Build's NEW, OLD and CHG objects
// and not from a conversion between kinds.
TRun RunKind(TDatabaseType kind) {
    TDBStructure master, target;
    Build(master.Objs, kind, true);
    Build(target.Objs, kind, false);
    return Compare(master, target);
}

// Joins the texts for failure messages, so that a missing statement is shown next to what was
// written instead.
std::string All(const std::vector<std::string>& texts) {
    std::string r;
    for (const auto& t : texts) r += t + "\n;\n";
    return r;
}

// Compares whole texts, line breaks and spaces included. It tells nothing about order or
// repetition, so tests that depend on those compare complete lists instead.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Every kind: no statement in Firebird's words, the kind's own forms, and a comment with one error
// for each statement the kind has no form for.
TEST(ComparerOtherRun, EveryKindWritesItsOwnTexts) {
    // Both lists are samples: each entry must be present, but a run may write more. What must not
    // appear is checked separately, against the words in kFirebirdOnly.
    struct TCase {
        TDatabaseType Kind;
        std::vector<std::string> Statements;  // among what is written
        std::vector<std::string> Comments;
    };
    const TCase cases[] = {
        {dbMSSQL,
         {"DROP INDEX ORDERS.IX_OLD", "ALTER TABLE ORDERS DROP COLUMN TOTAL", "ALTER TABLE ORDERS ADD TOTAL AS (QTY * 2)",
          "ALTER TABLE NEWT ADD NEXT_ID AS (ID + 1)", "ALTER TABLE ORDERS DROP COLUMN OLDCOL", "DROP TYPE D_OLD",
          "ALTER PROCEDURE P_OLD A INTEGER\n AS \nbegin Return 0 end", "ALTER TRIGGER TR_CHG ON ORDERS\n FOR INSERT\n AS\nAS BEGIN /* new */ END"},
         {"/* MS SQL: drop generator G_OLD: not supported by DDL, left as it is */",
          "/* MS SQL: create generator G_NEW: not supported by DDL, left as it is */",
          "/* MS SQL: drop exception E_OLD: not supported by DDL, left as it is */",
          "/* MS SQL: alter index IX_ACT: not supported by DDL, left as it is */",
          "/* MS SQL: drop external function F_OLD: not supported by DDL, left as it is */"}},
        {dbOracle,
         {"DROP SEQUENCE G_OLD", "CREATE SEQUENCE G_NEW\ncache 20", "ALTER TABLE ORDERS DROP (OLDCOL)", "DROP TYPE D_OLD",
          "CREATE OR REPLACE TRIGGER TR_CHG\n  BEFORE INSERT ON ORDERS\n  FOR EACH ROW\nAS BEGIN /* new */ END"},
         {"/* Oracle: create column NEWT.NEXT_ID: not supported by DDL, left as it is */",
          "/* Domain D_CHG: change on Oracle: not supported by DDL, left as it is */"}},
        {dbMySQL,
         {"DROP INDEX IX_OLD ON ORDERS", "CREATE TABLE NEWT(ID INTEGER)", "ALTER TABLE ORDERS DROP OLDCOL",
          "ALTER TABLE ORDERS MODIFY COLUMN NOTE INTEGER AFTER QTY"},
         {"/* MySQL: create domain D_NEW: not supported by DDL, left as it is */",
          "/* MySQL: drop trigger TR_OLD: not supported by DDL, left as it is */",
          "/* MySQL: create procedure P_NEW: not supported by DDL, left as it is */",
          "/* MySQL: drop generator G_OLD: not supported by DDL, left as it is */",
          "/* MySQL: create column NEWT.NEXT_ID: not supported by DDL, left as it is */"}},
        {dbPostgreSQL,
         {"DROP SEQUENCE \"G_OLD\"", "CREATE SEQUENCE \"G_NEW\"", "DROP TRIGGER \"TR_CHG\" ON \"ORDERS\"",
          "DROP FUNCTION \"P_CHG\"(integer)", "DROP FUNCTION \"P_OLD\"(integer)", "DROP DOMAIN \"D_OLD\"",
          "CREATE FUNCTION \"P_CHG\"(in \"A\" bigint)\nRETURNS void\nAS $$ BEGIN EXIT; END$$\nLANGUAGE 'plpgsql'"},
         {"/* PostgreSQL: create column \"NEWT\".\"NEXT_ID\": not supported by DDL, left as it is */"}},
        {dbSybaseASA,
         {"DROP TRIGGER DBA.ORDERS.TR_OLD", "ALTER TABLE DBA.ORDERS DROP OLDCOL", "DROP PROCEDURE DBA.P_OLD",
          "ALTER PROCEDURE DBA.P_CHG(In A BIGINT)\n begin Return end"},
         {"% Sybase ASA: drop generator G_OLD: not supported by DDL, left as it is"}},
        {dbSybaseASE,
         {"ALTER TABLE NEWT ADD NEXT_ID AS (ID + 1)", "ALTER TABLE ORDERS DROP TOTAL", "exec sp_droptype 'D_OLD'",
          "ALTER TRIGGER TR_CHG ON ORDERS\n FOR INSERT\n AS\nAS BEGIN /* new */ END"},
         {"/* Sybase ASE: create exception E_NEW: not supported by DDL, left as it is */"}},
        {dbDB2,
         {"DROP SEQUENCE G_OLD", "CREATE SEQUENCE G_NEW", "DROP TRIGGER TR_CHG", "ALTER TABLE ORDERS DROP OLDCOL"},
         {"/* DB2: create domain D_NEW: not supported by DDL, left as it is */",
          "/* DB2: drop procedure P_OLD: not supported by DDL, left as it is */"}},
    };
    // These are searched as case-sensitive parts of a text, not as whole words, so "ACTIVE" also
    // catches INACTIVE. The names in Build must avoid them, which IX_ACT does. Comments are not
    // searched, since they may speak of a generator or an exception.
    static const char* const kFirebirdOnly[] = {
        "SET TERM", "GENERATOR", "COMPUTED BY", "RECREATE", " POSITION ", "RDB$", "EXTERNAL FUNCTION", "EXCEPTION",
        "CREATE OR ALTER", "ACTIVE", "SET NAMES", "SET SQL DIALECT", "AUTODDL", "ALTER DOMAIN", "COMMIT"};
    for (const TCase& c : cases) {
        // Adds the kind's name to each failure inside the loop, because the same checks run for
        // all the cases.
        SCOPED_TRACE(KindName(c.Kind));
        const TRun r = RunKind(c.Kind);
        for (const std::string& st : r.Statements)
            for (const char* word : kFirebirdOnly) EXPECT_EQ(st.find(word), std::string::npos) << word << " in\n" << st;
        for (const std::string& st : c.Statements) EXPECT_TRUE(Has(r.Statements, st)) << st << "\nin\n" << All(r.Statements);
        for (const std::string& cm : c.Comments) EXPECT_TRUE(Has(r.Comments, cm)) << cm << "\nin\n" << All(r.Comments);
        // The script: the kind's terminators, no SET TERM runs, no CONNECT or COMMIT WORK of Firebird's.
        for (const char* word : {"SET TERM", "^", "COMMIT WORK", "CONNECT '"})
            EXPECT_EQ(r.Script.find(word), std::string::npos) << word;
        // Picks one piece of text that proves the terminator of the kind. Oracle ends a trigger
        // body with "/" on its own line, and PostgreSQL puts ";" right after the function's
        // language. MySQL and DB2 take the last branch, with ";" on a line of its own after DROP
        // VIEW V_OLD.
        EXPECT_NE(r.Script.find(c.Kind == dbMSSQL                                    ? "\nGO\n"
                                : c.Kind == dbSybaseASA || c.Kind == dbSybaseASE ? "\ngo\n"
                                : c.Kind == dbOracle                             ? "END\n/\n"
                                : c.Kind == dbPostgreSQL                         ? "LANGUAGE 'plpgsql';\n"
                                                                                 : "DROP VIEW V_OLD\n;\n"),
                  std::string::npos)
            << r.Script;
        // Counts the comments that report a missing form, each adding 0 or 1. The number must
        // equal the errors raised, so a comment without a message, or a message without a comment,
        // shows up here.
        std::size_t notSupported = 0;
        for (const std::string& cm : r.Comments) notSupported += cm.find("not supported") != std::string::npos;
        EXPECT_EQ(r.Errors.size(), notSupported);
    }
    // The same pair on Firebird keeps Firebird's own statements.
    const TRun fb = RunKind(dbInterBase);
    for (const char* st : {"/* Drop: G_OLD (TGnrData) */\nDROP GENERATOR G_OLD",
                           "/* Drop: E_OLD (TExcData) */\nDROP EXCEPTION E_OLD",
                           "/* Drop: F_OLD (TUdfData) */\nDROP EXTERNAL FUNCTION F_OLD",
                           "ALTER INDEX IX_ACT ACTIVE", "ALTER EXCEPTION E_CHG 'new text'", "ALTER DOMAIN D_CHG TYPE INTEGER",
                           "ALTER TABLE NEWT ADD NEXT_ID COMPUTED BY (ID + 1)"})
        EXPECT_TRUE(Has(fb.Statements, st)) << st;
    EXPECT_TRUE(fb.Errors.empty());
}

// A database character set the master changes has no statement on the other kinds.
TEST(ComparerOtherRun, DefaultCharacterSetIsNotSupportedElsewhere) {
    TDBStructure master, target;
    // Both sides are otherwise empty, so the character set is the single difference and the one
    // error below can come from nothing else.
    for (TDBStructure* s : {&master, &target}) s->Objs.DatabaseType = dbMSSQL;
    master.Objs.IBServerOptions.SetDBCharSet("UTF8");
    target.Objs.IBServerOptions.SetDBCharSet("WIN1252");
    // The comparison of character sets is an option, switched on here through the setup callback
    // before the run begins.
    const TRun r = Compare(master, target, [](TDBComparer& cmp) { cmp.Options.DbCharsetCompare = true; });
    EXPECT_TRUE(Has(r.Comments, "/* Default character set UTF8 on MS SQL: not supported by DDL, left as it is */"));
    for (const auto& t : r.Statements) EXPECT_EQ(t.find("SET NAMES"), std::string::npos) << t;
    EXPECT_EQ(r.Errors.size(), 1u);
}

// MS SQL has no way to move a column: the table is copied out, made anew in the master's order
// and copied back. What DROP TABLE takes along (index, trigger, rights) or what stands in its way
// (a view on it, foreign keys to it) goes before and comes back after, its description too.
void BuildOrders(TObjs& o, const std::vector<std::string>& columns) {
    // Builds the same objects for either side, with the column list as the one input that varies.
    // Whatever a run writes is therefore due to the columns, directly or through the rebuild they
    // cause.
    o.DatabaseType = dbMSSQL;
    TTblData* t = Table(o, "Orders", columns);
    // Makes the first column the identity; the callers put ID there. Copying its values needs
    // IDENTITY_INSERT, which is why the expected texts switch it on and off around each insert.
    t->Fields.Items().front()->Identity = true;
    TIdxData* i = Put(o.Indices, o, "IX_QTY");
    i->TableName = "Orders";
    i->Columns = {"QTY"};
    TTrgData* tr = Put(o.Triggers, o, "TR_ORDERS");
    tr->TableName = "Orders";
    tr->TriggerType = 2;
    tr->Source = "begin return end";
    TCtrData* pk = Put(o.Constraints, o, "PK_ORDERS");
    pk->SetKind(TCtrData::PrimaryKey);
    pk->TableName = "Orders";
    pk->Columns = {"ID"};
    // A second table whose foreign key points at Orders. It has no change of its own, yet its
    // constraint has to be dropped and restored around the rebuild.
    Table(o, "Lines", {"ORDER_ID"});
    TCtrData* fk = Put(o.Constraints, o, "FK_LINES");
    fk->SetKind(TCtrData::ForeignKey);
    fk->TableName = "Lines";
    fk->Columns = {"ORDER_ID"};
    fk->RefTable = "Orders";
    fk->RefColumns = {"ID"};
    t->Description = "orders";
    // The schema is set on the table alone. That is why the copy works on dbo.Orders while indices
    // and constraints, which know the table by TableName, write plain Orders.
    t->Schema = "dbo";
    o.Other.Options.MSSQLServerVersion = "2008";
    TViwData* v = Put(o.Views, o, "V_ORDERS");
    v->Source = "select ID from Orders";
    // States the view's dependency on the table explicitly. The rebuild needs it to know that
    // V_ORDERS goes before the table and comes back after it.
    AddDependency(v, t, {});
    TGntData* g = Put(o.Grants, o, "");
    g->GrantObject = "Orders";
    g->GrantObjectKind = 0;
    g->Grantee = "CLERK";
    g->Privileges = priv::Select;
    // The grant was added before its object and grantee were known, so its key is computed anew
    // before linking.
    o.Grants.Rekey();
    LinkStructure(o, nullptr);
}

// Runs two column orders against each other and returns the statements; comments and errors are
// left out. positions controls whether the order of columns is compared at all.
std::vector<std::string> RebuildRun(const std::vector<std::string>& master, const std::vector<std::string>& target,
                                    bool positions = true) {
    TDBStructure m, t;
    BuildOrders(m.Objs, master);
    BuildOrders(t.Objs, target);
    std::vector<std::string> log;
    const std::vector<std::string> texts = Compare(m, t, [&](TDBComparer& cmp) {
                                               cmp.Options.UpdateFieldPosition = positions;
                                               cmp.OnLogNextLine = [&](const std::string& s) { log.push_back(s); };
                                           }).Statements;
    // With equal column counts the callers pass a mere reordering, so a run that writes anything
    // must have logged the rebuild. With different counts an added column may need no rebuild, so
    // the log line is not demanded.
    if (!texts.empty() && positions && master.size() == target.size()) {
        EXPECT_TRUE(Has(log, "ReCreate table (upd. column position): dbo.Orders"));
    }
    return texts;
}

TEST(ComparerOtherRun, MSSQLRebuildsATableToReorderColumns) {
    // The foreign key goes before the primary key it refers to and returns after it. Rows travel
    // twice, out to DBC$ORDERS and back, with columns listed by name so that the old order cannot
    // mix up values. SQL Server allows IDENTITY_INSERT for one table per session, hence OFF before
    // the next ON. The trigger returns after the copy and so does not fire for the copied rows.
    EXPECT_EQ(RebuildRun({"ID", "QTY", "NOTE"}, {"ID", "NOTE", "QTY"}),
              (std::vector<std::string>{
                  "ALTER TABLE Lines DROP CONSTRAINT FK_LINES",
                  "ALTER TABLE Orders DROP CONSTRAINT PK_ORDERS",
                  "DROP TRIGGER TR_ORDERS",
                  "DROP INDEX Orders.IX_QTY",
                  "DROP VIEW V_ORDERS",
                  "CREATE TABLE dbo.DBC$ORDERS(ID INTEGER IDENTITY NULL,\nQTY INTEGER NULL,\nNOTE INTEGER NULL)",
                  "SET IDENTITY_INSERT dbo.DBC$ORDERS ON",
                  "insert into dbo.DBC$ORDERS(ID, QTY, NOTE)\nselect ID, QTY, NOTE from dbo.Orders",
                  "SET IDENTITY_INSERT dbo.DBC$ORDERS OFF",
                  "DROP TABLE dbo.Orders",
                  "CREATE TABLE dbo.Orders(ID INTEGER IDENTITY NULL,\nQTY INTEGER NULL,\nNOTE INTEGER NULL)",
                  "SET IDENTITY_INSERT dbo.Orders ON",
                  "insert into dbo.Orders(ID, QTY, NOTE)\nselect ID, QTY, NOTE from dbo.DBC$ORDERS",
                  "SET IDENTITY_INSERT dbo.Orders OFF",
                  "DROP TABLE dbo.DBC$ORDERS",
                  "CREATE VIEW V_ORDERS\n AS \nselect ID from Orders",
                  "CREATE INDEX IX_QTY ON Orders(QTY)",
                  "ALTER TABLE Orders ADD CONSTRAINT PK_ORDERS PRIMARY KEY NONCLUSTERED (ID)",
                  "ALTER TABLE Lines ADD CONSTRAINT FK_LINES FOREIGN KEY (ORDER_ID) REFERENCES Orders (ID)",
                  "CREATE TRIGGER TR_ORDERS ON Orders\n AFTER INSERT\n AS\nbegin return end",
                  "exec sys.sp_addextendedproperty @name=N'MS_Description', @value=N'orders', @level0type=N'SCHEMA', "
                  "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'Orders'",
                  "GRANT SELECT ON Orders TO CLERK",
              }));
    // A column added at the end already stands where the master has it; without the option
    // the order is left alone.
    EXPECT_EQ(RebuildRun({"ID", "QTY", "NOTE"}, {"ID", "QTY"}),
              (std::vector<std::string>{"ALTER TABLE dbo.Orders ADD NOTE INTEGER NULL"}));
    // The same pair of orders as in the first check, with the option off: the order is then no
    // difference and nothing is written.
    EXPECT_TRUE(RebuildRun({"ID", "QTY", "NOTE"}, {"ID", "NOTE", "QTY"}, false).empty());
    // A column added before others moves them: made anew, with the new column copied from the altered table.
    const auto added = RebuildRun({"ID", "NOTE", "QTY"}, {"ID", "QTY"});
    // The same five drops come first, so the ALTER TABLE is at index 5, and the assertion guards
    // that access. NOTE lands at the end, giving ID, QTY, NOTE where the master has ID, NOTE, QTY.
    // It must exist before the copy, whose select list names it.
    ASSERT_GE(added.size(), 6u);
    EXPECT_EQ(added[5], "ALTER TABLE dbo.Orders ADD NOTE INTEGER NULL");
    EXPECT_TRUE(Has(added, "insert into dbo.DBC$ORDERS(ID, NOTE, QTY)\nselect ID, NOTE, QTY from dbo.Orders"));
}

// MySQL's CREATE TABLE states the new table's primary key, unique keys and indices: none is
// created a second time; its foreign keys and checks follow as on the other kinds.
TEST(ComparerOtherRun, MySQLNewTableStatesItsKeys) {
    // The target lacks T but has R, the table T refers to. R is the same on both sides, so it adds
    // nothing to the expected statements.
    TDBStructure master, target;
    target.Objs.DatabaseType = dbMySQL;
    TObjs& o = master.Objs;
    o.DatabaseType = dbMySQL;
    Table(o, "T", {"ID", "REF"});
    Table(target.Objs, "R", {"ID"});
    Table(o, "R", {"ID"});
    TCtrData* pk = Put(o.Constraints, o, "PK_T");
    pk->SetKind(TCtrData::PrimaryKey);
    pk->TableName = "T";
    pk->Columns = {"ID"};
    // The foreign key stays out of CREATE TABLE and is added by the ALTER TABLE that follows it.
    TCtrData* fk = Put(o.Constraints, o, "FK_T");
    fk->SetKind(TCtrData::ForeignKey);
    fk->TableName = "T";
    fk->Columns = {"REF"};
    fk->RefTable = "R";
    fk->RefColumns = {"ID"};
    // Appears inside CREATE TABLE as KEY IX_T(REF). The comparison below is of the complete list,
    // so a later CREATE INDEX for it would fail the test.
    TIdxData* i = Put(o.Indices, o, "IX_T");
    i->TableName = "T";
    i->Columns = {"REF"};
    EXPECT_EQ(Compare(master, target).Statements, (std::vector<std::string>{
                         "CREATE TABLE T(ID INTEGER,\nREF INTEGER,\nCONSTRAINT PK_T PRIMARY KEY(ID),\nKEY IX_T(REF))",
                         "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (REF) REFERENCES R (ID)"}));
}

}  // namespace
}  // namespace tarnwick::dbc
