/*
 * Holds what the export formats share: turning values into text or numbers, and the frame around a
 * run. execute() checks its input, picks the fields and captions, and hands over to run(), which
 * reports each row through recordDone() and may close its file with finishRun(). Values take one
 * of two paths: valueText() applies user and default formats, and falls back on AppendPlainText(),
 * which follows the value's kind alone. The Append functions add to the caller's string so that
 * one buffer can serve many values; the others wrap them and return a new string.
 */
#include "tarnwick/export/export_base.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/output_file.h"

#include "tarnwick/engine/date_format.h"
#include "tarnwick/engine/number_format.h"
#include "tarnwick/engine/number_text.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace tarnwick::exporting {

namespace {

// Days from 1 January 1970 in the Gregorian calendar, negative before it. Years are counted from
// March, which puts the leap day last. For 1970-01-01 the year becomes 1969, era 4, year 369 of
// the era, day 306: 4 * 146097 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    // Rounds down for negative years too, so yoe stays within 0 to 399: year -1 gives era -1 and
    // yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// Copies the stretches between special characters in one piece; from marks the first byte not yet
// copied. With controls set, tabs and line breaks become character references, since an XML reader
// turns raw ones in an attribute into spaces. Bytes of multi-byte UTF-8 characters never match a
// case.
void AppendEscapedMarkup(std::string& out, std::string_view s, bool controls) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char* entity;
        switch (s[i]) {
            case '"': entity = "&quot;"; break;
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '\t': entity = controls ? "&#x9;" : nullptr; break;
            case '\n': entity = controls ? "&#xA;" : nullptr; break;
            case '\r': entity = controls ? "&#xD;" : nullptr; break;
            default: entity = nullptr;
        }
        if (!entity) continue;
        out.append(s, from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(s, from, s.size() - from);
}

std::string EscapeMarkup(std::string_view s, bool controls) {
    std::string out;
    out.reserve(s.size());
    AppendEscapedMarkup(out, s, controls);
    return out;
}

bool SplitItem(const std::string& line, std::string& key, std::string& value) {
    // Only the first equals sign splits, so a value may contain more of them: "Total = a=b" gives
    // Total and a=b. Without one, key and value are left as they were.
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(line).substr(0, eq));
    value = Trim(std::string_view(line).substr(eq + 1));
    return true;
}

// Counts code points by skipping continuation bytes (10xxxxxx): four Cyrillic letters in eight
// bytes give 4. The text is not checked for validity.
std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Writes units divided by ten to the power of scale, with every decimal place kept: 12345 with
// scale 2 gives 123.45, and 1200 gives 12.00. A scale of zero or less writes the units as they
// are.
void AppendExactText(std::string& out, std::int64_t units, int scale) {
    const bool minus = units < 0;
    // Negated as unsigned, because the smallest 64-bit value has no positive counterpart in the
    // signed type.
    const std::uint64_t u = minus ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    char b[24];
    const auto n = static_cast<std::size_t>(std::to_chars(b, b + sizeof b, u).ptr - b);
    const std::string_view digits(b, n);
    const auto places = static_cast<std::size_t>(std::max(scale, 0));
    if (minus) out += '-';
    if (places == 0) {
        out += digits;
        return;
    }
    // Too few digits to reach the point: -5 with scale 3 gives a minus sign, "0.", two zeros and
    // the 5, so -0.005.
    if (n <= places) {
        out += "0.";
        out.append(places - n, '0');
        out += digits;
        return;
    }
    out += digits.substr(0, n - places);
    out += '.';
    out += digits.substr(n - places);
}

std::string ExactText(std::int64_t units, int scale) {
    std::string out;
    AppendExactText(out, units, scale);
    return out;
}

