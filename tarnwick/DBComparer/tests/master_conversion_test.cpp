// A master read from another server kind is converted to the target's kind before matching:
// names, types, defaults, the kinds left out of the comparison, the lists filed again.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/master_conversion.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/tests/compare_run.h"
#include "tarnwick/DBComparer/tests/kind_container.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;

// Files an empty table under `name` and returns a plain pointer to it; the list takes ownership,
// so the pointer stays usable after the move. The schema starts as "dbo", the form a SQL Server
// master has, so tests of other kinds clear or overwrite it where the schema would show in the
// expected text.
TTblData* AddTable(TObjs& objs, const std::string& name) {
    auto t = std::make_unique<TTblData>(&objs);
    t->Name = name;
    t->Schema = "dbo";
    return objs.Tables.Add(std::move(t));
}

// `def` is stored as raw source text, just as a reader would deliver it, with no parentheses or
// quotes removed. Length, precision, scale and subtype are left for the caller to set on the
// returned field.
TFldData* AddField(TTblData* t, const std::string& name, int type, const std::string& def = {}) {
    TFldData* f = testing::AddTypedField(t->Fields, t, name, type);
    f->DefaultSource = def;
    return f;
}

// Runs one SQL Server master through ConvertMaster and checks the converted objects through
// pointers taken beforehand. This works because the conversion changes the objects in place, and
// it also lets the test tell re-filing from copying.
TEST(ComparerMasterConversion, MSSQLToFirebird) {
    TObjs master, target;
    master.DatabaseType = dbMSSQL;
    target.DatabaseType = dbInterBase;
    target.IBServerOptions.SQLServerVersion = st_Firebird_30;
    // The name has 41 characters, ten more than the 31 kept for this target, so the cut leaves
    // A_TABLE_NAME_LONGER_THAN_THIRTY.
    const std::string longName = "A_TABLE_NAME_LONGER_THAN_THIRTY_ONE_CHARS";
    TTblData* t = AddTable(master, longName);
    TFldData* money = AddField(t, "PRICE", dt::Money);
    TFldData* small = AddField(t, "RATE", dt::SmallMoney);
    TFldData* when = AddField(t, "CREATED", dt::DateTime, "((getdate()))");
    TFldData* guid = AddField(t, "ROW_ID", dt::UniqueIdentifier, "(newid())");
    TFldData* flag = AddField(t, "FLAG", dt::Bit, "(1.5)");
    TFldData* name = AddField(t, "NAME", dt::NVarChar);
    name->CharLength = 40;
    TFldData* sys = AddField(t, "OWNER", dt::SysName);
    // The type is given as a bare number and is expected to come out as VARCHAR(38).
    TFldData* geo = AddField(t, "AREA", 25);
    TFldData* qty = AddField(t, "QTY", dt::Integer);
    // In SQL Server a column default can be a constraint of its own. Here QTY has no DefaultSource
    // and its default stands only in this constraint, so the conversion has to find the column by
    // table and column name and move the value over.
    auto c = std::make_unique<TCtrData>(&master);
    c->SetKind(TCtrData::Default);
    c->TableName = longName;
    c->Columns = {"QTY"};
    c->Source = "((0))";
    c->Exists = false;
    TCtrData* def = master.Constraints.Add(std::move(c));
    // The set is both input and output: ConvertMaster takes out the kinds that cannot be compared
    // across the two servers, so it has to start full for the checks below to mean anything.
    TCmpObjSetType set = kAllCmpObjTypes;
    std::vector<std::string> log;
    ASSERT_TRUE(ConvertMaster(master, target, set, [&](const std::string& s) { log.push_back(s); }));
    EXPECT_EQ(log, (std::vector<std::string>{"Convert master-database to IB/FB-database..."}));
    for (TCmpObjType k : {coFunction, coView, coProcedure, coTrigger, coGrant, coDefault})
        EXPECT_FALSE(HasKind(set, k)) << int(k);
    EXPECT_TRUE(HasKind(set, coTable) && HasKind(set, coDomain) && HasKind(set, coIndex));
    EXPECT_EQ(master.DatabaseType, dbInterBase);
    // Re-filed under the cut name, without schema.
    TTblData* cut = master.FindTable(longName.substr(0, 31));
    // Comparing pointers shows that the very same table object was filed again under its new name,
    // not replaced by a copy.
    ASSERT_EQ(cut, t);
    EXPECT_TRUE(t->Schema.empty());
    // Columns carry their table's name themselves, so the cut has to reach them as well.
    EXPECT_EQ(money->ParentName, longName.substr(0, 31));
    EXPECT_EQ(money->TypeText(), "NUMERIC(18,4)");
    EXPECT_EQ(small->TypeText(), "NUMERIC(9,4)");
    EXPECT_EQ(when->TypeText(), "TIMESTAMP");
    EXPECT_EQ(when->DefaultSource, "CURRENT_DATE");
    // newid() is not translated: the column ends up with no default at all.
    EXPECT_EQ(guid->DefaultSource, "");
    EXPECT_EQ(flag->TypeText(), "SMALLINT");
    EXPECT_EQ(flag->DefaultSource, "");  // not a whole number
    EXPECT_EQ(name->TypeText(), "VARCHAR(40) CHARACTER SET UTF8");
    // No length was set on this column; the 256 comes from the conversion of the type itself.
    EXPECT_EQ(sys->TypeText(), "VARCHAR(256) CHARACTER SET UTF8");
    EXPECT_EQ(geo->TypeText(), "VARCHAR(38)");
    // The constraint's "((0))" has lost both pairs of parentheses and now stands as the column's
    // own default.
    EXPECT_EQ(qty->DefaultSource, "0");
    EXPECT_TRUE(def->Exists);

    // Older servers: UNICODE_FSS, and 'TODAY' on InterBase 4 and 5.
    EXPECT_EQ(ConvertDefaultToIB("(GetDate())", st_InterBase_5x), "'TODAY'");
    // Every wrapping pair of parentheses goes, three here, while the quoted literal inside stays
    // as it is.
    EXPECT_EQ(ConvertDefaultToIB("((('x')))", st_Firebird_30), "'x'");
    // The second pair differs in the target's server version, which decides the character set
    // written for national text. The target's kind is left at its default, and the set already
    // narrowed above can be reused because only the column type is checked.
    TObjs m2, t2;
    m2.DatabaseType = dbMSSQL;
    t2.IBServerOptions.SQLServerVersion = st_FireBird_15;
    TFldData* n2 = AddField(AddTable(m2, "T"), "N", dt::NChar);
    n2->CharLength = 2;
    ConvertMaster(m2, t2, set, nullptr);
    EXPECT_EQ(n2->TypeText(), "CHAR(2) CHARACTER SET UNICODE_FSS");
}

