// The spreadsheet model and the BIFF reader on hand-made records and compound files.
#include "biff_builder.h"
#include "corvane/workbook/cell_text.h"
#include "corvane/workbook/gsf_source.h"
#include "corvane/workbook/ms_excel.h"
#include "fbapi/testing/peak_rss.h"
#include "corvane/workbook/workbook_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace corvane::workbook;
using namespace corvane::workbook::testing;

namespace {

// An empty result means the load succeeded. Exceptions of other types are not caught and fail the
// test.
std::string loadError(MSExcel& book, const Bytes& data) {
    try {
        book.loadFromMemory(data.data(), data.size());
    } catch (const WorkbookError& e) {
        return e.what();
    }
    return "";
}

// A plain BIFF5 stream: BOF, the given records, EOF.
Bytes plain5(std::initializer_list<Bytes> records) {
    // Type 0x0010 makes the stream a worksheet straight away, with no globals and no sheet names
    // before it.
    Bytes out = record(0x0809, Fields().u16(0x0500).u16(0x0010).u32(0));
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    const Bytes e = eof();
    out.insert(out.end(), e.begin(), e.end());
    return out;
}

// Cells refer to an XF by its position among the XF records: after xf(0), xf(164), index 1 selects
// number format 164.
Bytes xf(unsigned numberFormat, unsigned align = 0) {
    return record(0x00E0, Fields().u16(0).u16(numberFormat).u16(0).u16(align).u32(0).u32(0).u16(0));
}
// The body takes 2 + 2 + 2 + 8 = 14 bytes, the size named by the error expected for a short
// NUMBER.
Bytes number(unsigned row, unsigned col, unsigned ixfe, double v) {
    return record(0x0203, Fields().u16(row).u16(col).u16(ixfe).f64(v));
}
// The length is a single byte, so the text must stay within 255 bytes.
Bytes format5(unsigned index, const std::string& text) {
    return record(0x041E, Fields().u16(index).u8(static_cast<unsigned>(text.size())).bytes(text));
}
// The bytes go in as they are, in the workbook's code page; the length is two bytes here, unlike
// in format5().
Bytes label5(unsigned row, unsigned col, const std::string& bytes) {
    return record(0x0204, Fields().u16(row).u16(col).u16(0).u16(static_cast<unsigned>(bytes.size())).bytes(bytes));
}

// A one-sheet BIFF8 workbook in a compound file: globals (with the given records), then the sheet's.
Bytes book8(std::initializer_list<Bytes> globals, std::initializer_list<Bytes> sheet, const char* stream = "Workbook") {
    Bytes g = bof8(0x0005);
    for (const auto& r : globals) g.insert(g.end(), r.begin(), r.end());
    // The sheet record holds a stream position of 0, then the name length 2 and the flag for 8-bit
    // characters. The globals must end with their own EOF before the worksheet's BOF begins.
    g = join({g, record(0x0085, Fields().u32(0).u16(0).u8(2).u8(0).bytes("S1")), eof(), bof8(0x0010)});
    for (const auto& r : sheet) g.insert(g.end(), r.begin(), r.end());
    g = join({g, eof()});
    return compoundFile({{stream, g}});
}

}  // namespace

TEST(SpreadSheetModel, SheetsAreAppendedOnDemand) {
    SpreadSheets sheets;
    // An index far past the end adds one sheet, not six.
    EXPECT_EQ(sheets.getSheet(5).caption, "Sheet1");
    EXPECT_EQ(sheets.count(), 1);
    // Comparing addresses shows that both calls reach the same sheet, not two equal ones.
    EXPECT_EQ(&sheets.getSheet(-3), &sheets.getSheet(0));
    // The first call appends the second sheet and the next one must find it; another append would
    // be captioned "Sheet3".
    sheets.getSheet(1);
    EXPECT_EQ(sheets.getSheet(1).caption, "Sheet2");
}

