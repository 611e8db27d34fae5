// What the other server kinds add to the shared vocabulary: string literals, the local table
// formats' quoting, schema-qualified keys and captions, names upper-cased on MS SQL, the options'
// defaults and resets.
#include <gtest/gtest.h>

#include <algorithm>

#include "compare_run.h"
#include "kind_container.h"
#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {
namespace {

using testing::KindContainer;

// The literal expected for a character depends on the server. A quote is doubled everywhere but
// MySQL, which puts a backslash before it. PostgreSQL writes a backslash as \x5c, while MS SQL
// leaves it alone, so a\b' becomes 'a\b'''.
TEST(ServerKinds, StringLiteralsEscapeAsEachServerReadsThem) {
    using enum TDatabaseType;
    struct Case {
        TDatabaseType kind;
        std::string text, literal;
    };
    // The two texts holding a zero byte are built with an explicit length, 17 and 11, since a
    // plain C string would end at that byte. They also show how the servers part ways on control
    // characters: MySQL escapes line feed and carriage return as \n and \r, PostgreSQL leaves both
    // raw and writes the zero byte as \x00.
    const Case cases[] = {
        {dbInterBase, "it's", "'it''s'"},
        {dbMySQL, "it's", "'it\\'s'"},
        {dbPostgreSQL, "it's", "'it''s'"},
        {dbMySQL, std::string("a\0b\bc\td\ne\rf\x1ag\"h\\i", 17), "'a\\0b\\bc\\td\\ne\\rf\\zg\\\"h\\\\i'"},
        {dbPostgreSQL, "\\", "'\\x5c'"},
        {dbPostgreSQL, std::string("a\bb\tc\0d\ne\rf", 11), "'a\\bb\\tc\\x00d\ne\rf'"},
        {dbMSSQL, "a\\b'", "'a\\b'''"},
    };
    // A scoped enum has no stream output of its own, so the kind is cast to its number for the
    // failure text.
    for (const Case& c : cases) EXPECT_EQ(QuoteLiteral(c.text, c.kind), c.literal) << static_cast<int>(c.kind);
}

TEST(ServerKinds, LocalTableFormatsQuoteTheirReservedWordsOnly) {
    // The reserved word is found whatever its case, and the name goes between the quotes exactly
    // as given: "Date", "autoinc" and "YEAR" are all quoted without being folded.
    for (TDatabaseType kind : {TDatabaseType::dbParadox, TDatabaseType::dbDBASE}) {
        EXPECT_EQ(QuoteObjectName("Date", kind, st_Firebird_30, 3), "\"Date\"");
        EXPECT_EQ(QuoteObjectName("autoinc", kind, st_Firebird_30, 3), "\"autoinc\"");
        EXPECT_EQ(QuoteObjectName("rdb$db_key", kind, st_Firebird_30, 3), "\"rdb$db_key\"");
        EXPECT_EQ(QuoteObjectName("YEAR", kind, st_Firebird_30, 3), "\"YEAR\"");
        // Nothing but the table is tested: blanks and lower case stay as they are.
        EXPECT_EQ(QuoteObjectName("my table", kind, st_Firebird_30, 3), "my table");
        // Only a whole name counts as a reserved word: DATES begins with DATE and still stays
        // bare.
        EXPECT_EQ(QuoteObjectName("DATES", kind, st_Firebird_30, 3), "DATES");
    }
    // These two kinds have no quoting here even for DATE, which Paradox and dBASE do quote.
    for (TDatabaseType kind : {TDatabaseType::dbPervasiveSQL, TDatabaseType::dbMSAccess})
        EXPECT_EQ(QuoteObjectName("DATE", kind, st_Firebird_30, 3), "DATE");
}

TEST(ServerKinds, KeysAndCaptionsNameTheSchemaOrOwner) {
    using enum TDatabaseType;
    struct Case {
        TDatabaseType kind;
        const char* key;
        const char* caption;
    };
    // Key and caption are separate rules. With schema sales and owner dba, four kinds put the
    // schema in the key, but in the caption Oracle shows the bare name and Sybase ASA the owner,
    // dba.T. PostgreSQL and InterBase show T in both, so there the schema tells nothing apart.
    for (const Case& c : {Case{dbMSSQL, "sales.T", "sales.T"}, Case{dbOracle, "sales.T", "T"},
                          Case{dbDB2, "sales.T", "sales.T"}, Case{dbSybaseASA, "sales.T", "dba.T"},
                          Case{dbPostgreSQL, "T", "T"}, Case{dbInterBase, "T", "T"}}) {
        KindContainer k(c.kind);
        // Switched on for every kind, though it is an MS SQL option, so that the MS SQL row can
        // expect its names in the case written here.
        k.objs.Other.Options.Versions.MSSQLCompareOptions.CaseSensitiveIdentifiers = true;
        TTblData* t = k.Table("T");
        t->Schema = "sales";
        t->OwnerName = "dba";
        EXPECT_EQ(t->GetKey(), c.key) << static_cast<int>(c.kind);
        EXPECT_EQ(t->GetCaption(), c.caption) << static_cast<int>(c.kind);
    }
    // Two tables of one name in two schemas are two objects.
    KindContainer ms(dbMSSQL);
    // These tables are built by hand because name and schema must both be set before Add: the two
    // objects then already differ when the container takes them. A null from Add stops the test.
    for (const char* schema : {"a", "b"}) {
        auto t = std::make_unique<TTblData>(&ms.objs);
        t->Name = "T";
        t->Schema = schema;
        ASSERT_NE(ms.objs.Tables.Add(std::move(t)), nullptr);
    }
    EXPECT_EQ(ms.objs.Tables.Count(), 2u);
    // An MS SQL field's caption is its name; an unnamed object shows its replacement name.
    TTblData* t = ms.Table("U");
    TFldData* f = ms.Field(t, "C", 8);
    // The field gets a schema of its own to show that the caption passes over it: C, not a.C.
    f->Schema = "a";
    EXPECT_EQ(f->GetCaption(), "C");
    // Name is left unset, so the caption has only AltName to fall back on.
    TCtrData c(&ms.objs);
    c.AltName = "INTEG_1";
    EXPECT_EQ(c.GetCaption(), "INTEG_1");
}

// One dependency is changed step by step, and each caption builds on the state left before it.
// Without RefObject the plain Name shows; with it, the caption of the object referred to, s.T.
// Marked brings back the plain Name behind a (+/-) prefix, and a FieldName then replaces that
// prefix by a (field: A) suffix. Reordering the steps changes what is tested.
TEST(ServerKinds, DependencyCaptions) {
    KindContainer ms(TDatabaseType::dbMSSQL);
    TTblData* t = ms.Table("T");
    t->Schema = "s";
    TDependObj d;
    d.Name = "T";
    EXPECT_EQ(d.GetCaption(), "T");
    d.RefObject = t;
    EXPECT_EQ(d.GetCaption(), "s.T");
    d.Marked = true;
    EXPECT_EQ(d.GetCaption(), "(+/-) T");
    d.FieldName = "A";
    EXPECT_EQ(d.GetCaption(), "T (field: A)");
}

// The folding is done in SetName and SetSchema, at the time of the call. Code that assigns Name
// directly, as the other tests do, goes round it and keeps the case given.
TEST(ServerKinds, MSSQLNamesUpperCasedUnlessCaseSensitive) {
    KindContainer ms(TDatabaseType::dbMSSQL);
    TTblData t(&ms.objs);
    t.SetName("Orders");
    t.SetSchema("Sales");
    EXPECT_EQ(t.Name, "ORDERS");
    EXPECT_EQ(t.Schema, "SALES");
    // The object sees the changed option through the container it was made with, so the next
    // SetName keeps Orders as written. Names set earlier are not restored by the switch; they have
    // to be set again.
    ms.objs.Other.Options.Versions.MSSQLCompareOptions.CaseSensitiveIdentifiers = true;
    t.SetName("Orders");
    EXPECT_EQ(t.Name, "Orders");
    KindContainer my(TDatabaseType::dbMySQL);
    TTblData u(&my.objs);
    u.SetName("Orders");
    EXPECT_EQ(u.Name, "Orders");
}

TEST(ServerKinds, KindsAndVersionsKeepTheirNumbers) {
    using enum TDatabaseType;
    // The position in this array is the number expected of each kind, from 0 for dbAbstract to 13
    // for dbCustomOLEDB. The bound of the loop below is the array's length, so the two have to
    // grow together.
    const TDatabaseType kinds[] = {dbAbstract, dbInterBase, dbSybaseASA,    dbMySQL,    dbOracle,
                                   dbMSSQL,    dbPostgreSQL, dbDB2,         dbSybaseASE, dbPervasiveSQL,
                                   dbMSAccess, dbParadox,   dbDBASE,        dbCustomOLEDB};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(static_cast<int>(kinds[i]), i);
    EXPECT_EQ(st_MSSQL2005, 1);
    EXPECT_EQ(st_ASA9, 4);
    EXPECT_EQ(st_MySQL_5x, 2);
    EXPECT_EQ(st_Oracle_10x, 3);
    EXPECT_EQ(st_PostgreSQL_8x, 1);
    EXPECT_EQ(ptLocal, 3);
}

TEST(ServerKinds, OptionDefaultsAndResets) {
    // Either sign is enough for the version 6 features. InterBase 5 with the default ODS has none,
    // the same version with ODS 10 has them, and so has InterBase 6 with ODS 9.
    TIBServerOptions ib;
    ib.SQLServerVersion = st_InterBase_5x;
    EXPECT_FALSE(ib.HasVersion6Features());
    ib.DatabaseOptions.ODSMajor = 10;
    EXPECT_TRUE(ib.HasVersion6Features());
    ib.DatabaseOptions.ODSMajor = 9;
    ib.SQLServerVersion = st_InterBase_6x;
    EXPECT_TRUE(ib.HasVersion6Features());

    // Reset does not return to the state of a new object: a new one starts with ptTCP, a reset one
    // has ptLocal. The other members checked below do end up empty, zero or false.
    TConnectionOptions c;
    EXPECT_EQ(c.Port, 0);
    EXPECT_EQ(c.Protocol, ptTCP);
    EXPECT_FALSE(c.UseWindowsAuthentication);
    c.HostName = "db1";
    c.Port = 3050;
    c.ConnectionString = "x";
    c.UseWindowsAuthentication = true;
    c.Reset();
    EXPECT_EQ(c.Protocol, ptLocal);
    EXPECT_EQ(c.Port, 0);
    // The joined text is empty only if each of the three parts is, so one check covers them all.
    EXPECT_EQ(c.HostName + c.ConnectionString + c.UserName, "");
    EXPECT_FALSE(c.UseWindowsAuthentication);

    TOtherVersions v;
    EXPECT_EQ(v.MSSQL, st_MSSQL2000);
    EXPECT_EQ(v.MySQL, st_MySQL_5x);
    EXPECT_EQ(v.ASA, st_ASA9);
    EXPECT_EQ(v.Oracle, st_Oracle_10x);
    EXPECT_EQ(v.PostgreSQL, st_PostgreSQL_8x);
    EXPECT_EQ(v.DB2, st_DB2_8x);
    EXPECT_FALSE(v.MSSQLCompareOptions.IgnoreFileGroup);
    EXPECT_TRUE(v.MSSQLCompareOptions.IgnoreSysName);
    EXPECT_FALSE(v.MSSQLCompareOptions.CaseSensitiveIdentifiers);
    EXPECT_TRUE(v.MySQLCaseSensitiveIdentifiers);
    EXPECT_TRUE(v.ASECompareOptions.CompareDBOptions);
    // The braces fill the members by position, so this line depends on their order in the struct.
    // The first three values are the opposite of the defaults checked above; otherwise the reset
    // would have nothing to show.
    v.MSSQLCompareOptions = {true, false, true, true};
    v.Reset();
    // The reset gives back the first three; the column-position switch stays.
    EXPECT_FALSE(v.MSSQLCompareOptions.IgnoreFileGroup);
    EXPECT_TRUE(v.MSSQLCompareOptions.IgnoreSysName);
    EXPECT_FALSE(v.MSSQLCompareOptions.CaseSensitiveIdentifiers);
    EXPECT_TRUE(v.MSSQLCompareOptions.UpdateColumnPosition);

    TScriptOptions s;
    EXPECT_TRUE(s.GenerateScript && s.Connect && s.SQLDialect && s.DBCharSet);
    EXPECT_FALSE(s.LocalSQL);
}

}  // namespace
}  // namespace tarnwick::dbc

