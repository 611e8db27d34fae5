/*
 * Writes the rows of an ExportSource to a file as text, CSV, HTML, RTF or a workbook. exportRows
 * sets a guard on the target file, runs the writer for the format and tells the guard to keep the
 * file once that writer has returned; an exception on the way makes the guard clean up. The
 * text-based writers gather whole rows in a string and pass it to the file when it grows beyond 64
 * KB. The workbook writer fills a Biff8Writer cell by cell and saves it at the end. Rows are
 * pulled once, in order, through eachRow, which also reports progress.
 */
#include "corvane/app/export/grid_export.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/system_error_text.h"
#include "corvane/workbook/biff8_writer.h"
#include "corvane/workbook/workbook_error.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// Rows between two progress calls: a list of 4500 rows reports 2000 and 4000, one of 1999 rows
// reports nothing.
constexpr long long kProgressRows = 2000;

// The export's file, written straight to the system: the reason of a failed write (a full disk)
// is the one the write itself got, not whatever a later close leaves in errno.
class TextFile {
public:
    // O_TRUNC empties an existing file here, before the first row is read, so the guard must
    // already have looked at the name.
    explicit TextFile(const std::string& name) : name_(name) {
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw Error("Невозможно создать файл \"" + name + "\"" + Reason(errno));
    }
    // The descriptor is still open here only if the writer left by an exception before close().
    // The result is dropped because that first error is already on its way.
    ~TextFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // The system may take fewer bytes than offered, so the loop cuts off what was taken and offers
    // the rest: of 70000 bytes with 4096 taken, 65904 remain. An interrupted call is repeated. A
    // result of 0 is reported as a full disk, since repeating it might never end.
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Failed(n < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void close() {
        // fd_ is cleared before the system call, so the destructor cannot close the same number
        // again, by then perhaps another file's. Call close() once, after the last write.
        const int fd = std::exchange(fd_, -1);
        // A file system that reports the failure only now (NFS, a full quota) still names it.
        if (::close(fd) != 0 && errno != EINTR) Failed(errno);
    }

private:
    // The system's reason, in Russian as the program's other messages.
    static std::string Reason(int error) { return error != 0 ? ": " + systemErrorText(error) : std::string(); }
    [[noreturn]] void Failed(int error) { throw Error("Ошибка записи файла \"" + name_ + "\"" + Reason(error)); }

    std::string name_;
    int fd_ = -1;
};

// A failed export leaves no partial list behind: a file it made goes again; a regular file it
// overwrote (emptied when it was opened) is left empty; anything else (a device, a FIFO, a
// folder) is left alone.
class PartialFileGuard {
public:
    // Must run before the file is opened, since opening creates it. lstat looks at the link
    // itself, so even a link that points nowhere counts as existing and is not removed later.
    explicit PartialFileGuard(std::string name) : name_(std::move(name)) {
        struct stat st{};
        existed_ = ::lstat(name_.c_str(), &st) == 0;
    }
    // The writer's own objects are destroyed first, so its descriptor is closed by now. stat
    // follows a link to the file that was emptied, whereas a newly made file is checked with lstat
    // and removed by its own name.
    ~PartialFileGuard() {
        if (kept_) return;
        struct stat st{};
        if (!existed_) {
            if (::lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name_.c_str());
        } else if (::stat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            static_cast<void>(::truncate(name_.c_str(), 0));
        }
    }
    PartialFileGuard(const PartialFileGuard&) = delete;
    PartialFileGuard& operator=(const PartialFileGuard&) = delete;
    void keep() { kept_ = true; }

private:
    std::string name_;
    bool existed_ = false;
    bool kept_ = false;
};

// Starts the text and CSV files only; HTML names its encoding in a meta tag, and RTF escapes what
// is not ASCII.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Only the part just appended is searched, because the separators already in out must stay. A tab
// or line break inside a value would otherwise start a new column or row: "a\tb" becomes "a b".
void plain(std::string& out, const std::string& text) {
    const std::size_t at = out.size();
    out += text;
    for (std::size_t i = out.find_first_of("\t\r\n", at); i != std::string::npos; i = out.find_first_of("\t\r\n", i + 1))
        out[i] = ' ';
}

// Quotes a field only when it holds a comma, a quote or a line break. Each piece is copied up to
// and including its quote, then a second quote is added: 5" pipe becomes "5"" pipe".
void csvField(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    std::size_t from = 0;
    for (std::size_t q; (q = text.find('"', from)) != std::string::npos; from = q + 1) {
        out.append(text, from, q + 1 - from);
        out += '"';
    }
    out.append(text, from, std::string::npos);
    out += '"';
}

// Working byte by byte is sound for UTF-8, as the bytes of a multi-byte character are all above
// the ASCII range and match no case.
void html(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

void rtf(std::string& out, const std::string& text) {
    for (char16_t u : workbook::utf16FromUtf8(text, text.size())) {
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u >= 0x80) {
            // Signed 16-bit as RTF wants it, with "?" for readers without Unicode.
            out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
        }
    }
}

// The limit is tested before next(), so no row beyond it is taken from the source; -1 never equals
// the count and means no limit. One vector serves all rows, so next() has to replace its contents
// and fn must not keep references into it.
template <class RowFn>
long long eachRow(ExportSource& source, const std::function<void(long long)>& progress, RowFn fn,
                  long long maxRows = -1) {
    std::vector<ExportCell> cells;
    long long rows = 0;
    while (rows != maxRows && source.next(cells)) {
        fn(cells);
        if (++rows % kProgressRows == 0 && progress) progress(rows);
    }
    return rows;
}

// Text and CSV: one line a row, the fields joined by a separator.
void writeDelimited(const std::string& name, ExportSource& source, const std::function<void(long long)>& progress,
                    char separator, const char* lineEnd, void (*field)(std::string&, const std::string&)) {
    TextFile file(name);
    std::string line = kBom;
    const auto titles = source.titles();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i) line += separator;
        field(line, titles[i]);
    }
    line += lineEnd;
    eachRow(source, progress, [&](const std::vector<ExportCell>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) line += separator;
            field(line, cells[i].text);
        }
        line += lineEnd;
        // Tested after a complete row, so the buffer may pass the limit by one row's length.
        // clear() keeps the string ready for the next rows.
        if (line.size() > 65536) {
            file.write(line);
            line.clear();
        }
    });
    file.write(line);
    // Closed explicitly because the destructor would swallow an error that the system reports only
    // at closing.
    file.close();
}

