// Views, triggers, procedures and domains in the other server kinds' forms.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/links.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/tests/compare_run.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;

// Builds a bare column or parameter that no list owns yet: the caller hands it to a list's Add
// and, where a parameter needs it, sets Parent on the pointer that Add returns. A length left out
// goes in as 0, as for the integers here.
std::unique_ptr<TFldData> Field(TObjs* objs, const std::string& name, int type, int length = 0) {
    auto f = std::make_unique<TFldData>(objs);
    f->Name = name;
    f->DataType = type;
    f->CharLength = length;
    return f;
}

// Gives the same one-column view to five kinds and changes only the options. An empty option set
// must leave no trace in the text, so the Oracle, DB2 and Sybase ASE cases show the plain header.
// The view has schema S throughout, yet the MySQL and ASE texts name it V alone.
TEST(ComparerOtherViews, CreateTextPerKind) {
    struct Case {
        TDatabaseType kind;
        TOtherViewOptions options;
        std::string text;
    };
    // Two flags share one WITH list, parted by a comma, which stands between the column list and
    // AS.
    TOtherViewOptions mssql;
    mssql.SchemaBinding = true;
    mssql.ViewMetadata = true;
    TOtherViewOptions mysql;
    // MySQL's options are words rather than flags, and they go before VIEW instead of after the
    // columns.
    mysql.Algorithm = "MERGE";
    mysql.Security = "INVOKER";
    const Case cases[] = {
        {dbOracle, {}, "CREATE OR REPLACE VIEW S.V (A)\n   AS \nselect a from t"},
        {dbMSSQL, mssql, "CREATE VIEW S.V (A)\n  WITH SCHEMABINDING, VIEW_METADATA\n AS \nselect a from t"},
        {dbMySQL, mysql, "CREATE ALGORITHM=MERGE SQL SECURITY INVOKER VIEW V (A)\n AS \nselect a from t"},
        {dbDB2, {}, "CREATE VIEW S.V (A)\n AS \nselect a from t"},
        {dbSybaseASE, {}, "CREATE VIEW V (A) AS\nselect a from t"},
    };
    // The kind lives in the container, not in the view, so each case gets a new container,
    // declared first so that it outlives the view that points to it.
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        TViwData v(&objs);
        v.Name = "V";
        v.Schema = "S";
        v.Source = "select a from t";
        v.Fields.Add(Field(&objs, "A", dt::Integer));
        // EXPECT lets the loop go on after a mismatch, so the kind's number is printed to tell
        // which case failed.
        EXPECT_EQ(OtherViewCreateText(v, c.options), c.text) << static_cast<int>(c.kind);
    }
}

