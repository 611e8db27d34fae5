// The other kinds' phase comments and texts in a whole run: constraint groups, Oracle sequences,
// MS SQL user types and Oracle types, users and logins dropped on the kinds without logins of
// their own, and the compare set's bits that gate the constraint drops.
#include <gtest/gtest.h>

#include <algorithm>

#include "compare_run.h"
#include "kind_container.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_servers.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;
using testing::AddTypedField;

// Both sides of one kind, each with table T (A INTEGER).
struct Pair {
    explicit Pair(TDatabaseType kind) {
        for (TObjs* o : {&master.Objs, &target.Objs}) {
            o->DatabaseType = kind;
            auto t = std::make_unique<TTblData>(o);
            t->Name = "T";
            AddTypedField(t->Fields, t.get(), "A", dt::Integer);
            o->Tables.Add(std::move(t));
        }
    }
    TCtrData* Constraint(TObjs& o, TCtrData::Kind kind, const std::string& name, const std::string& source = {}) {
        auto c = std::make_unique<TCtrData>(&o);
        c->SetKind(kind);
        c->Name = name;
        c->TableName = "T";
        c->Columns = {"A"};
        c->Source = source;
        return o.Constraints.Add(std::move(c));
    }
    void Generator(TObjs& o, const std::string& name) {
        auto g = std::make_unique<TGnrData>(&o);
        g->Name = name;
        o.Generators.Add(std::move(g));
    }
    void Domain(TObjs& o, const std::string& name) {
        auto d = std::make_unique<TDmnData>(&o);
        d->Name = name;
        d->Field->DataType = dt::Integer;
        o.Domains.Add(std::move(d));
    }
    void Role(TObjs& o, const std::string& name, std::uint8_t kind) {
        auto r = std::make_unique<TRolData>(&o);
        r->Name = name;
        r->RoleKind = kind;
        o.Roles.Add(std::move(r));
    }
    Lines Run(TCmpObjSetType set = kAllCmpObjTypes) {
        TIBSQLExec exec;
        TDBComparer cmp;
        cmp.DBStructureMaster = &master;
        cmp.DBStructureTarget = &target;
        cmp.SQLExec = &exec;
        cmp.CompareObjects = set;
        cmp.Compare();
        Lines out;
        for (const auto& st : exec.Statements()) out.push_back(st->Text);
        return out;
    }
    TDBStructure master, target;
};

// The run's lines from `from` on, `count` of them.
Lines Slice(const Lines& all, const std::string& from, std::size_t count) {
    const auto at = std::find(all.begin(), all.end(), from);
    if (at == all.end()) return {"(no " + from + ")"};
    return Lines(at, at + std::min<std::ptrdiff_t>(count, all.end() - at));
}

TEST(ComparerOtherPhases, OracleConstraintGroupsSequencesAndTypes) {
    Pair p(dbOracle);
    p.Constraint(p.master.Objs, TCtrData::Check, "CK_T", "(A > 0)");
    p.Constraint(p.master.Objs, TCtrData::PrimaryKey, "PK_T");
    p.Constraint(p.master.Objs, TCtrData::NotNull, "C_A");
    p.Generator(p.master.Objs, "S_NEW");
    p.Generator(p.target.Objs, "S_OLD");
    p.Domain(p.master.Objs, "D_NEW");
    p.Domain(p.target.Objs, "D_OLD");
    const Lines run = p.Run();
    // The type's own text is another phase's concern: the comment stands before it, a closing line after.
    const Lines types = Slice(run, "/* Create types... */", 3);
    ASSERT_EQ(types.size(), 3u);
    EXPECT_NE(types[1].find("D_NEW"), std::string::npos);
    EXPECT_EQ(types[2], "");
    EXPECT_EQ(Slice(run, "/* Drop types... */", 3), (Lines{"/* Drop types... */", "DROP TYPE D_OLD", ""}));
    EXPECT_EQ(Slice(run, "/* Create sequence... */", 3),
              (Lines{"/* Create sequence... */", "CREATE SEQUENCE S_NEW\ncache 20", ""}));
    // NOT NULL first, then the keys, then the checks; one closing line for the phase.
    EXPECT_EQ(Slice(run, "/* Create check(not null)... */", 7),
              (Lines{"/* Create check(not null)... */", "ALTER TABLE T MODIFY (A CONSTRAINT C_A NOT NULL)",
                     "/* Create Primary Key... */", "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A)",
                     "/* Create Check... */", "ALTER TABLE T ADD CONSTRAINT CK_T CHECK (A > 0)", ""}));
    EXPECT_EQ(Slice(run, "/* Drop sequence... */", 3), (Lines{"/* Drop sequence... */", "DROP SEQUENCE S_OLD", ""}));
    // Without checks in the set neither NOT NULL nor CHECK constraints are written.
    const Lines noChecks = p.Run(kAllCmpObjTypes & ~(TCmpObjSetType{1} << coCheck));
    EXPECT_EQ(Slice(noChecks, "/* Create check(not null)... */", 1), (Lines{"(no /* Create check(not null)... */)"}));
    EXPECT_EQ(std::count(noChecks.begin(), noChecks.end(), "/* Create Check... */"), 0);
}

