// Schemas and Sybase ASA publications: their texts and the phases that create,
// re-create and drop them.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/schema_objects.h"
#include "tarnwick/DBComparer/table.h"
#include "tarnwick/DBComparer/tests/statement_texts.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

using testing::Texts;

// Checks the exact DDL of schemas and publications, and the statements that turn a target's set of
// them into the master's. The tests build TObjs in memory with the two Add helpers and set
// DatabaseType first, since quoting and clauses follow it. In the phase tests MatchSchemaObjects
// pairs both sides before the phases write to a TIBSQLExec, whose texts are compared as one
// ordered list. The helpers return plain pointers to objects the TObjs owns, so these are valid
// only as long as it lives.
TSchData* AddSchema(TObjs& objs, const std::string& name, const std::string& owner = {},
                    const std::string& description = {}) {
    auto s = std::make_unique<TSchData>(&objs);
    s->Name = name;
    s->SchemaOwner = owner;
    s->Description = description;
    // Taken before the move, which leaves s empty.
    auto* r = s.get();
    objs.Other.Schemas.Schemas.push_back(std::move(s));
    return r;
}

// The owner comes before the name here, the other way round from AddSchema. An article is an
// owner, a table and its columns; an empty column list publishes the table without naming columns,
// as in TABLE joe.items.
TPblData* AddPublication(TObjs& objs, const std::string& owner, const std::string& name,
                         std::vector<TPblArtData> articles) {
    auto p = std::make_unique<TPblData>(&objs);
    p->OwnerName = owner;
    p->Name = name;
    p->Articles = std::move(articles);
    auto* r = p.get();
    objs.Other.Schemas.Publications.push_back(std::move(p));
    return r;
}

TEST(ComparerSchemaObjects, SchemaTexts) {
    struct Case {
        TDatabaseType kind;
        std::string name, owner, create, drop;
    };
    // AUTHORIZATION is written only for MSSQL, and only when the owner is given and differs from
    // the schema's name. Quoting depends on the kind: brackets on MSSQL for a name with a space,
    // double quotes on Oracle for one with mixed case.
    const Case cases[] = {
        {dbMSSQL, "sales", "bob", "CREATE SCHEMA sales AUTHORIZATION bob", "DROP SCHEMA sales"},
        {dbMSSQL, "sales", "sales", "CREATE SCHEMA sales", "DROP SCHEMA sales"},
        {dbMSSQL, "my sales", "", "CREATE SCHEMA [my sales]", "DROP SCHEMA [my sales]"},
        {dbPostgreSQL, "sales", "bob", "CREATE SCHEMA sales", "DROP SCHEMA sales"},
        {dbOracle, "Sales", "bob", "CREATE SCHEMA \"Sales\"", "DROP SCHEMA \"Sales\""},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        const TSchData* s = AddSchema(objs, c.name, c.owner);
        EXPECT_EQ(s->GetDDL(), c.create) << c.name;
        EXPECT_EQ(s->DropText(), c.drop) << c.name;
    }
}

TEST(ComparerSchemaObjects, PublicationText) {
    TObjs objs;
    objs.DatabaseType = dbSybaseASA;
    const TPblData* p = AddPublication(objs, "DBA", "pub1",
                                       {{"DBA", "customer", {"id", "name"}}, {"joe", "items", {}}});
    // The layout is compared to the byte: lines end in CRLF, and the comma between two articles is
    // followed by a space before the line end.
    EXPECT_EQ(p->GetDDL(),
              "CREATE PUBLICATION DBA.pub1 (\r\n"
              "    TABLE DBA.customer(id, name), \r\n"
              "    TABLE joe.items\r\n"
              ")");
    EXPECT_EQ(p->DropText(), "DROP PUBLICATION DBA.pub1");
}

