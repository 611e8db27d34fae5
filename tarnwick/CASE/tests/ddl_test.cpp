// DDL texts of the model's objects, and the script producer over the real block parser and source
// splitter (the block runs themselves are tested through uvac_CreateModelScript).
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/script_producer.h"
#include "tarnwick/CASE/stored_source.h"
#include "tarnwick/CASE/table.h"
#include "tarnwick/block/code_formatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace tarnwick::model;

namespace {

// Lends the producer the real source splitter but no blocks: PrepareBlock throws, so the tests
// here keep to models that need no block run.
class ParserServices final : public ModelScriptServices {
public:
    std::unique_ptr<ModelBlock> PrepareBlock(const std::string&) override { throw ModelError("no blocks here"); }
    ModuleParts SplitModuleSource(const std::string& source) override {
        auto p = tarnwick::block::SplitModuleSource(source);
        return {p.parameters, p.returns, p.declarations, p.body};
    }
    std::int32_t HandleOf(ModelObjectRef) override { return 0; }
};

// Returns the position so that two calls can be compared for order. A missing text is reported
// here and yields npos, the largest value, so on the right of EXPECT_LT the comparison itself may
// still pass, but the test has failed already.
std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0) {
    const std::size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << what;
    return at;
}

// A view to generate, made by "CREATE VIEW name AS query".
void AddView(TDocument& d, const std::string& name, const std::string& query) {
    // The name is put into the statement bare, so this helper suits only names that need no
    // quotes.
    auto v = TCaseView::CreateNew(d.Objects.get(), &d, name, "CREATE VIEW " + name + " AS " + query, {});
    v->Generate = true;
    d.Objects->AddLast(std::move(v));
}

// The document's script.
std::string Produced(TDocument& d) {
    // Declared before the producer, so it is destroyed after the producer that was built on it.
    ParserServices services;
    TCaseScriptProducer p(services);
    p.SetDocument(&d);
    p.Produce();
    return p.ResultText;
}

}  // namespace