// One set of trigger options goes to every kind, and each header must write just the clauses that
// its kind has and pass over the rest in silence. Only the timing and the update columns differ
// between cases.
TEST(ComparerOtherTriggers, HeaderPerKind) {
    struct Case {
        TDatabaseType kind;
        int timing;
        std::string text;
    };
    // Timing 1 reads BEFORE, which DB2 writes as NO CASCADE BEFORE, and 2 reads AFTER. Two events
    // are joined by a comma for MS SQL and Sybase ASA, and by OR for Oracle, PostgreSQL and DB2.
    const Case cases[] = {
        {dbMSSQL, 2, "CREATE TRIGGER S.TR ON S.ORDERS\n AFTER INSERT, UPDATE\n NOT FOR REPLICATION\n AS\nBODY"},
        {dbOracle, 1,
         "CREATE OR REPLACE TRIGGER S.TR\n  BEFORE INSERT OR UPDATE OF QTY ON S.ORDERS\n  REFERENCING NEW AS N\n"
         "  FOR EACH ROW\n  WHEN (N.QTY > 0)\nBODY"},
        {dbSybaseASA, 1, "CREATE TRIGGER \nTR BEFORE INSERT, UPDATE OF QTY ORDER 2 ON\nS.ORDERS\nREFERENCING NEW AS N\n"
                         "FOR EACH ROW\nBODY"},
        {dbPostgreSQL, 2, "CREATE TRIGGER \"TR\"\n  AFTER INSERT OR UPDATE\n  ON \"S\".\"ORDERS\"\n  FOR EACH ROW\nBODY"},
        {dbDB2, 1,
         "CREATE TRIGGER TR\n  NO CASCADE BEFORE INSERT OR UPDATE OF QTY ON S.ORDERS\n  REFERENCING\n  NEW AS N\n"
         "  FOR EACH ROW MODE DB2SQL\n  WHEN (N.QTY > 0)\nBODY"},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        TTrgData t(&objs);
        t.Name = "TR";
        t.Schema = "S";
        t.TableName = "ORDERS";
        // Shows only in the Sybase ASA text, as ORDER 2; the other four headers carry no position.
        t.Position = 2;
        t.Source = "BODY";
        TOtherTriggerOptions o;
        o.Timing = c.timing;
        o.Insert = o.Update = true;
        // Schema and owner of the table hold the same S, so the expected S.ORDERS comes out
        // whichever of the two a kind reads.
        o.TableSchema = "S";
        o.TableOwner = "S";
        o.NewAs = "N";
        // Set for all five kinds, but only the MS SQL header may contain NOT FOR REPLICATION.
        o.NotForReplication = true;
        // The condition brings its own parentheses, so the writer adds just the word WHEN. It is
        // expected for Oracle and DB2 only.
        o.When = "(N.QTY > 0)";
        // With a column the event reads UPDATE OF QTY. MS SQL and PostgreSQL get no columns, and
        // their headers expect a bare UPDATE.
        if (c.kind != dbMSSQL && c.kind != dbPostgreSQL) o.UpdateColumns = {"QTY"};
        EXPECT_EQ(OtherTriggerCreateText(t, o), c.text) << static_cast<int>(c.kind);
    }
    // A DDL trigger of MS SQL.
    TObjs objs;
    objs.DatabaseType = dbMSSQL;
    TTrgData ddl(&objs);
    ddl.Name = "NO_DROP";
    ddl.Source = "ROLLBACK";
    TOtherTriggerOptions o;
    // Neither a table nor a row event is set here: the scope takes the table's place after ON, and
    // the event list takes the place of INSERT or UPDATE after FOR. With no schema on the trigger,
    // its name stands alone.
    o.DdlScope = "DATABASE";
    o.DdlEvents = {"DROP_TABLE"};
    EXPECT_EQ(OtherTriggerCreateText(ddl, o), "CREATE TRIGGER NO_DROP ON DATABASE\n FOR DROP_TABLE\n AS\nROLLBACK");
}