// The master's kind is not set, so the test relies on a new TObjs starting out as a Firebird one.
// Each column stands for one rule of the conversion, and the order of the first two matters
// because only one of them may keep a current-time default.
TEST(ComparerMasterConversion, FirebirdToMySQL) {
    TObjs master, target;
    target.DatabaseType = dbMySQL;
    TTblData* t = AddTable(master, "ORDER");
    t->Schema.clear();
    TFldData* a = AddField(t, "CREATED", dt::Timestamp, "'NOW'");
    TFldData* b = AddField(t, "CHANGED", dt::Timestamp, "CURRENT_TIMESTAMP");
    TFldData* c = AddField(t, "DAY", dt::Date, "CURRENT_DATE");
    TFldData* d = AddField(t, "PRICE", dt::Numeric, "2.50");
    d->Precision = 10;
    d->Scale = 2;
    TFldData* e = AddField(t, "QTY", dt::Numeric, "3.0");
    e->Precision = 10;
    e->Scale = 2;
    // Two rules in one column: the space in the name becomes an underscore, and a quoted default
    // passes unchanged. Unlike the table's name, the column's name keeps its upper case.
    TFldData* f = AddField(t, "LINE NO", dt::Integer, "'x'");
    TFldData* g = AddField(t, "NOTE", dt::Blob);
    // Subtype 1 is Firebird's text blob, which is why LONGTEXT is expected and not a binary type.
    g->BlobSubType = 1;
    // MySQL has no domains, so a column based on one must be written with the domain's own type
    // and default. CODE carries only the domain's name, and the expected VARCHAR(8) DEFAULT 'A' is
    // taken entirely from this object.
    auto dom = std::make_unique<TDmnData>(&master);
    dom->Name = "D_CODE";
    dom->Field->DataType = dt::VarChar;
    dom->Field->CharLength = 8;
    dom->Field->DefaultSource = "'A'";
    master.Domains.Add(std::move(dom));
    TFldData* h = AddField(t, "CODE", dt::Domain);
    h->DomainName = "D_CODE";
    auto pk = std::make_unique<TCtrData>(&master);
    pk->SetKind(TCtrData::PrimaryKey);
    pk->Name = "PK_ORDER";
    pk->TableName = "ORDER";
    pk->Columns = {"CREATED"};
    TCtrData* key = master.Constraints.Add(std::move(pk));
    auto ix = std::make_unique<TIdxData>(&master);
    ix->Name = "IX";
    ix->TableName = "ORDER";
    ix->Descending = true;
    TIdxData* index = master.Indices.Add(std::move(ix));
    TCmpObjSetType set = kAllCmpObjTypes;
    ConvertMaster(master, target, set, nullptr);
    EXPECT_FALSE(HasKind(set, coDomain) || HasKind(set, coGenerator) || HasKind(set, coRole));
    // The table is found under a lower-case name with an underscore added; ORDER is a reserved
    // word in MySQL.
    EXPECT_EQ(master.FindTable("order_"), t);
    EXPECT_EQ(a->ParentName, "order_");
    EXPECT_EQ(a->DefaultSource, "CURRENT_TIMESTAMP");
    EXPECT_EQ(b->DefaultSource, "");  // only the first keeps it
    EXPECT_EQ(c->DefaultSource, "");
    // Numeric defaults come out quoted. 2.50 keeps its digits, while 3.0 is a whole number and
    // shrinks to '3'.
    EXPECT_EQ(d->DefaultSource, "'2.50'");
    EXPECT_EQ(e->DefaultSource, "'3'");
    EXPECT_EQ(f->Name, "LINE_NO");
    EXPECT_EQ(f->DefaultSource, "'x'");
    EXPECT_EQ(DataTypeName(g->DataType), "LONGTEXT");
    EXPECT_EQ(DataTypeName(a->DataType), "DATETIME");
    EXPECT_EQ(OtherTypeDef(*h, dbMySQL), "VARCHAR(8) DEFAULT 'A'");
    // A primary key in MySQL is always called PRIMARY, so the master's name for it is dropped.
    EXPECT_TRUE(key->Name.empty());
    EXPECT_EQ(key->TableName, "order");
    EXPECT_EQ(index->TableName, "order");
    EXPECT_FALSE(index->Descending);
}