namespace tarnwick::dbc {
namespace {

using testing::KindContainer;

// Name, schema and type are filled in before Add, after which the container owns the domain. The
// pointer returned is for use only and must not outlive the KindContainer.
TDmnData* AddDomain(KindContainer& k, const char* name, const char* schema = "") {
    auto d = std::make_unique<TDmnData>(&k.objs);
    d->Name = name;
    d->Schema = schema;
    d->Field->DataType = dt::Integer;
    return k.objs.Domains.Add(std::move(d));
}

TEST(ServerKinds, UserTypesOfTheOtherKinds) {
    KindContainer ms(TDatabaseType::dbMSSQL);
    // XML schema collections need SQL Server 9.0 or later, so the version is set before any
    // statement is asked for.
    ms.objs.Other.Options.MSSQLServerVersion = "9.0";
    TDmnData* xml = AddDomain(ms, "Orders", "dbo");
    xml->BaseTypeText = "XML SCHEMA COLLECTION";
    // The text mixes both kinds of quote on purpose. Within the N'...' literal the single ones are
    // doubled, a='1' becoming a=''1'', while the double ones pass through untouched.
    xml->XmlSchemaText = "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><x a='1'/></xsd:schema>";
    xml->Description = "Order's";
    EXPECT_EQ(RunCreateText(*xml),
              "CREATE XML SCHEMA COLLECTION dbo.Orders AS N'<xsd:schema "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><x a=''1''/></xsd:schema>'");
    EXPECT_EQ(RunDropText(*xml), "DROP XML SCHEMA COLLECTION dbo.Orders");
    EXPECT_NE(GetDescriptionStatement(*xml).find("@level1type=N'XML SCHEMA COLLECTION', @level1name=N'Orders'"),
              std::string::npos)
        << GetDescriptionStatement(*xml);
    TDmnData* derived = AddDomain(ms, "Qty", "dbo");
    derived->DerivedType = true;
    // Only the start is compared: the base type written after FROM is left open.
    EXPECT_EQ(RunCreateText(*derived).rfind("CREATE TYPE dbo.Qty FROM ", 0), 0u) << RunCreateText(*derived);

    KindContainer ora(TDatabaseType::dbOracle);
    TDmnData* point = AddDomain(ora, "POINT");
    auto type = std::make_shared<TOracleObjectType>();
    // Attributes holds a plain pointer to this local field, so the field has to stay alive until
    // the last RunCreateText of the type.
    TFldData x(&ora.objs);
    x.Name = "X";
    x.DataType = dt::Number;
    type->Attributes.push_back(&x);
    point->OracleType = type;
    EXPECT_EQ(RunCreateText(*point).rfind("CREATE OR REPLACE TYPE POINT", 0), 0u) << RunCreateText(*point);
    EXPECT_EQ(RunCreateText(*point).find("CREATE DOMAIN"), std::string::npos);

    KindContainer pg(TDatabaseType::dbPostgreSQL);
    TDmnData* box = AddDomain(pg, "box2", "public");
    auto options = std::make_shared<TPGTypeOptions>();
    // A PostgreSQL base type cannot be created without an input and an output function, so both
    // are named.
    options->Input = "box2_in";
    options->Output = "box2_out";
    box->PGType = options;
    EXPECT_EQ(RunCreateText(*box).rfind("CREATE TYPE box2", 0), 0u) << RunCreateText(*box);
    EXPECT_EQ(RunDropText(*box), "DROP TYPE public.box2");
}

TEST(ServerKinds, FunctionsAreDescribedAsFunctions) {
    using enum TDatabaseType;
    struct Case {
        TDatabaseType kind;
        const char* text;
    };
    // The Oracle row also pins the quoting: lower-case dbo needs quotes to keep its case there,
    // while F goes bare. For Sybase ASA only the opening words are compared.
    for (const Case& c : {Case{dbMSSQL, "@level1type=N'FUNCTION', @level1name=N'F'"}, Case{dbSybaseASA, "COMMENT ON FUNCTION "},
                          Case{dbOracle, "COMMENT ON FUNCTION \"dbo\".F IS"}}) {
        KindContainer k(c.kind);
        k.objs.Other.Options.MSSQLServerVersion = "9.0";
        k.objs.Other.Options.Versions.MSSQLCompareOptions.CaseSensitiveIdentifiers = true;
        auto p = std::make_unique<TPrcData>(&k.objs);
        p->Name = "F";
        p->Schema = "dbo";
        p->IsFunction = true;
        p->Description = "d";
        TPrcData* f = k.objs.Procedures.Add(std::move(p));
        EXPECT_NE(GetDescriptionStatement(*f).find(c.text), std::string::npos) << GetDescriptionStatement(*f);
        // The same object, now a procedure, must lose the word FUNCTION altogether. This proves
        // that the kind written follows the flag and is not fixed.
        f->IsFunction = false;
        EXPECT_EQ(GetDescriptionStatement(*f).find("FUNCTION"), std::string::npos) << GetDescriptionStatement(*f);
    }
}

// MS SQL column defaults come after the procedures; Oracle NOT NULL constraints before the keys.
TEST(ServerKinds, DefaultAndNotNullConstraintsAreWritten) {
    for (TDatabaseType kind : {TDatabaseType::dbMSSQL, TDatabaseType::dbOracle}) {
        TDBStructure master, target;
        master.Objs.DatabaseType = target.Objs.DatabaseType = kind;
        // Both sides get the same table, so the constraints added to the master alone are the only
        // differences to be written.
        for (TObjs* o : {&master.Objs, &target.Objs}) {
            auto t = std::make_unique<TTblData>(o);
            t->Name = "T";
            testing::AddTypedField(t->Fields, t.get(), "A", dt::Integer);
            o->Tables.Add(std::move(t));
        }
        // The key goes into the master before C_A. For Oracle the NOT NULL must nevertheless come
        // out first, so the order of the statements cannot simply be that of insertion.
        auto pk = std::make_unique<TCtrData>(&master.Objs);
        pk->Name = "PK_T";
        pk->SetKind(TCtrData::PrimaryKey);
        pk->TableName = "T";
        pk->Columns = {"A"};
        master.Objs.Constraints.Add(std::move(pk));
        auto c = std::make_unique<TCtrData>(&master.Objs);
        c->SetKind(kind == TDatabaseType::dbMSSQL ? TCtrData::Default : TCtrData::NotNull);
        c->Name = "C_A";
        c->TableName = "T";
        c->Columns = {"A"};
        c->Source = "(0)";
        master.Objs.Constraints.Add(std::move(c));
        const std::vector<std::string> texts = testing::RunCompare(master, target, false);
        const std::string want = kind == TDatabaseType::dbMSSQL ? "ALTER TABLE T ADD CONSTRAINT C_A DEFAULT (0) FOR A"
                                                                : "ALTER TABLE T MODIFY (A CONSTRAINT C_A NOT NULL)";
        const auto at = std::find(texts.begin(), texts.end(), want);
        const auto key = std::find_if(texts.begin(), texts.end(),
                                      [](const std::string& t) { return t.find("PRIMARY KEY") != std::string::npos; });
        ASSERT_NE(at, texts.end()) << ::testing::PrintToString(texts);
        ASSERT_NE(key, texts.end());
        // One comparison serves both kinds: for Oracle the constraint must stand before the key,
        // for MS SQL it must not. Both iterators were checked against the end first, as a missing
        // text would make the comparison meaningless.
        EXPECT_EQ(at < key, kind == TDatabaseType::dbOracle);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), want), 1);
    }
}

}  // namespace
}  // namespace tarnwick::dbc