// The first flag of the style asks for upper case, the second for dialect 1. Upper-casing applies
// only to a name that can stand bare: MyTable becomes MYTABLE, but index is reserved and "a b"
// holds a blank, so both keep their case inside quotes. A leading digit, underscore or dollar sign
// needs quotes as well, and a quote inside a name is doubled. ROWS_X merely begins like a reserved
// word and stays bare.
TEST(ModelDdl, IdentifiersAndTypes) {
    struct Case {
        const char* name;
        bool upper;
        const char* expected;
    } cases[] = {
        {"MyTable", false, "\"MyTable\""}, {"MyTable", true, "MYTABLE"}, {"ORDER_ID", false, "ORDER_ID"},
        {"ORDER_ID", true, "ORDER_ID"},    {"index", true, "\"index\""}, {"a b", true, "\"a b\""},
        {"a\"b", false, "\"a\"\"b\""},     {"", false, ""},              {"1ST", false, "\"1ST\""},
        {"9idx", true, "\"9idx\""},      {"_X", false, "\"_X\""},     {"$Y", true, "\"$Y\""},   {"x_1", true, "X_1"},
        {"ROW", false, "\"ROW\""},       {"OFFSET", true, "\"OFFSET\""}, {"REGR_SXY", false, "\"REGR_SXY\""},
        {"SQLSTATE", false, "\"SQLSTATE\""}, {"ROWS_X", false, "ROWS_X"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatModelIdentifier(c.name, {c.upper, false}), c.expected) << c.name;
    // Dialect 1 takes no quoted names: a word of the language stands bare.
    EXPECT_EQ(FormatModelIdentifier("TYPE", {false, true}), "TYPE");
    EXPECT_EQ(FormatModelIdentifier("KEY", {true, true}), "KEY");
    EXPECT_EQ(FormatModelIdentifier("TYPE", {false, false}), "\"TYPE\"");
    // With precision 0 the digits come from the second argument: 8 gives 15 and 4 gives 9. A given
    // precision wins, as 18 does in the next check. The scale is passed negative, so -2 is written
    // as 2.
    EXPECT_EQ(FieldTypeText(11, 8, 0, 0, -2), "NUMERIC(15,2)");
    EXPECT_EQ(FieldTypeText(11, 8, 0, 18, -2), "NUMERIC(18,2)");
    EXPECT_EQ(FieldTypeText(12, 4, 0, 0, 0), "DECIMAL(9,0)");
    // A size of 0 leaves the SEGMENT SIZE clause out.
    EXPECT_EQ(FieldTypeText(10, 0, 1, 0, 0), "BLOB SUB_TYPE 1");
    EXPECT_EQ(FieldTypeText(10, 80, 1, 0, 0), "BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    // A code with no type gives the word UNKNOWN for a field, whereas an unknown trigger code
    // gives an empty text.
    EXPECT_EQ(FieldTypeText(13, 0, 0, 0, 0), "UNKNOWN");
    EXPECT_EQ(TriggerTypeText(113), "AFTER INSERT OR UPDATE OR DELETE");
    EXPECT_EQ(TriggerTypeText(6), "");
}

// The flag tells whether a line end must be added, which is so only when the text ends inside a
// line comment. Two hyphens within a literal, a quoted name or a block comment start none, nor do
// they behind an opening that is never closed. In "A -- x\r\n + 1" the comment has ended before
// the text does.
TEST(ModelDdl, TextsEndingInALineCommentEndTheirLine) {
    const std::pair<const char*, bool> cases[] = {
        {"A + 1 -- note", true},   {"-- only", true},          {"A -- x\r\n + 1", false}, {"'--' || A", false},
        {"A /* -- */ + 1", false}, {"\"a--b\" + 1", false}, {"'it''s' -- q", true},    {"A - -1", false},
        {"A /* open", false},      {"q'{--}' || A", false}, {"q'{it's}' -- c", true}, {"q'(a')' || '--'", false},
        {"q'{open -- x", false},
    };
    for (const auto& [text, closed] : cases)
        EXPECT_EQ(EndLineComment(text), closed ? std::string(text) + "\r\n" : std::string(text)) << text;
    // Both the default and the check end in a line comment. Without the added line ends, NOT NULL
    // would vanish into the first comment and the closing parenthesis into the second.
    TCField f;
    f.Name = "F";
    f.TypeCode = 2;
    f.DefaultValue = "0 -- zero";
    f.NotNull = true;
    f.Check = "F > 0 -- positive";
    EXPECT_EQ(f.GetDefinition(), "F INTEGER DEFAULT 0 -- zero\r\n NOT NULL CHECK (F > 0 -- positive\r\n)");
    TCDomain d;
    d.Name = "D";
    d.TypeCode = 2;
    d.DefaultValue = "1 -- one";
    EXPECT_EQ(d.GetCreateDDL() + ";", "CREATE DOMAIN D AS \r\nINTEGER\r\nDEFAULT 1 -- one\r\n;");
    // A comment before a trigger's AS is no reason for another AS.
    TCTrigger tr;
    // TypeCode and the position are left at their defaults, which the expected header shows as
    // BEFORE INSERT POSITION 0.
    tr.Name = "T_BI";
    tr.TableName = "T";
    tr.Active = true;
    for (const char* body : {"/* lead */ AS BEGIN END", "-- lead\r\nas BEGIN END"}) {
        // Each body already has its AS behind a comment, in upper or lower case, so it must follow
        // the header unchanged.
        tr.Body = body;
        EXPECT_EQ(tr.GetCreateDDL(), std::string("CREATE TRIGGER T_BI FOR T\r\nACTIVE BEFORE INSERT POSITION 0\r\n") + body);
    }
}

// One field and one key are reused in several states, so each expectation depends on what was set
// before it. Values that do not apply to the current state stay set on purpose, to show that the
// definition leaves them out.
TEST(ModelDdl, DefinitionsOfFieldsKeysTriggersDomainsAndTheirProperties) {
    TCField f;
    f.Name = "FULL";
    f.ComputedBy = "a || b";
    f.Domain = "D";
    f.NotNull = true;
    f.DefaultValue = "1";
    // The expression wins: the domain, the default and NOT NULL are all set and none of them is
    // written.
    EXPECT_EQ(f.GetDefinition(), "\"FULL\" COMPUTED BY (a || b)");  // a reserved word
    {
        // The declared type stays with the expression: without it Firebird derives another.
        TCField typed;
        typed.Name = "XV";
        typed.ComputedBy = "S || 'a'";
        typed.TypeCode = 9;
        typed.Size = 60;
        typed.CharacterSet = "WIN1252";
        EXPECT_EQ(typed.GetDefinition(), "XV VARCHAR(60) CHARACTER SET WIN1252 COMPUTED BY (S || 'a')");
        // A size of 60 is still set but means nothing for INTEGER, so it must not show up in the
        // type.
        typed.TypeCode = 2;
        typed.CharacterSet.clear();
        EXPECT_EQ(typed.GetDefinition(), "XV INTEGER COMPUTED BY (S || 'a')");
    }
    // Without the expression the values set earlier come back, in the fixed order default, NOT
    // NULL, check and collation, behind the domain name.
    f.ComputedBy.clear();
    f.Check = "VALUE > 0";
    f.Collation = "PXW_CYRL";
    EXPECT_EQ(f.GetDefinition(), "\"FULL\" D DEFAULT 1 NOT NULL CHECK (VALUE > 0) COLLATE PXW_CYRL");

    TCKey k;
    // Firebird gives names of the form INTEG_n to constraints declared without one. Such a name is
    // left out of the definition, so no CONSTRAINT clause is expected, while FK_A below is
    // written.
    k.Name = "INTEG_12";
    k.Kind = 1;
    k.Fields = {"A"};
    k.RefTable = "T";
    k.RefFields = {"B"};
    k.OnDelete = 1;
    k.OnUpdate = 2;
    EXPECT_EQ(k.GetDefinition(), "FOREIGN KEY (A) REFERENCES T (B) ON DELETE CASCADE ON UPDATE SET NULL");
    k.Name = "FK_A";
    // The referenced table, its fields and both actions are still set; a primary key must write
    // none of them.
    k.Kind = 0;
    EXPECT_EQ(k.GetDefinition(), "CONSTRAINT FK_A PRIMARY KEY (A)");

    TCTrigger t;
    t.Name = "TR";
    t.TableName = "T";
    t.Active = true;
    t.TypeCode = 0;
    // The body has its own AS, in lower case and behind blanks, so it is kept as it stands. The
    // next body has none and gets an AS line before it.
    t.Body = "  as begin end";
    EXPECT_EQ(t.GetCreateDDL(), "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0\r\n  as begin end");
    t.Body = "begin end";
    EXPECT_EQ(t.GetCreateDDL(), "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0\r\nAS\r\nbegin end");

    TCDomain d;
    d.Name = "TEXT";
    d.TypeCode = 10;
    d.SubType = 1;
    // The statement expected for this blob domain carries no COLLATE clause.
    d.Collation = "UNICODE";
    EXPECT_EQ(d.GetCreateDDL(), "CREATE DOMAIN TEXT AS \r\nBLOB SUB_TYPE 1");

    TCException e;
    e.Name = "E";
    e.Message = "it's";
    EXPECT_EQ(e.GetCreateDDL(), "CREATE EXCEPTION E 'it''s'");

    // Property names are matched in any case, and a name the key does not know gives an empty
    // variant. The key's Generate was never set here, so it is true by default.
    EXPECT_EQ(std::get<bool>(k.GetPropertyValue("generate")), true);
    EXPECT_EQ(std::get<std::string>(k.GetPropertyValue("NAME")), "FK_A");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(k.GetPropertyValue("Size")));
}

TEST(ModelDdl, TableStatementsPassTheirHandler) {
    TCaseEditor editor;
    TDocument& doc = editor.Document();
    auto owned = TCaseTable::CreateNew(doc.Objects.get(), &doc, "orders", {});
    // The reference is taken before the pointer is moved into the document. The table itself stays
    // where it is on the heap, so the reference remains good as long as the document keeps it.
    TCaseTable& t = *owned;
    doc.Objects->AddLast(std::move(owned));
    t.Fields.Add().Name = "id";
    TCIndex& i = t.Indices.Add();
    i.Name = "ix";
    i.Fields = {"id"};
    t.Keys.Add().Fields = {"id"};
    t.Keys.Add().Fields = {"id"};  // a second primary key is ignored
    // Upper style turns orders and id into ORDERS and ID. The index keeps its lower-case name in
    // quotes, since GetIndicesDDL formats that name without upper-casing.
    t.SetNameStyle({true, false});
    int fired = 0;
    // The handler changes the statement in place, so the "-- " must turn up in the results of the
    // builders.
    t.OnStatement = [&](TCaseTable&, std::string& s) {
        ++fired;
        s = "-- " + s;
    };
    EXPECT_EQ(t.GetIndicesDDL(), "-- CREATE INDEX \"ix\" ON ORDERS (ID);");
    EXPECT_EQ(t.GetPrimaryKeyDDL(), "-- ALTER TABLE ORDERS ADD PRIMARY KEY (ID);");
    EXPECT_EQ(t.GetComputedFieldsDDL(), "");
    // One call for the index and one for the first primary key. The second key and the absent
    // computed fields make no statement.
    EXPECT_EQ(fired, 2);
    // No "-- " here, as CREATE TABLE does not go through the handler. The field has no type code
    // and so shows as UNKNOWN.
    EXPECT_EQ(t.GetCreateDDL(), "CREATE TABLE ORDERS (\r\n    ID UNKNOWN);");
    EXPECT_EQ(std::get<std::string>(t.GetPropertyValue("FORMATTEDNAME")), "ORDERS");
}

TEST(ModelProducer, EmptyModelGivesTheBannersInOrder) {
    // A banner line is 80 characters wide, 76 of them between the comment marks. "Domains" takes 7
    // and leaves 69 blanks, of which the odd one goes to the right: 34 before and 35 after.
    EXPECT_EQ(MakeCommentBanner("Domains").substr(80, 82), "\r\n/*" + std::string(34, ' ') + "Domains" +
                                                               std::string(35, ' ') + "*/");
    // A title longer than 76 characters is not cut; it makes the line wider, here 84 characters.
    EXPECT_EQ(MakeCommentBanner(std::string(80, 'x')).substr(82, 84), "/*" + std::string(80, 'x') + "*/");
    TCaseEditor editor;
    ParserServices services;
    TCaseScriptProducer p(services);
    p.SetDocument(&editor.Document());
    std::vector<std::string> progress;
    p.OnProgress = [&](TCaseScriptProducer&, const std::string& m) { progress.push_back(m); };
    p.Produce();
    const std::string& s = p.ResultText;
    std::size_t at = 0;
    // Each search starts one character behind the previous match, which proves the order and lets
    // a title occur twice. Procedures come twice because their stubs are written before the tables
    // and their bodies at the end, each time between a pair of SET TERM lines.
    for (const char* title : {"Domains", "Exceptions", "Procedures", "SET TERM ^ ;", "SET TERM ; ^", "Tables and Views",
                              "Primary keys", "Unique constraints", "Foreign keys", "Check constraints", "Indices",
                              "Triggers", "SET TERM ^ ;", "SET TERM ; ^", "Procedures"})
        at = Find(s, title, at) + 1;
    // These sections are left out when there is nothing to put in them, unlike the banners above.
    EXPECT_EQ(s.find("Generators"), std::string::npos);
    EXPECT_EQ(s.find("Object descriptions"), std::string::npos);
    EXPECT_EQ(progress.front(), "Processing autoincrement fields...");
}

// A_VIEW is added before the view it reads, so insertion order alone would put it too early. C1
// and C2 read each other; no order is checked for them, only that Produce comes to an end.
TEST(ModelProducer, ViewsFollowWhatTheyReadAndCyclesEnd) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto view = [&](const std::string& name, const std::string& from) { AddView(d, name, "SELECT * FROM " + from); };
    view("A_VIEW", "B_VIEW");
    view("B_VIEW", "T");
    view("C1", "C2");
    view("C2", "C1");
    view("D_ON_T", "T");
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "T", {});
    t->Generate = true;
    TCField& f = t->Fields.Add();
    f.Name = "N";
    // Table T and view D_ON_T need each other. The producer breaks the circle by creating the
    // field with NULL as its expression and setting the real one after the view.
    f.ComputedBy = "(SELECT COUNT(*) FROM D_ON_T)";  // a view that reads the table itself
    // The code gives BIGINT, which stands in both statements, so the column has its final type
    // from the start.
    f.TypeCode = 14;
    d.Objects->AddLast(std::move(t));
    const std::string s = Produced(d);
    EXPECT_LT(Find(s, "CREATE VIEW B_VIEW"), Find(s, "CREATE VIEW A_VIEW"));
    // The table stays before the view that reads it; its field reads the view once both exist.
    EXPECT_LT(Find(s, "CREATE TABLE T"), Find(s, "CREATE VIEW D_ON_T"));
    EXPECT_LT(Find(s, "N BIGINT COMPUTED BY (NULL)"), Find(s, "CREATE VIEW D_ON_T"));
    EXPECT_LT(Find(s, "CREATE VIEW D_ON_T"),
              Find(s, "ALTER TABLE T ALTER N TYPE BIGINT COMPUTED BY ((SELECT COUNT(*) FROM D_ON_T));"));
}

