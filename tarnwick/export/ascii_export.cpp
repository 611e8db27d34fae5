/*
 * Writes the rows of a RowSource to a file as aligned text, CSV, DIF or SYLK. run picks the
 * writer, which pulls rows into row_ until the source ends or recordDone asks to stop, and then
 * hands the file and that outcome to finishRun. exported_ holds the positions of the wanted fields
 * in the source, and outputCaptions_ runs parallel to it, so one is indexed through exported_[i]
 * and the other by i. Measured text columns and DIF need facts about all rows before the first
 * line, so the former keeps the row texts in memory and the latter uses a scratch file.
 */
#include "tarnwick/export/ascii_export.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/output_file.h"

#include "tarnwick/engine/number_text.h"

#include <charconv>

namespace tarnwick::exporting {

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool LeftAligned(FieldKind k) {
    return k == FieldKind::String || k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime ||
           k == FieldKind::Memo;
}

void Blanks(std::string& out, std::int64_t n) {
    // A negative count means the text is wider than its column; it then gets no padding and is not
    // cut.
    if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

// Quoted with inner double quotes doubled (CSV, DIF), appended to out.
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t from = 0;;) {
        const std::size_t q = s.find('"', from);
        if (q == std::string_view::npos) {
            out.append(s, from, s.size() - from);
            break;
        }
        // Copies up to and including the quote, then adds a second one: a"b becomes "a""b".
        out.append(s, from, q + 1 - from);
        out += '"';
        from = q + 1;
    }
    out += '"';
}

std::string Quoted(std::string_view s) {
    std::string out;
    AppendQuoted(out, s);
    return out;
}

// The value's text: a text value of a string field as it stands, else what valueText makes in `made`.
template <class ValueText>
std::string_view CellText(const ExportField& f, const ExportValue& v, std::string& made, ValueText&& valueText) {
    // The view points into the value or into made, so it holds only until either changes. Callers
    // reuse made for cell after cell, so valueText has to replace its contents and not append.
    if (f.kind == FieldKind::String && v.kind == ExportValue::Kind::Text) return v.text;
    valueText(made);
    return made;
}

bool NeedsCsvQuotes(std::string_view s, char comma) {
    for (const char c : s)
        if (c == comma || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// Whether text reads as a number as numtext::parseDouble reads it: a plain decimal ("-12.50") is
// told by its characters alone; anything else (an exponent, spaces, a long text) goes to the parser.
bool IsNumberText(std::string_view text) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !point) point = true;
        else break;
    }
    // In "-12.50" the scan starts behind the sign and reaches the end with four digits. "-" has no
    // digit and goes to the parser. Below 300 characters a plain decimal cannot exceed the range
    // of a double, so no overflow is missed here.
    if (i == text.size() && digits > 0 && text.size() < 300) return true;
    return numtext::parseDouble(text).has_value();
}

// Appends a DIF number cell ("." as separator, no grouping) for the masked text; false, with out
// as it was, when the text is no number.
bool AppendDifNumber(std::string& out, std::string_view text) {
    // mark allows the whole cell to be taken back, while at is where the digits start, behind the
    // "0," prefix.
    const std::size_t mark = out.size();
    out += "0,";
    const std::size_t at = out.size();
    // Grouping commas are dropped before the check: "1,234.50" is tested and written as 1234.50.
    for (const char c : text)
        if (c != ',') out += c;
    if (!IsNumberText(std::string_view(out).substr(at))) {
        out.resize(mark);
        return false;
    }
    out += "\r\nV\r\n";
    return true;
}

// A SYLK string as LibreOffice writes and reads it: ";" doubled, a line break as ESC " :", double
// quotes as they stand; appended to out.
void AppendSylkString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Plain runs are copied in one piece when a special character or the end is reached; from
        // marks where the current run began.
        if (c != ';' && c != '\r' && c != '\n') continue;
        out.append(s, from, i - from);
        if (c == ';') out += ";;";
        else {
            // CR LF is one line break and must give one escape: "a;b\r\nc" becomes a;;b, the
            // escape, then c.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "\x1b :";
        }
        from = i + 1;
    }
    out.append(s, from, s.size() - from);
    out += '"';
}

std::string SylkString(std::string_view s) {
    std::string out;
    AppendSylkString(out, s);
    return out;
}

}  // namespace

AsciiExport::AsciiExport() {
    formats.currencyFormat = "#0.00";
    formats.floatFormat = "#0.00";
}

void AsciiExport::run(RowSource& source) {
    // Runs before exportType is read and before a file is opened.
    if (onBeginExport) onBeginExport();
    switch (exportType) {
        case AsciiType::Txt: runTxt(source); break;
        case AsciiType::Csv: runCsv(source); break;
        case AsciiType::Dif: runDif(source); break;
        case AsciiType::Sylk: runSylk(source); break;
    }
}

