#include "tarnwick/block/runtime/decimal.h"

#include <cstdlib>
#include <algorithm>
#include <limits>

namespace tarnwick::block {

using Wide = __int128;

std::int64_t pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

namespace {

Wide widePow10(int n) {
    Wide r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

std::optional<Decimal> fromWide(Wide units, int scale) {
    if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Decimal{static_cast<std::int64_t>(units), scale};
}

// Divides by 10^n, rounding half away from zero.
Wide divRound(Wide v, int n) {
    if (n <= 0) return v;
    const Wide d = widePow10(n);
    Wide q = v / d;
    // The remainder takes the sign of v, hence the two tests: 125 with n = 1 gives 12 rest 5 and
    // becomes 13, -125 gives -12 rest -5 and becomes -13.
    const Wide r = v % d;
    if (r * 2 >= d) ++q;
    else if (r * 2 <= -d) --q;
    return q;
}

}  // namespace

double Decimal::toDouble() const {
    return static_cast<double>(units) / static_cast<double>(pow10(scale));
}

std::string Decimal::toText() const {
    const bool negative = units < 0;
    // Work on the magnitude in 128 bits so that INT64_MIN has one.
    Wide mag = units;
    if (negative) mag = -mag;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
        mag /= 10;
    } while (mag != 0);
    if (scale > 0) {
        // Pads to one digit more than the scale, so that a zero stands before the point: units -5
        // with scale 1 go from "5" to "05" and come out as "-0.5".
        if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

std::optional<Decimal> Decimal::rescaled(int newScale) const {
    if (newScale < 0 || newScale > kMaxScale) return std::nullopt;
    if (newScale >= scale) return fromWide(static_cast<Wide>(units) * widePow10(newScale - scale), newScale);
    return fromWide(divRound(units, scale - newScale), newScale);
}

std::int64_t Decimal::rounded() const {
    return static_cast<std::int64_t>(divRound(units, scale));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Wide units = 0;
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        anyDigit = true;
        if (point) {
            if (scale == kMaxScale) return std::nullopt;
            ++scale;
        }
        units = units * 10 + (c - '0');
        // Stops long texts before units can overflow 128 bits. The bound lies above the 64-bit
        // range, so fromWide still decides, after the sign is applied.
        if (units > (Wide{1} << 64)) return std::nullopt;
    }
    if (!anyDigit) return std::nullopt;
    return fromWide(negative ? -units : units, scale);
}

std::optional<Decimal> add(const Decimal& a, const Decimal& b) {
    // 1.5 + 0.25 meet at scale 2: 150 + 25 units give 1.75.
    const int s = std::max(a.scale, b.scale);
    return fromWide(static_cast<Wide>(a.units) * widePow10(s - a.scale) + static_cast<Wide>(b.units) * widePow10(s - b.scale), s);
}

std::optional<Decimal> subtract(const Decimal& a, const Decimal& b) {
    const int s = std::max(a.scale, b.scale);
    return fromWide(static_cast<Wide>(a.units) * widePow10(s - a.scale) - static_cast<Wide>(b.units) * widePow10(s - b.scale), s);
}

std::optional<Decimal> multiply(const Decimal& a, const Decimal& b) {
    Wide units = static_cast<Wide>(a.units) * b.units;
    int scale = a.scale + b.scale;
    if (scale > Decimal::kMaxScale) {
        // The scales add up, so 10 and 12 places make 22; the last 4 are rounded off to stay
        // within kMaxScale.
        units = divRound(units, scale - Decimal::kMaxScale);
        scale = Decimal::kMaxScale;
    }
    return fromWide(units, scale);
}

int compare(const Decimal& a, const Decimal& b) {
    const int s = std::max(a.scale, b.scale);
    const Wide x = static_cast<Wide>(a.units) * widePow10(s - a.scale);
    const Wide y = static_cast<Wide>(b.units) * widePow10(s - b.scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace tarnwick::block