// B_BASE is added last of the readable views and also sorts behind them by name, so only a
// producer that has understood each query can write it first. The forms cover check options,
// window functions, paging, SIMILAR TO and a recursive query whose own name R is no view.
TEST(ModelProducer, ViewsOfEveryFirebirdQueryFormFollowWhatTheyReadAndUnreadableOnesComeLast) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto view = [&](const std::string& name, const std::string& body) { AddView(d, name, body); };
    const std::vector<std::pair<std::string, std::string>> readable = {
        {"A_CHECKED", "SELECT * FROM B_BASE WHERE N > 0 WITH CHECK OPTION;"},
        {"A_LOWER", "select * from B_BASE with  check\r\n option"},
        {"A_WINDOW", "SELECT N, ROW_NUMBER() OVER (PARTITION BY N ORDER BY N) FROM B_BASE"},
        {"A_PAGE", "SELECT N FROM B_BASE ORDER BY N OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY"},
        {"A_SIMILAR", "SELECT N FROM B_BASE WHERE CAST(N AS VARCHAR(9)) SIMILAR TO '[0-9]+'"},
        {"A_RECURSIVE", "WITH RECURSIVE R (K) AS (SELECT N FROM B_BASE UNION ALL SELECT K + 1 FROM R WHERE K < 5) "
                        "SELECT K FROM R"},
        {"B_BASE", "SELECT * FROM T"},
    };
    for (const auto& [name, body] : readable) view(name, body);
    // Cannot be read (an unclosed parenthesis), and a view that reads it.
    view("A_BAD", "SELECT * FROM B_BASE WHERE (");
    // This query is readable, but it has to wait for A_BAD, which comes after the readable views.
    view("A_ON_BAD", "SELECT * FROM A_BAD");
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "T", {});
    t->Generate = true;
    t->Fields.Add().Name = "N";
    d.Objects->AddLast(std::move(t));
    ParserServices services;
    TCaseScriptProducer p(services);
    std::vector<std::string> progress;
    p.OnProgress = [&](TCaseScriptProducer&, const std::string& m) { progress.push_back(m); };
    p.SetDocument(&d);
    p.Produce();
    const std::string& s = p.ResultText;
    EXPECT_LT(Find(s, "CREATE TABLE T"), Find(s, "CREATE VIEW B_BASE"));
    for (const auto& [name, body] : readable) {
        // B_BASE cannot come before itself; the other views must follow it and precede the
        // unreadable one.
        if (name == "B_BASE") continue;
        EXPECT_LT(Find(s, "CREATE VIEW B_BASE"), Find(s, "CREATE VIEW " + name)) << name;
        EXPECT_LT(Find(s, "CREATE VIEW " + name), Find(s, "CREATE VIEW A_BAD")) << name;
    }
    EXPECT_LT(Find(s, "CREATE VIEW A_BAD"), Find(s, "CREATE VIEW A_ON_BAD"));
    // Counts exact messages: the view is reported once, although another view refers to it.
    EXPECT_EQ(std::count(progress.begin(), progress.end(),
                         "The SELECT of view A_BAD cannot be read; it is written after the other views"),
              1);
}