TEST(ComparerOtherPhases, MSSQLAndASEDefaultsAndUserTypes) {
    Pair ms(dbMSSQL);
    ms.Constraint(ms.master.Objs, TCtrData::Default, "DF_A", "(0)");
    ms.Domain(ms.master.Objs, "D_NEW");
    ms.Domain(ms.target.Objs, "D_OLD");
    EXPECT_EQ(ms.Run(), (Lines{"/* Create User datatypes... */", "EXEC sp_addtype N'D_NEW', N'INTEGER', N'NULL'", "",
                               "/* Drop user datatypes... */", "DROP TYPE D_OLD", "", "/* Create Default... */",
                               "ALTER TABLE T ADD CONSTRAINT DF_A DEFAULT (0) FOR A", ""}));
    // ASE: no user-type comments; its defaults come in the last group.
    Pair ase(dbSybaseASE);
    ase.Constraint(ase.master.Objs, TCtrData::Default, "DF_A", "(0)");
    ase.Domain(ase.master.Objs, "D_NEW");
    EXPECT_EQ(ase.Run(), (Lines{"EXEC sp_addtype N'D_NEW', N'INTEGER', N'NULL'", "/* Create Default... */",
                                "ALTER TABLE T ADD CONSTRAINT DF_A DEFAULT (0) FOR A", ""}));
}

// A target default or NOT NULL constraint the master lacks goes with the checks' bit.
TEST(ComparerOtherPhases, DefaultsAndNotNullDropWithTheChecks) {
    for (TDatabaseType kind : {dbMSSQL, dbOracle}) {
        Pair p(kind);
        const TCtrData::Kind k = kind == dbMSSQL ? TCtrData::Default : TCtrData::NotNull;
        p.Constraint(p.target.Objs, k, "C_OLD", "(0)");
        const std::string drop = "ALTER TABLE T DROP CONSTRAINT C_OLD";
        const Lines all = p.Run();
        EXPECT_EQ(std::count(all.begin(), all.end(), drop), 1) << ::testing::PrintToString(all);
        const Lines noChecks = p.Run(kAllCmpObjTypes & ~(TCmpObjSetType{1} << coCheck));
        EXPECT_EQ(std::count(noChecks.begin(), noChecks.end(), drop), 0) << ::testing::PrintToString(noChecks);
        const Lines noForeign = p.Run(kAllCmpObjTypes & ~(TCmpObjSetType{1} << coForeignKey));
        EXPECT_EQ(std::count(noForeign.begin(), noForeign.end(), drop), 1) << ::testing::PrintToString(noForeign);
    }
}

// Users, then logins, then roles; MS SQL drops only its users (logins and roles stay).
TEST(ComparerOtherPhases, UsersAndLoginsDroppedBeforeTheRoles) {
    Pair p(dbPostgreSQL);
    p.Role(p.target.Objs, "r1", 0);
    p.Role(p.target.Objs, "l1", 1);
    p.Role(p.target.Objs, "u1", 2);
    const Lines run = p.Run();
    EXPECT_EQ(Slice(run, "/* Dropping users */", 9),
              (Lines{"/* Dropping users */", "DROP ROLE u1", "\n", "/* Dropping logins */", "DROP ROLE l1", "\n",
                     "/* Dropping roles */", "DROP ROLE r1", ""}));
    Pair ms(dbMSSQL);
    ms.Role(ms.target.Objs, "R1", 0);
    ms.Role(ms.target.Objs, "L1", 1);
    ms.Role(ms.target.Objs, "U1", 2);
    EXPECT_EQ(ms.Run(), (Lines{"/* Dropping users */", "exec sp_revokedbaccess @name_in_db = N'U1'", "\n"}));
}

TEST(ComparerOtherPhases, OracleSequenceLimits) {
    TOracleSequence s;
    EXPECT_TRUE(s.NoMaxValue && s.NoMinValue);
    s.SetMaxValue("1000");
    EXPECT_EQ(s.MaxValue, "1000");
    EXPECT_FALSE(s.NoMaxValue);
    s.SetMaxValue("999999999999999999999999999");  // Oracle's own ceiling: none stated
    EXPECT_TRUE(s.NoMaxValue);
    EXPECT_EQ(s.MaxValue, "");
    s.SetCache("0");
    EXPECT_TRUE(s.NoCache);
    EXPECT_EQ(s.Cache, "");
    s.SetCache("50");
    EXPECT_FALSE(s.NoCache);
    s.SetNoCache(true);
    EXPECT_EQ(s.Cache, "");
    TObjs objs;
    objs.DatabaseType = dbOracle;
    TGnrData g(&objs);
    g.Name = "S";
    EXPECT_EQ(OracleSequenceCreateText(g, s), "CREATE SEQUENCE S\nnocache");
}

}  // namespace
}  // namespace tarnwick::dbc
