// The parts of the script statements that need no database: versions,
// password hashes, delimited lines, INSERTEX clauses, blob references and
// shell commands.
#include "tarnwick/engine/statements/data_state.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/statements/directives.h"
#include "tarnwick/engine/statements/input_recoding.h"
#include "tarnwick/engine/statements/insertex.h"
#include "tarnwick/engine/statements/output.h"
#include "tarnwick/engine/statements/shell_command.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/statements/version_info.h"

#include "version.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace tarnwick;

namespace {

// Gives the tests an independent reference: Perl's crypt computes the same hash. Password and salt
// are placed between single quotes on a shell command line, so neither may contain a single quote.
// The unique_ptr ends the pipe with pclose, and one byte of the buffer stays unused.
std::string Perl(const std::string& password, const std::string& salt) {
    std::string cmd = "perl -e 'print crypt($ARGV[0], $ARGV[1])' '" + password + "' '" + salt + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char buf[64] = {};
    std::size_t n = fread(buf, 1, sizeof buf - 1, p.get());
    return std::string(buf, n);
}

}  // namespace

TEST(Versions, ComparedPartByPartAsNumbers) {
    struct Case {
        const char *a, *b, *op;
        bool result;
    } cases[] = {
        {"2.10", "2.9", ">", true},   {"2.10", "3.0", "<", true},   {"1.00.00", "1.0", "=", true},
        {"2.5", "2.5", ">=", true},   {"2.5", "2.5", "=>", false},  {"2.5", "2.6", "<>", true},
        {"2.5", "2.5", "!=", false},  {"1,2", "1.2", "=", true},    {"x.1", "0.1", "=", true},
        {"1.0.0.0.1", "1", ">", true}, {"3", "2.99.99.99", "<=", false},
    };
    // Parts compare as numbers, so 2.10 is above 2.9. Missing parts count as zero, a comma
    // separates like a dot, and a part that is no number counts as 0. A fifth part still matters:
    // 1.0.0.0.1 is above 1. The unknown operator "=>" gives false even for equal versions.
    for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b, c.op), c.result) << c.a << " " << c.op << " " << c.b;
}

TEST(Versions, HostVersionIsTheLibrarysShortForm) {
    // The second and third parts are padded to two digits and a missing third becomes 00. In these
    // cases a fourth part of 0 or 1 is left out, while 12 is kept.
    EXPECT_EQ(NormaliseFileVersion("1.0.0.0"), "1.00.00");
    EXPECT_EQ(NormaliseFileVersion("2.5.3.1"), "2.05.03");
    EXPECT_EQ(NormaliseFileVersion("2.5.3.12"), "2.05.03.12");
    EXPECT_EQ(NormaliseFileVersion("3.1"), "3.01.00");
    EXPECT_EQ(NormaliseFileVersion(""), "");
    // The expected value is derived from SYSTEM_VERSION_TEXT, so a new version number needs no
    // change here.
    EXPECT_EQ(GetHostFileVersion(), NormaliseFileVersion(std::string(SYSTEM_VERSION_TEXT) + ".0"));
    EXPECT_EQ(GetHostVersionValue("Comments"), "");
}

TEST(PasswordHash, UnixCryptAgreesWithPerl) {
    // Four passwords with three salts make twelve comparisons, among them the empty password and
    // one longer than the eight characters that count.
    for (const char* password : {"", "secret", "masterkey", "a much longer password"})
        for (const char* salt : {"ab", "./", "Z9"}) EXPECT_EQ(UnixCrypt(password, salt), Perl(password, salt));
    EXPECT_EQ(UnixCrypt("masterke", "ab"), UnixCrypt("masterkey", "ab"));   // eight characters count
    // The salt must have exactly two characters; one or three give an empty result instead of a
    // hash.
    EXPECT_EQ(UnixCrypt("x", "a"), "");
    EXPECT_EQ(UnixCrypt("x", "abc"), "");
    std::string h = ScriptPasswordHash("secret");
    EXPECT_EQ(h.size(), 11u);
    // Equal passwords must hash alike on each call, so no random salt may enter the result.
    EXPECT_EQ(h, ScriptPasswordHash("secret"));
    EXPECT_NE(h, ScriptPasswordHash("secreT"));
}