TEST(ModelProducer, ComputedFieldsThatReadLaterFieldsOrOtherTablesGetTheirExpressionsLast) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto table = [&](const std::string& name, std::vector<std::pair<std::string, std::string>> fields) {
        auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, {});
        t->Generate = true;
        for (const auto& [field, computed] : fields) {
            TCField& f = t->Fields.Add();
            f.Name = field;
            // Plain fields become INTEGER. Computed ones get code 0, which writes no type, so the
            // expected texts go straight from the name to COMPUTED BY.
            f.TypeCode = computed.empty() ? 2 : 0;
            f.ComputedBy = computed;
        }
        d.Objects->AddLast(std::move(t));
    };
    // X reads Y, which is declared after it, and is put off. Z reads X, which stands before it,
    // but X has only its placeholder at that time, so Z is put off too. W reads just the plain
    // field Y declared earlier and keeps its expression in CREATE TABLE.
    table("T1", {{"X", "Y * 2"}, {"Y", ""}, {"Z", "X + 1"}, {"W", "Y + 1"}});
    // M reads a field of another table, and one whose own expression is put off, so it must wait
    // for X of T1.
    table("T0", {{"K", ""}, {"M", "COALESCE((SELECT MAX(X) FROM T1), 0)"}});
    // P reads Q and Q reads R, each declared later than its reader. The ALTER statements therefore
    // have to run against the order of declaration, Q before P.
    table("T3", {{"P", "Q + 1"}, {"Q", "R * 2"}, {"R", ""}});
    ParserServices services;
    TCaseScriptProducer p(services);
    p.SetDocument(&d);
    p.Produce();
    const std::string& s = p.ResultText;
    for (const char* text : {"X COMPUTED BY (NULL)", "Z COMPUTED BY (NULL)", "W COMPUTED BY (Y + 1)", "M COMPUTED BY (NULL)"})
        EXPECT_LT(Find(s, "CREATE TABLE"), Find(s, text)) << text;
    // The put-off expressions need all tables in place and must be set before the keys are added.
    const std::size_t section = Find(s, "Computed fields");
    EXPECT_LT(Find(s, "CREATE TABLE T0"), section);
    EXPECT_LT(section, Find(s, "Primary keys"));
    for (const char* alter : {"ALTER TABLE T1 ALTER X COMPUTED BY (Y * 2);", "ALTER TABLE T1 ALTER Z COMPUTED BY (X + 1);",
                              "ALTER TABLE T0 ALTER M COMPUTED BY (COALESCE((SELECT MAX(X) FROM T1), 0));"})
        EXPECT_LT(section, Find(s, alter)) << alter;
    // W was written complete in CREATE TABLE, so a second statement for it would be one too many.
    EXPECT_EQ(s.find("ALTER W"), std::string::npos);
    // Each expression is set after those it reads: a computed field takes its type from them then.
    EXPECT_LT(Find(s, "ALTER TABLE T1 ALTER X"), Find(s, "ALTER TABLE T0 ALTER M"));
    EXPECT_LT(Find(s, "ALTER TABLE T1 ALTER X"), Find(s, "ALTER TABLE T1 ALTER Z"));
    EXPECT_LT(Find(s, "ALTER TABLE T3 ALTER Q"), Find(s, "ALTER TABLE T3 ALTER P"));
    // The model keeps its expressions.
    for (const auto& t : d.GetTableList())
        if (t.name == "T1") {
            EXPECT_EQ(t.object->Fields.items[0]->ComputedBy, "Y * 2");
        }
}

