// The body grammar against the server: every form of testdata/dbcomparer/psql_forms.sql is created
// on Firebird 3 first (so the table holds only what the server's own grammar takes), then read by
// the grammar, which must take it too. And what an older server lacks is refused for that server.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "fbapi/error.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/psql_parser.h"

namespace tarnwick::dbc {
namespace {

// Checks one grammar in two directions: that it accepts what a real server accepts, and that it
// stops at what an earlier server could not read. ReadForms splits the test data into setup
// statements and lettered cases, Created wraps a case in the DDL its letter calls for, and KindOf
// picks the matching body kind. A case goes to the database first and on to Parse only if that
// succeeds. The second test needs no database: it gives Parse the same text under two versions and
// expects only the older one to refuse it.
struct Form {
    // The letter after "--- " in the data file. Created and KindOf both switch on it, so a new
    // letter has to be added to both, or it falls to their defaults as a computed column.
    char kind;
    std::string text;
    int line;  // of the text in the file
};

// The file's head (its statements, one ";" at a line end each) and its cases.
void ReadForms(std::vector<std::string>& head, std::vector<Form>& forms) {
    std::ifstream in(std::string(TESTDATA_DIR) + "/dbcomparer/psql_forms.sql");
    // ASSERT_TRUE returns from this function only. The caller goes on with an empty list, and its
    // own check on the number of forms ends the test.
    ASSERT_TRUE(in) << "psql_forms.sql missing";
    std::string line, statement;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A marker is exactly five characters, such as "--- P". The length check keeps a "---
        // BODY" line as ordinary text, which the package case is later split on. This test has to
        // precede the one for "--" comments, or the first marker would be skipped as a comment.
        if (line.rfind("--- ", 0) == 0 && line.size() == 5) {
            forms.push_back({line[4], {}, number + 1});
            continue;
        }
        if (forms.empty()) {
            if (line.rfind("--", 0) == 0) continue;
            statement += line + "\n";
            if (!line.empty() && line.back() == ';') {
                // The statement ends in ";" and the newline added above, so cutting two characters
                // leaves it without its terminator.
                head.push_back(statement.substr(0, statement.size() - 2));
                statement.clear();
            }
            continue;
        }
        // The newline goes in front of each line after the first, so the line breaks of the file
        // survive and error lines can be counted from the start of the form.
        forms.back().text += (forms.back().text.empty() ? "" : "\n") + line;
    }
}

// All forms are created in one database, so the index of the form goes into the name to keep the
// names apart. Packages do not come through here, because they take two statements.
std::string Created(const Form& f, std::size_t n) {
    const std::string id = std::to_string(n);
    switch (f.kind) {
        case 'P': return "CREATE PROCEDURE P_" + id + " (A INTEGER, S VARCHAR(100)) RETURNS (R INTEGER, "
                         "T VARCHAR(100), X BIGINT) AS\n" + f.text;
        // Unlike the procedure, view and function headers, the trigger headers add no AS: the text
        // of the form has to bring its own, since it is passed to the grammar unchanged.
        case 'T': return "CREATE TRIGGER T_" + id + " FOR T1 BEFORE INSERT OR UPDATE OR DELETE POSITION 0\n" + f.text;
        case 'C': return "CREATE TRIGGER C_" + id + " ON CONNECT\n" + f.text;
        case 'V': return "CREATE VIEW V_" + id + " AS\n" + f.text;
        case 'F': return "CREATE FUNCTION F_" + id + " (A INTEGER, S VARCHAR(100)) RETURNS VARCHAR(100) AS\n" + f.text;
        case 'D': return "CREATE TRIGGER D_" + id + " AFTER ANY DDL STATEMENT\n" + f.text;
        default: return "ALTER TABLE T1 ADD X_" + id + " COMPUTED BY\n" + f.text;
    }
}

// Stored functions are read as procedures, and table, connection and DDL triggers share one kind.
// The default has to stay in step with the one in Created.
BodyKind KindOf(char k) {
    switch (k) {
        case 'P': case 'F': return BodyKind::Procedure;
        case 'K': return BodyKind::Package;
        case 'T': case 'C': case 'D': return BodyKind::Trigger;
        case 'V': return BodyKind::View;
        default: return BodyKind::Expression;
    }
}

// Gives an empty string when the text is taken, otherwise the first message, formatted. Taking
// front() relies on a refusal leaving at least one message. The plain base collector is enough, as
// only acceptance matters here.
std::string Parse(BodyKind kind, const std::string& text, TIBSQLServerVersionType version, int line = 1) {
    BodyText body;
    body.Kind = kind;
    body.Text = text;
    body.ScriptName = "psql_forms.sql";
    // Starting the count at the line of the form makes an error point into the data file instead
    // of into the extracted text.
    body.Line = line;
    body.Version = version;
    TBodyUses none;
    TMsgManager messages;
    if (ParseBody(body, none, messages)) return {};
    return TMsgManager::Format(messages.Items().front());
}

TEST(BodyGrammarForms, TakesEveryFormTheServerTakes) {
    std::vector<std::string> head;
    std::vector<Form> forms;
    ReadForms(head, forms);
    // Guards against a test that passes by checking nothing, for instance when the file could not
    // be opened or its markers were not recognised.
    ASSERT_GT(forms.size(), 40u);
    fbapi::TempDatabase db;
    for (const auto& s : head) db.execute(s);
    for (std::size_t n = 0; n < forms.size(); ++n) {
        const Form& f = forms[n];
        // A package: its header, then its body, each read as the server keeps it.
        const std::size_t split = f.kind == 'K' ? f.text.find("\n--- BODY\n") : std::string::npos;
        // The separator is ten characters long with its two newlines, so split + 10 is the first
        // character of the package body. Other kinds give a single text.
        const std::vector<std::string> texts =
            split == std::string::npos ? std::vector<std::string>{f.text}
                                       : std::vector<std::string>{f.text.substr(0, split), f.text.substr(split + 10)};
        try {
            if (f.kind != 'K') {
                db.execute(Created(f, n));
            } else {
                db.execute("CREATE PACKAGE K_" + std::to_string(n) + " AS\n" + texts[0]);
                db.execute("CREATE PACKAGE BODY K_" + std::to_string(n) + " AS\n" + texts.back());
            }
        } catch (const std::exception& e) {
            // A refusal by the server counts as a failure but skips only this form, so one run
            // reports every bad form.
            ADD_FAILURE() << "the server refuses the form of line " << f.line << ": " << e.what();
            continue;
        }
        for (const std::string& t : texts) EXPECT_EQ(Parse(KindOf(f.kind), t, st_Firebird_30, f.line), "") << t;
    }
}

// Each form with the first server version that has it: taken there, refused one version before.
// (Words an older server does not know, TRUE or COALESCE, are names or calls there: not refused.)
TEST(BodyGrammarForms, RefusesWhatAnOlderServerLacks) {
    const BodyKind P = BodyKind::Procedure;
    struct Case {
        // The pair brackets the version that brought the form: BOOLEAN, for example, must pass as
        // st_Firebird_30 and fail as st_Firebird_25.
        TIBSQLServerVersionType first, before;
        const char* text;
        const char* refusal = "is not supported by the server version.";
    } cases[] = {
        {st_Firebird_30, st_Firebird_25, "DECLARE B BOOLEAN; BEGIN END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN IF (B IS NOT FALSE) THEN EXIT; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN SELECT ROW_NUMBER() OVER (ORDER BY ID) FROM T INTO :X; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN SELECT SUM(A) OVER () FROM T INTO :X; END"},
        {st_Firebird_30, st_Firebird_25, "DECLARE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END BEGIN END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN WHILE (1 = 1) DO CONTINUE; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN X = SUBSTRING(S SIMILAR 'a' ESCAPE '#'); END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN SELECT ID FROM T OFFSET 1 ROWS INTO :X; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN SELECT ID FROM T FETCH FIRST ROW ONLY INTO :X; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN X = q'{a}'; END"},
        {st_Firebird_30, st_Firebird_25, "DECLARE C SCROLL CURSOR FOR (SELECT ID FROM T); BEGIN END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN FETCH PRIOR FROM C INTO :X; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN EXCEPTION E USING (1); END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN EXIT; WHEN SQLSTATE '23000' DO EXIT; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN X = PK.F(1); END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN EXECUTE PROCEDURE PK.P; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN SELECT R FROM PK.P(1) INTO :X; END"},
        {st_Firebird_25, st_Firebird_21, "BEGIN X = x'0A'; END"},
        {st_Firebird_25, st_Firebird_21, "BEGIN IF (S SIMILAR TO 'a') THEN EXIT; END"},
        {st_Firebird_25, st_Firebird_21, "BEGIN IN AUTONOMOUS TRANSACTION DO EXIT; END"},
        {st_Firebird_25, st_Firebird_21, "BEGIN EXECUTE STATEMENT ('x') (A := 1); END"},
        {st_Firebird_25, st_Firebird_21, "BEGIN EXECUTE STATEMENT 'x' WITH AUTONOMOUS TRANSACTION; END"},
        {st_Firebird_25, st_Firebird_21, "DECLARE V TYPE OF COLUMN T.C; BEGIN END"},
        {st_Firebird_21, st_Firebird_20, "DECLARE V TYPE OF D; BEGIN END"},
        {st_Firebird_21, st_Firebird_20, "BEGIN MERGE INTO T USING U ON T.ID = U.ID WHEN MATCHED THEN UPDATE SET A = 1; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN MERGE INTO T USING U ON T.ID = U.ID WHEN MATCHED THEN DELETE; END"},
        {st_Firebird_30, st_Firebird_25, "BEGIN MERGE INTO T USING U ON T.ID = U.ID WHEN MATCHED AND U.A = 1 THEN "
                                         "UPDATE SET A = 1; END"},
        {st_Firebird_21, st_Firebird_20, "BEGIN UPDATE OR INSERT INTO T (ID) VALUES (1); END"},
        {st_Firebird_21, st_Firebird_20, "BEGIN WITH C AS (SELECT 1 AS A FROM T) SELECT A FROM C INTO :X; END"},
        {st_Firebird_21, st_Firebird_20, "BEGIN SELECT LIST(DISTINCT A) FROM T INTO :X; END"},
        {st_Firebird_21, st_Firebird_20, "BEGIN UPDATE T SET A = 1 RETURNING A INTO :X; END"},
        {st_Firebird_20, st_FireBird_15, "BEGIN INSERT INTO T (A) VALUES (1) RETURNING A INTO :X; END"},
        {st_Firebird_20, st_FireBird_15, "BEGIN IF (A IS DISTINCT FROM B) THEN EXIT; END"},
        {st_Firebird_20, st_FireBird_15, "BEGIN X = NEXT VALUE FOR G; END"},
        {st_Firebird_20, st_FireBird_15, "DECLARE C CURSOR FOR (SELECT ID FROM T); BEGIN END"},
        {st_Firebird_20, st_FireBird_15, "BEGIN L: WHILE (1 = 1) DO LEAVE L; END"},
        {st_Firebird_20, st_FireBird_15, "BEGIN X = TRIM(LEADING 'a' FROM S); END"},
        {st_Firebird_20, st_FireBird_15, "BEGIN SELECT A FROM T ROWS 1 INTO :X; END"},
        {st_FireBird_15, st_FireBird_1x, "BEGIN EXECUTE STATEMENT 'x'; END"},
        {st_FireBird_15, st_FireBird_1x, "BEGIN X = CASE WHEN A THEN 1 END; END"},
        {st_FireBird_15, st_FireBird_1x, "BEGIN WHILE (1 = 1) DO LEAVE; END"},
        // InterBase 6 reads FIRST as a column: the number after it is where FROM was due.
        {st_FireBird_1x, st_InterBase_6x, "BEGIN SELECT FIRST 1 A FROM T INTO :X; END", "Missing: FROM"},
    };
    for (const Case& c : cases) {
        // Taking the text under the newer version first shows that it is well formed, so the
        // refusal below can only come from the change of version.
        EXPECT_EQ(Parse(P, c.text, c.first), "") << c.text;
        const std::string refused = Parse(P, c.text, c.before);
        // Only a part of the message is compared, which leaves the position open. A text wrongly
        // taken gives an empty string, where nothing is found, so that fails here too.
        EXPECT_NE(refused.find(c.refusal), std::string::npos) << c.text << ": " << refused;
    }
}

}  // namespace
}  // namespace tarnwick::dbc
