// Text routines, identifier quoting, option lists and streams.
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/engine/connection_text.h"
#include "tarnwick/engine/engine_state.h"
#include "tarnwick/engine/firebird_words.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/keyword_list.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/stream64.h"
#include "tarnwick/engine/text_routines.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;

TEST(TextRoutines, DequoteAndComments) {
    EXPECT_EQ(DequoteString("'It''s'", '\''), "It's");
    EXPECT_EQ(DequoteString("'abc'def", '\''), "abc");
    EXPECT_EQ(DequoteString("abc", '\''), "abc");
    EXPECT_EQ(DequoteString("", '\''), "");
    // Nothing takes the place of the block comment, so "a" and "b" join. Markers inside single or
    // double quotes are plain text.
    EXPECT_EQ(RemoveSQLComments("a/**/b '/* kept' \"--x\" -- tail\nc", false),
              "ab '/* kept' \"--x\" -- tail\nc");
    // A line comment ends before its line break, so the CR LF survives. A block comment without
    // its end runs to the end of the text.
    EXPECT_EQ(RemoveSQLComments("a -- tail\r\nb /* open", true), "a \r\nb ");
}

// What a WIN1251 client stored is no UTF-8; a sequence cut at the end of the text is none either.
TEST(TextRoutines, Utf8OrNot) {
    for (const char* text : {"", "plain", "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(IsUtf8(text)) << text;
    // In turn: a lead byte without a continuation byte, three sequences cut short, the overlong
    // form of a zero byte, a lone continuation byte and a lead byte beyond the Unicode range.
    for (const char* text : {"\xCD\xE5\xE2\xE5\xF0", "caf\xE9", "\xD0", "\xE2\x82", "\xC0\x80", "\x80", "\xF5\x80\x80\x80"})
        EXPECT_FALSE(IsUtf8(text)) << text;
}

TEST(TextRoutines, QuotedLiterals) {
    // Positions are 1-based: the literal opens at 8 and closes at 13, so end is 14, the blank
    // before "x".
    QuotedLiteral l = ExtractQuotedLiteral("NAME = 'a''b' x", 1);
    EXPECT_TRUE(l.found);
    EXPECT_EQ(l.literal, "a'b");
    EXPECT_EQ(l.end, 14u);
    // Whichever quote character comes first opens the literal, and only the same character closes
    // it.
    l = ExtractQuotedLiteral("x \"d\"\"q\" 'y'", 1);
    EXPECT_EQ(l.literal, "d\"q");
    // Without a literal, end is the start that was passed in, so found has to be tested before end
    // is used.
    l = ExtractQuotedLiteral("no quotes", 3);
    EXPECT_FALSE(l.found);
    EXPECT_EQ(l.end, 3u);
}

TEST(TextRoutines, ConnectionTargets) {
    // "srv@vol:a.fdb" is kind 3 because the run of name characters stops at "@", before the colon.
    // The port in "srv/3051" stays with the server, and kind 4 leaves both parts empty.
    struct Case {
        const char* text;
        int kind;
        const char* server;
        const char* path;
    } cases[] = {
        {"srv:C:\\db\\a.fdb", 1, "srv", "C:\\db\\a.fdb"},
        {"C:\\db\\a.fdb", 0, "", "C:\\db\\a.fdb"},
        {"\\\\srv\\share\\a.fdb", 2, "srv", "share\\a.fdb"},
        {"srv@vol:a.fdb", 3, "srv", "vol:a.fdb"},
        {"/var/db/a.fdb", 0, "", "/var/db/a.fdb"},
        {"srv:/db/a.fdb", 1, "srv", "/db/a.fdb"},
        {"srv/3051:/db/a.fdb", 1, "srv/3051", "/db/a.fdb"},
        {"10.0.0.1:/db/a.fdb", 1, "10.0.0.1", "/db/a.fdb"},
        {"a.fdb", 4, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyConnectionTarget(c.text), c.kind) << c.text;
        ConnectionTarget t = SplitConnectionTarget(c.text);
        EXPECT_EQ(t.server, c.server) << c.text;
        EXPECT_EQ(t.path, c.path) << c.text;
    }
    EXPECT_EQ(ConnectionProtocol(1), 0);
    EXPECT_EQ(ConnectionProtocol(4), 3);
}

// Length and cut of texts as connections of several character sets send them.
TEST(ConnectionText, CountsTheCharactersOfTheConnectionsCharacterSet) {
    // The counts must come from the bytes and not from a division by bytesPerChar: the UTF8 text
    // holds three characters in six bytes. The last literal is split before "A" because A would
    // otherwise be read as one more hex digit of the escape.
    const struct {
        const char* charset;
        int bytesPerChar;
        std::string text;  // three characters
        std::string firstTwo;
    } cases[] = {
        {"WIN1251", 1, "\xA8\xB8\xC0", "\xA8\xB8"},        // Ё ё А: 0xA8 and 0xB8 are no UTF-8 lead bytes
        {"NONE", 1, "\xA8\xB8\xC0", "\xA8\xB8"},
        {"UTF8", 4, "\xD0\x81\xD1\x91\xD0\x96", "\xD0\x81\xD1\x91"},
        {"unicode_fss", 3, "\xD0\x81\xD1\x91\xD0\x96", "\xD0\x81\xD1\x91"},
        {"SJIS_0208", 2, "\x82\xA0\x82\xA2" "A", "\x82\xA0\x82\xA2"},   // two kana and a Latin letter
    };
    for (const auto& c : cases) {
        const ConnectionText t(c.charset, c.bytesPerChar);
        EXPECT_EQ(t.Length(c.text), 3u) << c.charset;
        EXPECT_EQ(t.Cut(c.text, 2), c.firstTwo) << c.charset;
        EXPECT_EQ(t.Cut(c.text, 3), c.text) << c.charset;
        EXPECT_EQ(t.Cut(c.text, 0), "") << c.charset;
    }
}

TEST(FormatIdentifier, QuotesWhereSqlNeedsIt) {
    KeywordList keywords(ScriptReservedWords());
    // The count is pinned, so a change in the number of listed words has to be matched here.
    EXPECT_EQ(keywords.Count(), 287u);
    EXPECT_EQ(FormatIdentifier("CLIENT_ID", 0, nullptr), "CLIENT_ID");
    // Lower-case letters need quotes here because Firebird folds a bare name to upper case.
    EXPECT_EQ(FormatIdentifier("Name", 0, nullptr), "\"Name\"");
    EXPECT_EQ(FormatIdentifier("1ST", 0, nullptr), "\"1ST\"");
    // An underscore may stand inside a name but not at its start.
    EXPECT_EQ(FormatIdentifier("_X", 3, nullptr), "\"_X\"");
    EXPECT_EQ(FormatIdentifier("A$1_B", 3, nullptr), "A$1_B");
    for (const char* name : {"%41", "A%", "$X", "A B", "A-B", "\xD0\x98"})
        EXPECT_EQ(FormatIdentifier(name, 3, nullptr), QuoteIdentifier(name)) << name;
    EXPECT_EQ(FormatIdentifier("ORDER", 0, &keywords), "\"ORDER\"");
    EXPECT_EQ(FormatIdentifier("order", 0, &keywords), "\"order\"");
    // With 1 as the second argument a mixed-case name stays bare, unlike the same name with 0
    // above.
    EXPECT_EQ(FormatIdentifier("Name", 1, &keywords), "Name");
    EXPECT_EQ(FormatIdentifier("", 0, nullptr), "");
    // Firebird's reserved words are quoted whatever the caller's list holds.
    for (const char* name : {"ROW", "OFFSET", "OVER", "SCROLL", "SQLSTATE", "RECURSIVE", "BIT_LENGTH", "VAR_POP"})
        EXPECT_EQ(FormatIdentifier(name, 3, &keywords), QuoteIdentifier(name)) << name;
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    // The third argument trims trailing blanks and the second turns line breaks into blanks; a
    // zero byte becomes a blank either way. The length 5 is passed because the constructor would
    // otherwise stop at the zero byte.
    EXPECT_EQ(SqlStringLiteral("it's  ", false, true), "'it''s'");
    EXPECT_EQ(SqlStringLiteral(std::string("a\nb\0c", 5), true, false), "'a b c'");
    EXPECT_EQ(SqlStringLiteral(std::string("a\nb\0c", 5), false, false), "'a\nb c'");
    // A tab becomes a fixed number of blanks and does not jump to a tab stop: after "a" it gives
    // four blanks, not three.
    EXPECT_EQ(ExpandTabs("a\tb", 4), "a    b");
    EXPECT_EQ(ExpandTabs("a\tb", 0), "ab");
}

TEST(MaskPasswords, WholeLiteralsAnyCase) {
    // The doubled quotes belong to the literal, so it is replaced whole. The mask has a fixed
    // length and does not tell how long the password was.
    EXPECT_EQ(MaskPasswords("CONNECT 'x' USER 'u' password 'a''b''c' ROLE 'r'"),
              "CONNECT 'x' USER 'u' PASSWORD '********' ROLE 'r'");
    EXPECT_EQ(MaskPasswords("CREATE USER U\nPASSWORD\t'x'"), "CREATE USER U PASSWORD '********'");
    // The "=" makes this a column assignment with a quoted value, which stays as it is.
    EXPECT_EQ(MaskPasswords("UPDATE T SET password = 'x'"), "UPDATE T SET password = 'x'");
    // A q'{...}' literal ends only at its closing delimiter followed by a quote, so the quote in
    // "it's" must not end the masking early.
    EXPECT_EQ(MaskPasswords("CREATE USER U PASSWORD q'{it's}' FIRSTNAME 'f'"),
              "CREATE USER U PASSWORD '********' FIRSTNAME 'f'");
    EXPECT_EQ(MaskPasswords("ALTER USER U password Q'!a'}b!';"), "ALTER USER U PASSWORD '********';");
    EXPECT_EQ(MaskPasswords("CONNECT 'd' PASSWORD q'(a)b)'"), "CONNECT 'd' PASSWORD '********'");
}

TEST(MaskPasswords, ConnectionTextItems) {
    // Here the password is an item inside a literal: its value ends at the closing quote, which
    // has to survive.
    EXPECT_EQ(MaskPasswords("uvac_CreateConnection(2, 'DBName=f.fdb;user=SYSDBA;password=secret')"),
              "uvac_CreateConnection(2, 'DBName=f.fdb;user=SYSDBA;password=********')");
    EXPECT_EQ(MaskPasswords("DRIVER=x;UID=u;PWD = my secret;DATABASE=d"), "DRIVER=x;UID=u;PWD = ********;DATABASE=d");
    EXPECT_EQ(MaskPasswords("Password=a\nuser=b"), "Password=********\nuser=b");
    EXPECT_EQ(MaskPasswords("x = 'CONNECT ''d'' PASSWORD ''se''''cret'';'"),
              "x = 'CONNECT ''d'' PASSWORD '********';'");
    // An empty literal is masked like any other, and the rewritten keyword gets a blank in front
    // even at the start of the text.
    EXPECT_EQ(MaskPasswords("PASSWORD '' ROLE 'r'"), " PASSWORD '********' ROLE 'r'");
    // Not an item: a longer name, an empty value, a quoted SQL value.
    EXPECT_EQ(MaskPasswords("isc_dpb_password=x;password=;SET PASSWORD = 'p'"),
              "isc_dpb_password=x;password=;SET PASSWORD = 'p'");
}

TEST(OptionLists, OptionsText) {
    TMyStringList l;
    l.SetOptionsText("A=1; B = 2;C");
    ASSERT_EQ(l.Items(), (std::vector<std::string>{"A=1", "B = 2", "C"}));
    // Quotes keep ";" from ending an item, CR LF separates items too, and an empty item between
    // two ";" is kept while a final ";" adds none.
    l.SetOptionsText("  x=\"a;b\"\r\n y=\"q\"\"q\";;z;");
    ASSERT_EQ(l.Items(), (std::vector<std::string>{"x=a;b", "y=q\"q", "", "z"}));
    l.SetOptionsText("  x=\"a;b\"\r\n y=\"q\"\"q\";;z;", true);  // the same items, quotes as written
    ASSERT_EQ(l.Items(), (std::vector<std::string>{"x=\"a;b\"", "y=\"q\"\"q\"", "", "z"}));
    l.SetOptionsText("Quiet\nCount=12x\nN=7\nS=\"abc\"\nE=\nV=yes\nT=True");
    EXPECT_TRUE(l.ReadBool("quiet", false));
    EXPECT_FALSE(l.ReadBool("E", false));
    // "yes" is not read as a boolean, so the default decides; that is why V is read with both
    // defaults.
    EXPECT_TRUE(l.ReadBool("V", true));
    EXPECT_FALSE(l.ReadBool("V", false));
    EXPECT_TRUE(l.ReadBool("t", false));
    EXPECT_FALSE(l.ReadBool("missing", false));
    // "12x" is no number as a whole, so the default 5 comes back and not 12.
    EXPECT_EQ(l.ReadInteger("Count", 5), 5);
    EXPECT_EQ(l.ReadInteger("n", 5), 7);
    EXPECT_EQ(l.ReadString("S", "d"), "abc");
    EXPECT_EQ(l.ReadString("missing", "d"), "d");
    l.DeleteEmptyLines();
    l.SetCommaItems("  'a,b', c d,,'e''f'");
    EXPECT_EQ(l.Items(), (std::vector<std::string>{"a,b", "c", "d", "", "e'f"}));
    // Items in double quotes keep them, unlike those in single quotes above.
    l.SetCommaItems("x INTO \"Kw Copy\",\"a \"\"b\"\"\"");
    EXPECT_EQ(l.Items(), (std::vector<std::string>{"x", "INTO", "\"Kw Copy\"", "\"a \"\"b\"\"\""}));

    TScriptParams p;
    p.Add("name", "1");
    // A second value under the same name, in whatever case, does not replace the first.
    p.Add("NAME", "2");
    EXPECT_EQ(p.GetValue("Name"), "1");
    EXPECT_EQ(p.GetValue("other"), "NULL");
}

TEST(Streams, MemoryAndFile) {
    TMemoryStream64 m;
    m.WriteBuffer("x", 1);
    EXPECT_EQ(m.Capacity(), 8192);
    m.WriteText(std::string(9000, 'y'));
    EXPECT_EQ(m.Capacity(), 16384);
    // Shrinking the stream pulls the position back from 9001 to the new end.
    m.SetSize(4);
    EXPECT_EQ(m.Position(), 4);
    char buf[8] = {};
    m.SetPosition(0);
    m.ReadBuffer(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "xyyy");
    EXPECT_THROW(m.ReadBuffer(buf, 1), EStreamError);

    // The process id in the name keeps test runs side by side from sharing the file.
    auto path = (std::filesystem::temp_directory_path() / ("tw_stream_" + std::to_string(::getpid()))).string();
    {
        TFileStream64 f(path, fmCreate);
        EXPECT_EQ(f.CopyFrom(m, 0), 4);   // count 0: the whole source from its start
        // positions beyond 4 GB work: a sparse file
        f.SetSize(std::int64_t{5} << 30);
        EXPECT_EQ(f.Size(), std::int64_t{5} << 30);
        f.SetPosition((std::int64_t{5} << 30) - 1);
        EXPECT_EQ(f.Position(), (std::int64_t{5} << 30) - 1);
    }
    {
        TFileStream64 f(path, fmOpenRead | fmShareDenyWrite);
        char head[4];
        f.ReadBuffer(head, 4);
        EXPECT_EQ(std::string(head, 4), "xyyy");
    }
    std::filesystem::remove(path);
    EXPECT_THROW(TFileStream64(path, fmOpenRead), EStreamError);
}

TEST(ConnectParams, KeysValuesAndQuotes) {
    ConnectParams p = ParseConnectParams(
        " db_name = \"/tmp/a b.fdb\" ;user_name=SYSDBA;Password=pw;LC_CTYPE=UTF8;sql_dialect=x;"
        "disconnect=Manual;clientlib=\"fbclient.dll\"");
    EXPECT_FALSE(p.hasDbName);   // a blank before "=" makes another key
    EXPECT_EQ(p.user, "SYSDBA");
    EXPECT_EQ(p.password, "pw");
    EXPECT_EQ(p.lcCtype, "UTF8");
    EXPECT_TRUE(p.hasDialect);
    EXPECT_EQ(p.dialect, 1);   // no number: dialect 1
    EXPECT_TRUE(p.manualDisconnect);
    EXPECT_EQ(p.clientLib, "fbclient.dll");
    // The open quote does not swallow the rest: ";" still ends the value, and the dialect behind
    // it is read.
    p = ParseConnectParams("db_name=\"/tmp/a.fdb;sql_dialect=3");
    EXPECT_EQ(p.dbName, "/tmp/a.fd");   // an opening quote without its end loses the last character
    EXPECT_EQ(p.dialect, 3);
    EXPECT_FALSE(p.hasDisconnect);
}

// Every listed word that Firebird 3 refuses as a bare table name is quoted by the writers' rule
// (OUTPUT AS INSERT, INSERTEX, the extractor and the table comparer) and is in its reserved list.
TEST(FormatIdentifier, QuotesWhatTheServerRefuses) {
    fbapi::TempDatabase db;
    int refused = 0;
    for (const std::string& w : FirebirdListedWords()) {
        // Each word gets its own transaction, rolled back below, so no table made for one word can
        // disturb the next.
        fbapi::Transaction tr(db.db());
        bool taken = true;
        try {
            // Any exception while the statement is made counts as a refusal. The try block also
            // destroys the statement before the rollback.
            fbapi::Statement st(tr, "CREATE TABLE " + w + " (X INTEGER)", false);
        } catch (const std::exception&) {
            taken = false;
        }
        tr.rollback();
        if (taken) continue;
        ++refused;
        EXPECT_EQ(FormatIdentifier(w, 3, nullptr), QuoteIdentifier(w)) << w << " is refused bare but not quoted";
        EXPECT_TRUE(IsFirebirdReserved(w, FirebirdServer::Firebird3)) << w;
    }
    // Without this the test would pass with nothing checked if the server refused no word.
    EXPECT_GT(refused, 150);
}