TEST(ModelProducer, DescriptionsGeneratorsAndProcedures) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "T", {});
    t->Generate = true;
    // The trailing blanks are expected to be gone from the script, and the quote to be doubled.
    t->Description = "it's   ";
    TCTrigger& tr = t->Triggers.Add();
    tr.Name = "T_BI";
    tr.TableName = "T";
    // The generator is named bare and in lower case, which Firebird reads as GEN_A, the same name
    // as the model's generator added below. It must therefore be created once.
    tr.Body = "AS BEGIN NEW.ID = GEN_ID(gen_a, 1); END";
    tr.Description = "fills ID";
    d.Objects->AddLast(std::move(t));
    d.Generators.Add().Name = "GEN_A";
    TCException& ex = d.Exceptions.Add();
    ex.Name = "Bad Key";
    ex.Message = "bad";
    ex.Description = "a \"bad\" key";
    TCProcedure& proc = d.Procedures.Add();
    proc.Name = "P";
    proc.Description = "selects";
    proc.Source = "CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS DECLARE VARIABLE X INTEGER; BEGIN B = A; SUSPEND; END";
    ParserServices services;
    TCaseScriptProducer p(services);
    p.SetDocument(&d);
    // The two flags together write descriptions as updates of the system tables; kDescriptions
    // alone, used further down, writes DESCRIBE statements.
    p.Flags = TCaseScriptProducer::kDescriptions | TCaseScriptProducer::kSystemTableDescriptions;
    p.Produce();
    const std::string& s = p.ResultText;
    EXPECT_EQ(s.find("CREATE GENERATOR GEN_A;"), s.rfind("CREATE GENERATOR GEN_A;"));
    Find(s, "UPDATE RDB$RELATIONS\r\nSET RDB$DESCRIPTION = 'it''s'\r\nWHERE (RDB$RELATION_NAME = 'T');");
    Find(s, "UPDATE RDB$TRIGGERS\r\nSET RDB$DESCRIPTION = 'fills ID'\r\nWHERE (RDB$TRIGGER_NAME = 'T_BI');");
    Find(s, "UPDATE RDB$PROCEDURES\r\nSET RDB$DESCRIPTION = 'selects'\r\nWHERE (RDB$PROCEDURE_NAME = 'P');");
    // Inside a string literal a double quote is an ordinary character and is not doubled, and the
    // exception's name appears as the catalog stores it, without quotes.
    Find(s, "UPDATE RDB$EXCEPTIONS\r\nSET RDB$DESCRIPTION = 'a \"bad\" key'\r\nWHERE (RDB$EXCEPTION_NAME = 'Bad Key');");
    // The stub has the full signature but an empty body, so that views and other code can refer to
    // the procedure early. The ALTER PROCEDURE checked next brings in the declarations and the
    // real body.
    Find(s, "CREATE PROCEDURE P(A INTEGER)\r\nRETURNS (B INTEGER)\r\nAS\r\nBEGIN\r\n  SUSPEND;\r\nEND^");
    Find(s, "ALTER PROCEDURE P(A INTEGER)\r\nRETURNS (B INTEGER)\r\nAS\r\nDECLARE VARIABLE X INTEGER;\r\nBEGIN B = A;");

    // The model's generator now has a different, lower-case name, while the trigger's bare gen_a
    // still means GEN_A. Both have to be created, the first for the trigger and the second for the
    // model.
    d.Generators.Items(0)->Name = "gen_a";
    TCaseScriptProducer p2(services);
    p2.SetDocument(&d);
    p2.Produce();
    Find(p2.ResultText, "CREATE GENERATOR GEN_A;");
    Find(p2.ResultText, "CREATE GENERATOR gen_a;");
    EXPECT_EQ(p2.ResultText.find("DESCRIBE"), std::string::npos);  // descriptions only with flag 2

    TCaseScriptProducer p3(services);
    p3.SetDocument(&d);
    p3.Flags = TCaseScriptProducer::kDescriptions;
    p3.Produce();
    for (const char* text : {"DESCRIBE TABLE T 'it''s';", "DESCRIBE TRIGGER T_BI 'fills ID';", "DESCRIBE PROCEDURE P 'selects';",
                             "DESCRIBE EXCEPTION \"Bad Key\" 'a \"bad\" key';"})
        Find(p3.ResultText, text);
}