namespace {

// 10^0 .. 10^22, each exact in a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest the decimal that ExactText writes. When the units and the power of ten are
// both exact in a double, their quotient is that double: IEEE division rounds correctly.
double ExactNumber(std::int64_t units, int scale) {
    // Up to 2^53 every integer is exact in a double, and the table of powers ends at 22.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if (units >= -kExact && units <= kExact && scale <= 22)
        return scale <= 0 ? static_cast<double>(units) : static_cast<double>(units) / kPowersOfTen[scale];
    // Larger units would be rounded once in the cast and again in the division; parsing the
    // decimal text rounds once.
    const std::string text = ExactText(units, scale);
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

}  // namespace

// Null and text that is no number both give 0, so a caller that must tell them apart checks first,
// as valueText() does for null. Integers beyond 2^53 lose their last digits here.
double NumberOf(const ExportValue& v) {
    switch (v.kind) {
        case ExportValue::Kind::Boolean: return v.boolean ? 1 : 0;
        case ExportValue::Kind::Integer: return static_cast<double>(v.integer);
        case ExportValue::Kind::Exact: return ExactNumber(v.integer, v.scale);
        case ExportValue::Kind::Real: return v.real;
        case ExportValue::Kind::Text: return numtext::parseDouble(v.text).value_or(0);
        case ExportValue::Kind::DateTime: return SerialOf(v.date, v.time);
        default: return 0;
    }
}

// Days since 30 December 1899 with the time as a fraction, the serial number spreadsheets use:
// noon on 1970-01-01 is 25569.5. The time is added before that day too, so 06:00 on 1899-12-29 is
// -0.75. t.fraction counts ten-thousandths of a second.
double SerialOf(const fbapi::Date& d, const fbapi::Time& t) {
    const double days = static_cast<double>(DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1899, 12, 30));
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction / 10000.0;
    return days + seconds / 86400.0;
}

namespace {

// Writes at p and returns the position after the last digit; the caller provides the room. width
// is a minimum: 7 with width 2 gives 07, and a longer number is written whole.
char* Digits(char* p, int v, int width) {
    if (v < 0) {  // not from Firebird; kept readable
        *p++ = '-';
        v = -v;
    }
    char b[12];
    // The digits come out lowest first, so they are gathered here and copied in reverse; do-while
    // makes 0 yield one digit.
    int n = 0;
    do {
        b[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i) *p++ = '0';
    while (n > 0) *p++ = b[--n];
    return p;
}

}  // namespace

void AppendDateTimeText(std::string& out, FieldKind kind, const std::string& mask, const fbapi::Date& d,
                        const fbapi::Time& t) {
    // With a mask, kind plays no part; it matters only for the default form below.
    if (!mask.empty()) {
        out += FormatDateTime(mask, d, t);
        return;
    }
    char b[64];
    char* p = b;
    // A date-time at midnight is written as the date alone. The fraction counts here though it is
    // not written: half a second past midnight shows 00:00:00.
    const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0 && t.fraction == 0;
    if (kind != FieldKind::Time) {
        p = Digits(p, d.year, 4);
        *p++ = '-';
        p = Digits(p, d.month, 2);
        *p++ = '-';
        p = Digits(p, d.day, 2);
    }
    if (kind == FieldKind::Time || (kind != FieldKind::Date && !midnight)) {
        if (kind != FieldKind::Time) *p++ = ' ';
        p = Digits(p, t.hour, 2);
        *p++ = ':';
        p = Digits(p, t.minute, 2);
        *p++ = ':';
        p = Digits(p, t.second, 2);
    }
    out.append(b, p);
}

std::string DateTimeText(FieldKind kind, const std::string& mask, const fbapi::Date& d, const fbapi::Time& t) {
    std::string out;
    AppendDateTimeText(out, kind, mask, d, t);
    return out;
}

void AppendPlainText(std::string& out, const ExportField& f, const ExportValue& v) {
    switch (v.kind) {
        case ExportValue::Kind::Null: return;
        case ExportValue::Kind::Boolean: out += v.boolean ? "True" : "False"; return;
        case ExportValue::Kind::Integer: {
            char b[24];
            out.append(b, std::to_chars(b, b + sizeof b, v.integer).ptr);
            return;
        }
        case ExportValue::Kind::Exact: AppendExactText(out, v.integer, v.scale); return;
        case ExportValue::Kind::Real: out += numtext::general(v.real); return;
        case ExportValue::Kind::Text: out += v.text; return;
        case ExportValue::Kind::DateTime:
            // A date-time value in a field of another kind is written in the date-time form, as
            // the field does not say which half matters.
            AppendDateTimeText(out, f.isDateTime() ? f.kind : FieldKind::DateTime, {}, v.date, v.time);
            return;
    }
}

std::string PlainText(const ExportField& f, const ExportValue& v) {
    std::string out;
    AppendPlainText(out, f, v);
    return out;
}

// Decides what execute() lists in exported_: hidden fields and blobs never, memos only on request.
// DbfExport::run() makes its own choice from the source's fields.
bool Export::isExported(const ExportField& f) const {
    if (!f.visible || f.kind == FieldKind::Blob) return false;
    return f.kind != FieldKind::Memo || exportMemos;
}

bool Export::execute(RowSource* source) {
    if (fileName.empty()) throw ExportError("Invalid file name!");
    if (!source) throw ExportError("Dataset not assigned!");
    // Both lists are rebuilt on each call and stay parallel: outputCaptions_[i] belongs to source
    // column exported_[i].
    exported_.clear();
    outputCaptions_.clear();
    const auto& fields = source->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!isExported(fields[i])) continue;
        exported_.push_back(static_cast<int>(i));
        std::string caption = fields[i].displayName();
        // Each line reads "display name=caption" and is matched without regard to case; one
        // without an equals sign is passed over.
        for (const std::string& line : captions) {
            std::string key, value;
            if (SplitItem(line, key, value) && UpperCase(key) == UpperCase(caption)) caption = value;
        }
        outputCaptions_.push_back(caption);
    }
    row_.clear();
    run(*source);
    return true;
}

