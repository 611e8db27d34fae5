/*
 * Holds one database value in a variant and converts it between kinds, on top of exact decimal
 * arithmetic and the text forms of dates and times. The factories choose the variant's
 * alternative; the typed reads switch on its index, convert where they can and otherwise raise an
 * Error. NULL raises too, except in asText and toString, which give an empty string. The parse
 * functions report bad input as nullopt, and the Value methods turn that into an Error quoting the
 * text.
 */
#include "fbapi/value.h"

#include "fbapi/calendar.h"

#include "fbapi/error.h"
#include "fbapi/text_util.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace fbapi {

namespace {

// The order must match both Value::Storage and Value::Kind, because kind() casts the variant's
// index straight to Kind. Text and bytes are both std::string, so the alternatives have to be
// reached by index and not by type.
enum Index { kNull, kBool, kInt, kDouble, kText, kBytes, kDate, kTime, kTimestamp, kArray };

// kPow10[n] is 10 to the power n; 10^18 is the largest that fits in 64 signed bits, so an index
// above 18 must be kept out.
constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000};

// Returns the error instead of throwing it, so that callers write throw themselves and their
// switch branches visibly end there.
Error conversionError(const char* from, const char* to) {
    return Error(std::string("Cannot convert a ") + from + " value to " + to);
}

const char* kindName(Value::Kind k) {
    // Indexed by Kind, so a new kind needs its name at the same position.
    static const char* names[] = {"NULL", "boolean", "integer", "floating", "text", "binary", "date", "time", "timestamp", "array"};
    return names[static_cast<int>(k)];
}

// Reads digits [p, end) as a number of at most maxDigits digits.
bool readNumber(std::string_view s, std::size_t& p, int minDigits, int maxDigits, int& out) {
    int n = 0, v = 0;
    while (p < s.size() && n < maxDigits && s[p] >= '0' && s[p] <= '9') v = v * 10 + (s[p++] - '0'), ++n;
    // out is set even when too few digits were found, so callers must test the result first.
    // Digits beyond maxDigits stay unread, and the caller's next check for a separator or the end
    // refuses them.
    out = v;
    return n >= minDigits;
}

}  // namespace

// ---- Decimal ----

