// The export components on rows held in memory: layouts, escapes, limits and the promise that a
// failed export leaves no file behind.
#include "tarnwick/export/ascii_export.h"
#include "tarnwick/export/biff2_export.h"
#include "tarnwick/export/dbf_export.h"
#include "tarnwick/export/dbf_file.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/export_file.h"
#include "tarnwick/export/file_code_page.h"
#include "tarnwick/export/html_export.h"
#include "tarnwick/export/xml_datapacket.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::exporting {
namespace {

namespace fs = std::filesystem;

// Exports run for real over rows held in vectors, and the files are read back as raw bytes and
// compared whole, at fixed offsets or by what they contain. A test either sets up an exporter
// object and calls execute, or passes a type name and option text to ExportDatasetToFile. The
// fixture gives each test an empty folder named after the process id, so files() shows exactly
// what an export left there, which is how refusals are checked for leftovers. Tests written with
// plain TEST do without the folder.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. The folder is
        // removed before it is made because an earlier process with the same id may have died
        // without reaching TearDown.
        dir_ = fs::temp_directory_path() / ("tw_export_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string read(const std::string& p) {
        // Binary mode keeps CR and LF as they are, which the byte comparisons rely on. A file that
        // cannot be opened reads as an empty string, so a missing output shows up as a mismatch
        // and not as an exception.
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // A directory iterator gives entries in no fixed order, so the names are sorted before a
        // test compares them with a literal list. Subfolders are listed as well as files.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

ExportField Field(std::string name, FieldKind kind, int size = 0, int scale = 0) {
    ExportField f;
    f.name = std::move(name);
    f.kind = kind;
    f.size = size;
    f.scale = scale;
    return f;
}

// Two fields (an integer ID and a string NAME) and `n` rows.
VectorRowSource People(int n, const std::string& name = "Ann") {
    std::vector<std::vector<ExportValue>> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({ExportValue::ofInt(i), ExportValue::ofText(name)});
    return VectorRowSource({Field("ID", FieldKind::Integer), Field("NAME", FieldKind::String, 20)}, rows);
}

TEST_F(ExportTest, BaseChecksAndCaptionChain) {
    AsciiExport e;
    auto rows = People(1);
    // Both the file name and the rows are missing here, and the message shows that the name is
    // checked first. The inner handler compares the text and throws again, so that EXPECT_THROW
    // can still check the type.
    EXPECT_THROW(
        {
            try {
                e.execute(nullptr);
            } catch (const ExportError& x) {
                EXPECT_STREQ(x.what(), "Invalid file name!");
                throw;
            }
        },
        ExportError);
    e.fileName = path("a.csv");
    EXPECT_THROW(e.execute(nullptr), ExportError);
    e.exportType = AsciiType::Csv;
    // Entries apply in order to the caption as it stands, without regard to case or outer blanks.
    // The one without an equals sign changes nothing, NAME becomes B, and then b=C finds that B
    // and makes it C. ID has no entry and keeps its field name.
    e.captions = {"no equals sign", " name = B ", "b=C"};
    e.execute(&rows);
    EXPECT_EQ(e.outputCaptions(), (std::vector<std::string>{"ID", "C"}));
    EXPECT_EQ(read(path("a.csv")), "ID;C\r\n1;Ann\r\n");
}

TEST_F(ExportTest, CsvQuotesWhatTheSeparatorOrALineBreakWouldBreak) {
    VectorRowSource rows({Field("A;B", FieldKind::String, 10), Field("N", FieldKind::Float)},
                         {{ExportValue::ofText("x;y"), ExportValue::null()},
                          {ExportValue::ofText("say \"hi\"\nnow"), ExportValue::ofReal(2.5)},
                          {ExportValue::ofText("plain"), ExportValue::ofReal(-1)}});
    AsciiExport e;
    e.exportType = AsciiType::Csv;
    e.fileName = path("q.csv");
    e.execute(&rows);
    // A separator, a quote or a line break puts a text in quotes, captions included, and an inner
    // quote is doubled. The line feed inside the value stays a bare LF while records end in CR LF.
    // The null after x;y is just an empty place behind the separator.
    EXPECT_EQ(read(path("q.csv")), "\"A;B\";N\r\n\"x;y\";\r\n\"say \"\"hi\"\"\nnow\";2.50\r\nplain;-1.00\r\n");
}

TEST_F(ExportTest, AnEmptyNumberFormatRestoresTheDefault) {
    // The type of the whole list is deduced from its first entry, so only that one has to spell
    // out std::pair.
    for (const auto& [options, want] : {std::pair{"IntegerFormat=0.0;FloatFormat=#", "3.0;3\r\n"},
                                        {"IntegerFormat=;FloatFormat=", "3;03.00\r\n"}}) {
        VectorRowSource rows({Field("I", FieldKind::Integer), Field("F", FieldKind::Float)},
                             {{ExportValue::ofInt(3), ExportValue::ofReal(3)}});
        // The value 3 is written four ways: 0.0 gives 3.0, # gives 3, and with both formats empty
        // the integer is 3 and the float 03.00, with two digits before the point.
        ExportDatasetToFile(rows, path("n.csv"), "CSV", std::string("OmitCaptions;") + options);
        EXPECT_EQ(read(path("n.csv")), want) << options;
    }
}

TEST_F(ExportTest, DifCountsTuplesAndWritesNumbersWithoutGrouping) {
    VectorRowSource rows({Field("S", FieldKind::String, 10), Field("N", FieldKind::Float)},
                         {{ExportValue::ofText("a\"b"), ExportValue::ofReal(1234567.5)},
                          {ExportValue::null(), ExportValue::null()},
                          {ExportValue::ofText("c"), ExportValue::ofReal(-2)}});
    AsciiExport e;
    e.exportType = AsciiType::Dif;
    e.fileName = path("t.dif");
    e.title = "T";
    // The mask asks for grouping, yet the file must hold 1234567.50 and not 1,234,567.50. The two
    // decimals of the mask are kept.
    e.userFormats = {"N=#,##0.00"};
    e.execute(&rows);
    // TUPLES is 4 for three rows because the caption row counts as a tuple, and VECTORS is the 2
    // columns. Numbers are written as type 0 with the value on the same line, texts as type 1 with
    // the value on the next. A null takes the text form with an empty string even in the number
    // column, so each tuple keeps both its cells.
    EXPECT_EQ(read(path("t.dif")),
              "TABLE\r\n0,1\r\n\"T\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,4\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"S\"\r\n1,0\r\n\"N\"\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"a\"\"b\"\r\n0,1234567.50\r\nV\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n1,0\r\n\"\"\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"c\"\r\n0,-2.00\r\nV\r\n"
              "-1,0\r\nEOD\r\n");
}

TEST_F(ExportTest, TextTableWidthsAlignmentAndNoLineEndAfterTheLastRow) {
    VectorRowSource rows({Field("NAME", FieldKind::String, 5), Field("QTY", FieldKind::Integer)},
                         {{ExportValue::ofText("Ёж"), ExportValue::ofInt(7)},
                          {ExportValue::ofText("Slon"), ExportValue::null()}});
    AsciiExport e;
    e.fileName = path("t.txt");
    // Without autoCalc the width of NAME comes from the field's size of 5, not from the texts in
    // it.
    e.txtOptions.autoCalc = false;
    e.title = "List";
    e.execute(&rows);
    // Padding counts characters and not bytes: both data rows are equally long on screen although
    // each Cyrillic letter takes two bytes in UTF-8. The null quantity is filled with blanks, and
    // the file ends right after them without a line end.
    EXPECT_EQ(read(path("t.txt")), "List\r\n\r\nNAME   QTY\r\nЁж       7 \r\nSlon       ");
    auto again = People(2, "Bo");
    // The same exporter object is used again, so the title has to be cleared or it would be
    // written into the second file too.
    e.txtOptions.autoCalc = true;
    e.title.clear();
    e.footer = {"end"};
    e.execute(&again);
    // Now the widths follow the contents: NAME is far narrower than its field size of 20. With a
    // footer the last row does get its line end, and the footer line has one as well.
    EXPECT_EQ(read(path("t.txt")), "ID NAME\r\n 1 Bo   \r\n 2 Bo   \r\nend\r\n");
}

TEST_F(ExportTest, SylkEscapesAsLibreOfficeWritesAndLeavesNullCellsOut) {
    VectorRowSource rows({Field("S", FieldKind::String, 10), Field("N", FieldKind::Integer)},
                         {{ExportValue::ofText("a;b\r\nc"), ExportValue::null()}});
    AsciiExport e;
    e.exportType = AsciiType::Sylk;
    e.fileName = path("t.slk");
    e.execute(&rows);
    // Captions take row Y1, so the data starts at Y2. There is no cell X2;Y2 because the value is
    // null. The semicolon is doubled, and the CR LF pair turns into a single escape sequence, not
    // one for each character.
    EXPECT_EQ(read(path("t.slk")), "ID;PVASCIIEXPORT\r\nC;X1;Y1;K\"S\"\r\nC;X2;Y1;K\"N\"\r\nC;X1;Y2;K\"a;;b\x1b :c\"\r\nE\r\n");
}

TEST_F(ExportTest, HtmlPagesEachCompleteWithOneStyleSheet) {
    auto rows = People(5, "<b>&\"");
    HtmlExport e;
    e.fileName = path("out.html");
    // Five rows at two to a page make pages of 2, 2 and 1, numbered from 1, with a single style
    // sheet beside them.
    e.maxRecords = 2;
    e.externalCss = true;
    e.title = "A & B";
    // Field name and alignment are matched without regard to case: name finds NAME, and RIGHT
    // comes out as Right.
    e.columnsAlign = {"name=RIGHT"};
    e.execute(&rows);
    EXPECT_EQ(files(), (std::vector<std::string>{"out.css", "out1.html", "out2.html", "out3.html"}));
    const std::string p1 = read(path("out1.html"));
    EXPECT_NE(p1.find("<Title>A &amp; B</Title>"), std::string::npos);
    EXPECT_NE(p1.find("href=\"" + path("out.css") + "\""), std::string::npos);
    EXPECT_NE(p1.find("<td class=\"TrOdd\" align=Right>&lt;b&gt;&amp;&quot;</td>"), std::string::npos);
    EXPECT_NE(p1.find("<td class=\"TrRows\">2</td>"), std::string::npos);
    // Row classes alternate, TrOdd for the first row of a page and TrRows for the second. The last
    // page has a single row, so TrRows must not occur in its cells.
    EXPECT_EQ(read(path("out3.html")).find("<td class=\"TrRows\""), std::string::npos);
    for (const char* page : {"out1.html", "out2.html", "out3.html"}) {
        const std::string t = read(path(page));
        // The closing tag is 7 characters and its CR LF 2 more, so it has to start 9 before the
        // end. As find returns the first match, this also proves that the tag occurs once in the
        // page.
        EXPECT_EQ(t.find("</HTML>"), t.size() - 9) << page;
        EXPECT_NE(t.find("<br>\r\n</BODY>"), std::string::npos) << page;
    }
    EXPECT_NE(read(path("out.css")).find("BODY { background: #333399; color: #FFFFFF;"), std::string::npos);
    e.setTemplate(HtmlTemplate::BW);
    // Choosing the template that is already set must not reset the style, so a colour changed by
    // hand outlives the second call.
    e.style.link = "#123456";
    e.setTemplate(HtmlTemplate::BW);
    EXPECT_EQ(e.style.link, "#123456");
}

// The records of a BIFF file as (type, data).
std::vector<std::pair<unsigned, std::string>> Records(const std::string& bytes) {
    // A record is a 16-bit type and a 16-bit length, low byte first, followed by the data. The
    // bytes 42 00 02 00 E3 04 give type 0x0042 with the data E3 04, and the next record starts at
    // offset 6. The loop ends once fewer than 4 bytes remain, and substr shortens a last record
    // whose data is cut off.
    std::vector<std::pair<unsigned, std::string>> out;
    for (std::size_t i = 0; i + 4 <= bytes.size();) {
        const unsigned type = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        const unsigned len = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
        out.emplace_back(type, bytes.substr(i + 4, len));
        i += 4 + len;
    }
    return out;
}

TEST_F(ExportTest, SpreadsheetSharesFormatsAndRecordsItsRealRange) {
    std::vector<ExportField> fields;
    std::vector<ExportValue> row;
    for (int i = 0; i < 100; ++i) {  // more columns than cell formats: fields with one mask share one
        fields.push_back(Field("C" + std::to_string(i), i % 2 ? FieldKind::Integer : FieldKind::DateTime));
        row.push_back(i % 2 ? ExportValue::ofInt(i) : ExportValue::ofDateTime({2024, 1, 2}, {3, 4, 5, 0}));
    }
    VectorRowSource rows(fields, {row, row, row});
    Biff2Export e;
    e.fileName = path("t.xls");
    e.execute(&rows);
    const auto recs = Records(read(path("t.xls")));
    std::vector<std::string> formats;
    int xfs = 0;
    for (const auto& [type, data] : recs) {
        // The first data byte is the length of the format text, so it is dropped before the
        // comparison.
        if (type == 0x001E) formats.push_back(data.substr(1));
        if (type == 0x0043) ++xfs;
    }
    // A hundred columns alternate between date-time and integer masks, and still only these three
    // formats may be written.
    EXPECT_EQ(formats, (std::vector<std::string>{"General", "yyyy-mm-dd hh:mm:ss", "0"}));
    EXPECT_EQ(xfs, 4);
    EXPECT_EQ(recs[1].first, 0x0042u);
    // The bytes E3 04, low byte first, are 0x04E3, which is 1251.
    EXPECT_EQ(recs[1].second, std::string("\xE3\x04", 2));
    EXPECT_EQ(recs[2].first, 0x0200u);
    // The used range as first row, end row, first column and end column, the ends being one past
    // the last: three rows and the captions give 4, and 100 columns give 0x64. The length is
    // passed because the literal holds NUL bytes.
    EXPECT_EQ(recs[2].second, std::string("\0\0\x04\0\0\0\x64\0\0\0", 10));
    EXPECT_EQ(recs.back().first, 0x000Au);
}

TEST_F(ExportTest, SpreadsheetRefusesWhatItWouldCut) {
    fs::path earlier = path("t.xls");
    // This text stands for a file from an earlier export. Each refusal below must leave it as it
    // is.
    std::ofstream(earlier) << "earlier";
    // A cell's text has a single length byte in front of it, so 255 characters are the most it can
    // hold and 300 cannot be stored whole.
    auto longText = People(1, std::string(300, 'x'));
    Biff2Export e;
    e.fileName = earlier.string();
    try {
        e.execute(&longText);
        FAIL();
    } catch (const ExportError& x) {
        EXPECT_NE(std::string(x.what()).find("Field NAME, row 1"), std::string::npos) << x.what();
    }
    auto chinese = People(1, "汉");
    EXPECT_THROW(e.execute(&chinese), ExportError);
    // 65,535 rows in all: the end of the used range, one past the last row, still fits 16 bits.
    auto many = People(65535);
    try {
        e.execute(&many);
        FAIL();
    } catch (const ExportError& x) {
        EXPECT_NE(std::string(x.what()).find("caption row counted"), std::string::npos) << x.what();
    }
    // After all the refusals the old content is still there and nothing lies beside it, so an
    // export may replace the target only once it has succeeded and must clear up its partial
    // output when it fails.
    EXPECT_EQ(read(earlier.string()), "earlier");
    EXPECT_EQ(files(), std::vector<std::string>{"t.xls"});
    // Bytes 2 and 3 of the used-range record hold the end row. The -1 lets a file without such a
    // record fail the comparison.
    const auto lastRow = [&] {
        for (const auto& [type, data] : Records(read(earlier.string())))
            if (type == 0x0200) return static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8;
        return -1;
    };
    e.omitCaptions = true;
    // The rows are built anew so that the result does not depend on how far the refused export had
    // read them.
    many = People(65535);
    e.execute(&many);  // without the caption row they fit
    EXPECT_EQ(lastRow(), 65535);
    auto more = People(65536);
    EXPECT_THROW(e.execute(&more), ExportError);
    e.omitCaptions = false;
    // One row fewer leaves room for the captions: 65534 + 1 reaches the same end row of 65535.
    auto fit = People(65534);
    e.execute(&fit);
    EXPECT_EQ(lastRow(), 65535);
}

// A text goes in the connection's own single-byte code page, else CP1251 where every text fits,
// else the first code page that holds them all; the file names it (CODEPAGE, language byte).
TEST_F(ExportTest, SpreadsheetAndDbfTakeTheCodePageThatHoldsTheTexts) {
    // Gives the code page number a spreadsheet states, or -1 when it states none, which matches no
    // expected value.
    const auto codePageRecord = [&](const std::string& file) {
        for (const auto& [type, data] : Records(read(file)))
            if (type == 0x0042) return static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8;
        return -1;
    };
    const auto languageByte = [&](const std::string& file) { return static_cast<unsigned char>(read(file)[29]); };
    // An empty charset is passed on as UTF8 below. The column dbf is the language byte of a plain
    // DBF export, and dos the one under ConvertToDOS, where the texts go into a DOS code page.
    struct Case {
        std::string text, charset;
        int xls;
        int dbf, dos;
        std::string bytes;  // the text as the XLS file holds it
    } cases[] = {
        {"Привет", "", 1251, 0xC9, 0x65, "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"café Müller", "", 1252, 0x03, 0x02, "caf\xE9 M\xFCller"},
        {"Łódź", "", 1250, 0xC8, 0x64, "\xA3\xF3\x64\x9F"},
        {"caf\xE9", "WIN1252", 1252, 0x03, 0x02, "caf\xE9"},  // the connection's own bytes
        {"plain", "WIN1250", 1250, 0xC8, 0x65, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.charset);
        auto rows = People(2, c.text);
        // RecodedRows hands the texts on as UTF-8 whatever the connection's set, as here.
        ExportDatasetToFile(rows, path("c.xls"), "XLS", "", c.charset.empty() ? "UTF8" : c.charset);
        EXPECT_EQ(codePageRecord(path("c.xls")), c.xls);
        // The length byte is searched for together with the text, so that a longer cell which
        // merely contains these bytes does not match. For a six-letter word that is 06 and then
        // its six bytes.
        EXPECT_NE(read(path("c.xls")).find(std::string(1, static_cast<char>(c.bytes.size())) + c.bytes), std::string::npos);
        rows = People(2, c.text);
        ExportDatasetToFile(rows, path("c.dbf"), "DBF", "", c.charset.empty() ? "UTF8" : c.charset);
        EXPECT_EQ(languageByte(path("c.dbf")), c.dbf);
        rows = People(2, c.text);
        ExportDatasetToFile(rows, path("d.dbf"), "DBF", "ConvertToDOS", c.charset.empty() ? "UTF8" : c.charset);
        EXPECT_EQ(languageByte(path("d.dbf")), c.dos);
    }
    // Cyrillic and a Latin accent in one dataset: no single code page holds both.
    std::vector<std::vector<ExportValue>> values{{ExportValue::ofInt(1), ExportValue::ofText("Привет")},
                                                 {ExportValue::ofInt(2), ExportValue::ofText("café")}};
    // The first row can only be held by a Cyrillic page and the second needs an accented Latin
    // letter. Each would fit on its own, so the error has to name row 2, where the last candidate
    // drops out.
    VectorRowSource mixed({Field("ID", FieldKind::Integer), Field("NAME", FieldKind::String, 20)}, values);
    try {
        ExportDatasetToFile(mixed, path("m.xls"), "XLS", "", "UTF8");
        FAIL();
    } catch (const ExportError& x) {
        EXPECT_STREQ(x.what(), "Field NAME, row 2: no 8-bit code page holds the text together with the texts before it");
    }
    EXPECT_FALSE(fs::exists(path("m.xls")));

    // The rows fit CP1251 until the last: the file is begun in CP1251 and made again from every
    // row in the page that holds them all, none lost; an earlier file of the name is replaced.
    const auto lateAccent = [] {
        std::vector<std::vector<ExportValue>> v;
        for (int i = 1; i <= 3000; ++i) v.push_back({ExportValue::ofInt(i), ExportValue::ofText("Ann " + std::to_string(i))});
        // This one letter, in row 3001, is what rules out CP1251. The rows before it are plain
        // ASCII and would fit any of the pages.
        v.push_back({ExportValue::ofInt(3001), ExportValue::ofText("café")});
        return VectorRowSource({Field("ID", FieldKind::Integer), Field("NAME", FieldKind::String, 20)}, v);
    };
    for (const char* options : {"", "ConvertToDOS"}) {
        SCOPED_TRACE(options);
        auto rows = lateAccent();
        ExportDatasetToFile(rows, path("late.xls"), "XLS", options, "UTF8");
        EXPECT_EQ(codePageRecord(path("late.xls")), 1252);
        const std::string x = read(path("late.xls"));
        // The literal is split after the length byte because c, a and f are hex digits and would
        // otherwise be read as part of the escape. The same goes for the A of Ann below.
        EXPECT_NE(x.find("\x04" "caf\xE9"), std::string::npos);
        EXPECT_NE(x.find("\x05" "Ann 1"), std::string::npos);
        rows = lateAccent();
        ExportDatasetToFile(rows, path("late.dbf"), "DBF", options, "UTF8");
        const std::string d = read(path("late.dbf"));
        EXPECT_EQ(static_cast<unsigned char>(d[29]), std::string(options).empty() ? 0x03 : 0x02);
        // The count is stored low byte first: 3001 is 0x0BB9, so offset 4 holds B9 and offset 5
        // holds 0B.
        EXPECT_EQ(static_cast<unsigned char>(d[4]) | static_cast<unsigned char>(d[5]) << 8, 3001);  // the record count
        EXPECT_NE(d.find(std::string(options).empty() ? "caf\xE9" : "caf\x82"), std::string::npos);
        // The blank after the 1 comes from the field's padding and tells the first row from Ann 10
        // or Ann 100. Finding it shows that the rows written before the change of code page are in
        // the new file too.
        EXPECT_NE(d.find("Ann 1 "), std::string::npos);
    }
}

TEST(ExportNames, UpperLettersOfLatinGreekAndCyrillicNamesAndBytesThatAreNoUtf8) {
    // ß, ÿ and the final ς are expected back unchanged, while the other small letters here get
    // their capitals.
    EXPECT_EQ(UpperLetters("straße äöü ÿ Łódź ёжик λς"), "STRAßE ÄÖÜ ÿ ŁÓDŹ ЁЖИК Λς");
    // A byte that starts no valid UTF-8 sequence is copied as it is, and the letters around it are
    // still raised. The literals are split because b would count as a hex digit of the escape.
    EXPECT_EQ(UpperLetters("a\xE9" "b\xC3"), "A\xE9" "B\xC3");  // CP1252 bytes and a cut sequence stay
}

TEST_F(ExportTest, XmlMarksNotNullFieldsRequired) {
    std::vector<ExportField> fields{Field("ID", FieldKind::Integer), Field("NAME", FieldKind::String, 20)};
    // Only ID is marked, so NAME shows that the attribute follows the field and is not written the
    // same for both.
    fields[0].required = true;
    VectorRowSource rows(fields, {{ExportValue::ofInt(1), ExportValue::ofText("a")}});
    ExportDatasetToFile(rows, path("r.xml"), "XML", "");
    const std::string t = read(path("r.xml"));
    EXPECT_NE(t.find("name=\"ID\" fieldkind=\"data\" datatype=\"integer\""), std::string::npos);
    EXPECT_NE(t.find("fieldindex=\"0\" required=\"true\" readonly=\"false\"/>"), std::string::npos) << t;
    EXPECT_NE(t.find("fieldindex=\"1\" required=\"false\" readonly=\"false\"/>"), std::string::npos) << t;
}

TEST_F(ExportTest, DbfLayoutNamesAndMemo) {
    VectorRowSource rows({Field("LONG_NAME_ONE", FieldKind::String, 10), Field("LONG_NAME_TWO", FieldKind::Integer),
                          Field("N", FieldKind::Bcd, 0, 2), Field("F", FieldKind::Float), Field("B", FieldKind::Boolean),
                          Field("M", FieldKind::Memo)},
                         {{ExportValue::ofText("ab"), ExportValue::ofInt(-5), ExportValue::ofExact(1250, 2),
                           ExportValue::ofReal(12.5), ExportValue::ofBool(true), ExportValue::ofText(std::string(600, 'm'))},
                          {ExportValue::null(), ExportValue::null(), ExportValue::null(), ExportValue::null(),
                           ExportValue::null(), ExportValue::ofText("x")}});
    // The extension given is replaced: the table goes to t.DBF and its memo texts to t.dbt.
    ExportDatasetToFile(rows, path("t.txt"), "DBF", "");
    const std::string t = read(path("t.DBF"));
    // The header is 32 bytes, then 32 for each of the six fields and one closing byte, 225 in all.
    // The check stops the test before the fixed offsets below could read past the end of a short
    // file.
    ASSERT_GE(t.size(), 32u + 6 * 32 + 1);
    EXPECT_EQ(static_cast<unsigned char>(t[0]), 0x83);
    EXPECT_EQ(t[4], 2);
    EXPECT_EQ(static_cast<unsigned char>(t[29]), 0xC9);
    // A name has 10 characters and a NUL. Both long names would be cut to LONG_NAME_, so the
    // second gives up its last characters for a number and becomes LONG_NAM_1.
    EXPECT_EQ(t.substr(32, 11), std::string("LONG_NAME_\0", 11));
    EXPECT_EQ(t.substr(64, 11), std::string("LONG_NAM_1\0", 11));
    // Field i is described at 32 + 32 * i, with the type letter at 11 within it, the width at 16
    // and the decimals at 17. Offset 64 is therefore the second field, 96 the third and 128 the
    // fourth.
    EXPECT_EQ(t[64 + 11], 'N');
    EXPECT_EQ(t[96 + 16], 15);  // N(15,2)
    EXPECT_EQ(t[96 + 17], 2);
    EXPECT_EQ(t[128 + 16], 20);  // a float gets N(20,4)
    EXPECT_EQ(t[128 + 17], 4);
    const std::size_t data = 32 + 6 * 32 + 1;
    // A record is a deletion flag and the six fields at fixed widths, 77 bytes together. Numbers
    // are set to the right, and 1250 with scale 2 is written as 12.5 without the trailing zero.
    // The memo field holds the number of the block where its text starts.
    EXPECT_EQ(t.substr(data, 1 + 10 + 20 + 15 + 20 + 1 + 10),
              " ab        " + std::string(18, ' ') + "-5" + std::string(11, ' ') + "12.5" + std::string(16, ' ') +
                  "12.5" + "T" + "         1");
    // The second record begins 77 bytes on, and its float starts at 1 + 10 + 20 + 15 = 46 within
    // it. A null number is all blanks, not a zero.
    EXPECT_EQ(t.substr(data + 77 + 46, 20), std::string(20, ' '));
    // A null boolean is a question mark. The second memo starts at block 3 because 600 characters
    // and two end marks need 602 bytes, which fill blocks 1 and 2 in part.
    EXPECT_EQ(t.substr(data + 77 + 66, 11), "?         3");
    const std::string memo = read(path("t.dbt"));
    // Block 0 is the header, the first text takes two blocks and the second one, which makes four.
    // The header's first byte names the next free block, 4.
    EXPECT_EQ(memo.size(), 4u * 512);
    EXPECT_EQ(memo[0], 4);
    EXPECT_EQ(memo.substr(512 + 600, 2), "\x1A\x1A");
}

// Number fields as wide as their column's values: the SQL precision with sign and point, 15 at
// least, 20 at most; a floating column 20.
TEST_F(ExportTest, DbfNumberWidthsFollowTheColumn) {
    // For Bcd the width is the precision plus 2, held between 15 and 20: 15 gives 17, while 9
    // would give 11 and is raised to 15. A precision of 0 also ends at 15.
    const struct {
        FieldKind kind;
        int precision, scale, width;
    } cases[] = {
        {FieldKind::Bcd, 18, 4, 20}, {FieldKind::Bcd, 15, 2, 17}, {FieldKind::Bcd, 9, 2, 15},
        {FieldKind::Bcd, 4, 1, 15},  {FieldKind::Bcd, 0, 2, 15},  {FieldKind::Float, 0, 0, 20},
    };
    for (const auto& c : cases) {
        ExportField f = Field("N", c.kind, 0, c.scale);
        f.precision = c.precision;
        VectorRowSource rows({f}, {{ExportValue::ofInt(1)}});
        ExportDatasetToFile(rows, path("w"), "DBF", "");
        const std::string t = read(path("w.DBF"));
        EXPECT_EQ(static_cast<int>(t[32 + 16]), c.width) << c.precision << "," << c.scale;
    }
}

TEST_F(ExportTest, DbfRefusesValuesItWouldCut) {
    ExportField money = Field("N", FieldKind::Bcd, 0, 2);
    money.precision = 18;
    VectorRowSource wide({money}, {{ExportValue::ofExact(std::numeric_limits<std::int64_t>::min(), 2)}});  // 21 characters
    VectorRowSource eof({Field("M", FieldKind::Memo)}, {{ExportValue::ofText("a\x1A")}});
    // a character no 8-bit code page has
    VectorRowSource han({Field("S", FieldKind::String, 5)}, {{ExportValue::ofText("ok")}, {ExportValue::ofText("汉")}});
    VectorRowSource huge({Field("F", FieldKind::Float)}, {{ExportValue::ofReal(1e20)}});
    // None of these fits whole: 1e20 has 21 digits before the point for a width of 20, and 0x1A is
    // the mark that ends a memo text, so a reader would stop at it.
    for (auto* rows : {&wide, &huge, &eof, &han}) EXPECT_THROW(ExportDatasetToFile(*rows, path("t"), "DBF", "ConvertToDOS"), ExportError);
    try {
        VectorRowSource again({Field("S", FieldKind::String, 5)}, {{ExportValue::ofText("ok")}, {ExportValue::ofText("汉")}});
        ExportDatasetToFile(again, path("t"), "DBF", "");
        ADD_FAILURE();
    } catch (const ExportError& x) {
        EXPECT_NE(std::string(x.what()).find("Field S, row 2"), std::string::npos) << x.what();
    }
    // 8-bit bytes of a CHARACTER SET NONE column: the message shows them, and stays UTF-8 itself
    try {
        VectorRowSource none({Field("S", FieldKind::String, 5)}, {{ExportValue::ofText("a\xE0\xE1")}});
        ExportDatasetToFile(none, path("t"), "XLS", "");
        ADD_FAILURE();
    } catch (const ExportError& x) {
        EXPECT_STREQ(x.what(), "Field S, row 1: no 8-bit code page holds the text \"a\\xE0\\xE1\" (bytes that are no UTF-8)");
    }
    // The XML writer's refusal under a chosen encoding shows them alike
    try {
        VectorRowSource none({Field("S", FieldKind::String, 5)}, {{ExportValue::ofText("a\xE0\xE1")}});
        // In windows-1251 these two bytes would be letters, but texts are taken as UTF-8, so the
        // bytes are refused and not passed through.
        ExportDatasetToFile(none, path("t.xml"), "XML", "Encoding=windows-1251;StringAsText");
        ADD_FAILURE();
    } catch (const ExportError& x) {
        const std::string what = x.what();
        EXPECT_NE(what.find("\\xE0"), std::string::npos) << what;
        EXPECT_NE(what.find("(bytes that are no UTF-8) has no code in"), std::string::npos) << what;
    }
    // None of the refusals above may leave anything, neither a table nor a memo file nor a partly
    // written one.
    EXPECT_TRUE(files().empty());
}

TEST_F(ExportTest, DbfWordsItsFileErrors) {
    // Returns the error's text, so that a test can compare it in full. An export that unexpectedly
    // succeeds gives a text of its own and fails the comparison.
    auto message = [&](const std::string& target, const char* options) {
        VectorRowSource rows({Field("M", FieldKind::Memo)}, {{ExportValue::ofText("memo")}});
        try {
            ExportDatasetToFile(rows, target, "DBF", options);
        } catch (const ExportError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const std::string missing = path("no/such/folder/t.DBF");
    EXPECT_EQ(message(missing, ""), "Ошибка создания файла " + missing + ": No such file or directory");
    // The table itself could be created here and only its memo file cannot. The folder must then
    // be all that is left, so a failure at the memo file takes the table with it.
    fs::create_directory(path("t.dbt"));   // the memo file's name taken by a folder
    EXPECT_EQ(message(path("t"), ""), "Error creating memo file! " + path("t.dbt") + ": Is a directory");
    EXPECT_EQ(files(), std::vector<std::string>{"t.dbt"});
}

TEST_F(ExportTest, LeftoversOfDeadWritersGoAndALiveOnesStay) {
    // The child ends at once through _exit, which skips the exit handlers it shares with the test
    // program. Once waitpid has collected it, its id belongs to no running process, which is what
    // a dead writer looks like.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = "a.csv.tmp-" + std::to_string(child) + "-Ab12Cd";
    const std::string live = "b.csv.tmp-" + std::to_string(::getpid()) + "-Ab12Cd";
    // A temporary name is the target, .tmp-, the writer's process id and a random tail. The last
    // two do not follow this form, one having no number for an id and the other no tail, so they
    // must not be taken for leftovers.
    for (const std::string& name : {dead, live, std::string("c.csv.tmp-x1-Ab12Cd"), std::string("d.tmp-12")})
        std::ofstream(path(name)) << "part";
    VectorRowSource rows = People(2);
    ExportDatasetToFile(rows, path("a.csv"), "CSV", "");
    // Only the dead writer's file is gone. The one carrying this process's own id stays, as its
    // writer still runs.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.csv", live, "c.csv.tmp-x1-Ab12Cd", "d.tmp-12"}));
}

TEST_F(ExportTest, XmlBase64LinesAndEscapedValues) {
    VectorRowSource rows({Field("M", FieldKind::Memo), Field("S", FieldKind::String, 10)},
                         {{ExportValue::ofText(std::string(100, 'a')), ExportValue::ofText("a\x01")},
                          {ExportValue::ofText(""), ExportValue::ofText("x\n<y>")}});
    ExportDatasetToFile(rows, path("t.xml"), "XML", "Encoding=CP1251;StringAsText");
    const std::string t = read(path("t.xml"));
    EXPECT_NE(t.find("<?xml version=\"1.0\"\r\n encoding=\"CP1251\"\r\n standalone=\"yes\"?>"), std::string::npos);
    const auto cdata = t.find("<![CDATA[\r\n");
    ASSERT_NE(cdata, std::string::npos);
    // The offset 11 skips the 9 characters of the CDATA opening and its CR LF. A hundred bytes
    // make 136 Base64 characters, which are broken into a line of 76 and one of 60.
    const auto first = t.find("\r\n", cdata + 11);
    EXPECT_EQ(first - (cdata + 11), 76u);
    EXPECT_EQ(t.find("\r\n", first + 2) - (first + 2), 60u);
    // StringAsText asks for plain values, but XML 1.0 has no way to write the character 0x01, so
    // this one value falls back to Base64 and states its size in bytes.
    EXPECT_NE(t.find("<field name=\"S\" size=\"2\">"), std::string::npos);  // a control character: Base64
    // An empty memo is still written, with size 0 and no CDATA section, and so differs from a long
    // one in form.
    EXPECT_NE(t.find("<field name=\"M\" size=\"0\">\r\n</field>"), std::string::npos);
    // The line feed is written as a character reference because an XML parser turns a bare one
    // inside an attribute into a blank.
    EXPECT_NE(t.find("<field name=\"S\" value=\"x&#xA;&lt;y&gt;\"/>"), std::string::npos);
    EXPECT_NE(t.find("<recorddata count=\"2\">"), std::string::npos);
}

// Every format's bytes for one small fixture, pinned by a checksum, so that work on the writers'
// speed cannot change a file. The XML stamp and the dBASE date of writing are left out.
TEST_F(ExportTest, EveryFormatKeepsItsBytes) {
    // This is the 64-bit FNV-1a hash: each byte is mixed in by XOR before the multiplication. The
    // cast to unsigned char keeps bytes from 0x80 up from being sign-extended, which would change
    // the sum. The result is 16 hex digits, and the buffer has one more place for the NUL.
    const auto fnv = [](std::string_view bytes) {
        std::uint64_t h = 14695981039346656037ull;
        for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char b[17];
        std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
        return std::string(b);
    };
    const std::vector<ExportField> fields{Field("SI", FieldKind::SmallInt),     Field("I", FieldKind::Integer),
                                          Field("B", FieldKind::LargeInt),      Field("N", FieldKind::Bcd, 0, 4),
                                          Field("D", FieldKind::Float),         Field("S", FieldKind::String, 40),
                                          Field("DT", FieldKind::Date),         Field("TM", FieldKind::Time),
                                          Field("TS", FieldKind::DateTime),     Field("BL", FieldKind::Boolean),
                                          Field("M", FieldKind::Memo)};
    const fbapi::Date day{2024, 2, 29};
    const fbapi::Time none{0, 0, 0, 0};
    // The first row holds edge values: 9007199254740993 is 2^53 + 1, which a double cannot hold,
    // so a writer going through one would change the sum. The second row is default-constructed
    // values only. The third has zeros, midnight and an empty text. Values of the time field carry
    // the date 1899-12-30.
    const std::vector<std::vector<ExportValue>> values{
        {ExportValue::ofInt(-32768), ExportValue::ofInt(-7), ExportValue::ofInt(9007199254740993),
         ExportValue::ofExact(123456789, 4), ExportValue::ofReal(3.25), ExportValue::ofText("Привет \"q\";x&<>\r\ny"),
         ExportValue::ofDateTime(day, none), ExportValue::ofDateTime({1899, 12, 30}, {13, 14, 15, 0}),
         ExportValue::ofDateTime(day, {23, 59, 58, 1230}), ExportValue::ofBool(true), ExportValue::ofText("memo Ёж")},
        std::vector<ExportValue>(fields.size()),
        {ExportValue::ofInt(5), ExportValue::ofInt(0), ExportValue::ofInt(-1), ExportValue::ofExact(-5000, 4),
         ExportValue::ofReal(-1234567.125), ExportValue::ofText("plain"), ExportValue::ofDateTime({1999, 1, 1}, none),
         ExportValue::ofDateTime({1899, 12, 30}, none), ExportValue::ofDateTime({2000, 1, 1}, none),
         ExportValue::ofBool(false), ExportValue::ofText("")}};
    const struct {
        const char* type;
        const char* options;
        const char* sum;
    } cases[] = {
        {"TXT", "", "e27d2cb247675454"},
        {"CSV", "", "783fdc050997881f"},
        {"CSV", "OmitCaptions;QuoteStrings;Delimiter=,", "bc7e3fece5bb1130"},
        {"DIF", "", "04c00c0624c86224"},
        {"SYLK", "", "7c4cfd1331f84492"},
        {"HTML", "ColorShema=Gray", "1a6a1cd0ada5e965"},
        {"XLS", "", "f73324648aa34506"},
        {"XLS", "IntegerFormat=#,##0;FloatFormat=0.000;DateTimeFormat=dd.mm.yy hh:nn", "3d40a21b1fca5506"},
        {"CSV", "IntegerFormat=#,##0;FloatFormat=0.000;CurrencyFormat=#,##0.00;DateFormat=dd.mm.yyyy;TimeFormat=hh:nn;DateTimeFormat=dd.mm.yy hh:nn:ss.zzz", "7c2378eff3d3dd45"},
        {"XML", "", "6b5e5d6b1ddf4b59"},
        {"XML", "Encoding=CP1251;StringAsText;DateTimeAsText;MemoAsText", "5ea4bb002d196504"},
        {"DBF", "", "adde7dde038a0577"},
        {"DBF", "ConvertToDOS;LongStringsToMemo;DateTimeAsDate", "19e0386662130ab6"},
    };
    // A sum covers the fixture, the options and the writer together, so a wanted change to any of
    // them needs new sums for the formats it touches. SCOPED_TRACE names the case that differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.options);
        VectorRowSource rows(fields, values);
        const std::string file = path(std::string("pin.") + c.type);
        ExportDatasetToFile(rows, file, c.type, c.options);
        std::string bytes = read(std::string(c.type) == "DBF" ? path("pin.DBF") : file);
        if (std::string(c.type) == "XML") {
            // The stamp starts at the day attribute and runs to the end of its tag. It changes
            // with the clock, so it is cut out before hashing.
            const auto from = bytes.find(" day=\""), to = bytes.find(">", from);
            bytes.erase(from, to - from);
        }
        if (std::string(c.type) == "DBF") {
            // Bytes 1 to 3 of a dBASE header are the date of writing. They are set to zero, with
            // the length given because the literal consists of NULs.
            bytes.replace(1, 3, "\0\0\0", 3);
            // The memo file is added to the table's bytes, so one sum guards both files.
            bytes += read(path("pin.dbt"));
        }
        EXPECT_EQ(fnv(bytes), c.sum);
    }
}

TEST_F(ExportTest, OptionsTypesAndStop) {
    // A number beyond the known formats falls back to XLS, whereas an unknown name such as PDF is
    // refused with an error.
    EXPECT_EQ(ExportTypeName(9), "XLS");
    EXPECT_EQ(ExportTypeName(7), "DBF");
    EXPECT_FALSE(IsExportType("PDF"));
    auto rows = People(1);
    EXPECT_THROW(ExportDatasetToFile(rows, path("t.pdf"), "PDF", ""), ExportError);
    EXPECT_THROW(ExportDatasetToFile(rows, path("missing/t.csv"), "CSV", ""), ExportError);
    auto three = People(3);
    AsciiExport e;
    e.exportType = AsciiType::Csv;
    e.fileName = path("s.csv");
    bool stopped = false;
    // The callback gets record numbers counted from 1 and asks for a stop after the second of
    // three rows.
    e.onRecordExported = [&](std::int64_t recNo) { e.stopRequested = recNo == 2; };
    e.onStopExport = [&] { stopped = true; };
    // A stopped export still counts as done: execute returns true, calls onStopExport, clears the
    // flag for the next run and keeps a file with the captions and the two finished rows.
    EXPECT_TRUE(e.execute(&three));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(e.stopRequested);
    EXPECT_EQ(read(path("s.csv")), "ID;NAME\r\n1;Ann\r\n2;Ann\r\n");
}

// A spreadsheet's number of an exact decimal is the double its text reads as, also past the
// quotient that is exact (units beyond 2^53, more than 22 places) and for a negative scale.
TEST(ExportNumbers, AnExactDecimalIsTheNumberItsTextReads) {
    // Up to this value a double holds every integer exactly, and so it does the powers of ten up
    // to 10^22. Within both limits a single division is rounded once and gives the nearest double.
    // Beyond them an operand is already rounded, and a second rounding may miss by one bit.
    constexpr std::int64_t kTwo53 = std::int64_t{1} << 53;
    const struct {
        std::int64_t units;
        int scale;
    } cases[] = {
        {0, 4},           {123456789, 4},          {-5, 4},  {1, 22},      {-1, 23},
        {kTwo53, 4},      {kTwo53 + 1, 4},         {-kTwo53 - 1, 2}, {7, 0},  {7, -4},
        {std::numeric_limits<std::int64_t>::max(), 18}, {std::numeric_limits<std::int64_t>::min(), 4},
        {9007199254740993, 0}, {123456789012345678, 9}, {-33333333, 8}, {2675, 3},
    };
    for (const auto& c : cases) {
        const std::string text = ExactText(c.units, c.scale);
        // The comparison is exact, with no tolerance, so an error in the last bit fails. The text
        // is the one ExactText makes from the same units and scale.
        EXPECT_EQ(NumberOf(ExportValue::ofExact(c.units, c.scale)), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// Rows read ahead come back value for value, every kind at its edges, whatever the row's width.
TEST(ReadAheadRowsTest, GivesBackEveryValueAsRead) {
    using V = ExportValue;
    // These rows differ in width as well as in kind: seven values, seven in another order, then a
    // single one. An empty text next to nulls checks that the two stay apart, and the text with a
    // NUL inside, built with its length, checks that it is not cut there.
    std::vector<std::vector<V>> rows = {
        {V::null(), V::ofBool(true), V::ofInt(std::numeric_limits<std::int64_t>::min()), V::ofExact(-123456789012345, -4),
         V::ofReal(-0.1), V::ofText(""), V::ofDateTime({1, 1, 1}, {0, 0, 0, 0})},
        {V::ofBool(false), V::ofInt(std::numeric_limits<std::int64_t>::max()), V::ofExact(5, -18),
         V::ofReal(std::numeric_limits<double>::infinity()), V::ofText(std::string("a\0b", 3) + "Привет"),
         V::ofDateTime({9999, 12, 31}, {23, 59, 59, 9999}), V::null()},
        {V::ofText(std::string(5000, 'x'))},  // a row shorter than the others
    };
    for (int i = 0; i < 3000; ++i) rows.push_back({V::ofInt(i), V::ofText(std::to_string(i))});
    // This row has its text first and its number second, the other way round from its neighbours.
    // The text is 5 MiB, and the 4000-byte texts that follow change letter from row to row, so
    // that bytes mixed up between rows would show.
    rows[7] = {V::ofText(std::string(5 << 20, 'y')), V::ofInt(7)};  // longer than a block of held rows
    for (int i = 8; i < 1600; ++i) rows[i][1] = V::ofText(std::string(4000, static_cast<char>('a' + i % 26)));  // over blocks
    // Seven fields are declared whatever a row holds, so the width that comes back has to be the
    // row's own and not the number of fields.
    std::vector<ExportField> fields(7);
    VectorRowSource source(fields, rows);
    ReadAheadRows ahead(source, 2000);
    // The same vector takes each row in turn, so it must shrink from seven values to one without
    // keeping any from the row before.
    std::vector<V> got;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_TRUE(ahead.next(got)) << r;
        EXPECT_EQ(ahead.recNo(), static_cast<std::int64_t>(r + 1));
        ASSERT_EQ(got.size(), rows[r].size()) << r;
        for (std::size_t f = 0; f < got.size(); ++f) {
            const V& a = rows[r][f];
            const V& b = got[f];
            // The kind is compared first and ends the test on a difference, because the switch
            // then looks only at the members which that kind uses.
            ASSERT_EQ(a.kind, b.kind) << r << "/" << f;
            switch (a.kind) {
                case V::Kind::Null: break;
                case V::Kind::Boolean: EXPECT_EQ(a.boolean, b.boolean); break;
                case V::Kind::Integer: EXPECT_EQ(a.integer, b.integer); break;
                case V::Kind::Exact: EXPECT_EQ(a.integer, b.integer); EXPECT_EQ(a.scale, b.scale); break;
                case V::Kind::Real: EXPECT_EQ(a.real, b.real); break;
                case V::Kind::Text: EXPECT_EQ(a.text, b.text) << r << "/" << f; break;
                case V::Kind::DateTime: EXPECT_EQ(a.date, b.date); EXPECT_EQ(a.time, b.time); break;
            }
        }
    }
    // After the last of the 3003 rows the answer is false, so no row is given twice or made up.
    EXPECT_FALSE(ahead.next(got));
}

}  // namespace
}  // namespace tarnwick::exporting