TEST(InsertEx, SplitsDelimitedLines) {
    struct Case {
        const char* line;
        const char* delimiters;
        char quote;
        std::vector<std::string> values;
    } cases[] = {
        {"a,b,", ",", 0, {"a", "b", ""}},
        {"1;\"a;b\";3", ";", '"', {"1", "a;b", "3"}},
        {"\"q \"\"x\"\"\",  y ", ",", '"', {"q \"x\"", "  y "}},
        {" \"a\"tail,b", ",", '"', {"a", "b"}},
        {"a\tb c", "\t ", 0, {"a", "b", "c"}},
        {"", ",", 0, {""}},
    };
    // A quote of 0 turns quoting off, and each character of the delimiters separates on its own. A
    // delimiter at the end adds an empty value, and an empty line is one empty value. With quoting
    // on, a doubled quote stands for one, and blanks before the opening quote and text after the
    // closing one are dropped, but blanks around an unquoted value stay.
    for (const Case& c : cases) EXPECT_EQ(SplitDelimitedLine(c.line, c.delimiters, c.quote), c.values) << c.line;
}

TEST(InsertEx, ReadsItsClauses) {
    InsertExOptions o;
    ASSERT_TRUE(ParseInsertEx("INSERTEX INTO T (A, \"b c\") FROM CSV 'x''s.csv' DELIMITER #9 QUOTECHAR '\"' SKIP 2 ", o));
    // Quoted column names keep their quotes, whereas the file name loses its own and has doubled
    // ones made single.
    EXPECT_EQ(o.columns, (std::vector<std::string>{"A", "\"b c\""}));
    EXPECT_EQ(o.fileName, "x's.csv");
    // #9 is a decimal character code, the tab; below, $3B is hexadecimal, 59, the semicolon.
    EXPECT_EQ(o.delimiters, "\t");
    EXPECT_EQ(o.quote, '"');
    EXPECT_EQ(o.skip, 2);
    InsertExOptions h;
    ASSERT_TRUE(ParseInsertEx("insertex into \"My T\" from csv 'a.csv' delimiter $3B ", h));
    EXPECT_EQ(h.delimiters, ";");
    EXPECT_TRUE(h.columns.empty());
    InsertExOptions d;
    // A comment after the last clause is accepted, and a delimiter text may hold several
    // characters.
    ASSERT_TRUE(ParseInsertEx("INSERTEX INTO T FROM CSV 'a.csv' DELIMITER ';,' -- note\n", d));
    EXPECT_EQ(d.delimiters, ";,");
    // Each of these breaks one rule: no INTO, no CSV, no quotes around the file name, and a column
    // list that is never closed.
    for (const char* bad : {"INSERTEX T FROM CSV 'a.csv'", "INSERTEX INTO T FROM 'a.csv'",
                            "INSERTEX INTO T FROM CSV a.csv", "INSERTEX INTO T (A FROM CSV 'a.csv'"}) {
        InsertExOptions x;
        EXPECT_FALSE(ParseInsertEx(bad, x)) << bad;
    }
}

TEST(BlobReferences, NameFormAndSideFileName) {
    // Both numbers are hexadecimal and need at least one digit. Sixteen digits are accepted, while
    // seventeen are refused below.
    for (const char* yes : {"h00000000_00000005", "H0000A3F0_00000400", "h1_0", "h0000000100000000_0000000000000010"})
        EXPECT_TRUE(IsBlobReference(yes)) << yes;
    for (const char* no : {"h_1", "hx1_1", "h1_", "ID", "h00000000000000001_1", "h1_2_3"})
        EXPECT_FALSE(IsBlobReference(no)) << no;
    // Only the last extension is replaced, and a name without one gets .lob added.
    EXPECT_EQ(BlobSideFileName("out/a.b.sql"), "out/a.b.lob");
    EXPECT_EQ(BlobSideFileName("out/plain"), "out/plain.lob");
}

TEST(ScriptSets, TheSetNamesAtAFilesHead) {
    const struct {
        const char* head;
        const char* names;
    } cases[] = {
        {"SET NAMES WIN1251;\r\n\r\nINSERT INTO T VALUES (1);", "WIN1251"},
        {"\xEF\xBB\xBF  /* made by OUTPUT */\n-- data\nset   names\tutf8 ;", "UTF8"},
        {"SET NAMES NONE;", "NONE"},
        {"INSERT INTO T VALUES (1);\nSET NAMES WIN1251;", ""},
        {"SET NAMES WIN1251", ""},   // no statement yet
        {"SET SQL DIALECT 3; SET NAMES UTF8;", ""},
        {"", ""},
    };
    // Only the first statement counts, and only once its semicolon is there. A byte order mark,
    // blanks and comments before it are skipped, and the name comes back in upper case.
    for (const auto& c : cases) EXPECT_EQ(NamesAtHead(c.head), c.names) << c.head;
}