// A stub is written before the tables where its parameter types can be spelled out, and later
// where they depend on a view or a computed field. The four procedures cover a plain column, a
// view's column, a computed column and a literal that only looks like a type reference.
TEST(ModelProducer, ProcedureStubsTakeTheTypesOfTableFieldsAndFollowTheViewsTheirParametersName) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "Mixed T", {});
    t->Generate = true;
    TCField& a = t->Fields.Add();
    a.Name = "Col A";
    a.TypeCode = 9;
    a.Size = 7;
    a.CharacterSet = "WIN1251";
    TCField& c = t->Fields.Add();
    c.Name = "C";
    // Being put off, this field has no final type when its table is created, which is why the stub
    // of P_COMPUTED has to wait for the ALTER.
    c.ComputedBy = "D + 1";  // reads a later field: its expression comes last
    TCField& later = t->Fields.Add();
    later.Name = "D";
    later.TypeCode = 2;
    d.Objects->AddLast(std::move(t));
    auto v = TCaseView::CreateNew(d.Objects.get(), &d, "V", "CREATE VIEW V (X) AS SELECT \"Col A\" FROM \"Mixed T\"", {});
    v->Generate = true;
    d.Objects->AddLast(std::move(v));
    // A view that selects from a procedure whose stub needs the view V: stub and views in that order.
    auto onProc = TCaseView::CreateNew(d.Objects.get(), &d, "A_ON_P", "CREATE VIEW A_ON_P (R) AS SELECT R FROM P_VIEW(1)", {});
    // This gives the chain V, stub of P_VIEW, A_ON_P: neither writing all views first nor all
    // stubs first would work.
    onProc->Generate = true;
    d.Objects->AddLast(std::move(onProc));
    auto proc = [&](const std::string& name, const std::string& parameter, const std::string& returns = {}) {
        TCProcedure& p = d.Procedures.Add();
        p.Name = name;
        p.Source = "CREATE PROCEDURE " + name + " (A " + parameter + ")" + returns + " AS BEGIN EXIT; END";
    };
    proc("P_TABLE", "TYPE OF COLUMN \"Mixed T\".\"Col A\"");
    proc("P_VIEW", "TYPE OF COLUMN V.X", " RETURNS (R TYPE OF COLUMN V.X)");
    proc("P_COMPUTED", "type of column \"Mixed T\".C");
    proc("P_TEXT", "VARCHAR(60) = q'{it's TYPE OF COLUMN \"Mixed T\".\"Col A\"}'");  // a literal stays
    ParserServices services;
    TCaseScriptProducer p(services);
    p.SetDocument(&d);
    p.Produce();
    const std::string& s = p.ResultText;
    const std::size_t tables = Find(s, "Tables and Views");
    // The column reference has been replaced by the column's own type, length 7 and character set
    // included, so the stub needs no table.
    EXPECT_LT(Find(s, "CREATE PROCEDURE P_TABLE(A VARCHAR(7) CHARACTER SET WIN1251)"), tables);
    const std::size_t computed = Find(s, "ALTER TABLE \"Mixed T\" ALTER C COMPUTED BY");
    EXPECT_LT(Find(s, "CREATE VIEW V"), computed);
    const std::size_t viewStub = Find(s, "CREATE PROCEDURE P_VIEW(A TYPE OF COLUMN V.X)\r\nRETURNS (R TYPE OF COLUMN V.X)");
    // The blank behind V keeps the search from matching a longer view name.
    EXPECT_LT(Find(s, "CREATE VIEW V "), viewStub);
    EXPECT_LT(viewStub, Find(s, "CREATE VIEW A_ON_P"));
    EXPECT_LT(computed, Find(s, "CREATE PROCEDURE P_COMPUTED(A type of column \"Mixed T\".C)"));
    EXPECT_LT(Find(s, "CREATE PROCEDURE P_TEXT(A VARCHAR(60) = q'{it's TYPE OF COLUMN \"Mixed T\".\"Col A\"}')"), tables);
    for (const char* stub : {"CREATE PROCEDURE P_VIEW(A TYPE OF COLUMN V.X)",
                             "CREATE PROCEDURE P_COMPUTED(A type of column \"Mixed T\".C)"}) {
        EXPECT_LT(Find(s, stub), Find(s, "Primary keys")) << stub;
        // The search starts at the tables section; the first procedure body found from there on
        // must come after both late stubs.
        EXPECT_LT(Find(s, stub), Find(s, "ALTER PROCEDURE", tables)) << stub;
    }
}

