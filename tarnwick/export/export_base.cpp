#include "tarnwick/export/export_base.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/output_file.h"

#include "tarnwick/engine/date_format.h"
#include "tarnwick/engine/number_format.h"
#include "tarnwick/engine/number_text.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cstdlib>

namespace tarnwick::exporting {

namespace {

std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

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
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(line).substr(0, eq));
    value = Trim(std::string_view(line).substr(eq + 1));
    return true;
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string ExactText(std::int64_t units, int scale) {
    const bool minus = units < 0;
    const std::uint64_t u = minus ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string digits = std::to_string(u);
    const auto places = static_cast<std::size_t>(std::max(scale, 0));
    if (places > 0 && digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
    std::string out;
    out.reserve(digits.size() + 2);
    if (minus) out += '-';
    out.append(digits, 0, digits.size() - places);
    if (places > 0) {
        out += '.';
        out.append(digits, digits.size() - places, places);
    }
    return out;
}

double NumberOf(const ExportValue& v) {
    switch (v.kind) {
        case ExportValue::Kind::Boolean: return v.boolean ? 1 : 0;
        case ExportValue::Kind::Integer: return static_cast<double>(v.integer);
        case ExportValue::Kind::Exact: return std::strtod(ExactText(v.integer, v.scale).c_str(), nullptr);
        case ExportValue::Kind::Real: return v.real;
        case ExportValue::Kind::Text: return numtext::parseDouble(v.text).value_or(0);
        case ExportValue::Kind::DateTime: return SerialOf(v.date, v.time);
        default: return 0;
    }
}

double SerialOf(const fbapi::Date& d, const fbapi::Time& t) {
    const double days = static_cast<double>(DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1899, 12, 30));
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction / 10000.0;
    return days + seconds / 86400.0;
}

namespace {

char* Digits(char* p, int v, int width) {
    if (v < 0) {  // not from Firebird; kept readable
        *p++ = '-';
        v = -v;
    }
    char b[12];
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

std::string DateTimeText(FieldKind kind, const std::string& mask, const fbapi::Date& d, const fbapi::Time& t) {
    if (!mask.empty()) return FormatDateTime(mask, d, t);
    char b[64];
    char* p = b;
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
    return std::string(b, p);
}

std::string PlainText(const ExportField& f, const ExportValue& v) {
    switch (v.kind) {
        case ExportValue::Kind::Null: return {};
        case ExportValue::Kind::Boolean: return v.boolean ? "True" : "False";
        case ExportValue::Kind::Integer: return std::to_string(v.integer);
        case ExportValue::Kind::Exact: return ExactText(v.integer, v.scale);
        case ExportValue::Kind::Real: return numtext::general(v.real);
        case ExportValue::Kind::Text: return v.text;
        case ExportValue::Kind::DateTime:
            return DateTimeText(f.isDateTime() ? f.kind : FieldKind::DateTime, {}, v.date, v.time);
    }
    return {};
}

bool Export::isExported(const ExportField& f) const {
    if (!f.visible || f.kind == FieldKind::Blob) return false;
    return f.kind != FieldKind::Memo || exportMemos;
}

bool Export::execute(RowSource* source) {
    if (fileName.empty()) throw ExportError("Invalid file name!");
    if (!source) throw ExportError("Dataset not assigned!");
    exported_.clear();
    outputCaptions_.clear();
    const auto& fields = source->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!isExported(fields[i])) continue;
        exported_.push_back(static_cast<int>(i));
        std::string caption = fields[i].displayName();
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
    if (onRecordExported) onRecordExported(source.recNo());
    if (!stopRequested) return false;
    stopRequested = false;
    return true;
}

void Export::finishRun(OutputFile& out, bool stopped) {
    if (stopped && onStopExport) onStopExport();
    out.commit();
    if (!stopped && onEndExport) onEndExport();
}

std::optional<std::string> Export::userFormat(const std::string& name) const {
    for (const std::string& line : userFormats) {
        std::string key, value;
        if (SplitItem(line, key, value) && SameText(key, name)) return value;
    }
    return std::nullopt;
}

std::string Export::valueText(const ExportField& f, const ExportValue& v, const std::string& key) const {
    if (v.isNull()) return {};
    const std::optional<std::string> user = userFormats.empty() ? std::nullopt : userFormat(key);
    switch (f.kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            if (!user && v.kind == ExportValue::Kind::Integer && formats.integerFormat == "0")
                return std::to_string(v.integer);
            return formatFloat(user ? *user : formats.integerFormat, NumberOf(v));
        case FieldKind::Float:
            if (v.kind == ExportValue::Kind::Real || v.kind == ExportValue::Kind::Integer)
                return formatFloat(user ? *user : formats.floatFormat, NumberOf(v));
            break;
        case FieldKind::Date:
        case FieldKind::Time:
        case FieldKind::DateTime:
            if (v.kind == ExportValue::Kind::DateTime) {
                const std::string& mask = user ? *user
                                          : f.kind == FieldKind::Date ? formats.dateFormat
                                          : f.kind == FieldKind::Time ? formats.timeFormat
                                                                      : formats.dateTimeFormat;
                return DateTimeText(f.kind, mask, v.date, v.time);
            }
            break;
        default: break;
    }
    return PlainText(f, v);
}

}  // namespace tarnwick::exporting