// The reverse of the SQL Server master above: each column default leaves its column and becomes a
// constraint of kind Default, so the defaults are checked through the constraints' DDL.
TEST(ComparerMasterConversion, ToMSSQLDefaultsBecomeConstraints) {
    TObjs master, target;
    target.DatabaseType = dbMSSQL;
    TTblData* t = AddTable(master, "ORDERS");
    // Written in lower case, so the keyword must be recognised whatever its case to become
    // getdate().
    TFldData* a = AddField(t, "CREATED", dt::Timestamp, "current_timestamp");
    AddField(t, "QTY", dt::Integer, "-1");
    AddField(t, "CODE", dt::VarChar, "'A'");
    AddField(t, "N", dt::Integer, "(5)");
    t->Description = "orders";
    auto fk = std::make_unique<TCtrData>(&master);
    fk->Name = "FK";
    fk->TableName = "ORDERS";
    // The two rules are treated differently: update rule 4 is reset to 0, while delete rule 2
    // passes unchanged.
    fk->UpdateRule = 4;
    fk->DeleteRule = 2;
    TCtrData* key = master.Constraints.Add(std::move(fk));
    TCmpObjSetType set = kAllCmpObjTypes;
    ConvertMaster(master, target, set, nullptr);
    EXPECT_TRUE(t->Description.empty());
    EXPECT_TRUE(a->DefaultSource.empty());
    EXPECT_EQ(DataTypeName(a->DataType), "DATETIME");
    std::vector<std::string> defaults;
    for (const auto& [k, c] : master.Constraints)
        if (c->CtrKind() == TCtrData::Default) defaults.push_back(c->GetDDL());
    // The list follows the iteration order of Constraints, not the order in which the columns were
    // added. The value's form decides the parentheses: 'A' gains one pair, -1 gains two, and (5)
    // loses the pair it had.
    EXPECT_EQ(defaults, (std::vector<std::string>{"ALTER TABLE dbo.ORDERS ADD DEFAULT ('A') FOR CODE",
                                                  "ALTER TABLE dbo.ORDERS ADD DEFAULT ((-1)) FOR QTY",
                                                  "ALTER TABLE dbo.ORDERS ADD DEFAULT (getdate()) FOR CREATED",
                                                  "ALTER TABLE dbo.ORDERS ADD DEFAULT 5 FOR N"}));
    EXPECT_EQ(key->UpdateRule, 0);
    EXPECT_EQ(key->DeleteRule, 2);
}

