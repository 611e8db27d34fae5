// workbook_bench [rows [file]]: writes a BIFF8 workbook of `rows` rows (default 100,000) by 9 columns
// (wanted-list cells: numbers, Cyrillic and Latin shared strings, dates), 50,000 rows a sheet
// since a binary sheet holds at most 65,536, and times reading every cell with our reader,
// with FreeXL (libfreexl) and with python3-xlrd, in the same run; prints the times and the
// ratios. With a file name the workbook is written there and kept. Build it in Release for
// figures that mean something.
#include "corvane/workbook/ms_excel.h"

#include <freexl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends values to a growing buffer, low byte first as BIFF wants, whatever the host's byte
// order. u8 keeps the low eight bits only, so 0x0600 passed to u16 becomes 00 06.
struct Writer {
    Bytes out;
    void u8(unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void f64(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, 8);
        u32(static_cast<std::uint32_t>(b)), u32(static_cast<std::uint32_t>(b >> 32));
    }
    // The size goes out as 16 bits and nothing is split here, so a caller with a long body has to
    // cut it up first, as writeSST does. The four header bytes written here are what makeWorkbook
    // skips when it notes where a body starts.
    void record(unsigned id, const Bytes& body) {
        u16(id), u16(static_cast<unsigned>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
};

// Builds a record body from pairs of byte width and value. Widths 1 and 2 are taken literally and
// any other width is written as four bytes, so eight-byte doubles go through Writer::f64 instead.
Bytes body(std::initializer_list<std::pair<int, std::uint64_t>> fields) {
    Writer w;
    for (auto [size, v] : fields) {
        if (size == 1) w.u8(static_cast<unsigned>(v));
        else if (size == 2) w.u16(static_cast<unsigned>(v));
        else w.u32(static_cast<std::uint32_t>(v));
    }
    return w.out;
}

// Decodes one- and two-byte UTF-8 sequences, which covers the Latin and Cyrillic texts used here;
// a longer sequence must not be passed in. For example D0 92 gives (0x10 << 6) | 0x12 = 0x0412,
// the letter В.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) out += c, ++i;
        else out += static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)), i += 2;
    }
    return out;
}

// The shared string table, split into CONTINUE records as Excel does.
void writeSST(Writer& w, const std::vector<std::string>& strings, std::size_t total) {
    // r collects the body of the current record. When it is full, it is stored in the last element
    // of records, an empty element is added for the next one, and r starts again.
    std::vector<Bytes> records(1);
    Writer r;
    r.u32(static_cast<std::uint32_t>(total)), r.u32(static_cast<std::uint32_t>(strings.size()));
    // The most bytes a BIFF8 record body may hold, not counting its four-byte header.
    const std::size_t limit = 8224;
    for (const std::string& s : strings) {
        const std::u16string u = utf16(s);
        // A string is stored with two bytes per character as soon as one character is above 0xFF,
        // otherwise with one byte each.
        bool wide = false;
        for (char16_t c : u) wide |= c > 0xFF;
        // The three-byte string header must stay in one record together with at least the first
        // character. With 8219 bytes used, a wide string still fits (8219 + 3 + 2 = 8224); with
        // 8220 it starts a new record.
        if (r.out.size() + 3 + (wide ? 2 : 1) > limit) records.back() = r.out, records.emplace_back(), r.out.clear();
        r.u16(static_cast<unsigned>(u.size())), r.u8(wide ? 1 : 0);
        for (char16_t c : u) {
            // A string may be cut between characters but not inside one. The part that goes on in
            // the next record has to begin with the width flag again, or a reader would take the
            // first character byte for it.
            if (r.out.size() + (wide ? 2 : 1) > limit) {
                records.back() = r.out, records.emplace_back(), r.out.clear();
                r.u8(wide ? 1 : 0);
            }
            if (wide) r.u16(c);
            else r.u8(c);
        }
    }
    records.back() = r.out;
    for (std::size_t i = 0; i < records.size(); ++i) w.record(i == 0 ? 0x00FC : 0x003C, records[i]);
}