TEST(SpreadSheetModel, CellsCountOnlyStoredValues) {
    SpreadSheetCells cells;
    // Rows 4 and 5 are named with an unassigned value and a Null, and neither may move the counts.
    cells.setCell(3, 4, CellType::ictEmpty, -1, Alignment::taLeftJustify, CellValue{});
    cells.setCell(3, 5, CellType::ictString, -1, Alignment::taLeftJustify, Null{});
    EXPECT_EQ(cells.rowCount, 0);
    cells.setCell(2, 9, CellType::ictDecimal, -1, Alignment::taLeftJustify, 1.5);
    EXPECT_EQ(cells.rowCount, 10);
    EXPECT_EQ(cells.colCount, 3);
    EXPECT_EQ(cells.storedRowCount(), 1u) << "only the row holding a cell is stored";
    // Three ways to miss: a row before the stored one, a column absent from the stored row, and a
    // row after the last.
    EXPECT_TRUE(isUnassigned(cells.getCellValue(0, 4)));
    EXPECT_TRUE(isUnassigned(cells.getCellValue(7, 9)));
    EXPECT_TRUE(isUnassigned(cells.getCellValue(0, 100)));
    EXPECT_EQ(std::get<double>(cells.getCellValue(2, 9)), 1.5);
    // The same cell changes from a number to a text. Column 0 must then be inserted before column
    // 2, and column 1000000 appended behind it.
    cells.setCell(2, 9, CellType::ictString, 3, Alignment::taCenter, std::string("x"));
    cells.setCell(0, 9, CellType::ictString, 3, Alignment::taCenter, std::string("first"));
    cells.setCell(1000000, 9, CellType::ictString, 3, Alignment::taCenter, std::string("far"));
    EXPECT_EQ(std::get<std::string>(cells.getCellValue(2, 9)), "x");
    EXPECT_EQ(std::get<std::string>(cells.getCellValue(0, 9)), "first");
    EXPECT_EQ(std::get<std::string>(cells.getCellValue(1000000, 9)), "far");
    EXPECT_THROW(cells.getCellValue(0, -1), std::out_of_range);
}

TEST(WorkbookStream, ReadsAcrossTheReadAheadBlockMatchTheBytesAndPositions) {
    // Reads of every size across block ends, seeks back inside and before the block, and a read
    // past the end that takes nothing.
    std::vector<std::uint8_t> bytes(3 * GsfStream::kReadAhead + 123);
    // With i * 7 alone the bytes would repeat every 256, and a read displaced by a multiple of 256
    // could pass unnoticed; the second term breaks that period.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    GsfStream stream = GsfStream::openMemory(bytes.data(), bytes.size());
    // Peeking must not move the position, since the first read below is compared from byte 0.
    EXPECT_EQ(stream.peek(4), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4));
    std::vector<std::uint8_t> got(2 * GsfStream::kReadAhead);
    std::size_t at = 0;
    // The buffer must hold the largest step, 70000 bytes, and the data must cover the sum of the
    // steps, 143549. Keep both true when changing the steps or the block size.
    for (std::size_t step : {1u, 4u, 8000u, 3u, 70000u, 65536u, 5u}) {
        ASSERT_TRUE(stream.read(got.data(), step)) << at;
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        ASSERT_TRUE(std::equal(from, from + static_cast<std::ptrdiff_t>(step), got.begin())) << at;
        at += step;
        ASSERT_EQ(stream.tell(), static_cast<std::int64_t>(at));
    }
    // One target lies two bytes back, the other near the start of the data, far from the position
    // reached by then.
    for (std::int64_t back : {static_cast<std::int64_t>(at) - 2, std::int64_t{10}}) {
        ASSERT_TRUE(stream.seek(back));
        EXPECT_EQ(stream.tell(), back);
        ASSERT_TRUE(stream.read(got.data(), 2));
        EXPECT_EQ(got[0], bytes[static_cast<std::size_t>(back)]);
        EXPECT_EQ(got[1], bytes[static_cast<std::size_t>(back) + 1]);
    }
    ASSERT_TRUE(stream.seek(static_cast<std::int64_t>(bytes.size()) - 3));
    // Four bytes are wanted where three remain: the read fails as a whole and leaves the position
    // alone, so the three can still be read.
    EXPECT_FALSE(stream.read(got.data(), 4));
    EXPECT_EQ(stream.tell(), static_cast<std::int64_t>(bytes.size()) - 3);
    ASSERT_TRUE(stream.read(got.data(), 3));
    EXPECT_EQ(got[2], bytes.back());
    // One byte past the end is refused.
    EXPECT_FALSE(stream.seek(static_cast<std::int64_t>(bytes.size()) + 1));
}