// Names fold to lower case for PostgreSQL and the schema becomes "public", replacing the "dbo" set
// by AddTable. The Sybase half checks that the owner is filled in instead.
TEST(ComparerMasterConversion, ToPostgreSQLAndSybase) {
    TObjs master, target;
    target.DatabaseType = dbPostgreSQL;
    TTblData* t = AddTable(master, "ORDERS");
    TFldData* a = AddField(t, "CREATED", dt::Timestamp, "'NOW'");
    TFldData* b = AddField(t, "Mixed Name", dt::Blob);
    TCmpObjSetType set = kAllCmpObjTypes;
    ConvertMaster(master, target, set, nullptr);
    EXPECT_EQ(master.FindTable("orders"), t);
    EXPECT_EQ(t->Schema, "public");
    EXPECT_EQ(a->Name, "created");
    EXPECT_EQ(a->DefaultSource, "current_timestamp");
    EXPECT_EQ(b->Name, "Mixed Name");  // needs quoting either way: kept
    EXPECT_EQ(OtherTypeText(*b, dbPostgreSQL), "bytea");
    EXPECT_FALSE(HasKind(set, coRole));

    TObjs m2, t2;
    t2.DatabaseType = dbSybaseASA;
    TTblData* s = AddTable(m2, "ORDERS");
    TFldData* n = AddField(s, "NOTE", dt::Blob);
    n->BlobSubType = 1;
    // A fresh set is needed: the PostgreSQL conversion has already removed roles from the first
    // one, and the check below expects Sybase to keep them.
    TCmpObjSetType set2 = kAllCmpObjTypes;
    ConvertMaster(m2, t2, set2, nullptr);
    EXPECT_EQ(s->OwnerName, "DBA");
    EXPECT_EQ(DataTypeName(n->DataType), "LONG VARCHAR");
    EXPECT_TRUE(HasKind(set2, coRole));
    EXPECT_FALSE(HasKind(set2, coView));

    // Kinds without a conversion leave the master alone.
    TObjs m3, t3;
    m3.DatabaseType = dbInterBase;
    t3.DatabaseType = dbOracle;
    TCmpObjSetType set3 = kAllCmpObjTypes;
    // The false result goes with an untouched set and an unchanged kind, so a caller can go on
    // with the master as it was read.
    EXPECT_FALSE(ConvertMaster(m3, t3, set3, nullptr));
    EXPECT_EQ(set3, kAllCmpObjTypes);
    EXPECT_EQ(m3.DatabaseType, dbInterBase);
}

// Checks that the comparer runs the conversion itself. The two callbacks fill the structures in
// place of real readers, and the conversion must come after both, since it needs the target's
// kind, but before tables are matched.
TEST(ComparerMasterConversion, ExtractStructuresConvertsTheMaster) {
    // Declared ahead of the comparer, which holds plain pointers to them, so they outlive it.
    TDBStructure master, target;
    TDBComparer cmp;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    std::vector<std::string> log;
    cmp.OnLogNextLine = [&](const std::string& s) { log.push_back(s); };
    cmp.ExtractTarget = [](TDBStructure& s, TMsgManager&) {
        s.Objs.DatabaseType = dbInterBase;
        AddTable(s.Objs, "ORDERS");
        return true;
    };
    cmp.ExtractMaster = [](TDBStructure& s, TMsgManager&) {
        s.Objs.DatabaseType = dbMSSQL;
        AddField(AddTable(s.Objs, "ORDERS"), "PRICE", dt::Money);
        return true;
    };
    ASSERT_TRUE(cmp.ExtractStructures());
    EXPECT_EQ(log, (std::vector<std::string>{"Convert master-database to IB/FB-database..."}));
    EXPECT_EQ(master.Objs.DatabaseType, dbInterBase);
    EXPECT_FALSE(HasKind(cmp.CompareObjects, coView));
    // The link between the two tables shows that matching has run on the converted master.
    EXPECT_EQ(master.Objs.FindTable("ORDERS")->Counterpart, target.Objs.FindTable("ORDERS"));
}

}  // namespace
}  // namespace tarnwick::dbc