// Runs the helpers on texts where a plain search for quotes, parentheses or words would go wrong.
TEST(StoredSources, ChecksDefaultsAndCallsReadByTheServersLexis) {
    const std::pair<const char*, const char*> checks[] = {
        {"CHECK (TYPE <> q'{'}')", "TYPE <> q'{'}'"},
        {"/* a */ CHECK /* b */ (A <> q'[(]' /* ) */) -- end", "A <> q'[(]' /* ) */"},
        {"CHECK (A = ')') /* ( */", "A = ')'"},
        {"CHECK (A > 0) OR (B > 0)", "(A > 0) OR (B > 0)"},
        {"CHECK (A <> q'{open)", "(A <> q'{open)"},
    };
    // The two calls are chained as for a stored check. When Unparen finds text behind the matching
    // parenthesis, or a literal that never ends, it returns its input with the parentheses still
    // on, as the last two cases show.
    for (const auto& [source, want] : checks) EXPECT_EQ(Unparen(After(source, "CHECK")), want) << source;
    // The comment behind a default stays, whereas Unparen drops one that follows the closing
    // parenthesis.
    EXPECT_EQ(After("DEFAULT q'{it's}' /* c */", "DEFAULT"), "q'{it's}' /* c */");
    // A call needs the whole name and then an opening parenthesis, with blanks or comments allowed
    // between. FF and F_2 are other names, and a quoted "f" is not F, because only bare names are
    // upper-cased.
    const std::pair<const char*, bool> calls[] = {
        {"SELECT F() FROM T", true},          {"SELECT f /* x */ (1) FROM T", true}, {"SELECT \"F\"(1) FROM T", true},
        {"SELECT 'F(' FROM T", false},        {"SELECT q'{F(}' FROM T", false},      {"SELECT 1 FROM T -- F(", false},
        {"SELECT FF(1), F_2(1) FROM T", false}, {"SELECT \"f\"(1) FROM T", false},  {"SELECT F FROM T", false},
    };
    for (const auto& [text, want] : calls) EXPECT_EQ(CallsName(text, "", "F"), want) << text;
    // Package and routine must stand in one dotted chain: Q.F and P.G side by side do not add up
    // to P.F. A parenthesis inside a line comment does not make a call either.
    const std::pair<const char*, bool> packaged[] = {
        {"SELECT P.F(1) FROM T", true},     {"SELECT p /* x */ . \"F\" (1) FROM T", true},
        {"SELECT P.F FROM T", false},       {"SELECT Q.F(1), P.G(1) FROM T", false},
        {"SELECT 'P.F(' FROM T", false},    {"SELECT P.F -- (\n FROM T", false},
    };
    for (const auto& [text, want] : packaged) EXPECT_EQ(CallsName(text, "P", "F"), want) << text;
    // A quoted name may hold dots of its own.
    const std::pair<const char*, bool> dotted[] = {
        {"PK.\"x.y 8\"(ID)", true}, {"PK . \"x.y 8\" (ID)", true}, {"PK.\"x\".\"y 8\"(ID)", false}, {"PK.\"x.y 8\"", false},
    };
    // The quoted name is compared as one part, so "x"."y 8", which is two names, must not match
    // it.
    for (const auto& [text, want] : dotted) EXPECT_EQ(CallsName(text, "PK", "x.y 8"), want) << text;
    // A reserved word names a relation only quoted; a keyword Firebird 3 does not reserve names one bare.
    const std::tuple<const char*, const char*, bool> mentions[] = {
        {"FOR SELECT ID FROM T INTO :ID DO SUSPEND;", "SELECT", false}, {"SELECT 1 FROM \"SELECT\"", "SELECT", true},
        {"SELECT KEY FROM T", "KEY", true},                             {"SELECT 1 FROM v9 -- W", "V9", true},
        {"SELECT 'W' FROM T", "W", false},
    };
    // The name to look for is given as the catalog holds it, so a bare v9 in the text matches V9.
    for (const auto& [text, name, want] : mentions) EXPECT_EQ(MentionsName(text, name), want) << text;
}