TEST(SpreadSheetModel, RowsWrittenOutOfOrderAreFoundAndListedInOrder) {
    // Backwards, then interleaved with rows already stored: every row is found, listed once, in order.
    SpreadSheetCells cells;
    const int rows = 3000;
    // Row 2999 comes first and opens the main list. The other 1499 odd rows are lower, so they go
    // through the late list, which is merged five times on the way and ends with 219 rows waiting.
    for (int r = rows - 1; r >= 0; r -= 2)
        cells.setCell(1, r, CellType::ictInteger, -1, Alignment::taLeftJustify, std::int32_t{r});
    // These rows all lie below 2999, so each is a late row too. The second store must find the row
    // that the first one made, in whichever list it is.
    for (int r = 0; r < rows; r += 2) {
        cells.setCell(0, r, CellType::ictInteger, -1, Alignment::taLeftJustify, std::int32_t{-r});
        cells.setCell(1, r, CellType::ictInteger, -1, Alignment::taLeftJustify, std::int32_t{r});
    }
    // The odd rows already hold column 1, so column 0 has to be inserted in front of it.
    for (int r = rows - 1; r >= 0; r -= 2)
        cells.setCell(0, r, CellType::ictInteger, -1, Alignment::taLeftJustify, std::int32_t{-r});
    // A row present in both lists would be counted twice here.
    EXPECT_EQ(cells.storedRowCount(), static_cast<std::size_t>(rows));
    EXPECT_EQ(cells.rowCount, rows);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(std::get<std::int32_t>(cells.getCellValue(1, r)), r) << r;
        ASSERT_EQ(std::get<std::int32_t>(cells.getCellValue(0, r)), -r) << r;
    }
    int expected = 0;
    cells.forEachRow([&](const SpreadSheetRow& row) {
        // A missing, repeated or misplaced row puts the running number out of step.
        EXPECT_EQ(row.rowNumber, expected++);
        EXPECT_EQ(row.cols.size(), 2u);
    });
    EXPECT_EQ(expected, rows);
    EXPECT_TRUE(isUnassigned(cells.getCellValue(0, rows)));
}


TEST(WorkbookFile, NameChecksComeBeforeClearing) {
    MSExcel book;
    // One sheet is loaded first, so that a clear before the name checks would show in the last
    // count.
    const Bytes data = plain5({number(0, 0, 0, 1)});
    book.loadFromMemory(data.data(), data.size());
    ASSERT_EQ(book.sheets().count(), 1);
    // The handler compares the text and rethrows, which lets the outer macro confirm that
    // something was thrown and that its type is right.
    EXPECT_THROW(
        try { book.loadFromFile("  "); } catch (const WorkbookError& e) {
            EXPECT_STREQ(e.what(), "File is not defined.");
            throw;
        },
        WorkbookError);
    EXPECT_THROW(
        try { book.loadFromFile("/nonexistent/x.xls"); } catch (const WorkbookError& e) {
            EXPECT_STREQ(e.what(), "File does not exist.");
            throw;
        },
        WorkbookError);
    EXPECT_EQ(book.sheets().count(), 1);
}