bool Export::recordDone(RowSource& source) {
    // The handler runs before the flag is read, so a stop it asks for takes effect at this record.
    if (onRecordExported) onRecordExported(source.recNo());
    if (!stopRequested) return false;
    // Reset so that the next export with the same object does not stop after its first record.
    stopRequested = false;
    return true;
}

// A stopped export is still committed. onStopExport comes before the commit, onEndExport after it,
// so the latter is not called when the commit throws.
void Export::finishRun(OutputFile& out, bool stopped) {
    if (stopped && onStopExport) onStopExport();
    out.commit();
    if (!stopped && onEndExport) onEndExport();
}

std::optional<std::string> Export::userFormat(const std::string& name) const {
    for (const std::string& line : userFormats) {
        std::string key, value;
        // The first matching line wins. An empty value is still a match, so "PRICE=" returns an
        // empty format, not nothing.
        if (SplitItem(line, key, value) && SameText(key, name)) return value;
    }
    return std::nullopt;
}

// Keeps one NumberMask per pattern, made at first use, so a column's values share it instead of
// building it each time.
const NumberMask& Export::mask(const std::string& pattern) const {
    for (const NumberMask& m : masks_)
        if (m.pattern() == pattern) return m;
    return masks_.emplace_back(pattern);
}

// Replaces what out held, and leaves it empty for null. A user format found under key takes
// precedence over the default of the field's kind; if the value's kind does not suit the field,
// the plain text is written.
void Export::valueText(const ExportField& f, const ExportValue& v, const std::string& key, std::string& out) const {
    out.clear();
    if (v.isNull()) return;
    const std::optional<std::string> user = userFormats.empty() ? std::nullopt : userFormat(key);
    switch (f.kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            // The format "0" gives the plain digits, so the mask and the way through a double are
            // skipped.
            if (!user && v.kind == ExportValue::Kind::Integer && formats.integerFormat == "0")
                return AppendPlainText(out, f, v);
            return mask(user ? *user : formats.integerFormat).append(out, NumberOf(v));
        case FieldKind::Float:
            if (v.kind == ExportValue::Kind::Real || v.kind == ExportValue::Kind::Integer)
                return mask(user ? *user : formats.floatFormat).append(out, NumberOf(v));
            break;
        case FieldKind::Date:
        case FieldKind::Time:
        case FieldKind::DateTime:
            if (v.kind == ExportValue::Kind::DateTime) {
                const std::string& m = user ? *user
                                       : f.kind == FieldKind::Date ? formats.dateFormat
                                       : f.kind == FieldKind::Time ? formats.timeFormat
                                                                   : formats.dateTimeFormat;
                return AppendDateTimeText(out, f.kind, m, v.date, v.time);
            }
            break;
        // LargeInt and Bcd fields, among others, end up here and get the plain text, so no mask
        // applies to them.
        default: break;
    }
    AppendPlainText(out, f, v);
}

std::string Export::valueText(const ExportField& f, const ExportValue& v, const std::string& key) const {
    std::string out;
    valueText(f, v, key, out);
    return out;
}

}  // namespace tarnwick::exporting
