#pragma once
// Numbers written as text, always with "." as the decimal separator.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::numtext {

// The shortest form with up to `precision` significant digits: fixed ("0.0001", "123.5") unless the
// exponent is precision or more or below -4, then scientific ("1E20", "1.5E-5").
std::string general(double v, int precision = 15);
// `decimals` digits after the point, optionally with "," between groups of three integer digits.
std::string fixed(double v, int decimals, bool thousands = false);
// "d.ddd" with `precision` significant digits, "E", the sign and at least `expDigits` exponent digits.
std::string exponent(double v, int precision, int expDigits);

// Digits and exponent of v rounded to `digits` significant digits: v = 0.d1d2d3... * 10^exp.
// digits must be 1 to 17; the text holds exactly `digits` digits.
void decimalDigits(double v, int digits, std::string& out, int& exp);

// A whole decimal number ("-12", "+7"); also "$1F" in hexadecimal. Nothing for any other text or
// when it does not fit 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);
// A decimal number with optional point and exponent ("1.5", "-2E3", ".5"); nothing otherwise.
std::optional<double> parseDouble(std::string_view text);
// The text without leading and trailing blanks and control characters.
std::string_view trimmed(std::string_view text);

}  // namespace tarnwick::numtext
