// The tokenizer, the keyword sets by version and the DDL parser, without a database.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/body_parser.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {
namespace {

// Runs short SQL texts through the tokenizer, the keyword and quoting functions, the DDL parser
// and the body linker, and compares the results with literals written in the tests. Two helpers
// carry most of it: Scan turns a text into a flat token list, and Read parses a whole script into
// a fresh structure, then links dependencies and bodies. The tests then look objects up by name or
// filter the lines of DumpStructure. Tests share no state, since each builds its own parser and
// structure. Errors are gathered in a message manager, not thrown, so a test must ask for them.
struct Scanned {
    int code;
    std::string text;
};

// Gives the tokens of a text in order, without the closing Eof. The parser's messages are dropped
// here, so a test that expects a lexical error has to drive TIbParser itself, as the 64-bit and
// exclamation tests do.
std::vector<Scanned> Scan(const std::string& text, TIBSQLServerVersionType v = st_Firebird_30, int dialect = 3,
                          const std::string& term = ";") {
    // Scanning alone needs no object store, so the parser gets a null one. Version, dialect and
    // terminator are set before the first NextToken because they decide how a text is split and
    // classified.
    TIbParser p(nullptr);
    p.Version = v;
    p.Dialect = dialect;
    p.SetTerm(term);
    p.Load(text);
    std::vector<Scanned> r;
    // The first NextToken runs in the loop's initialiser, as Load alone delivers no token. An
    // empty text therefore gives an empty list.
    for (p.NextToken(); p.Token != tk::Eof; p.NextToken()) r.push_back({p.Token, p.TokenText});
    return r;
}

// One text mixes the token classes, and the indices below count tokens, not words: "a||b" makes
// three (6 to 8), while the line comment and the block comment make none. That leaves x as number
// 11 and the total at 12.
TEST(Tokenizer, WordsNumbersStringsAndOperators) {
    auto t = Scan("select my_table 1.5E+3 12 .5 . a||b 'it''s' \"Name\" -- note\n /* block */ x");
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(t[0].code, IBKeywordCode("SELECT"));
    EXPECT_EQ(t[0].text, "select");  // a keyword keeps its text
    EXPECT_EQ(t[1].code, tk::Ident);
    // An unquoted name is folded to upper case, which lets later lookups compare names exactly.
    EXPECT_EQ(t[1].text, "MY_TABLE");
    EXPECT_EQ(t[2].code, tk::Float);
    EXPECT_EQ(t[3].code, tk::Integer);
    // A dot followed by a digit starts a number, while the dot standing alone after it is a Dot
    // token.
    EXPECT_EQ(t[4].code, tk::Float);
    EXPECT_EQ(t[5].code, tk::Dot);
    EXPECT_EQ(t[7].code, tk::Concat);
    EXPECT_EQ(t[9].code, tk::String);
    // TokenText holds the value of the string: the outer quotes are gone and the doubled quote is
    // one.
    EXPECT_EQ(t[9].text, "it's");
    EXPECT_EQ(t[10].code, tk::Ident);  // dialect 3: a quoted name keeps its case
    EXPECT_EQ(t[10].text, "Name");
    EXPECT_EQ(t[11].text, "X");
    // In dialect 1 double quotes delimit a string, so the same text changes its token class with
    // the dialect alone.
    EXPECT_EQ(Scan("\"Name\"", st_Firebird_30, 1)[0].code, tk::String);
}

// With "^" as terminator the semicolon is an ordinary token of its own. This is what lets a
// procedure body hold semicolons without ending the statement.
TEST(Tokenizer, TerminatorAndSemicolon) {
    auto t = Scan("a ^ ; b", st_Firebird_30, 3, "^");
    EXPECT_EQ(t[1].code, tk::Terminator);
    EXPECT_EQ(t[2].code, tk::Semicolon);
}

TEST(Tokenizer, IntegersAreSixtyFourBit) {
    TIbParser p(nullptr);
    // The first number is the largest signed 64-bit value and must come through unchanged. The
    // second has 20 digits and does not fit, so scanning it must leave an error.
    p.Load("9223372036854775807 99999999999999999999");
    p.NextToken();
    EXPECT_EQ(p.IntValue, INT64_MAX);
    p.NextToken();
    EXPECT_TRUE(p.Messages.HasErrors());
}

TEST(Tokenizer, LoneExclamationIsAnInvalidCharacterNotTheEnd) {
    TIbParser p(nullptr);
    p.Load("a ! b");
    p.NextToken();
    // The second call reports the "!" and goes on to the next real token within the same call, so
    // two calls are enough to reach b.
    p.NextToken();
    EXPECT_EQ(p.TokenText, "B");  // the rest is read
    ASSERT_TRUE(p.Messages.HasErrors());
    EXPECT_EQ(p.Messages.Items()[0].Text, "Invalid char in source text: \"!\".");
}

// IBKeywordOf answers tk::Ident for a word that is no keyword in the given version, so the same
// word can be a plain name in one version and a keyword in another. The sets do not simply grow:
// DESCRIBE is a keyword for InterBase 7.5 and a name for Firebird 2.5.
TEST(Keywords, VersionSets) {
    EXPECT_EQ(IBKeywordOf("BIGINT", st_InterBase_6x), tk::Ident);
    EXPECT_NE(IBKeywordOf("BIGINT", st_FireBird_15), tk::Ident);
    EXPECT_EQ(IBKeywordOf("DESCRIBE", st_Firebird_25), tk::Ident);
    EXPECT_NE(IBKeywordOf("DESCRIBE", st_InterBase_75), tk::Ident);
    // Firebird 3 scans as 2.5 and takes BOOLEAN as a type word.
    EXPECT_EQ(IBKeywordOf("BOOLEAN", st_Firebird_25), tk::Ident);
    EXPECT_NE(IBKeywordOf("BOOLEAN", st_Firebird_30), tk::Ident);
    // INT and INTEGER share one code, and the code's name is the long form. Types written either
    // way therefore come out alike.
    EXPECT_EQ(TokenName(IBKeywordCode("INT")), "INTEGER");
    EXPECT_EQ(TokenName(tk::RParen), "<)>");
}

// A name needs quotes when reading it back bare would change it or fail: it has lower-case
// letters, starts with a digit, or is reserved in that version. An inner "$" is fine, and an empty
// name gets no quotes. DAY and USING show the answer changing with the version.
TEST(Quoting, IBNeedsQuotes) {
    struct Case {
        const char* name;
        TIBSQLServerVersionType v;
        bool quote;
    } cases[] = {{"NAME", st_Firebird_25, false},   {"Name", st_Firebird_25, true},
                 {"1ABC", st_Firebird_25, true},    {"A$B", st_Firebird_25, false},
                 {"SELECT", st_Firebird_25, true},  {"DAY", st_InterBase_6x, true},
                 {"DAY", st_InterBase_4x, false},   {"USING", st_Firebird_20, true},
                 {"USING", st_FireBird_15, false},  {"", st_Firebird_25, false},
                 {"TRUE", st_Firebird_25, false},   {"TRUE", st_Firebird_30, true},
                 {"RETURN", st_Firebird_30, true},  {"OFFSET", st_Firebird_30, true},
                 {"GLOBAL", st_Firebird_30, true},  {"OVER", st_Firebird_30, true}};
    for (const Case& c : cases) EXPECT_EQ(IBNeedsQuotes(c.name, c.v), c.quote) << c.name << " " << int(c.v);
    // A quote inside the name is doubled: a"b becomes "a""b".
    EXPECT_EQ(QuoteObjectName("a\"b", TDatabaseType::dbInterBase, st_Firebird_30, 3), "\"a\"\"b\"");
    // Dialect 1 reads double quotes as a string, so there a mixed-case name is left bare.
    EXPECT_EQ(QuoteObjectName("Name", TDatabaseType::dbInterBase, st_Firebird_30, 1), "Name");
    EXPECT_EQ(QuoteLiteral("it's"), "'it''s'");
    // The escape depends on the target: the default form doubles the quote, and MySQL gets a
    // backslash before it.
    EXPECT_EQ(QuoteLiteral("it's", TDatabaseType::dbMySQL), "'it\\'s'");
    // For PostgreSQL the single backslash is written as the four characters \x5c between the
    // quotes.
    EXPECT_EQ(QuoteLiteral("\\", TDatabaseType::dbPostgreSQL), "'\\x5c'");
    // The rule for a bare name follows the target's own case folding. Lower-case emp is quoted for
    // DB2, while lower-case orders stays bare for PostgreSQL further down. Reserved words such as
    // USER are quoted in both.
    EXPECT_EQ(QuoteObjectName("emp", TDatabaseType::dbDB2, st_Firebird_30, 3), "\"emp\"");
    EXPECT_EQ(QuoteObjectName("USER", TDatabaseType::dbDB2, st_Firebird_30, 3), "\"USER\"");
    EXPECT_EQ(QuoteObjectName("A@B", TDatabaseType::dbOracle, st_Firebird_30, 3), "\"A@B\"");
    EXPECT_EQ(QuoteObjectName("Table", TDatabaseType::dbMSSQL, st_Firebird_30, 3), "[Table]");
    // The leading "#" marks a temporary table in SQL Server and does not force brackets.
    EXPECT_EQ(QuoteObjectName("#temp", TDatabaseType::dbMSSQL, st_Firebird_30, 3), "#temp");
    EXPECT_EQ(QuoteObjectName("orders", TDatabaseType::dbPostgreSQL, st_Firebird_30, 3), "orders");
    EXPECT_EQ(QuoteObjectName("user", TDatabaseType::dbPostgreSQL, st_Firebird_30, 3), "\"user\"");
}

// Parses a script and links it in the constructor, so a finished Read holds the final structure
// together with the messages of all three steps. Options that must be in place before parsing
// cannot be set through it.
struct Read {
    TDBStructure s;
    // The parser gets the address of s.Objs, so s has to stay declared before it: members are
    // initialised in the order of their declaration.
    TIbParser parser{&s.Objs};
    explicit Read(const std::string& script) {
        // The name t.sql is what the expected messages begin with. No file is opened under it by
        // the tests.
        parser.ParseScript(script, "t.sql");
        // Linking waits until the whole script is read, so a statement may refer to an object
        // created further down, as a foreign key to a table created later does.
        parser.LinkDependencies();
        // Bodies are linked into the same message manager, so an error inside a procedure or view
        // makes ok() false just as a syntax error in the DDL does.
        LinkAllBodies(s.Objs, parser.Messages);
    }
    bool ok() const { return !parser.Messages.HasErrors(); }
    // Returns the first message of kind error, formatted with file, line and column, and passes
    // over messages of other kinds. With no error the text is empty, so it can be streamed into
    // any assertion.
    std::string firstError() const {
        for (const auto& m : parser.Messages.Items())
            if (m.Kind == TMsgManager::kError) return TMsgManager::Format(m);
        return {};
    }
};

// Covers what the parser fills in when the script leaves it out: VARCHAR gets length 1 and NUMERIC
// gets (9,0). The sub-type name TEXT becomes its number 1.
TEST(DdlParser, TablesConstraintsAndTypes) {
    Read r("SET SQL DIALECT 3;\n"
           "CREATE TABLE T (A INTEGER, B VARCHAR, C NUMERIC, D BLOB SUB_TYPE TEXT SEGMENT SIZE 100, E BLOB(80, 1),\n"
           "  PRIMARY KEY (A), CONSTRAINT U1 UNIQUE (B), FOREIGN KEY (C) REFERENCES T (A) ON DELETE CASCADE,\n"
           "  CHECK (A > 0));\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    const TTblData* t = r.s.Objs.FindTable("T");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Fields.Count(), 5u);
    EXPECT_EQ(t->Fields.Items()[1]->TypeText(), "VARCHAR(1)");
    EXPECT_EQ(t->Fields.Items()[2]->TypeText(), "NUMERIC(9,0)");
    EXPECT_EQ(t->Fields.Items()[3]->TypeText(), "BLOB SUB_TYPE 1 SEGMENT SIZE 100");
    // The short form BLOB(80, 1) gives the segment size first and the sub-type second, and comes
    // out in the same long form as the field before it.
    EXPECT_EQ(t->Fields.Items()[4]->TypeText(), "BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    // Positions count from 0, so the second field has 1.
    EXPECT_EQ(t->Fields.Items()[1]->Position, 1);
    // Primary key, U1, foreign key and check are four entries in one collection. Only U1 has a
    // name in the script to be found by.
    EXPECT_EQ(r.s.Objs.Constraints.Count(), 4u);
    EXPECT_NE(r.s.Objs.Constraints.Find("U1"), nullptr);
    EXPECT_EQ(r.s.Objs.IBServerOptions.SQLDialect, 3);
}

TEST(DdlParser, TriggerTypesAndTerminators) {
    Read r("CREATE TABLE X (A INTEGER);\nSET TERM ^ ;\n"
           "CREATE TRIGGER T1 FOR X AFTER INSERT OR UPDATE OR DELETE AS BEGIN END^\n"
           "CREATE TRIGGER T2 FOR X BEFORE INSERT OR UPDATE OR DELETE AS BEGIN NEW.A = 1; END^\n"
           "CREATE TRIGGER T3 FOR X BEFORE INSERT OR UPDATE POSITION 5 AS BEGIN END^\nSET TERM ; ^\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    // The numbers fit two bits per event (insert 1, update 2, delete 3) above one bit for AFTER,
    // less one. T2 is 1*2 + 2*8 + 3*32 - 1 = 113, T1 has the AFTER bit and so 114, and T3 is 1*2 +
    // 2*8 - 1 = 17.
    EXPECT_EQ(r.s.Objs.FindTrigger("T1")->TriggerType, 114);
    EXPECT_EQ(r.s.Objs.FindTrigger("T2")->TriggerType, 113);
    EXPECT_EQ(r.s.Objs.FindTrigger("T3")->TriggerType, 17);
    EXPECT_EQ(r.s.Objs.FindTrigger("T3")->EventText(), "BEFORE INSERT OR UPDATE");
    EXPECT_EQ(r.s.Objs.FindTrigger("T3")->Position, 5);
    // NEW stands for a row of the trigger's table, so the assignment to NEW.A must link T2 to
    // column A of X. This needs the body linking that Read does after parsing.
    EXPECT_TRUE(r.s.Objs.FindTrigger("T2")->DependsOnObj(r.s.Objs.FindTableField("X", "A"), {}));
}

TEST(DdlParser, GrantsMergeAndCategories) {
    // The two grants to U on T must merge into one entry. X is not created by the script, yet the
    // grant on it is kept and raises no error.
    Read r("CREATE TABLE T (A INTEGER);\nCREATE ROLE R;\n"
           "GRANT SELECT, INSERT ON T TO U;\nGRANT UPDATE ON T TO U;\nGRANT SELECT ON T TO R;\n"
           "GRANT ALL PRIVILEGES ON T TO PUBLIC WITH GRANT OPTION;\nGRANT SELECT ON X TO U;\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    std::vector<std::string> grants;
    // Grants are walked in the order of their keys, not of the script, which is why PUBLIC comes
    // first below. The category is added to the text: here it is 11 for the grantee that the
    // script creates as a role and 12 for the others.
    for (const auto& [k, g] : r.s.Objs.Grants) grants.push_back(g->GetDDL() + " /" + std::to_string(g->Category));
    // Privileges read in the script's order DELETE, INSERT, SELECT, UPDATE, REFERENCES.
    EXPECT_EQ(grants, (std::vector<std::string>{"GRANT ALL ON T TO PUBLIC WITH GRANT OPTION /12",
                                                "GRANT INSERT, SELECT, UPDATE ON T TO U /12",
                                                "GRANT SELECT ON T TO R /11", "GRANT SELECT ON X TO U /12"}));
}

TEST(DdlParser, DescriptionsAndDomains) {
    // Both columns have type D, whose default is 0. A repeats that default and B overrides it with
    // 1, so only B's is a default of its own.
    Read r("CREATE DOMAIN D AS INTEGER DEFAULT 0 CHECK (VALUE > 0);\n"
           "CREATE TABLE T (A D DEFAULT 0, B D DEFAULT 1);\n"
           "COMMENT ON COLUMN T.A IS 'the a';\nDESCRIBE TABLE T 'a table';\nCOMMENT ON DOMAIN D IS NULL;\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    const TTblData* t = r.s.Objs.FindTable("T");
    EXPECT_EQ(t->Fields.Find("A")->DefaultSource, "");  // the domain supplies it
    EXPECT_EQ(t->Fields.Find("B")->DefaultSource, "1");
    EXPECT_EQ(t->Fields.Find("A")->Description, "the a");
    EXPECT_EQ(t->Description, "a table");
    // CheckSource keeps the parentheses but not the word CHECK.
    EXPECT_EQ(r.s.Objs.FindDomain("D")->CheckSource, "(VALUE > 0)");
    EXPECT_TRUE(t->Fields.Find("A")->DependsOnObj(r.s.Objs.FindDomain("D"), {}));
}

// A domain's default and check as the server stores them (comments around and inside kept) and
// as they are compared (without those comments).
TEST(DdlParser, DefaultsAndChecksWithComments) {
    const struct {
        const char* ddl;
        const char *storedDefault, *value, *storedCheck, *condition;
    } cases[] = {
        {"CREATE DOMAIN D AS INTEGER DEFAULT/*c*/5;", "DEFAULT/*c*/5", "5", "", ""},
        {"CREATE DOMAIN D AS INTEGER DEFAULT 0 /* mid */ CHECK (VALUE >= 0);", "DEFAULT 0 /* mid */", "0",
         "/* mid */ CHECK (VALUE >= 0)", "(VALUE >= 0)"},
        {"CREATE DOMAIN D AS INTEGER DEFAULT\n  7;", "DEFAULT\n  7", "7", "", ""},
        {"CREATE DOMAIN D AS INTEGER;\nALTER DOMAIN D ADD CONSTRAINT ( /* mid */ CHECK (VALUE >= 0));", "", "",
         "/* mid */ CHECK (VALUE >= 0)", "(VALUE >= 0)"},
        {"CREATE DOMAIN D AS INTEGER DEFAULT 1 -- one\n NOT NULL;", "DEFAULT 1 -- one", "1", "", ""},
        {"CREATE DOMAIN D AS VARCHAR(9) DEFAULT /* a */ 'x -- y' -- z\n CHECK /* ( */ (VALUE > ')' /* ) */);",
         "DEFAULT /* a */ 'x -- y' -- z", "'x -- y'", "-- z\n CHECK /* ( */ (VALUE > ')' /* ) */)",
         "(VALUE > ')' /* ) */)"},
        {"CREATE DOMAIN D AS TIMESTAMP DEFAULT CURRENT_TIMESTAMP /* p */ (3) NOT NULL;",
         "DEFAULT CURRENT_TIMESTAMP /* p */ (3)", "CURRENT_TIMESTAMP   (3)", "", ""},
        {"CREATE DOMAIN D AS INTEGER;\nALTER DOMAIN D SET /*x*/ DEFAULT -1 /*y*/ ADD CHECK (VALUE > -1) /*z*/;",
         "/*x*/ DEFAULT -1 /*y*/", "-1", "CHECK (VALUE > -1) /*z*/", "(VALUE > -1)"},
    };
    for (const auto& c : cases) {
        Read r(c.ddl);
        // ASSERT leaves the whole test at the first script that does not parse, while the EXPECT
        // lines below let the remaining cases run.
        ASSERT_TRUE(r.ok()) << c.ddl << "\n" << r.firstError();
        const TDmnData* d = r.s.Objs.FindDomain("D");
        ASSERT_NE(d, nullptr) << c.ddl;
        EXPECT_EQ(d->Field->DefaultAsWritten, c.storedDefault) << c.ddl;
        EXPECT_EQ(d->Field->DefaultSource, c.value) << c.ddl;
        EXPECT_EQ(d->CheckAsWritten, c.storedCheck) << c.ddl;
        EXPECT_EQ(d->CheckSource, c.condition) << c.ddl;
    }
}

// Quoted and unquoted names are stored as exact text: "Employee" keeps its case and EMPLOYEE is
// another table. A lookup that ignored case would merge the two.
TEST(DdlParser, NamesAreExact) {
    Read r("SET SQL DIALECT 3;\nCREATE TABLE \"Employee\" (\"id\" INTEGER);\nCREATE TABLE EMPLOYEE (ID INTEGER);\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    EXPECT_EQ(r.s.Objs.Tables.Count(), 2u);
    EXPECT_NE(r.s.Objs.FindTable("Employee")->Fields.Find("id"), nullptr);
    EXPECT_EQ(r.s.Objs.FindTable("Employee")->GetQuotedName(), "\"Employee\"");
}

TEST(DdlParser, UvaTableTakesItsConstraintsAlong) {
    TDBStructure s;
    // The option has to be set before ParseScript runs, so this test builds its structure by hand
    // instead of using Read, which parses in its constructor.
    s.Objs.IBServerOptions.IBCompareOptions.IgnoreUVAObjects = true;
    TIbParser p(&s.Objs);
    p.ParseScript("CREATE TABLE UVA$VERSION_HISTORY (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER UNIQUE);\n", "t.sql");
    EXPECT_FALSE(p.Messages.HasErrors());
    EXPECT_EQ(s.Objs.Tables.Count(), 0u);
    // The primary key and the unique constraint are written inside the column definitions. Were
    // they to stay behind, they would belong to a table that is no longer in the structure.
    EXPECT_EQ(s.Objs.Constraints.Count(), 0u);
}

// An index with the name of a constraint is that constraint's own index, so it must not remain as
// an object beside it.
TEST(DdlParser, ConstraintIndexIsRemoved) {
    Read r("CREATE TABLE T (ID INTEGER NOT NULL, CONSTRAINT PK_T PRIMARY KEY (ID));\n"
           "CREATE UNIQUE INDEX PK_T ON T (ID);\nCREATE TABLE F (TID INTEGER REFERENCES T (ID));\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    EXPECT_EQ(r.s.Objs.Indices.Count(), 0u);
    const TCtrData* fk = nullptr;
    // The foreign key has no name in the script, so it is looked for by kind. One is enough, as
    // the script declares just one.
    for (const auto& [k, c] : r.s.Objs.Constraints)
        if (c->CtrKind() == TCtrData::ForeignKey) fk = c.get();
    ASSERT_NE(fk, nullptr);
    // The foreign key names only T (ID), and linking has to find the key constraint over that
    // column as well as the column itself.
    EXPECT_TRUE(fk->DependsOnObj(r.s.Objs.Constraints.Find("PK_T"), {}));
    EXPECT_TRUE(fk->DependsOnObj(r.s.Objs.FindTableField("T", "ID"), {}));
}

// Most of these positions point at the token that could not be used, with what was expected before
// it in the message and what was found in parentheses. In the second case column 26 is the
// semicolon, met where the closing parenthesis was due. An error in a body carries the object's
// name, but its line and column still count from the start of the script.
TEST(DdlParser, ErrorsMakeTheReadingFail) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"CREAT TABLE T (A INTEGER);", "t.sql:1:1: error: Unknown statement: CREAT"},
        {"CREATE TABLE T (A INTEGER;", "t.sql:1:26: error: Missing: <)> (<Terminator>)"},
        {"EXECUTE PROCEDURE P;", "t.sql:1:1: error: Missing/unknown: DDL-statement: EXECUTE"},
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN IF (1 = 1 THEN EXIT; END^",
         "t.sql:2:39: error: Procedure P: Missing: <)> (THEN)"},
        {"CREATE GENERATOR G;\nSET GENERATOR G TO 99999999999999999999;", "t.sql:2:20: error: Integer value out of range: 99999999999999999999"},
    };
    for (const Case& c : cases) {
        Read r(c.script);
        EXPECT_FALSE(r.ok()) << c.script;
        EXPECT_EQ(r.firstError(), c.message) << c.script;
    }
}

// X'...' as Firebird 3 takes it (and isql-fb -x writes an introduced literal): any letter case, an
// even number of hexadecimal digits; a malformed one is refused at its line, in a body too.
TEST(DdlScript, HexadecimalLiterals) {
    // A hexadecimal string must have an even number of digits with nothing else between the
    // quotes: X'414', X'4G' and X'4 1' each break this. For 0x numbers the scanner takes digits
    // while they last, so 0x1fNOT is 0x1f and NOT, and 0x1G is 0x1 followed by the name G at
    // column 38. Literals are kept in the default as written, with their letter case and their
    // introducer.
    const struct {
        const char* script;
        const char* defaultOrError;  // T.A's default, or the first error
    } cases[] = {
        {"CREATE TABLE T (A VARCHAR(5) DEFAULT X'');", "X''"},
        {"CREATE TABLE T (A VARCHAR(5) DEFAULT x'4142' NOT NULL);", "x'4142'"},
        {"CREATE TABLE T (A VARCHAR(5) DEFAULT _UTF8 X'6B6964');", "_UTF8 X'6B6964'"},
        {"CREATE TABLE T (A VARCHAR(5) DEFAULT _utf8 x'6b6964', CHECK (A <> X'00'));", "_utf8 x'6b6964'"},
        {"CREATE TABLE T (A VARCHAR(5) DEFAULT X'414');", "t.sql:1:38: error: Invalid hexadecimal string: X'414'"},
        {"CREATE TABLE U (A INTEGER);\nCREATE TABLE T (A VARCHAR(5) DEFAULT _UTF8 X'4G');",
         "t.sql:2:44: error: Invalid hexadecimal string: X'4G'"},
        {"CREATE TABLE T (A VARCHAR(5) DEFAULT X'41", "t.sql:1:38: error: Unterminated string."},
        {"CREATE TABLE T (A VARCHAR(5));\nSET TERM ^ ;\nCREATE PROCEDURE P AS DECLARE S VARCHAR(5); BEGIN\n"
         "  S = _UTF8 X'78' || x'79';\nEND^", ""},
        {"CREATE TABLE T (A VARCHAR(5));\nSET TERM ^ ;\nCREATE PROCEDURE P AS DECLARE S VARCHAR(5); BEGIN\n"
         "  S = X'7';\nEND^", "t.sql:4:7: error: Procedure P: Invalid hexadecimal string: X'7'"},
        {"CREATE TABLE T (A VARCHAR(5));\nCREATE VIEW V AS SELECT _UTF8 X'21' || A AS B FROM T WHERE A > X'4 1';",
         "t.sql:2:64: error: View V: Invalid hexadecimal string: X'4 1'"},
        // 0x... numbers: kept as written; the digits end where the server ends them.
        {"CREATE TABLE T (A INTEGER DEFAULT 0x1F);", "0x1F"},
        {"CREATE TABLE T (A BIGINT DEFAULT 0X7FFFFFFFFFFFFFFF NOT NULL, CHECK (A <> 0xff));", "0X7FFFFFFFFFFFFFFF"},
        {"CREATE TABLE T (A BIGINT DEFAULT -0xFFFFFFFFFFFFFFFF);", "-0xFFFFFFFFFFFFFFFF"},
        {"CREATE TABLE T (A INTEGER DEFAULT 0x1fNOT NULL);", "0x1f"},
        {"CREATE TABLE T (A VARCHAR(0x10) DEFAULT 0x41);", "0x41"},
        // More than 16 digits, or none, is 0 and a name: an alias in a select list, else refused.
        {"CREATE TABLE T (A INTEGER);\nCREATE VIEW V AS SELECT 0x10000000000000000, 0x FROM T;\n"
         "SELECT 0x10000000000000000 FROM T;\nINSERT INTO T SELECT 0x FROM T;", ""},
        {"CREATE TABLE T (A BIGINT DEFAULT 0x10000000000000000);",
         "t.sql:1:35: error: Missing: <)> (<Ident>: X10000000000000000)"},
        {"CREATE TABLE T (A INTEGER DEFAULT 0x);", "t.sql:1:36: error: Missing: <)> (<Ident>: X)"},
        {"CREATE DOMAIN D AS BIGINT DEFAULT 0x00000000000000001;",
         "t.sql:1:36: error: Missing: <TERM> (<Ident>: X00000000000000001)"},
        {"CREATE DOMAIN D AS BIGINT DEFAULT 0x NOT NULL;", "t.sql:1:36: error: Missing: <TERM> (<Ident>: X)"},
        {"CREATE TABLE T (A VARCHAR(0x));", "t.sql:1:28: error: Missing: <)> (<Ident>: X)"},
        {"CREATE GENERATOR G;\nSET GENERATOR G TO 0x10000000000000000;",
         "t.sql:2:21: error: Missing: <TERM> (<Ident>: X10000000000000000)"},
        {"CREATE SEQUENCE G START WITH 0x;", "t.sql:1:31: error: Missing: <TERM> (<Ident>: X)"},
        {"CREATE TABLE T (A INTEGER DEFAULT 0x1G);", "t.sql:1:38: error: Missing: <)> (<Ident>: G)"},
        {"CREATE TABLE T (A BIGINT, CHECK (A < 0x10000000000000000));",
         "t.sql:1:33: error: Check-constraint ALTER TABLE T ADD CHECK (A < 0x10000000000000000): Missing: <)> "
         "(<Ident>: X10000000000000000)"},
        {"CREATE DOMAIN D AS BIGINT CHECK (VALUE < 0X00000000000000001);",
         "t.sql:1:11: error: Domain D: Missing: <)> (<Ident>: X00000000000000001)"},
    };
    // A case that fails to parse has its first error compared, and one that parses has the default
    // of T.A compared. An unexpected outcome therefore shows up as a mismatch of texts. Every
    // script that is meant to parse must create T with a column A, and an empty text means that A
    // has no default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Read r(c.script);
        if (!r.ok()) {
            EXPECT_EQ(r.firstError(), c.defaultOrError);
            continue;
        }
        const TTblData* t = r.s.Objs.FindTable("T");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Fields.Find("A")->DefaultSource, c.defaultOrError);
    }
    // A domain keeps its default and check as written; a number's value is its bits as the server reads them.
    Read d("CREATE DOMAIN D AS INTEGER DEFAULT 0x1F CHECK (VALUE < 0xFF);\nCREATE GENERATOR G;\n"
           "SET GENERATOR G TO 0xFFFFFFFF;\nCREATE SEQUENCE S START WITH 0x0FFFFFFFF;");
    ASSERT_TRUE(d.ok()) << d.firstError();
    EXPECT_EQ(d.s.Objs.FindDomain("D")->Field->DefaultSource, "0x1F");
    EXPECT_EQ(d.s.Objs.FindDomain("D")->CheckSource, "(VALUE < 0xFF)");
    // Eight digits are read as a 32-bit value, so 0xFFFFFFFF has all bits set and is -1.
    EXPECT_EQ(d.s.Objs.FindGenerator("G")->Value, -1);
    // The leading zero makes nine digits, which are read as 64 bits, so the same low bits now give
    // 4294967295.
    EXPECT_EQ(d.s.Objs.FindGenerator("S")->Value, 4294967295);
    // The sixteen digits alone already stand for the lowest 64-bit value, and its negation does
    // not fit. The column is that of the digits, one past the minus sign.
    Read least("CREATE SEQUENCE S START WITH -0x8000000000000000;");
    EXPECT_EQ(least.firstError(), "t.sql:1:31: error: Integer value out of range: -0x8000000000000000");
    // A blob sub-type is a SMALLINT to the server.
    for (const char* subType : {"-2147483648", "-0x80000000", "32768"}) {
        // The values lie outside -32768 to 32767, with 32768 just one too high. The first two
        // would fit 32 bits, so a check against a plain int would let them through.
        Read blob(std::string("CREATE TABLE T (B BLOB SUB_TYPE ") + subType + ");");
        EXPECT_NE(blob.firstError().find("Blob sub-type out of range."), std::string::npos) << subType;
    }
    // The lowest SMALLINT is still accepted, which fixes the border from the inside.
    Read lowest("CREATE TABLE T (B BLOB SUB_TYPE -32768);");
    EXPECT_TRUE(lowest.ok()) << lowest.firstError();
    // The value is the bytes; the literal ends at its first quote, as the server reads it.
    Read e("CREATE EXCEPTION E X'6F6B';");
    ASSERT_TRUE(e.ok()) << e.firstError();
    // The bytes 6F and 6B are "o" and "k", so the message holds the decoded text and not the
    // literal.
    EXPECT_EQ(e.s.Objs.FindException("E")->Message, "ok");
    // In a plain string two quotes in a row stand for one, but here the second quote opens a new
    // string. The text gives X'41', then '42', then the empty x'', three tokens in all.
    const auto t = Scan("X'41''42' x''");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "A");
    EXPECT_EQ(t[1].text, "42");
    EXPECT_EQ(t[2].code, tk::String);
    EXPECT_EQ(t[2].text, "");
}

// REFERENCES PARENT without columns means the parent's primary key, wherever the script declares
// it: the unnamed key is then filed under the text the database's INTEG_n one has.
TEST(DdlScript, ForeignKeyWithoutColumnsTakesTheParentsPrimaryKey) {
    // P gets its primary key in the last statement, after C has referred to it twice without
    // columns. NOKEY never gets one, so the reference to it stays without columns and is no error.
    Read r("CREATE TABLE P (ID INTEGER NOT NULL, K INTEGER NOT NULL, CONSTRAINT U UNIQUE (K));\n"
           "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, PID INTEGER REFERENCES P, K2 INTEGER,\n"
           "  CONSTRAINT FK_P FOREIGN KEY (K2) REFERENCES P ON DELETE CASCADE);\n"
           "CREATE TABLE N (A INTEGER REFERENCES C, B INTEGER REFERENCES NOKEY);\n"
           "CREATE TABLE NOKEY (B INTEGER);\n"
           "ALTER TABLE P ADD PRIMARY KEY (ID);\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    std::vector<std::string> keys;
    // An unnamed constraint is filed under its own ALTER TABLE text, and a named one under its
    // name. The resolved column (ID) has to be part of that text, or the same key written with and
    // without columns would be filed under different ones.
    for (const auto& [k, c] : r.s.Objs.Constraints)
        if (c->CtrKind() == TCtrData::ForeignKey) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ALTER TABLE C ADD FOREIGN KEY (PID) REFERENCES P (ID)",
                                              "ALTER TABLE N ADD FOREIGN KEY (A) REFERENCES C (ID)",
                                              "ALTER TABLE N ADD FOREIGN KEY (B) REFERENCES NOKEY", "FK_P"}));
    const TCtrData* named = r.s.Objs.Constraints.Find("FK_P");
    EXPECT_EQ(named->RefColumns, std::vector<std::string>{"ID"});
    // It depends on the key it references, not on the unique one.
    bool onPrimary = false, onUnique = false;
    // U is also a key of P, so finding some key of the parent is not enough. Both flags are
    // gathered over all dependencies before they are tested.
    for (const auto& d : named->DependsOn) {
        onPrimary |= d->RefObject->ObjectKind == ok::PrimaryKey;
        onUnique |= d->RefObject->ObjectKind == ok::Unique;
    }
    EXPECT_TRUE(onPrimary);
    EXPECT_FALSE(onUnique);
}