// Checks two texts that work together: the stub body a routine holds until its real one can be
// written, and the creation text around the body. The same procedure with one input A is used for
// each kind, and the switch adds what that kind needs.
TEST(ComparerOtherProcedures, EmptyBodiesAndHeaders) {
    for (TDatabaseType kind : {dbSybaseASA, dbMSSQL, dbOracle, dbPostgreSQL, dbMySQL}) {
        TObjs objs;
        objs.DatabaseType = kind;
        TPrcData p(&objs);
        p.Name = "P";
        // Sybase ASA gets no schema, to show that the text then falls back to DBA as the owner:
        // DBA.P.
        p.Schema = kind == dbSybaseASA ? "" : "S";
        p.Source = "BODY";
        p.InputParams.Add(Field(&objs, "A", dt::Integer))->Parent = &p;
        const TOtherProcedureOptions none;
        switch (kind) {
            case dbSybaseASA:
                EXPECT_EQ(OtherEmptyBody(p), " begin Return end");
                EXPECT_EQ(OtherProcedureCreateText(p), "CREATE PROCEDURE DBA.P(In A INTEGER)\nBODY");
                break;
            case dbMSSQL: {
                EXPECT_EQ(OtherEmptyBody(p), "begin Return 0 end");
                TOtherProcedureOptions table;
                // The stub has to fit what the routine returns: a function that returns a table
                // needs a select, as a plain Return 0 would not match RETURNS TABLE.
                table.TableResult = true;
                p.IsFunction = true;
                EXPECT_EQ(OtherEmptyBody(p, table), "Return (select 0 as Result)");
                EXPECT_EQ(OtherProcedureCreateText(p, table), "CREATE FUNCTION S.P (A INTEGER)\n RETURNS TABLE\n AS \nBODY");
                // Back to a procedure, so that the next stub depends on the output parameter's
                // type and no longer on the function flag.
                p.IsFunction = false;
                // MS SQL cannot convert the integer 0 to a uniqueidentifier, so an output of this
                // type turns the stub's Return 0 into Return Null.
                auto out = Field(&objs, "R", dt::UniqueIdentifier);
                p.OutputParams.Add(std::move(out));
                EXPECT_EQ(OtherEmptyBody(p), "begin Return Null end");
                break;
            }
            case dbOracle:
                EXPECT_EQ(OtherEmptyBody(p), " BEGIN EXIT; END;");
                EXPECT_EQ(OtherProcedureCreateText(p), "CREATE OR REPLACE PROCEDURE P\nBODY");
                break;
            case dbPostgreSQL: {
                // The lower-case name stays unquoted in the expected text while "A" is quoted,
                // because PostgreSQL folds unquoted names to lower case.
                p.OutputParams.Add(Field(&objs, "r", dt::Integer));
                EXPECT_EQ(OtherEmptyBody(p), " BEGIN SUSPEND; END");
                TOtherProcedureOptions o;
                // The return type goes before the body; volatility and STRICT follow the language
                // after it. Without a return type the text says RETURNS void, as the parameter
                // mode test below shows.
                o.ReturnType = "integer";
                o.Volatility = "STABLE";
                o.Strict = true;
                EXPECT_EQ(OtherProcedureCreateText(p, o),
                          "CREATE FUNCTION \"S\".\"P\"(in \"A\" integer, out r integer)\nRETURNS integer\n"
                          "AS $$BODY$$\nLANGUAGE 'plpgsql' STABLE STRICT");
                break;
            }
            // MySQL ends up here: it has no creation text for procedures, and the answer is an
            // empty string rather than a failure.
            default: EXPECT_EQ(OtherProcedureCreateText(p, none), ""); break;
        }
    }
}