// Values as the order import receives them, by the cell's format and the workbook's date system.
TEST(BiffReader, NumbersTakeTheirFormatAndDateSystem) {
    struct Case {
        const char* what;
        Bytes data;
        std::string expected;
    };
    // Cells with XF index 1 use format 164 and become dates. In the second case record 0x0022
    // switches to the 1904 system, whose day 0 is 1462 days later, so the same 45000 must arrive
    // as 45000 + 1462 = 46462.
    const Bytes dateFormat = format5(164, "dd.mm.yyyy");
    // Uses the same percent format as the NUMBER beside it, yet only the NUMBER is scaled, from
    // 0.15 to 15. The formula result stays 0.15, which prints as 0.14999999999999999 with 17
    // digits.
    const Bytes formula0pc = record(0x0006, Fields().u16(0).u16(1).u16(1).f64(0.15).u16(0).u32(0));
    // In an RK value bit 0 means divide by 100 and bit 1 means integer, so 12345 with both set is
    // 123.45 and 7 with only bit 1 is 7. With both clear, the rest is the upper half of a double,
    // and 0x3FF00000 is 1. In record 0x0205 the last byte tells an error code (1) from a boolean
    // (0). Without a code page record, the bytes of a text are read as Cyrillic.
    const Case cases[] = {
        {"date", plain5({dateFormat, xf(0), xf(164), number(0, 0, 1, 45000)}), "0,0,0,datetime,45000\n"},
        {"1904 date", plain5({record(0x0022, Fields().u16(1)), dateFormat, xf(0), xf(164), number(0, 0, 1, 45000)}),
         "0,0,0,datetime,46462\n"},
        {"percent and formula", plain5({xf(0), xf(9), number(0, 0, 1, 0.15), formula0pc}),
         "0,0,0,decimal,15\n0,0,1,decimal,0.14999999999999999\n"},
        {"rk", plain5({xf(0), record(0x027E, Fields().u16(1).u16(2).u16(0).u32((12345u << 2) | 3))}),
         "0,1,2,decimal,123.45\n"},
        {"mulrk", plain5({xf(0), record(0x00BD, Fields().u16(0).u16(3).u16(0).u32(0x3FF00000).u16(0).u32((7u << 2) | 2).u16(4))}),
         "0,0,3,decimal,1\n0,0,4,decimal,7\n"},
        {"line feed", plain5({label5(0, 0, "a\nb")}), "0,0,0,string,a\\r\\nb\n"},
        {"errors", plain5({record(0x0205, Fields().u16(0).u16(0).u16(0).u8(7).u8(1)),
                           record(0x0205, Fields().u16(0).u16(1).u16(0).u8(99).u8(1)),
                           record(0x0205, Fields().u16(0).u16(2).u16(0).u8(1).u8(0))}),
         "0,0,0,unknown,#DIV/0!\n0,0,1,unknown,Unknown error code 99\n0,0,2,boolean,true\n"},
        {"code page", plain5({record(0x0042, Fields().u16(1252)), label5(0, 0, "caf\xe9")}), "0,0,0,string,café\n"},
        {"default code page", plain5({label5(0, 0, "\xcc\xe8\xf0")}), "0,0,0,string,Мир\n"},
    };
    for (const Case& c : cases) {
        MSExcel book;
        book.loadFromMemory(c.data.data(), c.data.size());
        // The dump has one line per cell: sheet, row, column, type and value.
        EXPECT_EQ(dumpCells(book), c.expected) << c.what;
    }
}

