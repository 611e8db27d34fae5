// What views, triggers, procedures and PostgreSQL's own objects carry on the other server kinds
// reaches the run's and the database script's texts: DB2's current schema before its views, MS SQL's
// view options and table functions, the no-op trigger bodies, operators and their owners.
#include <gtest/gtest.h>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/database_script.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/links.h"
#include "tarnwick/DBComparer/other_descriptions.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/tests/compare_run.h"
#include "tarnwick/DBComparer/tests/kind_container.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

template <class T>
T* Put(TObjList<T>& list, TObjs& objs, const std::string& name, const std::string& schema = {}) {
    auto o = std::make_unique<T>(&objs);
    o->Name = name;
    o->Schema = schema;
    return list.Add(std::move(o));
}

TViwData* View(TObjs& objs, const std::string& name, const std::string& schema, const std::string& select) {
    TViwData* v = Put(objs.Views, objs, name, schema);
    v->Source = select;
    testing::AddTypedField(v->Fields, v, "ID", dt::Integer);
    return v;
}

// A target without views and a master with these: the views the run creates, in its words.
TEST(ComparerOtherModuleTexts, ViewsInTheRunPerKind) {
    struct Case {
        TDatabaseType kind;
        std::function<void(TObjs&)> build;
        Lines texts;
    };
    auto encrypted = [](TObjs& o) {
        auto options = std::make_shared<TOtherViewOptions>();
        options->Encryption = options->ViewMetadata = true;
        View(o, "V", "sales", "SELECT ID FROM T")->OtherOptions = options;
    };
    auto schemas = [](TObjs& o) {
        View(o, "V1", "SALES", "SELECT ID FROM T");
        View(o, "V2", "SALES", "SELECT ID FROM T");
        View(o, "V3", "STOCK", "SELECT ID FROM T");
    };
    auto objectView = [](TObjs& o) {
        auto options = std::make_shared<TOtherViewOptions>();
        options->OfType = "EMP_T";
        options->IdentifierAttributes = {"ID"};
        View(o, "V", "", "SELECT ID FROM T")->OtherOptions = options;
    };
    const Case cases[] = {
        {dbMSSQL, encrypted,
         {"CREATE VIEW sales.V (ID)\n  WITH ENCRYPTION, VIEW_METADATA\n AS \nSELECT ID FROM T"}},
        // DB2 names the schema before the first view of each one, and not again while it stays.
        {dbDB2, schemas,
         {"SET CURRENT SCHEMA = SALES", "CREATE VIEW SALES.V1 (ID)\n AS \nSELECT ID FROM T",
          "CREATE VIEW SALES.V2 (ID)\n AS \nSELECT ID FROM T", "SET CURRENT SCHEMA = STOCK",
          "CREATE VIEW STOCK.V3 (ID)\n AS \nSELECT ID FROM T"}},
        {dbOracle, objectView,
         {"CREATE OR REPLACE VIEW V OF EMP_T\n   WITH OBJECT IDENTIFIER(ID) (ID)\n   AS \nSELECT ID FROM T"}},
        // Schemas are DB2's alone to switch.
        {dbPostgreSQL, schemas,
         {"CREATE VIEW \"V1\" (\"ID\") AS\nSELECT ID FROM T", "CREATE VIEW \"V2\" (\"ID\") AS\nSELECT ID FROM T",
          "CREATE VIEW \"V3\" (\"ID\") AS\nSELECT ID FROM T"}},
    };
    for (const Case& c : cases) {
        TDBStructure master, target;
        master.Objs.DatabaseType = target.Objs.DatabaseType = c.kind;
        c.build(master.Objs);
        Lines texts;
        for (const auto& t : testing::RunCompare(master, target, false))
            if (!t.starts_with("USE ")) texts.push_back(t);
        EXPECT_EQ(texts, c.texts) << static_cast<int>(c.kind);
        // A second run names the schema again: the script starts anew.
        if (c.kind == dbDB2) {
            EXPECT_EQ(testing::RunCompare(master, target, false).front(), "SET CURRENT SCHEMA = SALES");
        }
    }
    // Sybase ASA drops a view without owner as DBA's.
    TDBStructure master, target;
    master.Objs.DatabaseType = target.Objs.DatabaseType = dbSybaseASA;
    View(target.Objs, "OLD_V", "", "SELECT ID FROM T");
    EXPECT_EQ(testing::RunCompare(master, target, false), Lines{"DROP VIEW DBA.OLD_V"});
}

