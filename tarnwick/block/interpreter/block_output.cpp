/*
 * Appends what a block returns with SUSPEND to the OUTPUT stream. The constructor fixes what is
 * the same for every row: the column list and then, for format 0, the widths and an optional
 * header line, or for the other formats the opening text of the INSERT. WriteRow builds one line
 * from that and from the block's current output values, which Cell turns into text, and appends it
 * in a single write. Stream and settings belong to the shared OutputState and are read again for
 * each row, while widths and opening text stay as first built.
 */
#include "tarnwick/block/interpreter/block_output.h"

#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/date_format.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statements/output.h"

#include "fbapi/value.h"

#include <algorithm>

namespace tarnwick::block {

namespace {

bool IsText(int type) { return type == dt::Char || type == dt::VarChar; }

// The width of a column of the text format by its declared type; 0 when the type has none.
std::size_t TypeWidth(const TVar& v, char quoteChar) {
    // 6 characters hold -32768 and 11 hold -2147483648. A Char(10) takes 10, or 12 when a quote
    // character surrounds it. These are minimum widths: Padded never cuts a longer cell.
    switch (v.DeclaredType) {
        case dt::SmallInt: return 6;
        case dt::Integer: return v.Scale != 0 ? 20 : 11;
        case dt::Float: case dt::Double: case dt::Date: case dt::BigInt: return 20;
        case dt::Time: return 16;
        case dt::Char: case dt::VarChar: return static_cast<std::size_t>(v.DeclaredLength) + (quoteChar ? 2 : 0);
        case dt::Boolean: return 6;
        case dt::Timestamp: return 36;
        default: return 0;
    }
}

std::string Padded(const std::string& text, std::size_t width, bool left) {
    // Counts characters, not bytes, so that accented UTF-8 text still lines up. The early return
    // also keeps the unsigned width - n from wrapping round.
    const std::size_t n = CodePointCount(text);
    if (n >= width) return text;
    return left ? text + std::string(width - n, ' ') : std::string(width - n, ' ') + text;
}

std::string Quoted(const std::string& text, char quote) {
    std::string out(1, quote);
    // A quote inside the text is doubled: a"b becomes "a""b".
    for (char c : text) {
        out.push_back(c);
        if (c == quote) out.push_back(c);
    }
    out.push_back(quote);
    return out;
}

std::string WithSeparator(std::string text, char separator) {
    // Replaces every dot, so it suits only the text of a number. A separator of 0 or '.' changes
    // nothing.
    if (separator && separator != '.') std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

fbapi::Date DatePart(double v) {
    const datetime::Date d = datetime::decodeDate(v);
    return {d.year, d.month, d.day};
}

fbapi::Time TimePart(double v) {
    const datetime::Time t = datetime::decodeTime(v);
    // The last field takes ten units per millisecond: 250 ms becomes 2500.
    return {t.hour, t.minute, t.second, t.millisecond * 10};
}

// A date-time in the OUTPUT file's DATEFORMAT and TIMEFORMAT, where they are set.
std::string DateTimeCell(int type, double v, const OutputSettings& s) {
    const std::string& df = s.dateFormat;
    const std::string& tf = s.timeFormat;
    if (type == dt::Date) return df.empty() ? DateToSQLText(v) : FormatDateTime(df, DatePart(v), {});
    if (type == dt::Time) return tf.empty() ? TimeToSQLText(v, false) : FormatDateTime(tf, {}, TimePart(v));
    // With neither format set, one conversion gives the whole text. With only one set, the other
    // half falls back to its default text and the two are joined by a space.
    if (df.empty() && tf.empty()) return DateTimeToSQLText(v, false);
    const std::string date = df.empty() ? datetime::formatDate(v) : FormatDateTime(df, DatePart(v), TimePart(v));
    const std::string time = tf.empty() ? TimeToSQLText(v, false) : FormatDateTime(tf, DatePart(v), TimePart(v));
    return date + " " + time;
}

}  // namespace

TBlockOutputInfo::TBlockOutputInfo(TpFIBScript& script, OutputState& out, TUVABlock& block)
    : script_(script), out_(out), block_(block), columns_(block.GetOutputParams()) {
    const OutputSettings& s = out_.settings;
    if (s.format != 0) {
        WriteNamesLine(script_, out_);
        // The target's name is the script's text; the block's own texts are UTF-8.
        const std::string target = s.targetName.empty() ? std::string("<uva_block>") : FileText(out_, script.TextCharset(), s.targetName);
        const int dialect = script_.Database() ? script_.Database()->ConnectionDialect() : 0;
        head_ = "INSERT INTO " + target + " (";
        for (std::size_t i = 0; i < columns_.size(); ++i)
            head_ += (i ? ", " : "") + FormatIdentifier(FileText(out_, ConnectionCharset(), columns_[i]->Name), dialect, &script_.Keywords);
        head_ += ") VALUES (";
        // widths_ stays empty here; WriteRow reads it for format 0 only.
        return;
    }
    // A type without a width rule takes the width of the column before it (20 for the first).
    std::size_t previous = 20;
    std::string header;
    // The inherited width is the one already widened by the column's name. A SmallInt column
    // CUSTOMER_ID gets 11, not 6, and a blob column NOTE after it gets 11 too.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TVar& v = *columns_[i];
        const std::string& name = v.Name;
        std::size_t w = TypeWidth(v, s.quoteChar);
        if (w == 0) w = previous;
        w = std::max(w, CodePointCount(name));
        widths_.push_back(w);
        previous = w;
        if (s.delimiter) header += (i ? std::string(1, s.delimiter) : std::string()) + name;
        else header += Padded(name, w, true) + " ";
    }
    if (s.fieldNames) {
        s.stream->Seek(0, soEnd);
        s.stream->WriteText(header + "\r\n");
    }
}

// The text of a value by the variable's declared type; the quoted form is the statement formats'.
std::string TBlockOutputInfo::Cell(const TVar& var, bool quoted) {
    const OutputSettings& s = out_.settings;
    // Expects a value that is not NULL: WriteRow writes NULL itself before it would call this.
    const Value& v = block_.Value(var).value();
    auto sql = [quoted](std::string text) { return quoted ? SqlStringLiteral(text, false, false) : text; };
    switch (var.DeclaredType) {
        case dt::SmallInt: case dt::Integer: case dt::BigInt: case dt::Float: case dt::Double:
            // An INSERT keeps the decimal point whatever the separator is, as a comma would split
            // the number into two values. With ',' set, 12.5 becomes 12,5 in the text format only.
            return quoted ? toText(v) : WithSeparator(toText(v), s.decimalSeparator);
        case dt::Date: case dt::Time: case dt::Timestamp:
            return sql(DateTimeCell(var.DeclaredType, toDateTime(v), s));
        case dt::Char: case dt::VarChar: {
            const std::string text = toText(v);
            if (quoted) return sql(FileText(out_, ConnectionCharset(), text));
            return s.quoteChar ? Quoted(text, s.quoteChar) : text;
        }
        case dt::Boolean: return toBoolean(v) ? "TRUE" : "FALSE";
        case dt::Blob: {
            // Happens while the row is still being put together; WriteRow writes the row's own
            // line after all its cells are done.
            if (s.format != 0) WriteBlobFileLine(out_);
            return WriteValueToSideFile(out_, toText(v));
        }
        default:
            // An untyped variable: its value's own kind decides.
            if (v.type() == ValueType::DateTime) return sql(DateTimeToSQLText(v.asDateTime(), false));
            if (v.type() == ValueType::Text) return quoted ? sql(FileText(out_, ConnectionCharset(), v.asText())) : v.asText();
            if (v.type() == ValueType::Boolean) return v.asBoolean() ? "TRUE" : "FALSE";
            return quoted ? toText(v) : WithSeparator(toText(v), s.decimalSeparator);
    }
}

void TBlockOutputInfo::WriteRow() {
    const OutputSettings& s = out_.settings;
    // The line is complete before anything of it goes to the stream, so an error while a cell is
    // converted leaves no partial row line behind.
    std::string line;
    if (s.format == 0) {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const TVar& var = *columns_[i];
            const bool isNull = block_.Value(var).value().isNull();
            // NULL bypasses Cell and so gets no quotes, which keeps it apart from an empty text
            // when a quote character is set.
            std::string cell = isNull ? (s.nulls ? "<null>" : "") : Cell(var, false);
            // Text is padded on the right and everything else on the left: 7 in a column of width
            // 6 becomes five spaces, the 7 and the closing space.
            if (s.delimiter) line += (i ? std::string(1, s.delimiter) : std::string()) + cell;
            else line += Padded(cell, widths_[i], IsText(var.DeclaredType)) + " ";
        }
        line += "\r\n";
    } else {
        line = head_;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const TVar& var = *columns_[i];
            line += (i ? ", " : "") + (block_.Value(var).value().isNull() ? std::string("NULL") : Cell(var, true));
        }
        line += ");\r\n";
        ++out_.rowsWritten;
        // rows_ counts this object's rows, while rowsWritten belongs to the shared state. The
        // commit follows the INSERT of rows 500, 1000 and so on, in the same write.
        if (++rows_ % 500 == 0) line += kCommitWork;
    }
    // The stream may stand elsewhere after other use; rows are only ever appended.
    s.stream->Seek(0, soEnd);
    s.stream->WriteText(line);
}

}  // namespace tarnwick::block
