/*
 * Lays a row source out as a dBASE table: run() first turns each visible source field into a
 * DbfField with a type, width and unique name, then streams the rows through a DbfFile. The order
 * matters, because DbfFile writes its header on construction and then takes values one after
 * another, so each record must get exactly one value per field. Names and texts share one
 * CodePage, while numbers are shaped by masks made from the field's decimals. A value too wide for
 * its field raises instead of being cut.
 */
#include "tarnwick/export/dbf_export.h"
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/dbf_file.h"
#include "tarnwick/export/file_code_page.h"
#include "tarnwick/export/export_error.h"

#include "tarnwick/engine/number_format.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace tarnwick::exporting {

namespace {

void RightAlign(std::string& s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
}

// A number with `decimals` places at most, trailing zeros dropped ("12.5"); exact decimals stay
// exact. `mask` is "0." and `decimals` times "#". Into out, what it held replaced.
void NumberText(std::string& out, const ExportValue& v, int decimals, const NumberMask& mask) {
    out.clear();
    // Integers and exact decimals are written from their digits without passing through a double,
    // which keeps 9007199254740993 intact; the other kinds go through NumberOf() and the mask.
    if (v.kind == ExportValue::Kind::Integer) {
        char b[24];
        out.append(b, std::to_chars(b, b + sizeof b, v.integer).ptr);
        return;
    }
    if (v.kind == ExportValue::Kind::Exact) {
        std::int64_t units = v.integer;
        int scale = v.scale;
        while (scale > decimals) {  // round half away from zero, one digit at a time
            const std::int64_t rest = units % 10;
            units /= 10;
            if (rest >= 5) ++units;
            else if (rest <= -5) --units;
            --scale;
        }
        AppendExactText(out, units, scale);
        // Zeros may be dropped only after a point: 12.50 becomes 12.5 and 3.00 becomes 3, while
        // 100 has no point and keeps its zeros.
        if (out.find('.') != std::string::npos) {
            while (out.back() == '0') out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
        if (out == "-0") out = "0";
        return;
    }
    mask.append(out, NumberOf(v));
}

// The width of a float or exact decimal field: what the column's values need (sign and point
// included), at least 15 and at most the writer's 20; a floating value may need them all.
int NumberWidth(const ExportField& f) {
    constexpr int kLeast = 15, kMost = 20;
    if (f.kind == FieldKind::Float) return kMost;
    // Precision 18 with scale 4 needs 18 + 1 + 1 = 20; precision 9 with scale 2 needs 11 and gets
    // 15.
    const int needed = f.precision + (f.scale > 0 ? 1 : 0) + 1;
    return std::clamp(needed, kLeast, kMost);
}

// yyyymmdd
std::string DateText(const fbapi::Date& d) {
    char b[8];
    // 7 March 2024 becomes 20240307; the loop fills the buffer from the last digit backwards, so
    // months and days keep their leading zeros.
    int v = d.year * 10000 + d.month * 100 + d.day;
    for (int i = 7; i >= 0; --i, v /= 10) b[i] = static_cast<char>('0' + v % 10);
    return std::string(b, 8);
}

}  // namespace

DbfExport::DbfExport() {
    // run() shapes numbers by each field's decimals and reads only the time and date-time formats,
    // so the number formats stay empty.
    formats.integerFormat.clear();
    formats.floatFormat.clear();
    formats.currencyFormat.clear();
}

void DbfExport::run(RowSource& source) {
    const auto& fields = source.fields();
    CodePage cp(!codePage.empty() ? codePage : convertToDOS ? "CP866" : "CP1251");
    // Zero means the page has no language byte; it is refused here, before any file is created.
    const std::uint8_t language = DbfLanguageByte(cp.name());
    if (!language) throw ExportError("A dBASE file cannot name the code page " + cp.name());
    // The enum names two pages, but the byte of another page passes through the cast as well;
    // DbfFile::upper() then changes Latin letters only.
    const auto mark = static_cast<DbfCodePage>(language);
    // Every visible field, blobs and memos included.
    std::vector<std::size_t> positions;
    // defs and positions grow together: table field i comes from source column positions[i].
    // Hidden fields make the two numberings differ, and row_ and the decimals go by source column.
    std::vector<DbfField> defs;
    std::set<std::string> names;
    for (std::size_t p = 0; p < fields.size(); ++p) {
        const ExportField& f = fields[p];
        if (!f.visible) continue;
        DbfField d;
        switch (f.kind) {
            case FieldKind::String:
                // Without longStringsToMemo a string of size 300 gets a field of 254, and a longer
                // value raises later; size 0 still gets one byte.
                if (f.size >= 254 && longStringsToMemo) d.type = 'M';
                else d.length = std::min(254, std::max(1, f.size));
                break;
            // The integer widths hold the longest value with its sign: -32768 takes 6 characters,
            // -9223372036854775808 takes 20.
            case FieldKind::SmallInt: d.type = 'N'; d.length = 6; break;
            case FieldKind::Integer:
            case FieldKind::LargeInt: d.type = 'N'; d.length = 20; break;
            case FieldKind::Float:
            case FieldKind::Bcd:
                d.type = 'N';
                d.length = NumberWidth(f);
                d.decimals = std::min(getDecimals(p), 14);
                break;
            case FieldKind::Date: d.type = 'D'; break;
            case FieldKind::Time: d.length = 15; break;
            case FieldKind::DateTime:
                if (dateTimeAsDate) d.type = 'D';
                else d.length = 25;
                break;
            case FieldKind::Boolean: d.type = 'L'; break;
            case FieldKind::Memo:
            case FieldKind::Blob: d.type = 'M'; break;
        }
        // Unique after the cut to 10 bytes: a repeated name would hide a column from readers.
        std::string base =
            DbfFile::upper(cp.convertValue(UpperLetters(Trim(f.displayName())), f.displayName(), 0), mark).substr(0, 10);
        // The suffix replaces the tail, so the name never exceeds 10 bytes: CUSTOMER_NAME and
        // CUSTOMER_NUMBER are both cut to CUSTOMER_N, and the second becomes CUSTOMER_1. A short
        // name such as ID just grows to ID_1.
        std::string name = base;
        for (int k = 1; names.count(name); ++k) {
            const std::string suffix = "_" + std::to_string(k);
            name = base.substr(0, 10 - suffix.size()) + suffix;
        }
        names.insert(name);
        d.name = name;
        defs.push_back(d);
        positions.push_back(p);
    }
    DbfFile table(fileName, defs, mark);
    // DbfFile settles the final lengths and decimals (8 for D, 1 for L, 10 for M), so the widths
    // below come from here and not from defs.
    const auto& made = table.fields();
    std::vector<NumberMask> masks;  // the number mask of each field
    for (const DbfField& d : made) masks.emplace_back("0." + std::string(static_cast<std::size_t>(std::max(d.decimals, 0)), '#'));
    std::string text, plain;
    const std::string timeMask = formats.timeFormat, dateTimeMask = formats.dateTimeFormat;
    // Returns the exception for the caller to throw; the field is described as N(20,4), or C(10)
    // when it has no decimals.
    const auto tooWide = [&](const ExportField& f, std::int64_t row, const std::string& text, const DbfField& d) {
        std::string m = "Field ";
        m += f.name;
        m += ", row ";
        m += std::to_string(row);
        m += ": the value ";
        m += text;
        m += " does not fit the dBASE field ";
        m += d.type;
        m += '(';
        m += std::to_string(d.length);
        if (d.decimals) {
            m += ',';
            m += std::to_string(d.decimals);
        }
        m += ')';
        return ExportError(m);
    };
    while (source.next(row_)) {
        const std::int64_t recNo = source.recNo();
        // Every path through the field loop either writes one value, blanks included, or throws; a
        // skipped field would shift the rest of the record.
        table.beginRecord();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const ExportField& f = fields[positions[i]];
            const ExportValue& v = row_[positions[i]];
            const DbfField& d = made[i];
            const auto width = static_cast<std::size_t>(d.length);
            if (v.isNull()) {
                if (d.type == 'L') table.writeValue(i, "?");
                else table.writeBlank(i);
                continue;
            }
            switch (d.type) {
                case 'M':
                    // Blob bytes go in unconverted; anything else is turned into text in the code
                    // page.
                    text = f.kind == FieldKind::Blob ? v.text
                           : v.kind == ExportValue::Kind::Text ? cp.convertValue(v.text, f.name, recNo)
                                                               : cp.convertValue(PlainText(f, v), f.name, recNo);
                    // DbfFile ends a memo with two 0x1A bytes, so one inside the text would end it
                    // early for a reader.
                    if (text.find('\x1A') != std::string::npos)
                        throw ExportError("Field " + f.name + ", row " + std::to_string(recNo) +
                                          ": a dBASE memo cannot hold the byte 0x1A");
                    table.writeValue(i, text);
                    continue;
                case 'L':
                    table.writeValue(i, v.kind == ExportValue::Kind::Boolean ? (v.boolean ? "T" : "F") : "?");
                    continue;
                case 'D':
                    if (v.kind == ExportValue::Kind::DateTime) table.writeValue(i, DateText(v.date));
                    else table.writeBlank(i);
                    continue;
                case 'N':
                    NumberText(text, v, d.decimals, masks[i]);
                    // writeValue() cuts at the field's width silently, so the check has to come
                    // first; it also pads on the right, hence the alignment here.
                    if (text.size() > width) throw tooWide(f, recNo, text, d);
                    RightAlign(text, width);
                    break;
                default: {
                    static const std::string kNoMask;
                    // An empty mask makes AppendDateTimeText() write its ISO-like form.
                    const std::string& mask = f.kind == FieldKind::Time       ? timeMask
                                              : f.kind == FieldKind::DateTime ? dateTimeMask
                                                                              : kNoMask;
                    plain.clear();
                    if (f.isDateTime() && v.kind == ExportValue::Kind::DateTime) AppendDateTimeText(plain, f.kind, mask, v.date, v.time);
                    else if (v.kind != ExportValue::Kind::Text) AppendPlainText(plain, f, v);
                    // A text value is viewed in place without a copy; the view must not outlive
                    // this row or a change to plain.
                    const std::string_view utf8 = v.kind == ExportValue::Kind::Text ? std::string_view(v.text) : plain;
                    cp.convertValue(utf8, f.name, recNo, text);
                    // The width counts bytes after conversion, so a Cyrillic letter takes one in
                    // CP1251 though two in UTF-8. The message quotes the UTF-8 text.
                    if (text.size() > width) throw tooWide(f, recNo, "\"" + std::string(utf8) + "\"", d);
                }
            }
            table.writeValue(i, text);
        }
        // A stop is noticed after a whole record, and the table is still finished with the records
        // written so far.
        if (recordDone(source)) {
            if (onStopExport) onStopExport();
            break;
        }
    }
    table.finish();
}

}  // namespace tarnwick::exporting