// The body a trigger holds while what it uses is rebuilt, per kind, in its creation and ALTER texts.
TEST(ComparerOtherModuleTexts, TriggerEmptyBodies) {
    struct Case {
        TDatabaseType kind;
        std::string source, create, alter;
    };
    const Case cases[] = {
        {dbInterBase, "AS BEGIN NEW.ID = 1; END",
         "CREATE TRIGGER TR FOR ORDERS ACTIVE BEFORE INSERT POSITION 0\n AS Declare variable I integer;\nBEGIN I = 0; END",
         "ALTER TRIGGER TR\n AS Declare variable I integer;\nBEGIN I = 0; END"},
        // A Firebird body kept without its AS: the text is not given a second one.
        {dbInterBase, "BEGIN NEW.ID = 1; END",
         "CREATE TRIGGER TR FOR ORDERS ACTIVE BEFORE INSERT POSITION 0\n AS Declare variable I integer;\nBEGIN I = 0; END",
         "ALTER TRIGGER TR\n AS Declare variable I integer;\nBEGIN I = 0; END"},
        {dbMSSQL, "SET NOCOUNT ON",
         "CREATE TRIGGER S.TR ON S.ORDERS\n FOR INSERT\n AS\n declare @i integer;\nbegin set @i = 0; end",
         "ALTER TRIGGER S.TR ON S.ORDERS\n FOR INSERT\n AS\n declare @i integer;\nbegin set @i = 0; end"},
        {dbSybaseASA, "BEGIN END",
         "CREATE TRIGGER \nTR BEFORE INSERT ON\nS.ORDERS\nFOR EACH ROW\n AS Declare variable I integer;\nBEGIN I = 0; END",
         "ALTER TRIGGER TR\n AS Declare variable I integer;\nBEGIN I = 0; END"},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        TTrgData t(&objs);
        t.Name = "TR";
        t.Schema = "S";
        t.TableName = "ORDERS";
        t.TriggerType = 1;
        t.Source = c.source;
        TOtherTriggerOptions o;
        o.Insert = true;
        o.TableSchema = o.TableOwner = "S";
        EXPECT_EQ(TriggerCreateTextWithEmptyBody(t, o), c.create) << static_cast<int>(c.kind);
        EXPECT_EQ(TriggerAlterTextWithEmptyBody(t, o), c.alter) << static_cast<int>(c.kind);
        EXPECT_EQ(t.Source, c.source);  // the trigger keeps its own body
    }
}

// Firebird itself takes the no-op body in both texts, and reads it back as the trigger's body.
TEST(ComparerOtherModuleTexts, FirebirdRunsTheNoOpTriggerTexts) {
    fbapi::TempDatabase db;
    db.execute("CREATE TABLE ORDERS (ID INTEGER)");
    TObjs objs;
    TTrgData t(&objs);
    t.Name = "TR";
    t.TableName = "ORDERS";
    t.TriggerType = 1;
    t.Source = "AS BEGIN NEW.ID = 1; END";
    db.execute(TriggerCreateTextWithEmptyBody(t, {}));
    db.execute("ALTER TRIGGER TR AS BEGIN NEW.ID = 2; END");
    db.execute(TriggerAlterTextWithEmptyBody(t, {}));
    TDBStructure s;
    TDBCConnection conn(db.params());
    TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractDatabase());
    const TTrgData* read = s.Objs.FindTrigger("TR");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Source, "AS Declare variable I integer;\nBEGIN I = 0; END");
}

// MS SQL: a new function that returns a table is created whole, after its comment, and not written
// again; a new procedure beside it is created empty and gets its body later.
TEST(ComparerOtherModuleTexts, MSSQLTableFunctionsAreCreatedWhole) {
    TDBStructure master, target;
    master.Objs.DatabaseType = target.Objs.DatabaseType = dbMSSQL;
    TObjs& m = master.Objs;
    auto table = std::make_shared<TOtherProcedureOptions>();
    table->TableResult = true;
    TPrcData* f = Put(m.Procedures, m, "F_ROWS", "dbo");
    f->IsFunction = true;
    f->OtherOptions = table;
    f->Source = "RETURN (SELECT ID FROM T)";
    // A first output of type TABLE makes one as well.
    TPrcData* g = Put(m.Procedures, m, "G_ROWS", "dbo");
    g->IsFunction = true;
    testing::AddTypedField(g->OutputParams, g, "R", dt::Table);
    g->Source = "BEGIN RETURN END";
    TPrcData* p = Put(m.Procedures, m, "P", "dbo");
    p->Source = "BEGIN SELECT 1 END";
    EXPECT_TRUE(IsTableFunction(*f));
    EXPECT_TRUE(IsTableFunction(*g));
    EXPECT_FALSE(IsTableFunction(*p));
    EXPECT_EQ(testing::RunCompare(master, target, true),
              (Lines{"/* Create Procedure (returns table)... */",
                     "CREATE FUNCTION dbo.F_ROWS ()\n RETURNS TABLE\n AS \nRETURN (SELECT ID FROM T)",
                     "/* Create Procedure (returns table)... */",
                     "CREATE FUNCTION dbo.G_ROWS ()\n RETURNS TABLE\n AS \nBEGIN RETURN END",
                     "CREATE PROCEDURE dbo.P \n AS \nbegin Return 0 end",
                     "ALTER PROCEDURE dbo.P \n AS \nBEGIN SELECT 1 END"}));
}