// Reads identity columns, BOOLEAN, TYPE OF COLUMN, a package header and a PSQL function. Column C
// refers to a column of the table that is still being defined.
TEST(DdlParser, FirebirdThreeForms) {
    Read r("CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, F BOOLEAN, C TYPE OF COLUMN T.ID);\n"
           "SET TERM ^ ;\nCREATE PACKAGE PK AS BEGIN PROCEDURE P; END^\nCREATE FUNCTION F1 RETURNS INT AS BEGIN RETURN 1; END^\n"
           "SET TERM ; ^\nCREATE SEQUENCE S START WITH 5;\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    const TTblData* t = r.s.Objs.FindTable("T");
    EXPECT_TRUE(t->Fields.Find("ID")->Identity);
    EXPECT_EQ(t->Fields.Find("F")->TypeText(), "BOOLEAN");
    EXPECT_EQ(t->Fields.Find("C")->Name, "C");  // TYPE OF COLUMN keeps the definition's own name
    EXPECT_EQ(t->Fields.Find("C")->TypeText(), "TYPE OF COLUMN T.ID");
    // A statement can be read without error and still be put aside as not compared, so an empty
    // NotCompared is checked on its own.
    EXPECT_EQ(r.s.Objs.NotCompared.Count(), 0u);
    ASSERT_NE(r.s.Objs.FindPackage("PK"), nullptr);
    // The package header is the text after AS up to the terminator, with BEGIN and END included.
    EXPECT_EQ(r.s.Objs.FindPackage("PK")->Header, "BEGIN PROCEDURE P; END");
    ASSERT_NE(r.s.Objs.FindPsqlFunction("F1"), nullptr);
    // The header is put together anew from what was parsed, so INT from the script comes back as
    // INTEGER, and the line breaks are the writer's.
    EXPECT_EQ(r.s.Objs.FindPsqlFunction("F1")->Header(), "CREATE FUNCTION F1\nRETURNS INTEGER\nAS\n");
    EXPECT_EQ(r.s.Objs.FindGenerator("S")->Value, 5);
    // CREATE SEQUENCE and CREATE GENERATOR make the same kind of object and are written back in
    // one form.
    EXPECT_EQ(r.s.Objs.FindGenerator("S")->GetDDL(), "CREATE GENERATOR S START WITH 5");
}

// What isql-fb -x of a Firebird 3 database writes: the database in a comment, functions as a
// header and an ALTER, grants to roles, parameter comments, parameters' NOT NULL and collation.
TEST(DdlParser, IsqlExtractOfFirebirdThree) {
    Read r("SET SQL DIALECT 3;\n/* CREATE DATABASE 'a.fdb' PAGE_SIZE 8192\n DEFAULT CHARACTER SET UTF8; */\n"
           "CREATE TABLE T (A VARCHAR(5) CHARACTER SET UTF8, B VARCHAR(5) CHARACTER SET WIN1252);\nCREATE ROLE R;\n"
           "SET TERM ^ ;\nCREATE OR ALTER FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN END ^\n"
           "CREATE OR ALTER PROCEDURE P (X VARCHAR(5) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE = 'a')\n"
           "RETURNS (Y INTEGER NOT NULL) AS BEGIN SUSPEND; END ^\n"
           "ALTER FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END ^\nSET TERM ; ^\n"
           "GRANT SELECT ON T TO ROLE R;\nGRANT EXECUTE ON PROCEDURE P TO ROLE R;\n"
           "COMMENT ON    PROCEDURE PARAMETER P.X IS 'the x';\nCOMMENT ON PROCEDURE P IS 'p';\n"
           "COMMENT ON FUNCTION F IS 'f';\nCOMMENT ON FUNCTION PARAMETER F.X IS 'x';\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    // The character set comes from the CREATE DATABASE text inside a comment, so the parser cannot
    // simply skip every comment. A's UTF8 equals it and is left empty, while B's WIN1252 differs
    // and is kept.
    EXPECT_EQ(r.s.Objs.IBServerOptions.DBCharSet(), "UTF8");
    const TTblData* t = r.s.Objs.FindTable("T");
    EXPECT_EQ(t->Fields.Find("A")->CharSet, "");  // the database's own
    EXPECT_EQ(t->Fields.Find("B")->CharSet, "WIN1252");
    EXPECT_EQ(r.s.Objs.NotCompared.Count(), 0u);
    // The header and the ALTER are one function, with the ALTER's body.
    ASSERT_EQ(r.s.Objs.PsqlFunctions.Count(), 1u);
    const TFncData* f = r.s.Objs.FindPsqlFunction("F");
    // The first definition has an empty body and serves as a header that others may refer to. The
    // later ALTER replaces it, and the descriptions that follow go to the same object.
    EXPECT_EQ(f->Source, "BEGIN RETURN X + 1; END");
    EXPECT_EQ(f->Description, "f");
    EXPECT_EQ(f->InputParams.Find("X")->Description, "x");
    const TPrcData* p = r.s.Objs.FindProcedure("P");
    EXPECT_EQ(p->InputParams.Find("X")->Description, "the x");
    EXPECT_EQ(p->Description, "p");
    // The parameter's UTF8 is the database's own set and is left out of the DDL, while NOT NULL,
    // the collation and the default after "=" must survive.
    EXPECT_NE(p->GetDDL().find("X VARCHAR(5) NOT NULL COLLATE UNICODE = 'a'"), std::string::npos) << p->GetDDL();
    EXPECT_NE(p->GetDDL().find("Y INTEGER NOT NULL)"), std::string::npos) << p->GetDDL();
    std::vector<std::string> grants;
    for (const auto& [k, g] : r.s.Objs.Grants) grants.push_back(g->GetDDL());
    // The word ROLE before the grantee is dropped, so a grant written with it equals one written
    // without it.
    EXPECT_EQ(grants, (std::vector<std::string>{"GRANT EXECUTE ON PROCEDURE P TO R", "GRANT SELECT ON T TO R"}));
    // SET NAMES is only how the bytes are read: the commented database line still gives the set.
    EXPECT_EQ(Read("SET NAMES WIN1252;\n/* CREATE DATABASE 'a.fdb' DEFAULT CHARACTER SET UTF8; */\n")
                  .s.Objs.IBServerOptions.DBCharSet(),
              "UTF8");
}

// Names in bodies are written in lower case and must still find their objects, through an alias
// (b.id) or with no qualifier at all (n in the view). The parameter k and the variable v are local
// and must not appear as dependencies. Selecting x from q links the procedure Q.
TEST(BodyParser, LinksTablesColumnsAndObjects) {
    Read r("CREATE TABLE A (ID INTEGER, N VARCHAR(10));\nCREATE TABLE B (ID INTEGER, AID INTEGER);\n"
           "CREATE EXCEPTION E 'e';\nCREATE GENERATOR G;\nSET TERM ^ ;\n"
           "CREATE PROCEDURE Q RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END^\n"
           "CREATE PROCEDURE P (K INTEGER) AS DECLARE VARIABLE V INTEGER; BEGIN\n"
           "  FOR SELECT b.id FROM a JOIN b ON b.aid = a.id WHERE a.n = 'x' INTO :v DO\n"
           "    UPDATE b SET aid = GEN_ID(G, 1) WHERE id = :v;\n"
           "  SELECT x FROM q INTO :v;\n"
           "  IF (v IS NULL) THEN EXCEPTION e;\n"
           "  v = CASE WHEN k > 0 THEN 1 ELSE 2 END;\nEND^\nSET TERM ; ^\n"
           "CREATE VIEW W AS SELECT a.id, n FROM a;\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    std::vector<std::string> deps;
    // The blank after the object's name in the prefix keeps out other objects whose names only
    // begin with P or W.
    for (const std::string& l : DumpStructure(r.s.Objs))
        if (l.rfind("DEPEND PROCEDURE P ", 0) == 0 || l.rfind("DEPEND VIEW W ", 0) == 0) deps.push_back(l);
    EXPECT_EQ(deps, (std::vector<std::string>{
                        "DEPEND PROCEDURE P -> COLUMN A.ID", "DEPEND PROCEDURE P -> COLUMN A.N",
                        "DEPEND PROCEDURE P -> COLUMN B.AID", "DEPEND PROCEDURE P -> COLUMN B.ID",
                        "DEPEND PROCEDURE P -> EXCEPTION E", "DEPEND PROCEDURE P -> GENERATOR G",
                        "DEPEND PROCEDURE P -> PROCEDURE Q", "DEPEND PROCEDURE P -> TABLE A",
                        "DEPEND PROCEDURE P -> TABLE B", "DEPEND VIEW W -> COLUMN A.ID", "DEPEND VIEW W -> COLUMN A.N",
                        "DEPEND VIEW W -> TABLE A"}));
}

// Each subquery has its own aliases; a PLAN names indices; MERGE takes rows USING a table.
TEST(BodyParser, LinksThroughSubqueriesPlansAndMerge) {
    // X is the output parameter, the alias of A in the outer query and the alias of B in the
    // subquery. X.OLDC must go to A and X.M to B, so the inner alias hides the outer one only
    // within its parentheses. In the MERGE the unqualified OLDC after SET belongs to the target
    // table A.
    Read r("CREATE TABLE A (ID INTEGER, OLDC INTEGER);\nCREATE TABLE B (ID INTEGER, M INTEGER);\n"
           "CREATE INDEX IX_A ON A (ID);\nSET TERM ^ ;\n"
           "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN FOR SELECT X.OLDC FROM A X WHERE EXISTS "
           "(SELECT 1 FROM B X WHERE X.M = 1) INTO :X DO SUSPEND; END^\n"
           "CREATE PROCEDURE Q AS BEGIN MERGE INTO A USING B ON A.ID = B.ID WHEN MATCHED THEN UPDATE SET OLDC = B.M; END^\n"
           "SET TERM ; ^\nCREATE VIEW V AS SELECT ID FROM A WHERE ID > 0 PLAN (A INDEX (IX_A));\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    std::vector<std::string> deps;
    for (const std::string& l : DumpStructure(r.s.Objs))
        if (l.rfind("DEPEND PROCEDURE ", 0) == 0 || l.rfind("DEPEND VIEW V ", 0) == 0) deps.push_back(l);
    EXPECT_EQ(deps, (std::vector<std::string>{
                        "DEPEND PROCEDURE P -> COLUMN A.OLDC", "DEPEND PROCEDURE P -> COLUMN B.M",
                        "DEPEND PROCEDURE P -> TABLE A", "DEPEND PROCEDURE P -> TABLE B",
                        "DEPEND PROCEDURE Q -> COLUMN A.ID", "DEPEND PROCEDURE Q -> COLUMN A.OLDC",
                        "DEPEND PROCEDURE Q -> COLUMN B.ID", "DEPEND PROCEDURE Q -> COLUMN B.M",
                        "DEPEND PROCEDURE Q -> TABLE A", "DEPEND PROCEDURE Q -> TABLE B",
                        "DEPEND VIEW V -> COLUMN A.ID", "DEPEND VIEW V -> INDEX IX_A", "DEPEND VIEW V -> TABLE A"}));
}

TEST(BodyParser, LinksDomainsOfParametersVariablesAndCasts) {
    // A domain used by a parameter is linked from the parameter, one used by a variable or a cast
    // from the procedure or trigger itself. P reaches D through the variable W, E through the cast
    // and F through V, while its parameters X and Z have lines of their own.
    Read r("CREATE DOMAIN D AS VARCHAR(10);\nCREATE DOMAIN E AS INTEGER;\nCREATE DOMAIN F AS INTEGER;\n"
           "CREATE TABLE T (A INTEGER, B D);\nSET TERM ^ ;\n"
           "CREATE PROCEDURE P (X TYPE OF D, Y TYPE OF COLUMN T.A) RETURNS (Z E) AS\n"
           "DECLARE VARIABLE V TYPE OF F; DECLARE W D; BEGIN Z = CAST(:X AS TYPE OF E); SUSPEND; END^\n"
           "CREATE TRIGGER TR FOR T BEFORE INSERT AS DECLARE V TYPE OF F; BEGIN NEW.A = CAST(1 AS E); END^\n"
           "CREATE PROCEDURE Q AS DECLARE F INTEGER; BEGIN SELECT A AS F FROM T INTO :F; END^\n"
           "SET TERM ; ^\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    std::vector<std::string> deps;
    // The second condition is needed for P.Y, which depends on a column and has no "-> DOMAIN " in
    // its line.
    for (const std::string& l : DumpStructure(r.s.Objs))
        if (l.find("-> DOMAIN ") != std::string::npos || l.rfind("DEPEND PARAM ", 0) == 0) deps.push_back(l);
    // Q's variable F is an INTEGER and its "AS F" an alias: neither names the domain F.
    EXPECT_EQ(deps, (std::vector<std::string>{
                        "DEPEND COLUMN T.B -> DOMAIN D", "DEPEND PARAM P.X -> DOMAIN D", "DEPEND PARAM P.Y -> COLUMN T.A",
                        "DEPEND PARAM P.Z -> DOMAIN E", "DEPEND PROCEDURE P -> DOMAIN D", "DEPEND PROCEDURE P -> DOMAIN E",
                        "DEPEND PROCEDURE P -> DOMAIN F", "DEPEND TRIGGER TR -> DOMAIN E",
                        "DEPEND TRIGGER TR -> DOMAIN F"}));
}

// Only kinds that keep a body are read; a refused text links nothing, not even what it named
// before its error.
TEST(BodyParser, RefusesKindsWithoutBodyAndLinksNothingOfARefusedText) {
    Read r("CREATE TABLE T (ID INTEGER);\nCREATE EXCEPTION E 'x';\n");
    ASSERT_TRUE(r.ok()) << r.firstError();
    TMsgManager m;
    // LinkBody is called directly here, since linking a script would not hand it an exception. It
    // must return false and also leave a message, so a caller that looks at either one notices.
    EXPECT_FALSE(LinkBody(r.s.Objs, {r.s.Objs.FindException("E"), nullptr, "(VALUE > 0)", "t.sql", 2, 1}, m));
    ASSERT_TRUE(m.HasErrors());
    EXPECT_EQ(m.Items()[0].Text, "Body parsing for DB-Obj: (TExcData) not implemented.");
    // The procedure is built by hand and is not added to the structure, so its dependencies can
    // come only from the call below.
    TPrcData p(&r.s.Objs);
    p.Name = "P";
    // A fresh manager makes item 0 the first message of this call and not the one left by the
    // exception above.
    TMsgManager m2;
    // FROM T comes before the faulty "I = ;", so T and its column ID were already recognised when
    // the error is met.
    EXPECT_FALSE(LinkBody(r.s.Objs, {&p, nullptr, "BEGIN SELECT ID FROM T INTO :I; I = ; END", "t.sql", 1, 1}, m2));
    EXPECT_EQ(m2.Items()[0].Text, "Procedure P: Invalid factor in expression (;)");
    EXPECT_TRUE(p.DependsOn.empty());
}

}  // namespace
}  // namespace tarnwick::dbc