void writeHtml(const std::string& name, const std::string& caption, ExportSource& source,
               const std::function<void(long long)>& progress) {
    TextFile file(name);
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html(out, caption);
    out += "</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead>\n<tr>";
    for (const auto& t : source.titles()) {
        out += "<th>";
        html(out, t);
        out += "</th>";
    }
    out += "</tr>\n</thead>\n<tbody>\n";
    eachRow(source, progress, [&](const std::vector<ExportCell>& cells) {
        out += "<tr>";
        for (const auto& c : cells) {
            // The number flag only sets the alignment here; the text is written as the grid shows
            // it.
            out += c.number ? "<td align=\"right\">" : "<td>";
            html(out, c.text);
            out += "</td>";
        }
        out += "</tr>\n";
        if (out.size() > 65536) {
            file.write(out);
            out.clear();
        }
    });
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    file.write(out);
    file.close();
}

void writeRtf(const std::string& name, ExportSource& source, const std::function<void(long long)>& progress) {
    TextFile file(name);
    const auto titles = source.titles();
    // Each column as wide as its title wants, within sensible bounds (twips).
    std::string rowStart = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (const auto& t : titles) {
        // Widths in twips: a title of 10 units gives 10 * 160 + 240 = 1840, one of 3 gives 720 and
        // is raised to 900, one of 30 gives 5040 and is cut to 3600. \cellx wants the cell's right
        // edge, hence the running sum: widths 900 and 1840 give 900 and 2740.
        right += std::clamp(static_cast<int>(workbook::utf16FromUtf8(t, 200).size()) * 160 + 240, 900, 3600);
        rowStart += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + std::to_string(right);
    }
    rowStart += "\n";
    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n\\f0\\fs18\n";
    out += rowStart;
    for (const auto& t : titles) {
        out += "\\pard\\intbl\\b ";
        rtf(out, t);
        out += "\\b0\\cell ";
    }
    out += "\\row\n";
    eachRow(source, progress, [&](const std::vector<ExportCell>& cells) {
        // RTF has no definition for a whole table, so every row repeats the column edges.
        out += rowStart;
        for (const auto& c : cells) {
            out += c.number ? "\\pard\\intbl\\qr " : "\\pard\\intbl ";
            rtf(out, c.text);
            out += "\\cell ";
        }
        out += "\\row\n";
        if (out.size() > 65536) {
            file.write(out);
            out.clear();
        }
    });
    out += "\\pard\n}\n";
    file.write(out);
    file.close();
}

void writeXls(const std::string& name, const std::string& caption, ExportSource& source,
              const std::function<void(long long)>& progress) {
    // A sheet name is at most 31 characters, without []:*?/\ .
    std::string sheet;
    // Only ASCII characters are dropped, so other UTF-8 text passes whole: "List [1/2]" becomes
    // "List 12".
    for (char c : caption)
        if (std::string("[]:*?/\\").find(c) == std::string::npos) sheet += c;
    // Ties the limit the caller knows to the writer's own: row 0 holds the titles, rows 1 to 65535
    // the data.
    static_assert(kXlsDataRows == workbook::Biff8Writer::kMaxRows - 1);
    workbook::Biff8Writer book(sheet);
    const auto titles = source.titles();
    for (std::size_t i = 0; i < titles.size(); ++i) book.text(0, static_cast<int>(i), titles[i], true);
    int row = 1;
    eachRow(source, progress, [&](const std::vector<ExportCell>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto& c = cells[i];
            // An empty text writes no cell, but the index still counts it, so later values stay in
            // their columns.
            if (c.number)
                book.number(row, static_cast<int>(i), c.value);
            else if (!c.text.empty())
                book.text(row, static_cast<int>(i), c.text);
        }
        ++row;
    }, kXlsDataRows);  // the user was asked before an export of more rows
    try {
        // The workbook's own exception is turned into Error, the type that exportRows promises its
        // callers.
        book.save(name);
    } catch (const workbook::WorkbookError& e) {
        throw Error(withRussianSystemReason(e.what(), e.systemError()));
    }
}

}  // namespace

// An unknown format gets "txt", matching the default branch of exportRows, which writes
// tab-separated text.
const char* exportExtension(int format) {
    switch (format) {
        case efCsv: return "csv";
        case efHtml: return "htm";
        case efRtf: return "rtf";
        case efXls: return "xls";
        default: return "txt";
    }
}

void exportRows(int format, const std::string& fileName, const std::string& caption, ExportSource& source,
                const std::function<void(long long)>& progress) {
    PartialFileGuard guard(fileName);
    switch (format) {
        case efCsv: writeDelimited(fileName, source, progress, ',', "\r\n", csvField); break;
        case efHtml: writeHtml(fileName, caption, source, progress); break;
        case efRtf: writeRtf(fileName, source, progress); break;
        case efXls: writeXls(fileName, caption, source, progress); break;
        default: writeDelimited(fileName, source, progress, '\t', "\n", plain); break;
    }
    // Reached only after the writer has closed or saved the file without an error.
    guard.keep();
}

}  // namespace corvane
