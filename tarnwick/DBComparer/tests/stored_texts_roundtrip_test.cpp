// Round trips in both master modes (round_trip.h): defaults and checks reach the target as the
// master stores them, letter case and spacing kept, while the comparison reads them normalised.
#include "tarnwick/DBComparer/tests/round_trip.h"

#include "tarnwick/DBComparer/domain.h"
#include "tarnwick/DBComparer/procedure.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// Both sides start from this table. N's default of 4 is what the cases change: a master that sets
// 5 must lead to an ALTER, and one that writes the 4 in other words must not.
const std::string kTable = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER DEFAULT 4)";
// Only ID is given, so N takes the default in force at the insert. The lists below put this row
// last: a master that set N's default to 5 stores 5, while its target stores 4.
const std::string kRow = "INSERT INTO T (ID) VALUES (1)";

// Odd spacing and lower case serve as markers here: "default   3" can only reach the script if the
// stored text was copied. Domain DA exists on both sides with another default and check, so it is
// altered (8 becomes 9, 50 becomes 100), while DM and T2 are new and are created whole. The
// upper-case spellings listed last are what a script built from the normalised texts would hold.
TEST(ComparerRoundTrip, DefaultsAndChecksAreCopiedAsTheMasterWritesThem) {
    RunCases({
        {"new and changed defaults and checks of domains, tables and columns",
         {kTable, "CREATE DOMAIN DM INTEGER default   3 check(value  >0)",
          "CREATE DOMAIN DA INTEGER default  9 check (value<100)",
          "CREATE TABLE T2 (ID INTEGER default 1 NOT NULL, S VARCHAR(10) default 'x', D DM default 2, "
          "CONSTRAINT CK2 check(ID  >0))",
          "ALTER TABLE T ADD E INTEGER default   7", "ALTER TABLE T ALTER N SET default  5",
          "ALTER TABLE T ADD CONSTRAINT CK_N check(N   >0)", kRow},
         {kTable, "CREATE DOMAIN DA INTEGER DEFAULT 8 CHECK (VALUE < 50)", kRow},
         {{"T", 1}},
         {"CREATE DOMAIN DM AS INTEGER default   3 check(value  >0)", "ALTER DOMAIN DA SET default  9",
          "ALTER DOMAIN DA ADD check (value<100)", "CREATE TABLE T2", "ID INTEGER default 1 NOT NULL",
          "S VARCHAR(10) default 'x'", "D DM default 2", "ALTER TABLE T ALTER COLUMN N SET default  5",
          "ALTER TABLE T ADD E INTEGER default   7", "CONSTRAINT CK2 check(ID  >0)", "CONSTRAINT CK_N check(N   >0)"},
         {"DEFAULT 1", "DEFAULT 7", "CHECK ("}},
        {"a default written in other letters is the same default",
         {kTable, "ALTER TABLE T ADD E INTEGER default 1", kRow},
         {kTable, "ALTER TABLE T ADD E INTEGER DEFAULT 1", kRow},
         {{"T", 1}},
         {},
         {"ALTER TABLE T ALTER"},
         {},
         {},
         false},
    });
}

// Comments before, inside and after a default or a check, as users write them.
const std::vector<std::string> kCommentedDomains = {
    "CREATE DOMAIN D_TIGHT AS INTEGER DEFAULT/*c*/5",
    "CREATE DOMAIN D_MID AS INTEGER DEFAULT 0 /* mid */ CHECK (VALUE >= 0)",
    "CREATE DOMAIN D_TWO_LINES AS INTEGER DEFAULT\n  7",
    "CREATE DOMAIN D_LINE AS INTEGER DEFAULT 1 -- one\n NOT NULL",
    "CREATE DOMAIN D_LINE_MID AS INTEGER DEFAULT 0 -- x\n  CHECK (VALUE >= 0)",
    "CREATE DOMAIN D_AROUND AS INTEGER /*pre*/ DEFAULT /*in*/ 0 /*post*/ NOT NULL /*b*/ CHECK /*x*/ "
    "(VALUE > 0 /* ) */) /*y*/",
    "CREATE DOMAIN D_TWO AS INTEGER DEFAULT 0 /* a */ /* b */ CHECK (VALUE >= 0)",
    "CREATE DOMAIN D_NULL_MID AS INTEGER DEFAULT 0 /*a*/ NOT NULL /*a*/ CHECK (VALUE >= 0)",
};