TEST(BiffReader, PlainBiff2FileIsOneSheetWithDimensionsAtTheEnd) {
    // BIFF2 has a shorter BOF, three attribute bytes in each cell and a one-byte text length. Row
    // 4 is written before row 0, while the dump must list row 0 first.
    const Bytes data = join({record(0x0009, Fields().u16(2).u16(0x10)),
                             record(0x0002, Fields().u16(4).u16(2).u8(0).u8(0).u8(0).u16(42)),
                             record(0x0004, Fields().u16(0).u16(0).u8(0).u8(0).u8(0).u8(2).bytes("ab")), eof()});
    MSExcel book;
    int dimensions = 0;
    // This handler replaces the default one. The stream has no dimensions record, so the limits
    // must come from the cells: one past row 4 and one past column 2.
    book.onDimensions = [&](int sheet, int, int lastRow, int, int lastCol) {
        ++dimensions;
        EXPECT_EQ(sheet, -1);
        EXPECT_EQ(lastRow, 5);
        EXPECT_EQ(lastCol, 3);
    };
    book.loadFromMemory(data.data(), data.size());
    EXPECT_EQ(dimensions, 1);
    EXPECT_EQ(book.version, ExcelVersion::evExcel2);
    ASSERT_EQ(book.sheets().count(), 1);
    EXPECT_EQ(book.sheets().getSheet(0).caption, "Sheet1");
    EXPECT_EQ(dumpCells(book), "0,0,0,string,ab\n0,4,2,integer,42\n");
}

TEST(BiffReader, BrokenInputEndsTheLoadWithAClearError) {
    struct Case {
        const char* what;
        Bytes data;
        std::string error;
    };
    // The string announces 10 characters but only 3 follow, and the next record is an XF where a
    // CONTINUE would have to be.
    const Bytes sstCut = book8({record(0x00FC, Fields().u32(1).u32(1).u16(10).u8(0).bytes("abc")), xf(0)}, {});
    // The short NUMBER has four 16-bit fields, 8 bytes, while its double at offset 6 needs 14. The
    // cut record announces 0x0E = 14 bytes and the data ends after two. The xlsx case needs no
    // more than the first bytes of a zip archive to be told apart from other unknown data.
    const Case cases[] = {
        {"not a workbook", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "File is not an Excel file"},
        {"empty", Bytes{}, "File is not an Excel file"},
        {"short NUMBER", plain5({record(0x0203, Fields().u16(0).u16(0).u16(0).u16(7))}),
         "Record 0x0203 is too short: 8 bytes, at least 14 needed"},
        {"record cut by the end", join({plain5({}), Bytes{0x03, 0x02, 0x0E, 0x00, 1, 2}}),
         "Record 0x0203 is cut short by the end of the workbook"},
        {"password", plain5({record(0x002F, Fields().u16(0)), number(0, 0, 0, 1)}),
         "Could not read the password protected file"},
        {"xlsx", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}, kXlsxNotSupported},
        {"no workbook stream", compoundFile({{"Other", Bytes(600, 1)}}), "File is not valid Excel Workbook"},
        {"SST without CONTINUE", sstCut, "CONTINUE record is not found in the stream"},
        {"SST option byte", book8({record(0x00FC, Fields().u32(1).u32(1).u16(1).u8(0x10).bytes("a"))}, {}),
         "String in SST (Options byte is 0x10) can not be processed."},
    };
    for (const Case& c : cases) {
        MSExcel book;
        EXPECT_EQ(loadError(book, c.data), c.error) << c.what;
    }
    Bytes truncated = compoundFile({{"Workbook", Bytes(5000, 0)}});
    // 700 bytes keep the 512-byte header, so the data still looks like a compound file while most
    // of its sectors are gone.
    truncated.resize(700);
    MSExcel book;
    // Only a part of the message is compared, not its full wording.
    EXPECT_NE(loadError(book, truncated).find("compound file"), std::string::npos);
}

TEST(BiffReader, ErrorHandlerCanDropOneRecord) {
    // The first NUMBER ends after row and column; the second is complete and must survive.
    const Bytes data = plain5({record(0x0203, Fields().u16(0).u16(0)), number(1, 0, 0, 2)});
    MSExcel book;
    std::string seen;
    book.onErrorProcess = [&](const std::exception& e, bool& abort) {
        seen = e.what();
        // Clearing abort lets the load go on with the next record, so nothing is thrown to the
        // caller.
        abort = false;
    };
    book.loadFromMemory(data.data(), data.size());
    EXPECT_NE(seen.find("0x0203"), std::string::npos);
    EXPECT_EQ(dumpCells(book), "0,1,0,decimal,2\n");
}

