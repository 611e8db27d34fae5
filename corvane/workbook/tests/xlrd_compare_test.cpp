// wbdump beside an independent reader (python3-xlrd) on workbooks made by LibreOffice
// (BIFF8), Gnumeric (BIFF5) and Perl's Spreadsheet::WriteExcel, in both date systems.
#include "corvane/workbook/biff8_writer.h"
#include "corvane/workbook/workbook_error.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 65536> buf{};
    std::size_t n;
    while (pipe && (n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

class XlrdCompare : public ::testing::TestWithParam<const char*> {};

TEST_P(XlrdCompare, SameCellsAsXlrd) {
    const std::string file = std::string(TESTDATA_DIR "/workbooks/") + GetParam();
    const std::string ours = run(std::string(WBDUMP) + " '" + file + "' 2>/dev/null");
    const std::string theirs = run("/usr/bin/python3 " XLRD_DUMP " '" + file + "'");
    ASSERT_GT(theirs.size(), 1000u);
    // The first line that differs, rather than two whole dumps.
    std::size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
    const std::size_t line = ours.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    EXPECT_EQ(ours.substr(from, 300), theirs.substr(from, 300)) << "sizes " << ours.size() << " " << theirs.size();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlrdCompare,
                         ::testing::Values("biff8.xls", "biff8_1904.xls", "biff5.xls", "biff5_1904.xls",
                                           "writeexcel.xls", "writeexcel_1904.xls"));

// Excel 2 formulas keep their result behind three attribute bytes: numbers, a Boolean and an
// error read as xlrd reads them (the result at the later versions' offset is garbage).
TEST(XlrdCompareBiff2, FormulaResultsOfAPlainExcel2File) {
    const std::string file = TESTDATA_DIR "/workbooks/biff2.xls";
    const std::string ours = run(std::string(WBDUMP) + " '" + file + "' 2>/dev/null");
    const std::string theirs = run("/usr/bin/python3 " XLRD_DUMP " '" + file + "'");
    EXPECT_NE(theirs.find("0,0,2,decimal,3\n"), std::string::npos) << theirs;
    EXPECT_EQ(ours, theirs);
}

// The writer fills a sheet to its last row, which xlrd reads, and refuses a cell beyond it
// rather than leaving it out.
TEST(Biff8WriterLimits, AFullSheetIsWrittenAndACellBeyondIsRefused) {
    using corvane::workbook::Biff8Writer;
    char name[] = "/tmp/biff8-limit-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    Biff8Writer book("Лист");
    book.text(0, 0, "Заголовок", true);
    for (int row = 1; row < Biff8Writer::kMaxRows; ++row) book.number(row, 0, row);
    book.text(Biff8Writer::kMaxRows - 1, Biff8Writer::kMaxColumns - 1, "последняя");
    EXPECT_THROW(book.number(Biff8Writer::kMaxRows, 0, 1), corvane::workbook::WorkbookError);
    EXPECT_THROW(book.text(Biff8Writer::kMaxRows, 0, "x"), corvane::workbook::WorkbookError);
    EXPECT_THROW(book.text(1, Biff8Writer::kMaxColumns, "x"), corvane::workbook::WorkbookError);
    book.save(name);
    EXPECT_EQ(run(std::string("/usr/bin/python3 -c \"import xlrd,sys; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                              "print(s.nrows, s.ncols, s.cell_value(s.nrows-1, 0), s.cell_value(s.nrows-1, 255))\" ") +
                  name),
              "65536 256 65535.0 последняя\n");
    ::unlink(name);
}

}  // namespace