// Writes one 20-byte cell format. Cells refer to formats by their position among these records, so
// the order of the calls in makeWorkbook matters.
void xf(Writer& w, unsigned font, unsigned format, bool style) {
    w.record(0x00E0, body({{2, font}, {2, format}, {2, style ? 0xFFF5u : 0x0001u}, {1, 0x20}, {1, 0}, {1, 0},
                           {1, 0}, {4, 0}, {4, 0}, {2, 0x20C0}}));
}

// Stores a whole number in four bytes: the value sits in the upper 30 bits and the 2 marks it as
// an integer. 1990 becomes 1990 * 4 + 2 = 7962. The value has to fit in 30 signed bits.
void rk(Writer& w, unsigned row, unsigned col, unsigned ixfe, int value) {
    w.record(0x027E, body({{2, row}, {2, col}, {2, ixfe}, {4, (static_cast<std::uint32_t>(value) << 2) | 2}}));
}

// Builds the sheet streams first, because the shared string table in the global stream needs the
// number of string cells in all sheets. The global stream follows, then the sheet positions are
// patched into it and the sheets appended. Returns the path written, which is a new temporary name
// when the given one is empty.
std::string makeWorkbook(int rows, std::string path) {
    const int perSheet = 50000;
    // Rounds up: 100000 rows give 2 sheets, 100001 give 3, and 0 give none.
    const int sheets = (rows + perSheet - 1) / perSheet;
    // Cells name these strings by index, so the order of filling is fixed: titles at 0 to 19999,
    // authors from 20000, publishers from 20004 and the 1000 ISBN texts from 20008. The offsets in
    // the sst calls below depend on it.
    std::vector<std::string> strings;
    const int titles = 20000;
    for (int i = 0; i < titles; ++i)
        strings.push_back((i % 2 ? "Война и мир. Том " : "Programming in C++, part ") + std::to_string(i));
    const char* authors[] = {"Толстой Л.Н.", "Stroustrup B.", "Пушкин А.С.", "Knuth D."};
    const char* publishers[] = {"Эксмо", "АСТ", "Addison-Wesley", "Питер"};
    for (auto* a : authors) strings.push_back(a);
    for (auto* p : publishers) strings.push_back(p);
    for (int i = 0; i < 1000; ++i) strings.push_back("978-5-699-" + std::to_string(10000 + i));

    std::vector<Writer> sheetStreams(static_cast<std::size_t>(sheets));
    std::size_t totalStrings = 0;
    for (int s = 0; s < sheets; ++s) {
        Writer& w = sheetStreams[static_cast<std::size_t>(s)];
        // The last sheet takes what is left: with 120000 rows the third sheet starts at row 100000
        // and holds 20000.
        const int first = s * perSheet, count = std::min(perSheet, rows - first);
        w.record(0x0809, body({{2, 0x0600}, {2, 0x10}, {4, 0}, {4, 0}, {4, 0}}));
        w.record(0x0200, body({{4, 0}, {4, static_cast<std::uint64_t>(count)}, {2, 0}, {2, 9}, {2, 0}}));
        for (int i = 0; i < count; ++i) {
            const int n = first + i, r = i;
            // Writes a cell that holds only an index into the shared strings, and counts it. Four
            // columns use it, so 100000 rows give a total of 400000 references to 21008 strings.
            const auto sst = [&](unsigned col, std::uint32_t index) {
                w.record(0x00FD, body({{2, static_cast<unsigned>(r)}, {2, col}, {2, 15}, {4, index}}));
                ++totalStrings;
            };
            rk(w, static_cast<unsigned>(r), 0, 15, n + 1);
            sst(1, static_cast<std::uint32_t>(n % titles));
            sst(2, static_cast<std::uint32_t>(titles + n % 4));
            sst(3, static_cast<std::uint32_t>(titles + 4 + n % 4));
            rk(w, static_cast<unsigned>(r), 4, 15, 1990 + n % 30);
            rk(w, static_cast<unsigned>(r), 5, 15, 1 + n % 5);
            {
                Writer num;
                // A price with a fraction does not fit the integer form of rk, so it is written as
                // a full double.
                num.u16(static_cast<unsigned>(r)), num.u16(6), num.u16(15), num.f64(100.25 + n % 1000);
                w.record(0x0203, num.out);
            }
            {
                Writer date;
                // A day number plus half a day, so noon. What makes it a date is format 16,
                // registered further down; the stored value is a plain number.
                date.u16(static_cast<unsigned>(r)), date.u16(7), date.u16(16), date.f64(40000 + n % 5000 + 0.5);
                w.record(0x0203, date.out);
            }
            sst(8, static_cast<std::uint32_t>(titles + 8 + n % 1000));
        }
        w.record(0x000A, {});
    }

    Writer g;
    g.record(0x0809, body({{2, 0x0600}, {2, 0x05}, {4, 0}, {4, 0}, {4, 0}}));
    g.record(0x0042, body({{2, 1200}}));
    g.record(0x0022, body({{2, 0}}));
    for (int i = 0; i < 4; ++i)
        g.record(0x0031, body({{2, 200}, {2, 0}, {2, 0x7FFF}, {2, 400}, {2, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
                               {1, 1}, {1, 0}, {1, 'A'}}));
    {
        Writer f;
        const std::string text = "dd.mm.yyyy";
        // The number 164 ties this text to the date cell format below, which passes the same
        // number to xf.
        f.u16(164), f.u16(static_cast<unsigned>(text.size())), f.u8(0);
        for (char c : text) f.u8(static_cast<unsigned char>(c));
        g.record(0x041E, f.out);
    }
    // These fifteen take positions 0 to 14, so that the two cell formats land on 15 and 16, the
    // numbers the cells above were written with.
    for (int i = 0; i < 15; ++i) xf(g, 0, 0, true);
    xf(g, 0, 0, false);    // 15: general cells
    xf(g, 0, 164, false);  // 16: dates
    std::vector<std::size_t> boundsheetAt;
    for (int s = 0; s < sheets; ++s) {
        // Remembers where the body of the coming record starts, past its four header bytes. Its
        // first four bytes are a zero placeholder for the sheet's position, which is unknown until
        // the global stream is complete.
        boundsheetAt.push_back(g.out.size() + 4);
        const std::string name = "Sheet" + std::to_string(s + 1);
        Writer b;
        b.u32(0), b.u16(0), b.u8(static_cast<unsigned>(name.size())), b.u8(0);
        for (char c : name) b.u8(static_cast<unsigned char>(c));
        g.record(0x0085, b.out);
    }
    writeSST(g, strings, totalStrings);
    g.record(0x000A, {});
    // The first sheet begins right where the global stream ends and each next one after the sheet
    // before it. This holds only while nothing more is added to g before the sheets are appended
    // in the same order.
    std::size_t offset = g.out.size();
    for (int s = 0; s < sheets; ++s) {
        const auto at = boundsheetAt[static_cast<std::size_t>(s)];
        for (int k = 0; k < 4; ++k) g.out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(offset >> (8 * k));
        offset += sheetStreams[static_cast<std::size_t>(s)].out.size();
    }
    for (auto& s : sheetStreams) g.out.insert(g.out.end(), s.out.begin(), s.out.end());

    if (path.empty()) {
        char name[] = "/tmp/workbook-bench-XXXXXX";
        // mkstemp creates the file to reserve the name; the descriptor is closed because libgsf
        // opens the file again by path.
        const int fd = ::mkstemp(name);
        if (fd < 0) std::exit(1);
        ::close(fd);
        path = name;
    }
    gsf_init();
    GError* err = nullptr;
    GsfOutput* file = gsf_output_stdio_new(path.c_str(), &err);
    GsfOutfile* ole = gsf_outfile_msole_new(file);
    GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(stream, g.out.size(), g.out.data());
    // The stream is closed before its container, since closing the container writes the directory
    // that describes its streams.
    gsf_output_close(stream);
    g_object_unref(stream);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(file);
    return path;
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool keep = argc > 2;
    const std::string path = makeWorkbook(rows, keep ? argv[2] : "");
    std::printf("workbook: %s, %d rows x 9 columns\n", path.c_str(), rows);

    // Each of these two readers keeps its best of three runs; the high start value gives way to
    // the first measured time.
    double ours = 1e9, freexl = 1e9;
    long long ourCells = 0, freexlCells = 0;
    for (int run = 0; run < 3; ++run) {
        auto t = std::chrono::steady_clock::now();
        corvane::workbook::MSExcel book;
        book.loadFromFile(path);
        long long cells = 0;
        for (int s = 0; s < book.sheets().count(); ++s) {
            const auto& sheet = book.sheets().getSheet(s).cells;
            for (int r = 0; r < sheet.rowCount; ++r)
                for (int c = 0; c < 9; ++c) cells += sheet.cell(c, r) != nullptr;
        }
        ours = std::min(ours, seconds(t));
        ourCells = cells;

        t = std::chrono::steady_clock::now();
        const void* handle = nullptr;
        if (freexl_open(path.c_str(), &handle) != FREEXL_OK) std::printf("FreeXL cannot open the workbook\n");
        unsigned count = 0;
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
        cells = 0;
        for (unsigned s = 0; s < count; ++s) {
            freexl_select_active_worksheet(handle, static_cast<unsigned short>(s));
            unsigned int nrows = 0;
            unsigned short ncols = 0;
            freexl_worksheet_dimensions(handle, &nrows, &ncols);
            for (unsigned r = 0; r < nrows; ++r)
                for (unsigned short c = 0; c < ncols; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL) ++cells;
                }
        }
        freexl_close(handle);
        freexl = std::min(freexl, seconds(t));
        freexlCells = cells;
    }
    // The script takes its own time after the imports, so starting Python and loading xlrd are not
    // counted. It prints the seconds and the number of non-empty cells.
    const std::string script =
        "/usr/bin/python3 -c \"import sys, time, xlrd\n"
        "t = time.perf_counter(); b = xlrd.open_workbook(sys.argv[1]); n = 0\n"
        "for s in b.sheets():\n"
        "    for r in range(s.nrows):\n"
        "        for v in s.row_values(r):\n"
        "            n += v != ''\n"
        "print(time.perf_counter() - t, n)\" " + path;
    double xlrd = 0;
    long long xlrdCells = 0;
    if (FILE* p = ::popen(script.c_str(), "r")) {
        // Unless both numbers arrive the time is set to 0, and the xlrd ratio then prints as 0.00.
        if (std::fscanf(p, "%lf %lld", &xlrd, &xlrdCells) != 2) xlrd = 0;
        ::pclose(p);
    }
    std::printf("%-8s %10s %12s\n", "reader", "seconds", "cells");
    std::printf("%-8s %10.3f %12lld\n", "ours", ours, ourCells);
    std::printf("%-8s %10.3f %12lld\n", "FreeXL", freexl, freexlCells);
    std::printf("%-8s %10.3f %12lld\n", "xlrd", xlrd, xlrdCells);
    // Above 1 means our reader is faster: 0.30 s against 0.20 s gives 1.50.
    std::printf("FreeXL / ours: %.2f (goal: at least 1)\n", freexl / ours);
    std::printf("xlrd / ours:   %.2f (goal: at least 10)\n", xlrd / ours);
    if (!keep) std::remove(path.c_str());
    return 0;
}