TEST(BiffReader, SharedStringsCrossContinueRecordsAndChangeWidth) {
    // "abc" in 8-bit characters, then "дё" in 16-bit ones in the CONTINUE record.
    const Bytes sst = join({record(0x00FC, Fields().u32(2).u32(2).u16(5).u8(0).bytes("abc")),
                            record(0x003C, Fields().u8(1).u16(0x0434).u16(0x0451).u16(1).u8(0).bytes("z"))});
    // The cells name strings 0, 1 and 9. The table has only two, and index 9 must give an empty
    // text instead of ending the load.
    const Bytes data = book8({sst, xf(0)}, {record(0x00FD, Fields().u16(0).u16(0).u16(0).u32(0)),
                                            record(0x00FD, Fields().u16(0).u16(1).u16(0).u32(1)),
                                            record(0x00FD, Fields().u16(0).u16(2).u16(0).u32(9))});
    MSExcel book;
    book.loadFromMemory(data.data(), data.size());
    EXPECT_EQ(dumpCells(book), "0,0,0,string,abcдё\n0,0,1,string,z\n0,0,2,string,\n");
    EXPECT_EQ(book.sheets().getSheet(0).caption, "S1");
    EXPECT_EQ(book.version, ExcelVersion::evExcel8);
}

TEST(BiffReader, ChartSheetsTakeASheetOfTheirOwn) {
    // The type word 0x0200 marks C as a chart and 0 marks W as a worksheet.
    const Bytes globals = join({bof8(0x0005), record(0x0085, Fields().u32(0).u16(0x0200).u8(1).u8(0).bytes("C")),
                                record(0x0085, Fields().u32(0).u16(0).u8(1).u8(0).bytes("W")), eof()});
    // The chart's part comes first and holds a number as well. If it took no sheet, W would move
    // to index 0.
    const Bytes stream = join({globals, bof8(0x0020), number(0, 0, 0, 9), eof(), bof8(0x0010), number(1, 1, 0, 5), eof()});
    // The BOF records say BIFF8 in all three files, yet the stream name "Book" makes the version
    // Excel 7.
    for (const char* name : {"Workbook", "BOOK", "Book"}) {
        MSExcel book;
        const Bytes data = compoundFile({{name, stream}});
        book.loadFromMemory(data.data(), data.size());
        ASSERT_EQ(book.sheets().count(), 2) << name;
        EXPECT_EQ(book.sheets().getSheet(0).caption, "C");
        EXPECT_EQ(book.sheets().getSheet(1).caption, "W");
        EXPECT_EQ(book.version, std::string(name) == "Book" ? ExcelVersion::evExcel7 : ExcelVersion::evExcel8);
    }
}

TEST(BiffReader, BlankCellsReachTheEventButNotTheModel) {
    // One blank cell in row 0 and a record with two format indexes for row 1 make the three blanks
    // expected.
    const Bytes data = plain5({xf(0), record(0x0201, Fields().u16(0).u16(0).u16(0)),
                               record(0x00BE, Fields().u16(1).u16(0).u16(0).u16(0).u16(2))});
    MSExcel book;
    // Must be set before the load for blank cells to be reported.
    book.loadNulls = true;
    int blanks = 0;
    auto store = book.onCellValue;
    book.clear();
    // An assigned handler stands in for the default one, so it has to store the cells itself.
    // Blank values arrive unassigned and setCell() drops them, which leaves rowCount at 0.
    book.onCellValue = [&](int s, int r, int c, int f, CellValue& v, Alignment a, CellType t) {
        if (t == CellType::ictEmpty && isUnassigned(v)) ++blanks;
        SpreadSheetCells& cells = book.sheets().getSheet(s).cells;
        cells.setCell(c, r, t, f, a, v);
    };
    book.loadFromMemory(data.data(), data.size());
    EXPECT_EQ(blanks, 3);
    EXPECT_EQ(book.sheets().getSheet(0).cells.rowCount, 0);
}