// Blanks and comments before the first statement are passed however long they are (a licence);
// the first statement is read within kNamesHeadSize bytes, and a SET NAMES not ended within them
// cannot be told and says so.
TEST(ScriptSets, TheHeadIsReadWithinItsLimit) {
    // Each of these three is at least kNamesHeadSize bytes long, so any one of them alone pushes
    // what follows past the limit.
    const std::string comment = "/*" + std::string(kNamesHeadSize, '*') + "*/\n";
    const std::string filler = "\n-- " + std::string(kNamesHeadSize, '-') + "\n";
    const std::string blanks(kNamesHeadSize, ' ');
    EXPECT_EQ(NamesAtHead("SET NAMES WIN1251;" + filler), "WIN1251");
    EXPECT_EQ(NamesAtHead("/* short */ SET NAMES UTF8;", true), "UTF8");
    EXPECT_EQ(NamesAtHead("INSERT INTO T VALUES (1);", true), "");
    for (const std::string& before : {comment, filler, blanks, "\xEF\xBB\xBF" + comment + filler + blanks})
        EXPECT_EQ(NamesAtHead(before + "SET NAMES WIN1251;" + filler), "WIN1251") << before.substr(0, 20);
    EXPECT_EQ(NamesAtHead(comment + "SELECT 1 FROM RDB$DATABASE;" + filler), "");
    EXPECT_EQ(NamesAtHead(comment + filler), "");                  // nothing but comments
    EXPECT_EQ(NamesAtHead("/* never closed" + filler), "");
    // The same text is judged by whether more follows: as a whole it holds no finished statement,
    // but if it goes on, the name might still become WIN1251 or WIN1252, so the call must throw.
    EXPECT_EQ(NamesAtHead("SET NAMES WIN12", false), "");   // the whole text: no statement
    EXPECT_THROW(NamesAtHead("SET NAMES WIN12", true), CharsetError);
    // Comments and blanks inside the statement count towards the limit, unlike those before it.
    for (const std::string& cut : {"SET NAMES" + filler + "WIN1251;", "SET " + blanks + "NAMES UTF8;"})
        EXPECT_THROW(NamesAtHead(cut), CharsetError) << cut.substr(0, 20);

    const std::string fileName = ::testing::TempDir() + "/long_head.sql";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read.
    std::ofstream(fileName, std::ios::binary) << comment << "SET NAMES WIN1251;\n";
    EXPECT_EQ(NamesAtHeadOfFile(fileName), "WIN1251");
    std::ofstream(fileName, std::ios::binary) << "SET NAMES" << comment << "WIN1251;\n";
    try {
        NamesAtHeadOfFile(fileName);
        FAIL();
    } catch (const CharsetError& e) {
        EXPECT_EQ(std::string(e.what()), "The first statement of file \"" + fileName +
                                             "\" does not end within its first 4096 bytes, where SET NAMES is looked for");
    }
    // The file ends exactly at the limit, so no text goes on past it and the answer is empty
    // rather than an error.
    std::ofstream(fileName, std::ios::binary) << std::string(kNamesHeadSize, '\n');   // the whole file is blank
    EXPECT_EQ(NamesAtHeadOfFile(fileName), "");
    std::remove(fileName.c_str());
}

TEST(ScriptSets, RecodingNamesTheCharacterThatFails) {
    EXPECT_EQ(RecodeNaming("\xCA\xEB\xE5\xE9", kCharsetWin1251, kCharsetUtf8), "Клей");
    try {
        RecodeNaming("ok Ω", kCharsetUtf8, kCharsetWin1251);
        FAIL();
    } catch (const CharsetError& e) {
        EXPECT_STREQ(e.what(), "The character U+03A9 is not in character set WIN1251");
    }
    // 0xD0 opens a two-byte UTF-8 sequence that never ends, so it cannot be converted.
    EXPECT_THROW(RecodeNaming("\xD0", kCharsetUtf8, kCharsetWin1251), CharsetError);
    EXPECT_EQ(RecodeNaming("\xD0", kCharsetNone, kCharsetWin1251), "\xD0");   // bytes of no set pass
}