// The views over each procedure come in two layers, and the procedure's body must be in place
// before the second layer. What the body reads decides how early that can be: P_SOON needs only
// the table, P_LATE two more views, P_SELF a view straight over itself, and P_LOOP a view of its
// own second layer.
TEST(ModelProducer, ProceduresUnderViewsOverViewsGetTheirBodiesBeforeThemWithTheViewsTheyRead) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "T", {});
    t->Generate = true;
    TCField& f = t->Fields.Add();
    f.Name = "N";
    f.TypeCode = 8;
    d.Objects->AddLast(std::move(t));
    auto view = [&](const std::string& name, const std::string& from) { AddView(d, name, "SELECT N FROM " + from); };
    view("V2", "V1");
    view("V1", "P_SOON");
    view("W1", "P_LATE");
    view("W2", "W1");
    view("Z", "Y");  // written after W2, and P_LATE's body reads it
    view("Y", "T");
    view("X1", "P_LOOP");
    view("X2", "X1");  // P_LOOP's body reads it: it cannot come before itself
    view("XS", "P_SELF(2)");  // P_SELF's body reads it: straight over the procedure, it may come first
    view("Q1", "P_SELF(1)");
    view("Q2", "Q1");
    auto proc = [&](const std::string& name, const std::string& from) {
        TCProcedure& p = d.Procedures.Add();
        p.Name = name;
        p.Generate = true;
        // Each body reads a single relation, so that relation alone decides where the body can go.
        p.Source = "CREATE PROCEDURE " + name + " RETURNS (N INTEGER) AS BEGIN FOR SELECT N FROM " + from +
                   " INTO :N DO SUSPEND; END";
    };
    proc("P_SOON", "T");
    // The body reads Z and Z reads Y, so the script has to go Y, Z, body of P_LATE, W2.
    proc("P_LATE", "Z");
    // X2 reads X1, which reads P_LOOP, whose body reads X2 again. No order satisfies this, so the
    // body stays in the later procedures section and a warning is expected.
    proc("P_LOOP", "X2");
    proc("P_SELF", "XS");
    ParserServices services;
    TCaseScriptProducer p(services);
    std::vector<std::string> warnings;
    p.OnWarning = [&](const std::string& w) { warnings.push_back(w); };
    p.SetDocument(&d);
    p.Produce();
    const std::string& s = p.ResultText;
    const std::size_t soon = Find(s, "ALTER PROCEDURE P_SOON");
    EXPECT_LT(Find(s, "CREATE TABLE T"), soon);
    EXPECT_LT(soon, Find(s, "CREATE VIEW V2"));
    EXPECT_LT(soon, Find(s, "Primary keys"));
    // A body written early must not be written again in the procedures section.
    EXPECT_EQ(s.find("ALTER PROCEDURE P_SOON", soon + 1), std::string::npos);
    const std::size_t late = Find(s, "ALTER PROCEDURE P_LATE");
    EXPECT_LT(Find(s, "CREATE VIEW Y"), Find(s, "CREATE VIEW Z"));
    EXPECT_LT(Find(s, "CREATE VIEW Z"), late);
    EXPECT_LT(late, Find(s, "CREATE VIEW W2"));
    EXPECT_EQ(s.find("ALTER PROCEDURE P_LATE", late + 1), std::string::npos);
    const std::size_t self = Find(s, "ALTER PROCEDURE P_SELF");
    // XS and Q1 read the procedure directly and need no more than its stub; Q2 reads a view over
    // it and has to wait for the body.
    EXPECT_LT(Find(s, "CREATE VIEW XS"), self);
    EXPECT_LT(Find(s, "CREATE VIEW Q1"), self);
    EXPECT_LT(self, Find(s, "CREATE VIEW Q2"));
    // The loss Firebird makes of P_LOOP's body is named.
    EXPECT_LT(Find(s, "Primary keys"), Find(s, "ALTER PROCEDURE P_LOOP"));
    // The whole list is compared, so the three procedures that could be placed must give no
    // warning.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Procedure P_LOOP keeps no body: Firebird refuses it after view X2, "
                                                  "which reads a view over the procedure, and the body reads X2, which "
                                                  "cannot be made before that view"}));
}

TEST(ModelProducer, DomainChecksThatReadTablesAreAddedOnceTheTablesExist) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    auto domain = [&](const std::string& name, const std::string& check) {
        TCDomain& x = d.Domains.Add();
        x.Name = name;
        x.TypeCode = 2;
        x.Check = check;
        x.Generate = true;
    };
    // The check reads NODES, and a column of NODES is of this domain, so neither can be created
    // complete before the other. Creating the domain without its check breaks the circle.
    domain("D_NODE", "VALUE IS NULL OR VALUE IN (SELECT N.ID FROM NODES N)");
    domain("D_POSITIVE", "VALUE > 0");
    domain("D_ODD", "VALUE IN (SELECT");  // cannot be read: it may read anything
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "NODES", {});
    t->Generate = true;
    TCField& id = t->Fields.Add();
    id.Name = "ID";
    id.TypeCode = 2;
    TCField& parent = t->Fields.Add();
    parent.Name = "PARENT";
    parent.Domain = "D_NODE";
    d.Objects->AddLast(std::move(t));
    const std::string s = Produced(d);
    // The semicolon right behind INTEGER shows that the check was left out here.
    EXPECT_NE(s.find("CREATE DOMAIN D_NODE AS \r\nINTEGER;"), std::string::npos) << s;
    EXPECT_NE(s.find("CREATE DOMAIN D_POSITIVE AS \r\nINTEGER\r\nCHECK (VALUE > 0);"), std::string::npos) << s;
    const std::size_t section = Find(s, "Domain checks");
    EXPECT_LT(Find(s, "CREATE TABLE NODES"), section);
    EXPECT_LT(section, Find(s, "ALTER DOMAIN D_NODE ADD CHECK (VALUE IS NULL OR VALUE IN (SELECT N.ID FROM NODES N));"));
    // Since what this check reads is unknown, it is put off as well.
    EXPECT_LT(section, Find(s, "ALTER DOMAIN D_ODD ADD CHECK"));
    EXPECT_LT(section, Find(s, "Primary keys"));
    // This check reads no table, so it went into CREATE DOMAIN and must not be added a second
    // time.
    EXPECT_EQ(s.find("ALTER DOMAIN D_POSITIVE"), std::string::npos);
}