// A parameter's mode: set by the reader, else OUT for one flagged Output, else that of its list.
TEST(ComparerOtherProcedures, ParameterModesPerKind) {
    struct Case {
        TDatabaseType kind;
        bool external;
        std::string create;
    };
    // In the first case A has no mode and sits among the inputs, so it reads In; B and C carry
    // modes 2 and 3 and read Out and InOut although they are inputs too; R is Out by its flag, and
    // S only by its list.
    const Case cases[] = {
        {dbSybaseASA, false,
         "CREATE PROCEDURE DBA.P(In A INTEGER,\nOut B INTEGER OUTPUT,\nInOut C INTEGER,\nOut R INTEGER OUTPUT,\n"
         "Out S INTEGER)\nBODY"},
        // ASE writes a mode after the type, and only a mode it was given.
        {dbSybaseASE, false, "CREATE PROCEDURE P A INTEGER, B INTEGER out, C INTEGER inout, R INTEGER out, S INTEGER\n"
                             " AS \nBODY"},
        {dbMSSQL, false, "CREATE PROCEDURE P A INTEGER, B INTEGER OUTPUT, C INTEGER, R INTEGER OUTPUT, S INTEGER\n"
                         " AS \nBODY"},
        {dbPostgreSQL, false,
         "CREATE FUNCTION \"P\"(in \"A\" integer, out \"B\" integer, inout \"C\" integer, out \"R\" integer, "
         "out \"S\" integer)\nRETURNS void\nAS $$BODY$$\nLANGUAGE 'plpgsql'"},
        // A routine outside SQL: the modes lead, its clauses stand in for the body.
        {dbSybaseASE, true,
         "CREATE PROCEDURE P in A INTEGER, out B INTEGER, inout C INTEGER, out R INTEGER, out S INTEGER\n"
         "  modifies sql data\n  dynamic result sets 1\n  language java\n  parameter style java\n"
         "  external name 'pkg.Cls.run(int)'\n"},
        {dbMSSQL, true,
         "CREATE PROCEDURE P in A INTEGER, out B INTEGER OUTPUT, inout C INTEGER, out R INTEGER OUTPUT, "
         "out S INTEGER\n  modifies sql data\n  dynamic result sets 1\n  language java\n  parameter style java\n"
         "  external name 'pkg.Cls.run(int)'\n"},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        TPrcData p(&objs);
        p.Name = "P";
        p.Source = "BODY";
        // Adds one parameter with its mode and Output flag set apart from each other, so that
        // every step of the fallback can be reached. Mode 0 means that none was set.
        auto param = [&](TFieldList& list, const char* name, std::uint8_t mode, bool output) {
            TFldData* f = list.Add(Field(&objs, name, dt::Integer));
            f->Parent = &p;
            f->ParamMode = mode;
            f->Output = output;
        };
        param(p.InputParams, "A", 0, false);
        param(p.InputParams, "B", 2, false);
        param(p.InputParams, "C", 3, false);
        param(p.OutputParams, "R", 0, true);   // as Firebird's reader leaves it
        // Has neither mode nor flag, so only the list can tell its direction. ASE and MS SQL
        // therefore write it bare in the SQL form, but lead with out in the external form.
        param(p.OutputParams, "S", 0, false);
        TOtherProcedureOptions o;
        // Filling these clauses is what switches the text to the external form. Source still holds
        // BODY, so its absence from the expected text shows that it is not written.
        if (c.external) {
            o.External.Language = "java";
            o.External.ParameterStyle = "java";
            o.External.ExternalName = "pkg.Cls.run(int)";
            o.External.ModifiesSqlData = true;
            o.External.DynamicResultSets = 1;
        }
        EXPECT_EQ(OtherProcedureCreateText(p, o), c.create) << static_cast<int>(c.kind) << " " << c.external;
    }
}

// No server alters a procedure into a function or back: the target's is dropped by its own word and
// the master's made anew, its body written once it exists.
TEST(ComparerOtherProcedures, FunctionFlagChangeDropsAndCreates) {
    struct Case {
        TDatabaseType kind;
        bool masterFunction;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {dbMSSQL, true,
         {"DROP PROCEDURE S.P", "CREATE FUNCTION S.P (A INTEGER)\n RETURNS INTEGER\n AS \nbegin Return 0 end",
          "ALTER FUNCTION S.P (A INTEGER)\n RETURNS INTEGER\n AS \nbegin return 1 end"}},
        {dbOracle, false,
         {"DROP FUNCTION S.P", "CREATE OR REPLACE PROCEDURE P\n BEGIN EXIT; END;",
          "CREATE OR REPLACE PROCEDURE P\nbegin return 1 end"}},
        // Firebird has no such flag: a stray one changes nothing.
        {dbInterBase, false, {}},
    };
    for (const Case& c : cases) {
        TDBStructure master, target;
        for (TDBStructure* side : {&master, &target}) {
            TObjs& o = side->Objs;
            o.DatabaseType = c.kind;
            auto p = std::make_unique<TPrcData>(&o);
            p->Name = "P";
            p->Schema = "S";
            p->Source = "begin return 1 end";
            // The two sides always get opposite flags and are otherwise alike, so the flag alone
            // causes the statements. With masterFunction true the target holds a procedure, hence
            // DROP PROCEDURE first and CREATE FUNCTION after it.
            p->IsFunction = side == &master ? c.masterFunction : !c.masterFunction;
            p->InputParams.Add(Field(&o, "A", dt::Integer))->Parent = p.get();
            // For an MS SQL function the output gives the return type: R becomes RETURNS INTEGER
            // and does not appear among the parameters.
            if (c.kind == dbMSSQL) p->OutputParams.Add(Field(&o, "R", dt::Integer))->Parent = p.get();
            o.Procedures.Add(std::move(p));
            LinkStructure(o, nullptr);
        }
        std::vector<std::string> statements;
        // Keeps only the statements about routines, since a run may also return others, such as
        // USE lines. The order is kept, and the test relies on it: drop, stub, then real body.
        for (const auto& text : testing::RunCompare(master, target, false))
            if (text.find("PROCEDURE") != std::string::npos || text.find("FUNCTION") != std::string::npos)
                statements.push_back(text);
        EXPECT_EQ(statements, c.statements) << static_cast<int>(c.kind);
    }
}