void AsciiExport::runTxt(RowSource& source) {
    OutputFile out(fileName);
    const auto& fields = source.fields();
    std::string line;
    if (!title.empty()) out.write(title + "\r\n\r\n");
    for (const std::string& h : header) out.write(h + "\r\n");
    const std::size_t n = exported_.size();
    std::vector<std::int64_t> widths(n, 0);
    if (!txtOptions.autoCalc) {
        for (std::size_t i = 0; i < n; ++i) {
            const ExportField& f = fields[static_cast<std::size_t>(exported_[i])];
            // Without measuring, a string column starts at its declared size plus one and other
            // columns at 0; captions may widen them later.
            if (f.kind == FieldKind::String) widths[i] = f.size + 1;
            for (const std::string& l : txtOptions.columnsWidth) {
                std::string key, value;
                // An entry applies only when its key equals the caption exactly; if several do,
                // the last one with a valid number wins.
                if (!SplitItem(l, key, value) || key != outputCaptions_[i]) continue;
                int w = 0;
                const auto r = std::from_chars(value.data(), value.data() + value.size(), w);
                // The whole value has to be a number, so "12x" leaves the width as it was.
                if (r.ec == std::errc() && r.ptr == value.data() + value.size()) widths[i] = w;
            }
        }
    }
    // With measured widths every row text is needed before the first line.
    std::vector<std::vector<std::string>> kept;
    bool stopped = false;
    const auto rowTexts = [&](std::vector<std::string>& texts) {
        texts.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = static_cast<std::size_t>(exported_[i]);
            if (fields[p].kind == FieldKind::String && row_[p].kind == ExportValue::Kind::Text) texts[i].assign(row_[p].text);
            else valueText(fields[p], row_[p], outputCaptions_[i], texts[i]);
        }
    };
    const auto writeRow = [&](const std::vector<std::string>& texts, bool first) {
        line.clear();
        // The line break goes before each row but the first, so the last row stays open until the
        // footer step closes it.
        if (!first) line += kCrLf;
        for (std::size_t i = 0; i < n; ++i) {
            // Widths count characters and not bytes, or columns with non-ASCII text would not line
            // up.
            const auto len = static_cast<std::int64_t>(Utf8Length(texts[i]));
            if (LeftAligned(fields[static_cast<std::size_t>(exported_[i])].kind)) {
                line += texts[i];
                Blanks(line, widths[i] + txtOptions.spacing - len);
            } else {
                // Other kinds are right-aligned: with width 6, "12.50" gets one blank in front,
                // and the spacing follows the value.
                Blanks(line, widths[i] - len);
                line += texts[i];
                Blanks(line, txtOptions.spacing);
            }
        }
        out.write(line);
    };
    const auto writeCaptions = [&] {
        if (omitCaptions) return;
        line.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const auto len = static_cast<std::int64_t>(Utf8Length(outputCaptions_[i]));
            // Captions widen the columns here, so this has to run before the first row is written.
            // With omitCaptions set, captions have no say in the widths.
            widths[i] = std::max(widths[i], len);
            line += outputCaptions_[i];
            if (i + 1 < n) Blanks(line, widths[i] + txtOptions.spacing - len);
        }
        out.write(line + "\r\n");
    };
    bool first = true;
    std::vector<std::string> texts;
    if (txtOptions.autoCalc && n > 0) {
        // The first pass only measures and stores. recordDone is asked in the second pass, as each
        // row is written.
        while (source.next(row_)) {
            rowTexts(texts);
            for (std::size_t i = 0; i < n; ++i)
                widths[i] = std::max(widths[i], static_cast<std::int64_t>(Utf8Length(texts[i])));
            kept.push_back(texts);
        }
        writeCaptions();
        for (const auto& t : kept) {
            writeRow(t, first);
            first = false;
            if (recordDone(source)) {
                stopped = true;
                break;
            }
        }
    } else {
        writeCaptions();
        while (source.next(row_)) {
            rowTexts(texts);
            writeRow(texts, first);
            first = false;
            if (recordDone(source)) {
                stopped = true;
                break;
            }
        }
    }
    // Ends the line the last row left open. A stopped run gets this line break even when there is
    // no footer.
    if (!footer.empty() || stopped) {
        out.write(kCrLf);
        for (const std::string& f : footer) out.write(f + "\r\n");
    }
    finishRun(out, stopped);
}