// A file converted as it is read, by whatever pieces the reader asks for, and its failing line named.
TEST(ScriptSets, RecodingStreamReadsLineByLine) {
    std::string utf8;
    for (int i = 0; i < 30000; ++i) utf8 += "INSERT INTO T VALUES ('Клей " + std::to_string(i) + "');\r\n";
    const std::string cp1251 = RecodeCharset(utf8, kCharsetUtf8, kCharsetWin1251);
    auto source = std::make_unique<TMemoryStream64>();
    source->WriteText(utf8 + "last without a line end Ё");
    source->SetPosition(0);
    RecodingStream stream(std::move(source), kCharsetUtf8, kCharsetWin1251, "f.sql");
    stream.SetPosition(0);
    std::string read;
    // The size is chosen against the lines: one with a five-digit number takes 38 bytes once
    // converted, and 7777 is no multiple of 38, so reads stop in the middle of lines.
    char buffer[7777];
    for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(read, cp1251 + RecodeCharset("last without a line end Ё", kCharsetUtf8, kCharsetWin1251));

    auto bad = std::make_unique<TMemoryStream64>();
    bad->WriteText("SET NAMES UTF8;\n\nINSERT INTO T VALUES ('€ и Ω');\n");
    bad->SetPosition(0);
    RecodingStream failing(std::move(bad), kCharsetUtf8, kCharsetWin1251, "f.sql");
    // the lines before the one that fails are read first
    EXPECT_EQ(failing.Read(buffer, sizeof buffer), 17);
    try {
        failing.Read(buffer, sizeof buffer);
        FAIL();
    } catch (const CharsetError& e) {
        EXPECT_STREQ(e.what(), "The character U+03A9 is not in character set WIN1251: line 3 of file \"f.sql\"");
    }

    // A line is held whole: one past the limit ends the reading after the lines before it.
    auto longLine = std::make_unique<TMemoryStream64>();
    longLine->WriteText("SET NAMES UTF8;\n" + std::string(200000, 'x') + "\nnever read\n");
    longLine->SetPosition(0);
    RecodingStream cut(std::move(longLine), kCharsetUtf8, kCharsetWin1251, "f.sql", 1000);
    EXPECT_EQ(cut.Read(buffer, sizeof buffer), 16);
    try {
        cut.Read(buffer, sizeof buffer);
        FAIL();
    } catch (const CharsetError& e) {
        EXPECT_STREQ(e.what(), "Line 2 of file \"f.sql\" is longer than 1000 bytes");
    }
}

TEST(Shell, StatusErrorOutputAndDraining) {
    // The command writes over a megabyte to standard output and then some 289 thousand bytes to
    // standard error, more than a pipe normally holds, so it could not finish if either pipe were
    // left unread.
    ShellResult ok = RunShellCommand("/bin/sh", "seq 1 200000; seq 1 50000 >&2; exit 0", true);
    EXPECT_TRUE(ok.started);
    EXPECT_EQ(ok.exitStatus, 0);
    EXPECT_EQ(ok.errorOutput.size(), 10000u);   // only the first 10000 bytes

    ShellResult failed = RunShellCommand("/bin/sh", "echo nope >&2; exit 7", true);
    EXPECT_EQ(failed.exitStatus, 7);
    // The line end that echo writes is trimmed from the error output.
    EXPECT_EQ(failed.errorOutput, "nope");

    // An interpreter that does not exist must show as a failure to start, not as an exit status.
    ShellResult missing = RunShellCommand("/no/such/interpreter", "true", true);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.failure.empty());

    // A detached command is not waited for: it ends only once released, which happens after
    // the call has returned (or after a minute, so a faulty wait still ends).
    char folder[] = "/tmp/tw_shell_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string release = std::string(folder) + "/release", done = std::string(folder) + "/done";
    ShellResult detached = RunShellCommand(
        "/bin/sh", "i=0; while [ ! -e " + release + " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; touch " + done,
        false);
    EXPECT_TRUE(detached.started);
    // The command cannot have created this file yet, because the release file it waits for is
    // written only on the next line.
    EXPECT_FALSE(std::filesystem::exists(done));
    std::ofstream(release).put('x');
    // Up to 1200 waits of 100 ms make two minutes, twice the 600 rounds of 0.1 s after which the
    // command gives up by itself.
    for (int i = 0; i < 1200 && !std::filesystem::exists(done); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::filesystem::remove_all(folder);
}