// Options alone make a view or a function another one: the view is dropped and made anew, the
// function altered, or dropped and made anew where it turns into one returning a table.
TEST(ComparerOtherModuleTexts, ChangedOptionsChangeTheObject) {
    TDBStructure master, target;
    master.Objs.DatabaseType = target.Objs.DatabaseType = dbMSSQL;
    auto encrypted = std::make_shared<TOtherViewOptions>();
    encrypted->Encryption = true;
    View(master.Objs, "V", "dbo", "SELECT ID FROM T")->OtherOptions = encrypted;
    View(target.Objs, "V", "dbo", "SELECT ID FROM T");
    auto bigint = std::make_shared<TOtherProcedureOptions>();
    bigint->ReturnType = "bigint";
    auto table = std::make_shared<TOtherProcedureOptions>();
    table->TableResult = true;
    for (TObjs* o : {&master.Objs, &target.Objs}) {
        TPrcData* f = Put(o->Procedures, *o, "F_SUM", "dbo");
        f->IsFunction = true;
        f->Source = "BEGIN RETURN 1 END";
        if (o == &master.Objs) f->OtherOptions = bigint;
        TPrcData* g = Put(o->Procedures, *o, "G_ROWS", "dbo");
        g->IsFunction = true;
        g->Source = "RETURN (SELECT ID FROM T)";
        if (o == &master.Objs) g->OtherOptions = table;
        TTrgData* tr = Put(o->Triggers, *o, "TR", "dbo");
        tr->TableName = "T";
        tr->Source = "SET NOCOUNT ON";
        auto options = std::make_shared<TOtherTriggerOptions>();
        options->Insert = true;
        options->TableSchema = "dbo";
        options->NotForReplication = o == &master.Objs;
        tr->OtherOptions = options;
    }
    EXPECT_EQ(testing::RunCompare(master, target, true),
              (Lines{"DROP VIEW dbo.V",
                     "ALTER FUNCTION dbo.F_SUM ()\n RETURNS bigint\n AS \nbegin Return 0 end",
                     "DROP FUNCTION dbo.G_ROWS", "/* Create Procedure (returns table)... */",
                     "CREATE FUNCTION dbo.G_ROWS ()\n RETURNS TABLE\n AS \nRETURN (SELECT ID FROM T)",
                     "CREATE VIEW dbo.V (ID)\n  WITH ENCRYPTION\n AS \nSELECT ID FROM T",
                     "ALTER FUNCTION dbo.F_SUM ()\n RETURNS bigint\n AS \nBEGIN RETURN 1 END",
                     "ALTER TRIGGER dbo.TR ON dbo.T\n FOR INSERT\n NOT FOR REPLICATION\n AS\nSET NOCOUNT ON"}));
}

TEST(ComparerOtherModuleTexts, OperatorsAndBaseTypes) {
    TObjs objs;
    objs.DatabaseType = dbPostgreSQL;
    TOprData op(&objs);
    op.Schema = "public";
    op.Name = "<<<";
    op.Procedure = "box_left";
    op.LeftArg = op.RightArg = "box";
    op.Commutator = ">>>";
    op.Negator = "!<<<";
    op.Restrict = "positionsel";
    op.Join = "positionjoinsel";
    op.Hashes = op.Merges = true;
    op.Sort1 = op.Sort2 = "<";
    op.LtCmp = "<";
    op.GtCmp = ">";
    EXPECT_EQ(op.GetDDL(),
              "CREATE OPERATOR public.<<<(\nPROCEDURE = box_left,\nLEFTARG = box,\nRIGHTARG = box,\nCOMMUTATOR = >>>,\n"
              "NEGATOR = !<<<,\nRESTRICT = positionsel,\nJOIN = positionjoinsel,\nHASHES,\nMERGES,\nSORT1 = <,\n"
              "SORT2 = <,\nLTCMP = <,\nGTCMP = >)");
    // Without a right argument the argument part ends in NONE.
    op.RightArg.clear();
    EXPECT_EQ(op.DropText(), "DROP OPERATOR public.<<< (box, NONE)");
    TDbObj type(&objs, ok::Domain);
    type.Name = "box3";
    TPGTypeOptions o;
    o.Input = "box3_in";
    o.Output = "box3_out";
    o.Receive = "box3_recv";
    o.Send = "box3_send";
    const std::string text = PGTypeCreateText(type, o);
    EXPECT_EQ(text.find("RECEIVE = "), text.rfind("RECEIVE = "));
    EXPECT_EQ(text,
              "CREATE TYPE box3(\nINPUT = box3_in,\nOUTPUT = box3_out,\nRECEIVE = box3_recv,\nSEND = box3_send,\n"
              "ALIGNMENT = int4,\nSTORAGE = plain)");
}