std::string Decimal::toString() const {
    const bool negative = value < 0;
    // Through unsigned so that INT64_MIN keeps its digits.
    std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    const int fraction = -scale;
    if (fraction > 0) {
        // Pads so that at least one digit stands before the point: 5 at scale -2 becomes "005",
        // then "0.05".
        if (static_cast<int>(digits.size()) <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
        digits.insert(digits.size() - fraction, 1, '.');
    } else if (fraction < 0) {
        // A positive scale appends zeros, so 5 at scale 2 gives "500", while zero stays "0".
        if (magnitude != 0) digits.append(-fraction, '0');
    }
    return negative ? "-" + digits : digits;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The limit is tested after each digit, so v is at most 2^63 before the next multiplication
    // and cannot overflow 128 bits. That one value above the int64 maximum is let through for the
    // minimum, and refused further down when there is no minus sign.
    unsigned __int128 v = 0;
    int fraction = 0, digits = 0;
    bool point = false;
    for (char c : s) {
        // A second point falls through to the digit test and is refused.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
        ++digits;
        if (point) ++fraction;
    }
    // Refuses "", "-" and ".", while "5." and ".5" pass. Trailing zeros count as fraction digits
    // and are kept: "1.50" gives 150 at scale -2.
    if (digits == 0 || fraction > 18) return std::nullopt;
    if (!negative && v > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    Decimal d;
    // Negated in 128 bits, since 2^63 itself has no positive int64 form.
    d.value = negative ? static_cast<std::int64_t>(-static_cast<__int128>(v)) : static_cast<std::int64_t>(v);
    d.scale = -fraction;
    return d;
}

Decimal Decimal::rescaled(int newScale) const {
    if (newScale == scale) return *this;
    if (newScale < scale) {
        const int up = scale - newScale;
        // Adding digits is exact or raises. Testing after each step keeps r within ten times the
        // int64 range, so the 128-bit product cannot overflow.
        __int128 r = value;
        for (int i = 0; i < up; ++i) {
            r *= 10;
            if (r > std::numeric_limits<std::int64_t>::max() || r < std::numeric_limits<std::int64_t>::min())
                throw Error("Numeric value " + toString() + " out of range for scale " + std::to_string(newScale),
                            -413, isc_arith_except);
        }
        return {static_cast<std::int64_t>(r), newScale};
    }
    const int down = newScale - scale;
    if (down > 18) return {0, newScale};
    const std::int64_t div = kPow10[down];
    // Division cuts toward zero and rem takes the sign of value. Taking 125 from scale -2 to -1
    // gives q 12 and rem 5, a tie, so the result is 13; -125 gives -13.
    std::int64_t q = value / div;
    const std::int64_t rem = value % div;
    // Half away from zero, compared without overflow.
    if (rem != 0 && (rem > 0 ? rem : -rem) >= div - (rem > 0 ? rem : -rem)) q += value < 0 ? -1 : 1;
    return {q, newScale};
}

// ---- dates and times ----

std::string formatDate(const Date& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

std::string formatTime(const Time& t) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d.%04d", t.hour, t.minute, t.second, t.fraction);
    return b;
}

std::string formatTimestamp(const Timestamp& ts) { return formatDate(ts.date) + " " + formatTime(ts.time); }

std::optional<Date> parseDate(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t p = 0;
    Date d;
    // The order of the tests matters: p is compared with the size before s[p++] reads the
    // separator and steps past it.
    if (!readNumber(s, p, 1, 4, d.year) || p >= s.size() || s[p++] != '-') return std::nullopt;
    if (!readNumber(s, p, 1, 2, d.month) || p >= s.size() || s[p++] != '-') return std::nullopt;
    // p must have reached the end, so text after the day is refused, and isValidDate has the last
    // word on the three numbers.
    if (!readNumber(s, p, 1, 2, d.day) || p != s.size() || !isValidDate(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

std::optional<Time> parseTime(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t p = 0;
    Time t;
    if (!readNumber(s, p, 1, 2, t.hour) || p >= s.size() || s[p++] != ':') return std::nullopt;
    // Minutes and seconds need exactly two digits, whereas the hour may have one: "8:05" passes
    // and "8:5" does not.
    if (!readNumber(s, p, 2, 2, t.minute)) return std::nullopt;
    if (p < s.size() && s[p] == ':') {
        ++p;
        if (!readNumber(s, p, 2, 2, t.second)) return std::nullopt;
        if (p < s.size() && s[p] == '.') {
            ++p;
            const std::size_t start = p;
            int f = 0;
            if (!readNumber(s, p, 1, 4, f)) return std::nullopt;
            // Scales a short fraction up to 1/10000 s: ".5" reads as 5 and is multiplied three
            // times to 5000, while ".0005" stays 5.
            for (std::size_t n = p - start; n < 4; ++n) f *= 10;
            t.fraction = f;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;  // finer than 1/10000 s is cut
        }
    }
    if (p != s.size() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::optional<Timestamp> parseTimestamp(std::string_view text) {
    // Trimming comes first, or a blank after a lone date would be taken for the separator and the
    // empty time refused.
    std::string_view s = trim(text);
    const auto sep = s.find_first_of(" T");
    if (sep == std::string_view::npos) {
        auto d = parseDate(s);
        if (!d) return std::nullopt;
        // A date without a time means midnight, the default of Time.
        return Timestamp{*d, {}};
    }
    auto d = parseDate(s.substr(0, sep));
    auto t = parseTime(s.substr(sep + 1));
    if (!d || !t) return std::nullopt;
    return Timestamp{*d, *t};
}

// ---- Value ----

Value Value::boolean(bool v) { Value r; r.v_.emplace<kBool>(v); return r; }
Value Value::integer(std::int64_t v, int scale) { Value r; r.v_.emplace<kInt>(Decimal{v, scale}); return r; }
Value Value::decimal(Decimal d) { Value r; r.v_.emplace<kInt>(d); return r; }
Value Value::floating(double v) { Value r; r.v_.emplace<kDouble>(v); return r; }
// emplace names the index because a plain string assignment could not tell text from bytes.
Value Value::text(std::string v) { Value r; r.v_.emplace<kText>(std::move(v)); return r; }
Value Value::bytes(std::string v) { Value r; r.v_.emplace<kBytes>(std::move(v)); return r; }
Value Value::date(Date v) { Value r; r.v_.emplace<kDate>(v); return r; }
Value Value::time(Time v) { Value r; r.v_.emplace<kTime>(v); return r; }
Value Value::timestamp(Timestamp v) { Value r; r.v_.emplace<kTimestamp>(v); return r; }
Value Value::array(std::shared_ptr<const ArrayData> v) {
    Value r;
    // A null pointer gives a NULL value, so asArray and toString can dereference the pointer
    // without a test of their own.
    if (v) r.v_.emplace<kArray>(std::move(v));
    return r;
}

Value::Kind Value::kind() const { return static_cast<Kind>(v_.index()); }

bool Value::asBool() const {
    switch (v_.index()) {
        case kBool: return std::get<kBool>(v_);
        case kInt: return std::get<kInt>(v_).value != 0;
        case kDouble: return std::get<kDouble>(v_) != 0;
        case kText: {
            // Case and surrounding blanks are ignored, so " true " is accepted; words such as
            // "yes" raise.
            const std::string t = upper(trim(std::get<kText>(v_)));
            if (t == "TRUE" || t == "1") return true;
            if (t == "FALSE" || t == "0") return false;
            throw Error("\"" + std::get<kText>(v_) + "\" is not a boolean value");
        }
        default: throw conversionError(kindName(kind()), "boolean");
    }
}

std::int64_t Value::asInt64() const {
    switch (v_.index()) {
        case kBool: return std::get<kBool>(v_) ? 1 : 0;
        // Rounds when there are fraction digits: 2.5 gives 3 and -2.5 gives -3.
        case kInt: return std::get<kInt>(v_).rescaled(0).value;
        case kDouble: {
            const double d = std::get<kDouble>(v_);
            if (!(d > -9.3e18 && d < 9.3e18)) throw Error("Floating value out of integer range", -413, isc_arith_except);
            return std::llround(d);
        }
        // Goes through Decimal, so "12.5" gives 13, and "1e3" raises because Decimal::parse takes
        // no exponent.
        case kText: return asDecimal().rescaled(0).value;
        default: throw conversionError(kindName(kind()), "integer");
    }
}

Decimal Value::asDecimal() const {
    switch (v_.index()) {
        case kBool: return {std::get<kBool>(v_) ? 1 : 0, 0};
        case kInt: return std::get<kInt>(v_);
        case kDouble: {
            char b[400];
            // Fixed notation avoids the exponent that Decimal::parse refuses, and to_chars writes
            // the shortest digits that identify the double, so 0.1 becomes 1 at scale -1. Infinity
            // and NaN come out as words, fail to parse and end in the Error below.
            auto [p, ec] = std::to_chars(b, b + sizeof b, std::get<kDouble>(v_), std::chars_format::fixed);
            if (ec == std::errc()) {
                std::string_view s(b, p - b);
                // Keep at most 18 fraction digits; more would not fit a Decimal anyway.
                if (auto dot = s.find('.'); dot != std::string_view::npos && s.size() - dot - 1 > 18)
                    s = s.substr(0, dot + 19);
                if (auto d = Decimal::parse(s)) return *d;
            }
            throw Error("Floating value out of numeric range", -413, isc_arith_except);
        }
        case kText: {
            if (auto d = Decimal::parse(std::get<kText>(v_))) return *d;
            throw Error("\"" + std::get<kText>(v_) + "\" is not a number", -413, isc_arith_except);
        }
        default: throw conversionError(kindName(kind()), "numeric");
    }
}

double Value::asDouble() const {
    switch (v_.index()) {
        case kBool: return std::get<kBool>(v_) ? 1 : 0;
        case kInt: {
            const Decimal& d = std::get<kInt>(v_);
            // Through text, so that 0.1 (1, -1) is the nearest double, not 1 * 0.1.
            if (d.scale == 0) return static_cast<double>(d.value);
            const std::string s = d.toString();
            double r = 0;
            std::from_chars(s.data(), s.data() + s.size(), r);
            return r;
        }
        case kDouble: return std::get<kDouble>(v_);
        case kText: {
            // Unlike asDecimal, this read accepts an exponent: "1e3" gives 1000. The whole trimmed
            // text must be used up, so "12abc" raises.
            std::string_view s = trim(std::get<kText>(v_));
            if (!s.empty() && s.front() == '+') s.remove_prefix(1);
            double r = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
            if (ec != std::errc() || p != s.data() + s.size() || s.empty())
                throw Error("\"" + std::get<kText>(v_) + "\" is not a number", -413, isc_arith_except);
            return r;
        }
        default: throw conversionError(kindName(kind()), "floating");
    }
}

std::string Value::asText() const { return toString(); }

// The reference points into this Value, so it must not be used after the Value is destroyed or
// assigned to.
const std::string& Value::bytesRef() const {
    if (v_.index() == kText) return std::get<kText>(v_);
    if (v_.index() == kBytes) return std::get<kBytes>(v_);
    throw conversionError(kindName(kind()), "bytes");
}

Date Value::asDate() const {
    switch (v_.index()) {
        case kDate: return std::get<kDate>(v_);
        case kTimestamp: return std::get<kTimestamp>(v_).date;
        case kText:
            // parseTimestamp also takes a lone date, so both "2024-01-31" and "2024-01-31 10:00"
            // give the date.
            if (auto ts = parseTimestamp(std::get<kText>(v_))) return ts->date;
            throw Error("\"" + std::get<kText>(v_) + "\" is not a date");
        default: throw conversionError(kindName(kind()), "date");
    }
}

Time Value::asTime() const {
    switch (v_.index()) {
        case kTime: return std::get<kTime>(v_);
        case kTimestamp: return std::get<kTimestamp>(v_).time;
        case kText:
            // A bare time is tried first because parseTimestamp needs a date. A text holding a
            // lone date therefore gives midnight.
            if (auto t = parseTime(std::get<kText>(v_))) return *t;
            if (auto ts = parseTimestamp(std::get<kText>(v_))) return ts->time;
            throw Error("\"" + std::get<kText>(v_) + "\" is not a time");
        default: throw conversionError(kindName(kind()), "time");
    }
}

Timestamp Value::asTimestamp() const {
    switch (v_.index()) {
        case kTimestamp: return std::get<kTimestamp>(v_);
        case kDate: return {std::get<kDate>(v_), {}};
        case kText:
            if (auto ts = parseTimestamp(std::get<kText>(v_))) return *ts;
            throw Error("\"" + std::get<kText>(v_) + "\" is not a timestamp");
        default: throw conversionError(kindName(kind()), "timestamp");
    }
}

const ArrayData& Value::asArray() const {
    if (v_.index() != kArray) throw conversionError(kindName(kind()), "array");
    // The elements are shared, not copied; the reference holds as long as some Value or other
    // owner keeps the array alive.
    return *std::get<kArray>(v_);
}

std::string Value::toString() const {
    switch (v_.index()) {
        case kNull: return {};
        case kBool: return std::get<kBool>(v_) ? "TRUE" : "FALSE";
        case kInt: return std::get<kInt>(v_).toString();
        case kDouble: {
            char b[64];
            // Writes the shortest text that reads back as the same double, which may use an
            // exponent.
            auto [p, ec] = std::to_chars(b, b + sizeof b, std::get<kDouble>(v_));
            return std::string(b, ec == std::errc() ? p : b);
        }
        case kText: return std::get<kText>(v_);
        // Bytes are returned raw, with no hex form, so the result may hold zeros or unprintable
        // characters.
        case kBytes: return std::get<kBytes>(v_);
        case kDate: return formatDate(std::get<kDate>(v_));
        case kTime: return formatTime(std::get<kTime>(v_));
        case kTimestamp: return formatTimestamp(std::get<kTimestamp>(v_));
        case kArray: {
            std::string r = "[";
            const auto& a = *std::get<kArray>(v_);
            // Elements are listed flat in stored order, without bounds. A NULL element leaves a
            // gap, as in "[1, , 3]".
            for (std::size_t i = 0; i < a.elements.size(); ++i) r += (i ? ", " : "") + a.elements[i].toString();
            return r + "]";
        }
    }
    return {};
}

bool Value::operator==(const Value& other) const {
    if (v_.index() == kInt && other.v_.index() == kInt) {
        const Decimal& a = std::get<kInt>(v_);
        const Decimal& b = std::get<kInt>(other.v_);
        // Decimals are compared by amount, unlike Decimal's own ==: for 15 at scale -1 and 150 at
        // scale -2 the common scale is -2, x becomes 150 and the two are equal. The 128-bit type
        // leaves room for the multiplications.
        const int scale = std::min(a.scale, b.scale);
        __int128 x = a.value, y = b.value;
        for (int i = a.scale; i > scale; --i) x *= 10;
        for (int i = b.scale; i > scale; --i) y *= 10;
        return x == y;
    }
    // Compares bounds and contents; the variant's own == would compare the pointers, making equal
    // arrays held separately differ.
    if (v_.index() == kArray && other.v_.index() == kArray) {
        const auto& a = asArray();
        const auto& b = other.asArray();
        return a.bounds == b.bounds && a.elements == b.elements;
    }
    // Here the kinds must match, so integer 1 and floating 1.0 differ. Two NULLs are equal, unlike
    // in SQL.
    return v_ == other.v_;
}

}  // namespace fbapi