// Each kind leaves its own built-in schemas alone and treats the other's as ordinary. On
// PostgreSQL public is skipped, while dbo is created and guest dropped; on MSSQL dbo and guest are
// left as they are, and public is created.
TEST(ComparerSchemaObjects, SchemaPhases) {
    for (TDatabaseType kind : {dbPostgreSQL, dbMSSQL}) {
        TObjs m, t;
        m.DatabaseType = t.DatabaseType = kind;
        m.Other.Options.MSSQLServerVersion = "15.0";
        AddSchema(m, "public", "postgres");
        AddSchema(m, "dbo", "dbo");
        AddSchema(m, "sales", "bob", "Sales it's");
        AddSchema(m, "stock", "bob", "new text");
        // Pairs with the master's stock despite the letter case, so it is neither created nor
        // dropped and only its description changes.
        AddSchema(t, "STOCK", "bob", "old text");
        AddSchema(t, "old", "bob");
        AddSchema(t, "guest", "guest");
        MatchSchemaObjects(m.Other.Schemas, t.Other.Schemas);
        TIBSQLExec exec;
        CreateSchemas(exec, m.Other.Schemas);
        DropSchemas(exec, t.Other.Schemas);
        // Creates follow the master's order, each description comes right after its schema, and
        // drops come last. Reserved words depend on the kind too: old is quoted on PostgreSQL but
        // not on MSSQL, and public is bracketed on MSSQL.
        const Lines expected =
            kind == dbPostgreSQL
                ? Lines{"CREATE SCHEMA dbo", "CREATE SCHEMA sales", "COMMENT ON SCHEMA sales IS 'Sales it''s'",
                        "COMMENT ON SCHEMA stock IS 'new text'", "DROP SCHEMA \"old\"", "DROP SCHEMA guest"}
                : Lines{"CREATE SCHEMA [public] AUTHORIZATION postgres", "CREATE SCHEMA sales AUTHORIZATION bob",
                        "exec sys.sp_addextendedproperty @name=N'MS_Description', @value=N'Sales it''s', "
                        "@level0type=N'SCHEMA', @level0name=N'sales'",
                        // The target's STOCK holds a description: it is changed, not added.
                        "exec sys.sp_updateextendedproperty @name=N'MS_Description', @value=N'new text', "
                        "@level0type=N'SCHEMA', @level0name=N'stock'",
                        "DROP SCHEMA old"};
        EXPECT_EQ(Texts(exec), expected) << static_cast<int>(kind);
        // One kind without schemas is checked in each round, so both are covered once the loop
        // ends.
        EXPECT_FALSE(HasSchemas(kind == dbPostgreSQL ? dbInterBase : dbSybaseASA));
    }
}

// A publication that differs, here columns x against x, y, is dropped and created again rather
// than altered. One that matches apart from letter case yields no statement.
TEST(ComparerSchemaObjects, PublicationPhases) {
    TObjs m, t;
    m.DatabaseType = t.DatabaseType = dbSybaseASA;
    AddPublication(m, "DBA", "same", {{"DBA", "a", {}}});
    AddPublication(m, "DBA", "changed", {{"DBA", "a", {"x", "y"}}});
    AddPublication(m, "DBA", "new", {{"DBA", "b", {}}});  // NEW is reserved on ASA
    AddPublication(m, "DBA", "ontable", {{"DBA", "c", {}}});
    AddPublication(t, "dba", "SAME", {{"dba", "A", {}}});  // names alike but for letter case
    AddPublication(t, "DBA", "changed", {{"DBA", "a", {"x"}}});
    AddPublication(t, "DBA", "gone", {{"DBA", "a", {}}});
    TPblData* ontable = AddPublication(t, "DBA", "ontable", {{"DBA", "c", {}}});
    TTblData table(&t);
    table.Name = "c";
    // Linked by hand, because DropPublicationsOf finds the publications to drop through the tables
    // they depend on.
    AddDependency(ontable, &table, "");
    MatchSchemaObjects(m.Other.Schemas, t.Other.Schemas);

    TIBSQLExec exec;
    // The table is re-created: its publication goes before it and comes back after.
    DropPublicationsOf(exec, t.Other.Schemas, [&](const TDbObj* o) { return o == &table; });
    PublicationPhases(exec, m.Other.Schemas, t.Other.Schemas);
    // ontable is alike on both sides, yet it is created at the end because it was dropped for its
    // table, and it is dropped only once. gone is dropped before changed, although it was added
    // after it.
    EXPECT_EQ(Texts(exec), (Lines{"DROP PUBLICATION DBA.ontable", "DROP PUBLICATION DBA.gone",
                                  "DROP PUBLICATION DBA.changed",
                                  "CREATE PUBLICATION DBA.changed (\r\n    TABLE DBA.a(x, y)\r\n)",
                                  "CREATE PUBLICATION DBA.\"NEW\" (\r\n    TABLE DBA.b\r\n)",
                                  "CREATE PUBLICATION DBA.ontable (\r\n    TABLE DBA.c\r\n)"}));
    // table is destroyed before t, whose list owns ontable, so the link between them has to be
    // undone while both still exist.
    UnlinkDependencies(ontable);
}

}  // namespace
}  // namespace tarnwick::dbc
