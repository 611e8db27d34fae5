// The row writers of OUTPUT: text lines (delimited or fixed-width) and
// statements that insert the rows again, with blobs in a side file.
#include "tarnwick/engine/statements/output.h"

#include "tarnwick/engine/date_format.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statements/script_files.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"

#include <charconv>
#include <filesystem>

namespace tarnwick {

namespace {

// Character set 1 is the binary one. IsString and IsOctets split the CHAR and VARCHAR columns on
// it: the first kind is recoded between character sets, the second keeps its bytes and becomes a
// hex literal in statements.
bool IsString(const fbapi::Column& c) {
    return (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && c.charset != 1;
}
bool IsOctets(const fbapi::Column& c) {
    return (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && c.charset == 1;
}
// A type missing from this list is written through getText unless a cell handles it by name; in
// text lines it keeps its "." and is padded on the right, in statements it is quoted.
bool IsNumeric(const fbapi::Column& c) {
    switch (c.sqlType) {
        case SQL_SHORT: case SQL_LONG: case SQL_INT64: case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
            return true;
        default:
            return false;
    }
}

std::string Two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Firebird keeps 1/10000 s; a zero fraction is left out.
std::string Fraction(int tenThousandths) {
    // The remainder has at most four digits, and the zeros in front keep its place value: 50 gives
    // ".0050", 1234 gives ".1234".
    if (tenThousandths == 0) return {};
    std::string s = std::to_string(tenThousandths % 10000);
    return "." + std::string(4 - s.size(), '0') + s;
}

double DaysOf(const fbapi::Date& d) { return EncodeDateTime(d.year, d.month, d.day, 0, 0, 0, 0); }

std::string DateText(const fbapi::Date& d) { return DateToSQLText(DaysOf(d)); }

std::string TimeText(const fbapi::Time& t) {
    return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second) + Fraction(t.fraction);
}

// An empty format falls back to the SQL form of that part. For a timestamp the two formats are
// applied separately and joined by one blank, and each gets both the date and the time, so a date
// format may also hold time codes.
std::string DateTimeText(const OutputSettings& s, int sqlType, const fbapi::Statement& row, int f) {
    const std::string& df = s.dateFormat;
    const std::string& tf = s.timeFormat;
    if (sqlType == SQL_TYPE_DATE) {
        fbapi::Date d = row.getDate(f);
        return df.empty() ? DateText(d) : FormatDateTime(df, d, {});
    }
    if (sqlType == SQL_TYPE_TIME) {
        fbapi::Time t = row.getTime(f);
        return tf.empty() ? TimeText(t) : FormatDateTime(tf, {}, t);
    }
    fbapi::Timestamp ts = row.getTimestamp(f);
    std::string date = df.empty() ? DateText(ts.date) : FormatDateTime(df, ts.date, ts.time);
    std::string time = tf.empty() ? TimeText(ts.time) : FormatDateTime(tf, ts.date, ts.time);
    return date + " " + time;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, with
// "." in any locale, so 0.1 stays "0.1".
std::string DoubleText(double v) {
    char b[64];
    auto [ptr, ec] = std::to_chars(b, b + sizeof b, v);
    return ec == std::errc() ? std::string(b, ptr) : std::string("0");
}

// Numbers with ".", exact for scaled integers.
std::string NumberText(const fbapi::Column& c, const fbapi::Statement& row, int f) {
    // The floating types are tested before the scale, so a double column that carries a negative
    // scale is still read as a double and not as a scaled integer.
    if (c.sqlType == SQL_FLOAT || c.sqlType == SQL_DOUBLE || c.sqlType == SQL_D_FLOAT)
        return DoubleText(row.getDouble(f));
    if (c.scale < 0) return row.getDecimal(f).toString();
    return std::to_string(row.getInt64(f));
}

std::string StringValue(const OutputSettings& s, const fbapi::Column& c, const fbapi::Statement& row, int f) {
    std::string text = row.getText(f);
    // Only CHAR values lose their trailing blanks; those of a VARCHAR are data. A value of blanks
    // alone finds no last character and is erased from 0, giving an empty text.
    if (c.sqlType == SQL_TEXT && !s.noTrim) {
        std::size_t e = text.find_last_not_of(' ');
        text.erase(e == std::string::npos ? 0 : e + 1);
    }
    return text;
}

// A string column's value in UTF-8, as text lines hold every text.
std::string StringText(const OutputSettings& s, const ConnectionCharset& set, const fbapi::Column& c,
                       const fbapi::Statement& row, int f) {
    return set.ToUtf8(StringValue(s, c, row, f), c.charset);
}

// The widths hold the longest plain value of a type: 6 for "-32768", 11 for "-2147483648", 20 for
// the lowest 64-bit integer. A quote character adds its two outer quotes, not the ones doubled
// inside the value. A type not listed takes the width passed in as previous, which is 0 for the
// first column.
int ColumnWidth(const fbapi::Column& c, const OutputSettings& s, int previous) {
    switch (c.sqlType) {
        case SQL_TEXT: case SQL_VARYING: return c.size + (s.quoteChar ? 2 : 0);
        case SQL_SHORT: return c.scale < 0 ? 20 : 6;
        case SQL_BOOLEAN: return 6;
        case SQL_LONG: return c.scale < 0 ? 20 : 11;
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: case SQL_INT64: case SQL_TYPE_DATE: return 20;
        case SQL_TYPE_TIME: return 16;
        case SQL_TIMESTAMP: return 36;
        default: return previous;
    }
}

std::string DisplayName(const fbapi::Column& c) { return c.alias.empty() ? c.name : c.alias; }

// The width is counted in characters by the measure, not in bytes, so multibyte UTF-8 text still
// lines up. A longer text is left whole and pushes the rest of its line to the right.
void Pad(const ConnectionText& measure, std::string& text, std::size_t width, bool left) {
    std::size_t n = measure.Length(text);
    if (n >= width) return;
    if (left) text.insert(0, width - n, ' ');
    else text.append(width - n, ' ');
}

std::string TextCell(const OutputSettings& s, const ConnectionCharset& set, const fbapi::Column& c,
                     const fbapi::Statement& row, int f) {
    // NULL is settled before any getter is called, and "<null>" is never put in quotes, which
    // tells it from a string with the same letters when a quote character is set.
    if (row.isNull(f)) return s.nulls ? "<null>" : std::string();
    if (IsString(c) || IsOctets(c)) {
        std::string text = IsString(c) ? StringText(s, set, c, row, f) : StringValue(s, c, row, f);
        if (!s.quoteChar) return text;
        std::string quoted(1, s.quoteChar);
        // A quote inside the value is doubled so that a reader can find the closing one: with the
        // quote character ", a"b becomes "a""b". Only string and octets columns are quoted.
        for (char ch : text) {
            if (ch == s.quoteChar) quoted += ch;
            quoted += ch;
        }
        return quoted + s.quoteChar;
    }
    if (c.sqlType == SQL_TYPE_DATE || c.sqlType == SQL_TYPE_TIME || c.sqlType == SQL_TIMESTAMP)
        return DateTimeText(s, c.sqlType, row, f);
    if (c.sqlType == SQL_BOOLEAN) return row.getBool(f) ? "TRUE" : "FALSE";
    std::string text = IsNumeric(c) ? NumberText(c, row, f) : row.getText(f);
    // The separator is exchanged in the finished number only. StatementCell has no such step,
    // because an SQL literal needs the ".".
    if (s.decimalSeparator && IsNumeric(c))
        for (char& ch : text)
            if (ch == '.') ch = s.decimalSeparator;
    return text;
}

// The unsigned loop variable matters: a byte of 0xFF as a signed char would widen to a huge value
// and give far more than two digits.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) out += HexDigits(b, 2);
    return out;
}


// Gives one value as SQL source text. Strings pass through FileText to reach the file's set, so
// WriteNamesLine must have run before. A blob value goes to the side file and only its reference
// is returned.
std::string StatementCell(const ConnectionCharset& set, OutputState& out, const fbapi::Column& c,
                          const fbapi::Statement& row, int f) {
    const OutputSettings& s = out.settings;
    if (row.isNull(f)) return "NULL";
    if (IsOctets(c)) return "x'" + Hex(StringValue(s, c, row, f)) + "'";
    if (IsString(c)) return SqlStringLiteral(FileText(out, set, StringValue(s, c, row, f), c.charset), false, false);
    if (c.sqlType == SQL_BOOLEAN) return row.getBool(f) ? "TRUE" : "FALSE";
    if (IsNumeric(c)) return NumberText(c, row, f);
    if (c.sqlType == SQL_TYPE_DATE || c.sqlType == SQL_TYPE_TIME || c.sqlType == SQL_TIMESTAMP)
        return SqlStringLiteral(DateTimeText(s, c.sqlType, row, f), false, false);
    if (c.sqlType == SQL_BLOB) {
        // This must come before WriteValueToSideFile, which opens the side stream that
        // WriteBlobFileLine takes as the sign that its line is already written. The line goes
        // straight to the output while the caller still collects its row, so it lands ahead of the
        // statement that uses the reference.
        WriteBlobFileLine(out);
        // a text blob in the set of the statements, as a VARCHAR is: INPUT reads both alike
        const std::string bytes = row.getBytes(f);
        return WriteValueToSideFile(out, c.subType == 1 ? FileText(out, set, bytes, c.charset) : bytes);
    }
    return SqlStringLiteral(row.getText(f), false, false);
}

// Computed columns of the tables in the select list: an INSERT cannot give them values.
std::vector<bool> ComputedColumns(TpFIBScript& script, const std::vector<fbapi::Column>& cols) {
    std::vector<bool> computed(cols.size(), false);
    // Prepared once and executed again for each column that has a table behind it, hence the close
    // after every fetch. One returned row is enough to mark the column as computed.
    fbapi::Statement q(script.Transaction.Handle(),
                       "SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE F.RDB$COMPUTED_BLR IS NOT NULL AND RF.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = ?",
                       false);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // An expression in the select list has no relation or field name; it stays false and is
        // therefore written like a stored column.
        if (Trim(cols[i].relation).empty() || Trim(cols[i].name).empty()) continue;
        q.setText(0, Trim(cols[i].relation));
        q.setText(1, Trim(cols[i].name));
        q.execute(script.Transaction.Handle());
        computed[i] = q.fetch();
        q.close();
    }
    return computed;
}

}  // namespace

void WriteNamesLine(TpFIBScript& script, OutputState& out) {
    OutputSettings& s = out.settings;
    // Storing the set's id below makes this test fail for later rows and later SELECTs, as the
    // settings outlive a statement. An existing file marked kSetUnknown is left without the line
    // too.
    if (s.fileCharset != OutputSettings::kSetUndecided) return;
    const ConnectionCharset set = script.TextCharset();
    s.fileCharset = set.Id();
    s.stream->Seek(0, soEnd);
    s.stream->WriteText("SET NAMES " + set.Name() + ";\r\n\r\n");
}

std::string FileText(const OutputState& out, const ConnectionCharset& set, std::string_view text, int columnCharset) {
    // Both negative marks mean there is no set to convert to, so the text passes unchanged. The
    // source set depends on the column as well as on the connection, which is why the caller hands
    // over the column's charset.
    const int to = out.settings.fileCharset;
    const int from = set.SetOf(columnCharset);
    if (to < 0 || to == from) return std::string(text);
    return RecodeNaming(text, from, to);
}

void WriteBlobFileLine(OutputState& out) {
    OutputSettings& s = out.settings;
    // An open side stream doubles as the mark that the line has been written.
    if (s.blobStream) return;
    // Only the bare file name is written. SET BLOBFILE resolves it against the folder of the
    // script being run, so the two files can be moved together.
    std::string name = std::filesystem::path(BlobSideFileName(s.fileName)).filename().string();
    s.stream->WriteText("SET BLOBFILE " + SqlStringLiteral(name, false, false) + ";\r\n\r\n");
}

std::string WriteValueToSideFile(OutputState& out, const std::string& bytes) {
    OutputSettings& s = out.settings;
    if (!s.blobStream) {
        std::string name = BlobSideFileName(s.fileName);
        // A new output file starts its side file afresh, dropping the blobs of an earlier run.
        // When an existing output is continued, the side file is appended to, so the offsets in
        // its older statements stay valid.
        if (!FileExists(name) || s.fileNew) {
            s.blobStream = std::make_shared<TFileStream64>(name, fmCreate);
        } else {
            auto stream = std::make_shared<TFileStream64>(name, fmOpenWrite);
            stream->Seek(0, soEnd);
            s.blobStream = std::move(stream);
        }
    }
    // The position has to be read before the write, since it is the offset of this value's first
    // byte.
    auto offset = static_cast<unsigned long long>(s.blobStream->Position());
    s.blobStream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Five bytes at offset 26 give ":h0000001A_00000005". From 2^31 on the offset takes 16 digits;
    // BindParameters accepts either length.
    return ":h" + HexDigits(offset, offset < (1ULL << 31) ? 8 : 16) + "_" + HexDigits(bytes.size(), 8);
}

void WriteTextRow(TpFIBScript& script, OutputState& out, const fbapi::Statement& row) {
    const OutputSettings& s = out.settings;
    const auto& cols = row.columns();
    std::string line;
    const ConnectionCharset set = script.TextCharset();
    // The layout is fixed at the first row and kept for the rest of the SELECT. The field names
    // are written here as well, so a result without rows gets no heading from this function.
    if (!out.columnsBuilt) {
        out.columnsBuilt = true;
        out.text = ConnectionText();  // the file's texts are UTF-8
        int previous = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // Blobs have no place in text lines. The list of output columns can thus be shorter
            // than the row, and each entry keeps its index in the row.
            if (cols[i].sqlType == SQL_BLOB) continue;
            OutputColumn oc{static_cast<int>(i), set.ToUtf8(DisplayName(cols[i])), 0};
            previous = ColumnWidth(cols[i], s, previous);
            // A long name widens its own column only; previous keeps the width of the type, so an
            // unlisted type that follows does not inherit the length of the name.
            oc.width = std::max(previous, static_cast<int>(out.text.Length(oc.name)));
            out.columns.push_back(oc);
        }
        if (s.fieldNames) {
            for (std::size_t i = 0; i < out.columns.size(); ++i) {
                std::string name = out.columns[i].name;
                if (s.delimiter) {
                    if (i > 0) line += s.delimiter;
                } else {
                    Pad(out.text, name, static_cast<std::size_t>(out.columns[i].width), false);
                    name += ' ';
                }
                line += name;
            }
            line += "\r\n";
        }
    }
    for (std::size_t i = 0; i < out.columns.size(); ++i) {
        const OutputColumn& oc = out.columns[i];
        const fbapi::Column& c = cols[static_cast<std::size_t>(oc.field)];
        std::string text = TextCell(s, set, c, row, oc.field);
        if (s.delimiter) {
            if (i > 0) line += s.delimiter;
        } else {
            // Numbers are padded on the left so their last digits line up, everything else on the
            // right. The blank added after each cell separates columns even when a value fills or
            // exceeds its width.
            Pad(out.text, text, static_cast<std::size_t>(oc.width), IsNumeric(c));
            text += ' ';
        }
        line += text;
    }
    line += "\r\n";
    s.stream->Seek(0, soEnd);
    s.stream->WriteText(line);
}