// The script reader reads each clause as the server stores it: the same stored texts, values and
// conditions as the database reader gets of the server.
TEST(ComparerRoundTrip, ClausesWithCommentsReadAsTheServerStoresThem) {
    // A copy, because the shared list is const and the next test starts from it too.
    std::vector<std::string> statements = kCommentedDomains;
    // Covers defaults and checks outside domains: a column default between two comments, a column
    // check after a commented default, and a named table check. The newline after "-- x" ends that
    // comment; without it the comma and the constraint would belong to the comment.
    statements.push_back("CREATE TABLE T (ID INTEGER /*i*/ DEFAULT 5 /*j*/ NOT NULL, A INTEGER DEFAULT 2 /*c*/ "
                         "CHECK (A > 0) /*d*/, B VARCHAR(5) DEFAULT 'x' -- x\n, CONSTRAINT CK /*e*/ CHECK (B > ''))");
    // Parameters take a default in two forms, "=" and DEFAULT, and each has a comment before its
    // value. The newline after "-- one" keeps the comma and parameter B out of the comment.
    statements.push_back("CREATE PROCEDURE P (A INTEGER /*c*/ = 1 -- one\n, B INTEGER DEFAULT /*d*/ 2) AS BEGIN END");
    fbapi::TempDatabase db;
    std::string script;
    // Both readers get the same statements: the database runs them one by one, and the script
    // gathers them with "^" as the terminator that SET TERM announces.
    for (const auto& s : statements) {
        db.execute(s);
        script += s + "^\n";
    }
    TDBStructure server, read;
    ReadDatabase(db, server);
    ReadScript("SET TERM ^ ;\n" + script + "SET TERM ; ^\n", read);
    // A fatal assertion inside a helper returns only from that helper. This check ends the test
    // before it compares structures that were not fully read.
    if (HasFatalFailure()) return;
    // The loop below walks the server's domains only, so this count is what catches a domain that
    // only the script reader has.
    ASSERT_EQ(read.Objs.Domains.Count(), server.Objs.Domains.Count());
    for (const auto& [k, d] : server.Objs.Domains) {
        SCOPED_TRACE(d->Name);
        const TDmnData* r = read.Objs.FindDomain(d->Name);
        ASSERT_NE(r, nullptr);
        // Each clause is compared in two forms: the text as written, with keyword and comments,
        // and the bare value or condition that the comparison uses.
        EXPECT_EQ(r->Field->DefaultAsWritten, d->Field->DefaultAsWritten);
        EXPECT_EQ(r->Field->DefaultSource, d->Field->DefaultSource);
        EXPECT_EQ(r->CheckAsWritten, d->CheckAsWritten);
        EXPECT_EQ(r->CheckSource, d->CheckSource);
    }
    for (const auto& f : server.Objs.FindTable("T")->Fields.Items()) {
        SCOPED_TRACE(f->Name);
        EXPECT_EQ(read.Objs.FindTableField("T", f->Name)->DefaultAsWritten, f->DefaultAsWritten);
        EXPECT_EQ(read.Objs.FindTableField("T", f->Name)->DefaultSource, f->DefaultSource);
    }
    // Checks are matched by text, not by name: Firebird makes up a name for the unnamed check of
    // column A, and a script does not state it. Joining both forms in one string keeps each pair
    // together.
    std::vector<std::string> serverChecks, readChecks;
    for (const auto& [k, c] : server.Objs.Constraints)
        if (c->CtrKind() == TCtrData::Check) serverChecks.push_back(c->SourceAsWritten + " | " + c->Source);
    for (const auto& [k, c] : read.Objs.Constraints)
        if (c->CtrKind() == TCtrData::Check) readChecks.push_back(c->SourceAsWritten + " | " + c->Source);
    // Sorted, so that the order in which each structure holds its constraints does not matter.
    // Comparing whole vectors then also shows a missing or a doubled check.
    std::sort(serverChecks.begin(), serverChecks.end());
    std::sort(readChecks.begin(), readChecks.end());
    EXPECT_EQ(readChecks, serverChecks);
    const TPrcData* sp = server.Objs.FindProcedure("P");
    const TPrcData* rp = read.Objs.FindProcedure("P");
    ASSERT_TRUE(sp && rp);
    for (std::size_t i = 0; i < sp->InputParams.Count(); ++i) {
        EXPECT_EQ(rp->InputParams.Items()[i]->DefaultAsWritten, sp->InputParams.Items()[i]->DefaultAsWritten);
        EXPECT_EQ(rp->InputParams.Items()[i]->DefaultSource, sp->InputParams.Items()[i]->DefaultSource);
    }
    // What the server keeps, for the reader of this test.
    const TDmnData* mid = server.Objs.FindDomain("D_MID");
    // The comment stands between the two clauses and belongs to both stored texts: the default's
    // runs up to CHECK, and the check's starts right after the 0.
    EXPECT_EQ(mid->Field->DefaultAsWritten, "DEFAULT 0 /* mid */");
    EXPECT_EQ(mid->CheckAsWritten, "/* mid */ CHECK (VALUE >= 0)");
    EXPECT_EQ(mid->CheckSource, "(VALUE >= 0)");
    EXPECT_EQ(server.Objs.FindDomain("D_TIGHT")->Field->DefaultSource, "5");
    EXPECT_EQ(server.Objs.FindDomain("D_AROUND")->CheckSource, "(VALUE > 0 /* ) */)");
    // A parameter's text starts right after its type, so it takes in the comment before "=". It
    // ends with the line comment, without the newline.
    EXPECT_EQ(sp->InputParams.Items()[0]->DefaultAsWritten, "/*c*/ = 1 -- one");
}

