/*
 * Builds a text from a format string and a list of typed arguments. One left-to-right pass copies
 * plain characters and turns each %-specifier into a piece, which is padded and appended. The
 * variables i (place in the format) and next (argument to take) are shared with the parsing
 * lambdas, so the order in which the parts of a specifier are read decides which argument each one
 * gets. A missing argument or one of the wrong kind throws a BlockError, and no partial text is
 * returned.
 */
#include "tarnwick/block/functions/format_text.h"
#include "tarnwick/block/functions/text_helpers.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/number_text.h"
#include "tarnwick/block/utf8.h"

#include <cctype>
#include <cstdlib>

namespace tarnwick::block {

namespace {

[[noreturn]] void invalid(std::string_view spec) {
    throw BlockError(BlockError::Kind::Format, "Format '" + std::string(spec) + "' invalid or incompatible with argument");
}

[[noreturn]] void missing(std::string_view spec) {
    throw BlockError(BlockError::Kind::Format, "No argument for format '" + std::string(spec) + "'");
}

// Pads with leading zeros and never cuts: "42" with minimum 5 gives "00042". A minimum of -1,
// meaning no precision was given, changes nothing.
std::string digitsWithMinimum(std::string digits, int minimum) {
    if (minimum > 0 && static_cast<int>(digits.size()) < minimum) digits.insert(0, minimum - digits.size(), '0');
    return digits;
}

// A 32-bit argument is narrowed first so that its sign does not spread into the upper half: -1
// gives 4294967295 with is32 set, 18446744073709551615 without.
std::uint64_t unsignedBits(const FormatArg& a) {
    return a.is32 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(a.i)) : static_cast<std::uint64_t>(a.i);
}

}  // namespace

std::string formatText(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char ch = format[i];
        if (ch != '%') {
            out += ch;
            ++i;
            continue;
        }
        const std::size_t specStart = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Reads i when called, so an error quotes the specifier from its "%" through the character
        // reached so far.
        const auto spec = [&] { return format.substr(specStart, i - specStart + 1); };
        // A number or "*"; -1 when neither stands here.
        const auto readNumber = [&]() -> long {
            // A "*" uses up an argument before the value does: "%*.*f" takes width, precision and
            // value, in that order.
            if (i < format.size() && format[i] == '*') {
                ++i;
                if (next >= args.size()) missing(spec());
                const FormatArg& a = args[next++];
                if (a.kind != FormatArg::Kind::Integer) invalid(spec());
                return static_cast<long>(a.i);
            }
            if (i >= format.size() || !std::isdigit(static_cast<unsigned char>(format[i]))) return -1;
            long n = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
                // The cap keeps n from overflowing on long digit runs, while the loop still
                // consumes every digit.
                n = std::min(n * 10 + (format[i] - '0'), 100000L);
                ++i;
            }
            return n;
        };
        // This number may be an argument index or a width; only a following ":" tells which.
        long first = readNumber();
        if (i < format.size() && format[i] == ':') {
            ++i;
            // Later specifiers go on from here: after "%1:d" a plain "%d" takes argument 2. A ":"
            // without a number goes back to argument 0.
            next = first < 0 ? 0 : static_cast<std::size_t>(first);
            first = -1;
        }
        bool left = false;
        // A "-" is accepted only before the width, so it is not looked for once first already
        // holds one.
        if (first < 0 && i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        const long width = first >= 0 ? first : readNumber();
        long precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = readNumber();
            // A bare "." means precision 0, not the type's default.
            if (precision < 0) precision = 0;
        }
        if (i >= format.size()) invalid(format.substr(specStart));
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        if (next >= args.size()) missing(spec());
        const FormatArg& a = args[next++];
        std::string piece;
        switch (type) {
        case 'd':
        case 'u': {
            if (a.kind != FormatArg::Kind::Integer) invalid(spec());
            const bool negative = type == 'd' && a.i < 0;
            // Negating in unsigned arithmetic keeps the lowest 64-bit value valid, whose magnitude
            // does not fit in int64.
            const std::uint64_t mag = type == 'u' ? unsignedBits(a)
                                                  : (negative ? 0 - static_cast<std::uint64_t>(a.i) : static_cast<std::uint64_t>(a.i));
            piece = digitsWithMinimum(std::to_string(mag), static_cast<int>(precision));
            // The sign goes on after the zero padding, so -42 with precision 5 becomes "-00042".
            if (negative) piece.insert(piece.begin(), '-');
            break;
        }
        case 'x':
        case 'p':
            if (a.kind != FormatArg::Kind::Integer) invalid(spec());
            piece = digitsWithMinimum(hexDigits(unsignedBits(a)), type == 'p' ? 8 : static_cast<int>(precision));
            break;
        case 'e':
            if (a.kind != FormatArg::Kind::Real) invalid(spec());
            piece = numtext::exponent(a.d, precision < 0 ? 15 : static_cast<int>(precision), 3);
            break;
        case 'f':
            if (a.kind != FormatArg::Kind::Real) invalid(spec());
            piece = numtext::fixed(a.d, precision < 0 ? 2 : static_cast<int>(precision));
            break;
        case 'g':
            if (a.kind != FormatArg::Kind::Real) invalid(spec());
            piece = numtext::general(a.d, precision < 0 ? 15 : static_cast<int>(precision));
            break;
        case 'n':
        case 'm':
            if (a.kind != FormatArg::Kind::Real) invalid(spec());
            piece = numtext::fixed(a.d, precision < 0 ? 2 : static_cast<int>(precision), true);
            break;
        case 's':
            if (a.kind != FormatArg::Kind::Text) invalid(spec());
            piece = precision >= 0 ? std::string(CodePointSlice(a.s, 0, static_cast<std::size_t>(precision))) : a.s;
            break;
        default:
            invalid(spec());
        }
        ++i;
        // Width counts code points, not bytes, so multi-byte characters do not shorten the
        // padding; a longer piece is kept whole.
        const std::size_t len = CodePointCount(piece);
        if (width > 0 && static_cast<std::size_t>(width) > len) {
            const std::string pad(static_cast<std::size_t>(width) - len, ' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

}  // namespace tarnwick::block