void AsciiExport::runCsv(RowSource& source) {
    OutputFile out(fileName);
    const auto& fields = source.fields();
    const std::size_t n = exported_.size();
    std::string line;
    if (!omitCaptions) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& c = outputCaptions_[i];
            line += NeedsCsvQuotes(c, csvComma) ? Quoted(c) : c;
            // The last caption is followed by the line break in place of a separator.
            line += i + 1 < n ? std::string(1, csvComma) : std::string(kCrLf);
        }
        out.write(line);
    }
    bool stopped = false;
    std::string made;
    while (source.next(row_)) {
        line.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = static_cast<std::size_t>(exported_[i]);
            const std::string_view text =
                CellText(fields[p], row_[p], made, [&](std::string& out) { valueText(fields[p], row_[p], fields[p].name, out); });
            // With quoteStrings an empty string is written as "" while a null gets no quotes on
            // that account, so the two can be told apart. Text that holds a separator, quote or
            // line break is quoted whatever its field kind.
            const bool quote = (quoteStrings && fields[p].kind == FieldKind::String && !row_[p].isNull()) ||
                               NeedsCsvQuotes(text, csvComma);
            if (quote) AppendQuoted(line, text);
            else line += text;
            if (i + 1 < n) line += csvComma;
        }
        line += kCrLf;
        out.write(line);
        if (recordDone(source)) {
            stopped = true;
            break;
        }
    }
    finishRun(out, stopped);
}

void AsciiExport::runDif(RowSource& source) {
    OutputFile out(fileName);
    const auto& fields = source.fields();
    const std::size_t n = exported_.size();
    // The head counts the rows: the body is written first, to a scratch file.
    ScratchFile body(fileName);
    // The field names form the first tuple of the data part, ahead of the rows.
    std::string text = "-1,0\r\nBOT\r\n";
    for (std::size_t i = 0; i < n; ++i) text += "1,0\r\n" + Quoted(fields[static_cast<std::size_t>(exported_[i])].name) + "\r\n";
    body.write(text);
    std::int64_t count = 0;
    bool stopped = false;
    std::string made;
    while (source.next(row_)) {
        text = "-1,0\r\nBOT\r\n";
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = static_cast<std::size_t>(exported_[i]);
            const ExportField& f = fields[p];
            const std::string_view value = CellText(f, row_[p], made, [&](std::string& out) { valueText(f, row_[p], f.name, out); });
            // When the formatted text is no number, AppendDifNumber leaves text untouched and the
            // cell falls through to the string form below.
            if (f.isNumber() && !row_[p].isNull() && AppendDifNumber(text, value)) continue;
            text += "1,0\r\n";
            AppendQuoted(text, value);
            text += "\r\n";
        }
        body.write(text);
        ++count;
        if (recordDone(source)) {
            stopped = true;
            break;
        }
    }
    out.write("TABLE\r\n0,1\r\n" + Quoted(title) + "\r\n");
    out.write("VECTORS\r\n0," + std::to_string(n) + "\r\n\"\"\r\n");
    // The names count as a tuple too: three rows give 4.
    out.write("TUPLES\r\n0," + std::to_string(count + 1) + "\r\n\"\"\r\n");
    out.write("DATA\r\n0,0\r\n\"\"\r\n");
    // The body can follow only now, because the head above states the final row count.
    out.append(body);
    out.write("-1,0\r\nEOD\r\n");
    finishRun(out, stopped);
}

void AsciiExport::runSylk(RowSource& source) {
    OutputFile out(fileName);
    const auto& fields = source.fields();
    const std::size_t n = exported_.size();
    std::string text = "ID;PVASCIIEXPORT\r\n";
    for (std::size_t i = 0; i < n; ++i)
        text += "C;X" + std::to_string(i + 1) + ";Y1;K" + SylkString(fields[static_cast<std::size_t>(exported_[i])].name) + "\r\n";
    out.write(text);
    // Row 1 holds the field names, so data starts at row 2.
    std::int64_t rowNo = 2;
    bool stopped = false;
    std::vector<std::string> prefixes;  // "C;X<column>;Y"
    // The column part is the same in every row and is built once; the third cell of the first data
    // row starts with C;X3;Y2;K.
    for (std::size_t i = 0; i < n; ++i) prefixes.push_back("C;X" + std::to_string(i + 1) + ";Y");
    std::string made;
    while (source.next(row_)) {
        text.clear();
        const std::string y = std::to_string(rowNo) + ";K";
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = static_cast<std::size_t>(exported_[i]);
            // Each record carries its own column and row, so leaving one out does not shift its
            // neighbours.
            if (row_[p].isNull()) continue;  // an empty cell
            text += prefixes[i];
            text += y;
            AppendSylkString(text, CellText(fields[p], row_[p], made, [&](std::string& out) { valueText(fields[p], row_[p], fields[p].name, out); }));
            text += "\r\n";
        }
        out.write(text);
        ++rowNo;
        if (recordDone(source)) {
            stopped = true;
            break;
        }
    }
    // The closing record is written after a stopped run as well, so the file is complete up to the
    // last row.
    out.write("E\r\n");
    finishRun(out, stopped);
}

}  // namespace tarnwick::exporting