namespace tarnwick::dbc {
namespace {

using testing::RunCompare;

// A whole run on structures of another kind takes that kind's head, column forms and phases.
TEST(ComparerRunOtherKinds, PostgreSQLAndMSSQLTargets) {
    // Gives both sides the same single-column table, so the column's type is the only difference
    // between them apart from the objects added afterwards.
    auto build = [](TDBStructure& s, TDatabaseType kind, int type) {
        s.Objs.DatabaseType = kind;
        TTblData* t = AddTable(s.Objs, "orders");
        t->Schema = "public";
        AddField(t, "qty", type);
    };
    {
        TDBStructure master, target;
        build(master, dbPostgreSQL, dt::BigInt);
        build(target, dbPostgreSQL, dt::Integer);
        auto op = std::make_unique<TOprData>(&master.Objs);
        op->Schema = "public";
        op->Name = "##";
        op->Procedure = "f";
        op->LeftArg = "int";
        op->RightArg = "int";
        master.Objs.Other.PG.Operators.push_back(std::move(op));
        auto cnv = std::make_unique<TCnvData>(&target.Objs);
        cnv->Schema = "public";
        cnv->Name = "c";
        target.Objs.Other.PG.Conversions.push_back(std::move(cnv));
        // The order is part of the check: the operator found only in the master is created first,
        // then the column is altered, and the conversion found only in the target is dropped last.
        EXPECT_EQ(RunCompare(master, target, false), (std::vector<std::string>{
                             "CREATE OPERATOR public.##(\nPROCEDURE = f,\nLEFTARG = int,\nRIGHTARG = int)",
                             "ALTER TABLE public.orders ALTER COLUMN qty TYPE bigint", "DROP CONVERSION public.c"}));
    }
    {
        TDBStructure master, target;
        build(master, dbMSSQL, dt::BigInt);
        build(target, dbMSSQL, dt::Integer);
        // The name in the expected USE line comes from the target, where the script will run; the
        // master's is left unset.
        target.Objs.ConnectionOptions.DatabaseName = "shop";
        auto d = std::make_unique<TDefData>(&master.Objs);
        d->Name = "D_ZERO";
        d->Value = "0";
        master.Objs.Other.Defaults.push_back(std::move(d));
        // PUBLIC is a reserved word in Transact-SQL, so the schema appears in brackets while
        // orders and qty stay bare.
        EXPECT_EQ(RunCompare(master, target, true), (std::vector<std::string>{"USE shop", "/* Create Default... */", "CREATE DEFAULT [D_ZERO] AS 0",
                                                   "\n", "ALTER TABLE [public].orders ALTER COLUMN qty BIGINT NULL"}));
    }
}

TEST(ComparerRunOtherKinds, MySQLMovesColumnsInPlace) {
    TDBStructure master, target;
    for (TDBStructure* s : {&master, &target}) s->Objs.DatabaseType = dbMySQL;
    TTblData* m = AddTable(master.Objs, "ORDERS");
    TTblData* t = AddTable(target.Objs, "ORDERS");
    // Without this the "dbo" from AddTable would remain as the tables' schema, while the expected
    // statements name the table alone.
    m->Schema.clear();
    t->Schema.clear();
    for (const char* n : {"B", "A"}) AddField(m, n, dt::Integer);
    for (const char* n : {"A", "B"}) AddField(t, n, dt::Integer);
    // Statements follow the master's column order, B then A, so each AFTER names a column that has
    // already been placed.
    EXPECT_EQ(RunCompare(master, target, false), (std::vector<std::string>{
                                                     "ALTER TABLE ORDERS MODIFY COLUMN B INTEGER FIRST",
                                                     "ALTER TABLE ORDERS MODIFY COLUMN A INTEGER AFTER B"}));
    // PostgreSQL has no way to move a column: nothing is written.
    for (TDBStructure* s : {&master, &target}) s->Objs.DatabaseType = dbPostgreSQL;
    EXPECT_TRUE(RunCompare(master, target, false).empty());
}

}  // namespace
}  // namespace tarnwick::dbc