TEST(ComparerRoundTrip, DefaultsAndChecksKeepTheirComments) {
    std::vector<std::string> master = kCommentedDomains;
    // T goes in front because the ALTER and the INSERT added below need it. The domains keep their
    // place before T2, whose column A is of type D_MID.
    master.insert(master.begin(), kTable);
    master.push_back("CREATE TABLE T2 (ID INTEGER DEFAULT 1 -- one\n NOT NULL, A D_MID DEFAULT 3 /* three */, "
                     "CONSTRAINT CK2 CHECK (ID > 0) /* positive */)");
    master.push_back("ALTER TABLE T ALTER N SET DEFAULT 5 -- five\n");
    master.push_back("CREATE PROCEDURE P (A INTEGER = 1 -- one\n) AS BEGIN END");
    master.push_back(kRow);
    // The first target lacks all the master's objects but T, so they are created whole; a line
    // comment must still be followed by its newline, or NOT NULL and CHECK would vanish into it.
    // The second target has four of the domains with other clauses: D_MID goes from 1 to 0 and
    // from >= 1 to >= 0, and D_AROUND has no check yet. The comment between D_MID's clauses is
    // expected in both of its statements.
    RunCases({
        {"new domains, a table, a procedure",
         master,
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE DOMAIN D_LINE AS INTEGER DEFAULT 1 -- one\n NOT NULL",
          "CREATE DOMAIN D_LINE_MID AS INTEGER DEFAULT 0 -- x\n  CHECK (VALUE >= 0)"}},
        {"changed defaults and checks",
         master,
         {kTable,
          "CREATE DOMAIN D_MID AS INTEGER DEFAULT 1 CHECK (VALUE >= 1)",
          "CREATE DOMAIN D_LINE_MID AS INTEGER DEFAULT 1 CHECK (VALUE >= 1)",
          "CREATE DOMAIN D_AROUND AS INTEGER DEFAULT 1 NOT NULL",
          "CREATE DOMAIN D_LINE AS INTEGER DEFAULT 2 NOT NULL",
          kRow},
         {{"T", 1}},
         {"SET DEFAULT 0 /* mid */", "ADD /* mid */ CHECK (VALUE >= 0)"}},
    });
    // Without comments and line breaks both sides hold the same values, 0, 7 and 4, and the same
    // conditions, so no ALTER may be written.
    Case same{"defaults and checks that differ in their comments only",
              {kTable, "CREATE DOMAIN D_MID AS INTEGER DEFAULT 0 /* mid */ CHECK (VALUE >= 0)",
               "CREATE DOMAIN D_TWO_LINES AS INTEGER DEFAULT\n  7 CHECK /* c */ (VALUE > 0) /* d */",
               "ALTER TABLE T ALTER N SET DEFAULT /* four */ 4", kRow},
              {kTable, "CREATE DOMAIN D_MID AS INTEGER DEFAULT 0 CHECK (VALUE >= 0)",
               "CREATE DOMAIN D_TWO_LINES AS INTEGER DEFAULT 7 CHECK (VALUE > 0)", kRow},
              {{"T", 1}},
              {},
              {"ALTER DOMAIN", "ALTER TABLE"}};
    same.isqlEqual = false;  // the comments stay the target's own
    RunCases({same});
}

}  // namespace
}  // namespace tarnwick::dbc
