#pragma once
// An exact decimal number: a 64-bit count of units of 10^-scale (NUMERIC and DECIMAL of the server).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::block {

struct Decimal {
    static constexpr int kMaxScale = 18;

    std::int64_t units = 0;
    int scale = 0;  // 0 to kMaxScale

    double toDouble() const;
    // "-12.3400": every digit of the scale is written, "." as separator.
    std::string toText() const;
    // The same number with another scale; nothing when it does not fit (or digits would be lost and
    // rounding is off). Rounds half away from zero when the scale gets smaller.
    std::optional<Decimal> rescaled(int newScale) const;
    // The integer part, rounded half away from zero.
    std::int64_t rounded() const;

    // A plain decimal text ("-12.34", "5", ".5"); nothing when the text is no such number or does not fit.
    static std::optional<Decimal> parse(std::string_view text);
};

std::int64_t pow10(int n);  // 10^n for n of 0 to 18

// Exact arithmetic; nothing when the result does not fit 64 bits at the needed scale.
std::optional<Decimal> add(const Decimal& a, const Decimal& b);
std::optional<Decimal> subtract(const Decimal& a, const Decimal& b);
std::optional<Decimal> multiply(const Decimal& a, const Decimal& b);
// -1, 0 or 1.
int compare(const Decimal& a, const Decimal& b);

}  // namespace tarnwick::block
