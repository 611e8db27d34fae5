/*
 * Turns doubles into text and text into numbers through to_chars and from_chars, which ignore the
 * locale. The general and exponent forms build on the digit string and decimal exponent of
 * decimalDigits, while fixed has its own rounding in roundedMagnitude. The writers send NaN and
 * infinities to one helper before they ask for digits. The parsers trim blanks first and then
 * accept the text only as a whole, so a number with something behind it gives nothing.
 */
#include "tarnwick/engine/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarnwick::numtext {

namespace {

std::string special(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

}  // namespace

// Lets to_chars round and carry, then takes its text apart: 12345 with 3 digits prints as
// "1.23e+04", so out is "123" and exp is 4 + 1 = 5. 9.996 prints as "1.00e+01" and gives "100"
// with exp 2. The sign of v is dropped; callers add it.
void decimalDigits(double v, int digits, std::string& out, int& exp) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, digits - 1);
    std::string_view s(buf, res.ptr - buf);
    const std::size_t e = s.find('e');
    out.clear();
    for (char c : s.substr(0, e))
        if (c != '.') out += c;
    int e10 = 0;
    std::string_view es = s.substr(e + 1);
    // from_chars does not accept a leading plus.
    if (!es.empty() && es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), e10);
    exp = v == 0 ? 0 : e10 + 1;
}

std::string general(double v, int precision) {
    if (!std::isfinite(v)) return special(v);
    if (v == 0) return "0";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    std::string digits;
    int exp;
    decimalDigits(v, precision, digits, exp);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = v < 0 ? "-" : "";
    // exp counts from 0.d1d2..., one more than the exponent written. At precision 15, 1e15 has exp
    // 16 and becomes "1E15"; 0.0001 has exp -3 and stays fixed, 0.00001 has -4 and becomes "1E-5".
    if (exp > precision || exp < -3) {
        out += digits[0];
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out.append("E").append(std::to_string(exp - 1));
        return out;
    }
    if (exp <= 0) {
        // 0.0012 has digits "12" and exp -2, so two zeros go between the point and the digits.
        out += "0." + std::string(-exp, '0') + digits;
    } else if (static_cast<int>(digits.size()) <= exp) {
        // Puts back zeros stripped from a whole number: 1200 has digits "12" and exp 4.
        out += digits + std::string(exp - digits.size(), '0');
    } else {
        out += digits.substr(0, exp) + "." + digits.substr(exp);
    }
    return out;
}

namespace {

// 10^0 .. 10^22, each exact in a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// |v| with `decimals` digits after the point, a half rounded away from zero as people round money
// (the binary value decides: 2.675 is a little below the half and rounds down).
std::string roundedMagnitude(double v, int decimals) {
    char buf[400];
    // Off an exact half the correctly rounded digits are the answer, and far cheaper to print. The
    // half is told exactly: |v| * 10^(decimals+1) is p + err exactly (fma), a half when that sum is
    // an integer ending in 5.
    if (decimals >= 0 && decimals <= 21) {
        // The bound of 21 keeps decimals + 1 inside the table. If a * scale overflows, the
        // remainder below is NaN, which differs from 5, so such a value takes the quick path.
        const double a = std::fabs(v), scale = kPowersOfTen[decimals + 1], p = a * scale;
        const double err = std::fma(a, scale, -p);
        // Adding 20 keeps the sum of the two remainders positive, so the outer fmod gives the last
        // digit of p + err. 0.125 to 2 places gives 125 and goes on as a half; 2.675 gives 2675
        // with a small negative err and is printed at once.
        if (std::trunc(err) != err || std::fmod(std::fmod(p, 10) + std::fmod(err, 10) + 20, 10) != 5) {
            const auto fast = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, decimals);
            return std::string(buf, fast.ptr);
        }
    }
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals + 20);
    std::string s(buf, res.ptr);
    const std::size_t point = s.find('.');
    const char next = s[point + decimals + 1];
    // next was read before this cut. With no decimals the point goes as well: 2.5 leaves "2" and
    // next '5', which then gives "3".
    s.resize(decimals ? point + decimals + 1 : point);
    if (next >= '5') {
        std::size_t i = s.size();
        while (i-- > 0) {
            if (s[i] == '.') continue;
            if (s[i] == '9') {
                s[i] = '0';
                continue;
            }
            ++s[i];
            break;
        }
        // i has wrapped round only if the carry ran through every digit: 9.5 to 0 places turns "9"
        // into "0" and then "10".
        if (i == static_cast<std::size_t>(-1)) s.insert(0, 1, '1');
    }
    return s;
}

}  // namespace

std::string fixed(double v, int decimals, bool thousands) {
    if (!std::isfinite(v)) return special(v);
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    std::string s = roundedMagnitude(v, decimals);
    // A value that rounds to zero is written without its sign.
    if (v < 0 && s.find_first_not_of("0.") != std::string::npos) s.insert(0, 1, '-');
    if (!thousands) return s;
    const std::size_t start = s[0] == '-' ? 1 : 0;
    std::size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    // Works from the right, so an insertion does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. start keeps a comma from following the sign directly,
    // as in "-,123".
    for (std::size_t i = end; i > start + 3; i -= 3) s.insert(i - 3, 1, ',');
    return s;
}

// Unlike general, keeps trailing zeros: 1200 with precision 3 and expDigits 3 is "1.20E+003".
std::string exponent(double v, int precision, int expDigits) {
    if (!std::isfinite(v)) return special(v);
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    std::string digits;
    int exp;
    decimalDigits(v, precision, digits, exp);
    std::string out = v < 0 ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) out.append(".").append(digits, 1);
    // decimalDigits reports exp 0 for zero, so exp - 1 would write E-1.
    const int e = v == 0 ? 0 : exp - 1;
    std::string es = std::to_string(std::abs(e));
    if (static_cast<int>(es.size()) < expDigits) es.insert(0, expDigits - es.size(), '0');
    out += e < 0 ? "E-" : "E+";
    return out + es;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// The sign comes before the "$": "-$1F" is -31. The magnitude is read unsigned, where from_chars
// takes no minus, so a second sign as in "--5" fails.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t mag = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), mag, base);
    // Fails on overflow of 64 bits as well as on leftover text, as in "12a".
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    if (base == 16 && !negative) return static_cast<std::int64_t>(mag);  // $FFFFFFFFFFFFFFFF is -1
    if (negative) {
        // The negative side reaches one further: 9223372036854775808 is allowed here, and the
        // unsigned 0 - mag turns it into INT64_MIN.
        if (mag > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
        return static_cast<std::int64_t>(0 - mag);
    }
    if (mag > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(mag);
}

std::optional<double> parseDouble(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return std::nullopt;
    // from_chars takes no "inf" or "nan" from us: only digits, point and exponent.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return std::nullopt;
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // A value outside the range of a double, such as "1E999", gives nothing rather than infinity.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace tarnwick::numtext