TEST(BiffReader, SummaryInformationIsReadAndClearedByTheNextLoad) {
    // Globals without any sheet are enough, since only the property set matters.
    const Bytes stream = join({bof8(0x0005), eof()});
    MSExcel book;
    const Bytes withTitle = compoundFile({{"Workbook", stream}}, "Order");
    book.loadFromMemory(withTitle.data(), withTitle.size());
    EXPECT_EQ(book.summaryInformation.title, "Order");
    // This file has no property set at all, so nothing overwrites the old title: it can only
    // disappear if the load clears it.
    const Bytes without = compoundFile({{"Workbook", stream}});
    book.loadFromMemory(without.data(), without.size());
    EXPECT_EQ(book.summaryInformation.title, "");
}

TEST(BiffReader, NewerWorkbooksAreRefused) {
    const std::string path = ::testing::TempDir() + "/refused.xlsx";
    // The file must exist to pass the name checks, but its content is not read, so two bytes do.
    // The temporary stream is closed at the end of this statement, before the load.
    std::ofstream(path) << "PK";
    MSExcelX book;
    try {
        book.loadFromFile(path);
        FAIL() << "loaded";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(std::string(e.what()), kXlsxNotSupported);
    }
    // The refusal comes after the model was cleared, so no sheet is left.
    EXPECT_EQ(book.sheets().count(), 0);
    std::remove(path.c_str());
}

namespace {

// A workbook of many sheets, each with one number on the last row a sheet can have.
Bytes farCellSheets(int count) {
    // Sheet records and sheet contents grow in step, so the name S3 and the value 3 belong to the
    // same sheet.
    Bytes globals = bof8(0x0005);
    Bytes sheets;
    const auto append = [](Bytes& to, const Bytes& part) { to.insert(to.end(), part.begin(), part.end()); };
    for (int i = 0; i < count; ++i) {
        const std::string name = "S" + std::to_string(i);
        append(globals, record(0x0085, Fields().u32(0).u16(0).u8(static_cast<unsigned>(name.size())).u8(0).bytes(name)));
        // The dimensions give limits one past the end: 65536 rows for a last row of 65535, and one
        // column.
        append(sheets, join({bof8(0x0010), record(0x0200, Fields().u32(0).u32(65536).u16(0).u16(1).u16(0)),
                             number(65535, 0, 0, i), eof()}));
    }
    return compoundFile({{"Workbook", join({globals, eof(), sheets})}});
}

}  // namespace

TEST(BiffReader, SheetsOfOneFarCellStayLightAndOnlyTheWantedAreRead) {
    // If every row up to the last were stored, 2000 sheets would need 2000 * 65536, about 131
    // million rows, far beyond the memory limit checked at the end.
    for (int count : {100, 2000}) {
        const Bytes data = farCellSheets(count);
        MSExcel book;
        book.loadFromMemory(data.data(), data.size());
        ASSERT_EQ(book.sheets().count(), count);
        const SpreadSheetCells& last = book.sheets().getSheet(count - 1).cells;
        EXPECT_EQ(last.rowCount, 65536);
        EXPECT_EQ(last.storedRowCount(), 1u);
        // The value equals the sheet's index, which shows that cells did not land in a
        // neighbouring sheet.
        EXPECT_EQ(std::get<double>(last.getCellValue(0, 65535)), count - 1);

        MSExcel first;
        // The same data is read again with a limit of one sheet; the others must not appear in the
        // model, not even as empty sheets.
        first.sheetsWanted = 1;
        first.loadFromMemory(data.data(), data.size());
        ASSERT_EQ(first.sheets().count(), 1);
        EXPECT_EQ(first.sheets().getSheet(0).caption, "S0");
        EXPECT_EQ(std::get<double>(first.sheets().getSheet(0).cells.getCellValue(0, 65535)), 0);
    }
    EXPECT_LT(fbapi::testing::peakRssMb(), 200);
}