TEST(ComparerOtherDomains, CreateAndDrop) {
    struct Case {
        TDatabaseType kind;
        TOtherDomainOptions options;
        std::string create, drop;
    };
    // MS SQL has two forms for a domain. The derived type uses CREATE TYPE with the schema;
    // without a known server version the text falls back to sp_addtype, which gets the name
    // without its schema.
    TOtherDomainOptions derived;
    derived.DerivedType = true;
    TOtherDomainOptions noVersion;
    noVersion.HasServerVersion = false;
    const Case cases[] = {
        {dbMSSQL, derived, "CREATE TYPE S.D_CODE FROM VARCHAR(8) NOT NULL", "DROP TYPE S.D_CODE"},
        {dbMSSQL, noVersion, "EXEC sp_addtype N'D_CODE', N'VARCHAR(8)', N'NOT NULL'", "exec sp_droptype 'D_CODE'"},
        {dbSybaseASE, {}, "EXEC sp_addtype N'D_CODE', N'VARCHAR(8)', N'NOT NULL'", "exec sp_droptype 'D_CODE'"},
        {dbPostgreSQL, {}, "CREATE DOMAIN \"S\".\"D_CODE\" varchar(8) not null CHECK (VALUE <> '')",
         "DROP DOMAIN \"S\".\"D_CODE\""},
        {dbSybaseASA, {}, "CREATE DOMAIN D_CODE VARCHAR(8) NOT NULL CHECK (VALUE <> '')", "DROP DOMAIN D_CODE"},
        {dbOracle, {}, "CREATE DOMAIN D_CODE VARCHAR(8) NOT NULL CHECK (VALUE <> '')", "DROP TYPE D_CODE"},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        TDmnData d(&objs);
        d.Name = "D_CODE";
        d.Schema = "S";
        d.Field->DataType = dt::VarChar;
        d.Field->CharLength = 8;
        // Every creation text must carry the NOT NULL; in the sp_addtype form it is passed as the
        // third argument.
        d.Field->Nullable = false;
        // The check comes with its own parentheses and the writer puts CHECK before it. The MS SQL
        // and ASE forms expected here have no check clause, so those domains are left without one.
        if (c.kind != dbMSSQL && c.kind != dbSybaseASE) d.CheckSource = "(VALUE <> '')";
        EXPECT_EQ(OtherDomainCreateText(d, c.options), c.create) << static_cast<int>(c.kind);
        // The drop gets the same options as the creation, because they choose the form: a domain
        // made with CREATE TYPE goes by DROP TYPE, one made with sp_addtype by sp_droptype.
        EXPECT_EQ(OtherDomainDropText(d, c.options), c.drop) << static_cast<int>(c.kind);
    }
}

}  // namespace
}  // namespace tarnwick::dbc