// Writes one row as a complete statement. The table name, the statement head and the computed
// flags are worked out at the first row and reused from the output state; the values are built
// anew each time.
void WriteStatementRow(TpFIBScript& script, OutputState& out, const fbapi::Statement& row) {
    const OutputSettings& s = out.settings;
    const auto& cols = row.columns();
    ScriptDatabase* db = script.Database();
    int dialect = db && db->Connected() ? db->ConnectionDialect() : 0;
    const ConnectionCharset set = script.TextCharset();
    // Must precede every FileText call below: it settles the file's set, and until then texts
    // would pass without recoding.
    WriteNamesLine(script, out);
    if (!out.tableNameBuilt) {
        out.tableNameBuilt = true;
        // the script's own text, in the connection's set as every statement of it
        out.tableName = FileText(out, set, s.targetName);
        // Without a target name the first column that belongs to a table decides, so a join is
        // written as inserts into the table of that column. The name is formatted as an identifier
        // here, while a target name is used as the script spelled it.
        if (out.tableName.empty())
            for (const auto& c : cols)
                if (!Trim(c.relation).empty()) {
                    out.tableName = FormatIdentifier(FileText(out, set, Trim(c.relation)), dialect, &script.Keywords);
                    break;
                }
    }
    if (out.head.empty()) {
        out.computed = ComputedColumns(script, cols);
        // A procedure call takes its arguments by position, so it has no column list; the other
        // formats name their columns and must skip the same computed ones as the value loop below.
        if (s.format == 3) {
            out.head = "EXECUTE PROCEDURE " + out.tableName + "(";
        } else {
            out.head = "INSERT INTO " + out.tableName + " (";
            bool first = true;
            for (std::size_t i = 0; i < cols.size(); ++i) {
                if (out.computed[i]) continue;
                out.head += (first ? "" : ", ") + FormatIdentifier(FileText(out, set, DisplayName(cols[i])), dialect, &script.Keywords);
                first = false;
            }
            out.head += ") VALUES (";
            if (s.format == 4) out.head = "UPDATE OR " + out.head;
        }
    }
    // In format 2 the first row is a full INSERT and the rows after it are "REINSERT (" plus
    // values, which rely on that INSERT for table and columns.
    std::string line = s.format == 2 && out.rowsWritten > 0 ? "REINSERT (" : out.head;
    bool first = true;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (out.computed[i]) continue;
        // The line stays in memory until all its cells are done, because a blob cell may itself
        // write to the output stream.
        line += (first ? "" : ", ") + StatementCell(set, out, cols[i], row, static_cast<int>(i));
        first = false;
    }
    line += ");\r\n";
    ++out.rowsWritten;
    // With an interval of 500 a COMMIT follows rows 500, 1000 and so on. Zero or a negative
    // interval turns this off and also avoids a division by zero.
    if (s.commitInterval > 0 && out.rowsWritten % s.commitInterval == 0) line += kCommitWork;
    s.stream->WriteText(line);
}

}  // namespace tarnwick