// PostgreSQL's ownership lines, one per object kind that has an owner.
TEST(ComparerOtherModuleTexts, PostgreSQLOwnershipPerKind) {
    TObjs objs;
    objs.DatabaseType = dbPostgreSQL;
    TOprData op(&objs);
    op.Schema = "public";
    op.Name = "##";
    op.LeftArg = "int4";
    TOpcData opc(&objs);
    opc.Schema = "public";
    opc.Name = "box_ops";
    opc.Method = "gist";
    TDmnData domain(&objs), base(&objs);
    domain.Name = "money_d";
    base.Name = "box3";
    base.PGType = std::make_shared<TPGTypeOptions>();
    TViwData view(&objs);
    view.Name = "Orders";
    view.Schema = "sales";
    struct Case {
        TDbObj* obj;
        std::string text;
    };
    const Case cases[] = {
        {&op, "ALTER OPERATOR public.## (int4, NONE) OWNER TO \"Ann\""},
        {&opc, "ALTER OPERATOR CLASS public.box_ops USING gist OWNER TO \"Ann\""},
        {&domain, "ALTER DOMAIN money_d OWNER TO \"Ann\""},
        {&base, "ALTER TYPE box3 OWNER TO \"Ann\""},
        {&view, "ALTER VIEW sales.\"Orders\" OWNER TO \"Ann\""},
    };
    for (const Case& c : cases) {
        c.obj->OwnerName = "Ann";
        EXPECT_EQ(OwnershipText(*c.obj), c.text);
    }
    // Without an owner, or on another kind, there is nothing to give.
    op.OwnerName.clear();
    EXPECT_EQ(OwnershipText(op), "");
    objs.DatabaseType = dbOracle;
    EXPECT_EQ(OwnershipText(view), "");
}

// MS SQL descriptions name up to three levels, each as type and name.
TEST(ComparerOtherModuleTexts, MSSQLDescriptionLevels) {
    testing::KindContainer k(dbMSSQL);
    k.objs.Other.Options.MSSQLServerVersion = "15.0";
    TTblData* t = k.Table("ORDERS");
    t->Schema = "dbo";
    TFldData* qty = k.Field(t, "QTY", dt::Integer);
    qty->Description = "how many";
    EXPECT_EQ(OtherDescriptionStatement(*qty),
              "exec sys.sp_addextendedproperty @name=N'MS_Description', @value=N'how many', @level0type=N'SCHEMA', "
              "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'ORDERS', @level2type=N'COLUMN', "
              "@level2name=N'QTY'");
    t->Description = "it's sold";
    k.objs.Other.Options.MSSQLCompatLevel = 80;
    EXPECT_EQ(OtherDescriptionStatement(*t),
              "exec dbo.sp_addextendedproperty @name=N'MS_Description', @value=N'it''s sold', @level0type=N'SCHEMA', "
              "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'ORDERS'");
    // The target already holds a description: the server refuses to add it again.
    k.objs.Other.Options.MSSQLCompatLevel = 0;
    TFldData* held = k.Field(t, "QTY_IN_TARGET", dt::Integer);
    held->Description = "old";
    qty->Counterpart = held;
    EXPECT_EQ(OtherDescriptionStatement(*qty),
              "exec sys.sp_updateextendedproperty @name=N'MS_Description', @value=N'how many', @level0type=N'SCHEMA', "
              "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'ORDERS', @level2type=N'COLUMN', "
              "@level2name=N'QTY'");
    qty->Description.clear();
    EXPECT_EQ(OtherDescriptionStatement(*qty),
              "exec sys.sp_dropextendedproperty @name=N'MS_Description', @level0type=N'SCHEMA', "
              "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'ORDERS', @level2type=N'COLUMN', "
              "@level2name=N'QTY'");
    // A table without a schema has no first level: no statement.
    t->Schema.clear();
    EXPECT_EQ(OtherDescriptionStatement(*t), "");
}

}  // namespace
}  // namespace tarnwick::dbc
