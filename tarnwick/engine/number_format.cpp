// Number masks of 0 # . , E+ E- and quoted text, independent of the process locale.
#include "tarnwick/engine/number_format.h"
#include "tarnwick/engine/number_text.h"

#include <cmath>
#include <string>
#include <vector>

namespace tarnwick {

namespace {

// Cuts the pattern at each ";" outside quotes, so "0;'a;b'" has two parts. The last part is added
// even when it is empty, so there is at least one. The views point into the pattern and are good
// only as long as it is.
std::vector<std::string_view> sections(std::string_view pattern) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(pattern.substr(start));
    return out;
}

using Layout = NumberMask::Section;

// Counts what one section asks for and writes nothing. render walks the same text again and must
// class each character the same way, or digits and placeholders fall out of step. Quoted text, and
// a 0 or # after the exponent, are no digit places.
Layout readLayout(std::string_view s) {
    Layout l;
    bool point = false;
    int firstZero = -1;
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if ((c == '0' || c == '#') && !l.exponent) {
            if (point) {
                ++l.fracPlaces;
                // The last 0 decides: "0.0#0" has minFrac 3, so the # before it cannot drop its
                // digit.
                if (c == '0') l.minFrac = l.fracPlaces;
            } else {
                if (c == '0' && firstZero < 0) firstZero = l.intPlaces;
                ++l.intPlaces;
            }
        } else if (c == '.' && !l.exponent) {
            point = true;
        } else if (c == ',') {
            l.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') && !l.exponent) {
            l.exponent = true;
            l.expPlus = s[i + 1] == '+';
            for (std::size_t j = i + 2; j < s.size() && s[j] == '0'; ++j) ++l.expDigits;
        }
    }
    // Places from the first 0 on are filled: "#,##0" has 4 places and its first 0 at index 3, so
    // minInt is 1; "0##" gives 3.
    if (firstZero >= 0) l.minInt = l.intPlaces - firstZero;
    return l;
}

// Digits of one value cut to a layout, without sign, point or commas. zero means that the value
// rounded to nothing in this layout, not that it was exactly 0.
struct Digits {
    std::string integer, fraction;
    int exponent = 0;
    bool zero = true;
};

Digits digitsOf(double v, const Layout& l) {
    Digits d;
    v = std::fabs(v);
    if (l.exponent) {
        // At least one digit stands before the point. 12345 by "0.00E+00": before is 1, the 3
        // significant digits are "123" and exp is 5, so the exponent is 5 - 1 = 4 and the text
        // becomes 1.23E+04.
        const int before = l.intPlaces > 0 ? l.intPlaces : 1;
        const int significant = std::min(before + l.fracPlaces, 17);
        std::string all;
        int exp;
        numtext::decimalDigits(v, significant, all, exp);
        // decimalDigits gives at most 17 digits. Places beyond them are filled with zeros; without
        // this, substr(before) would throw for a mask with more than 17 integer places.
        if (all.size() < static_cast<std::size_t>(before + l.fracPlaces)) all.append(before + l.fracPlaces - all.size(), '0');
        d.integer = all.substr(0, before);
        d.fraction = all.substr(before);
        d.exponent = v == 0 ? 0 : exp - before;
    } else {
        const std::string s = numtext::fixed(v, l.fracPlaces);
        const std::size_t point = s.find('.');
        d.integer = s.substr(0, point);
        if (point != std::string::npos) d.fraction = s.substr(point + 1);
        // A lone 0 before the point is shown only if the mask has a 0 there: 0.5 is ".5" by
        // "#.##", but "0.5" by "0.##", where minInt puts it back.
        if (d.integer == "0") d.integer.clear();
    }
    d.zero = (d.integer + d.fraction).find_first_not_of('0') == std::string::npos;
    while (static_cast<int>(d.fraction.size()) > l.minFrac && !d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    if (static_cast<int>(d.integer.size()) < l.minInt) d.integer.insert(0, l.minInt - d.integer.size(), '0');
    return d;
}

// Walks the section's text and puts digits in place of placeholders. The minus goes before
// everything, literal text too: -5 by "$0" is "-$5".
std::string render(std::string_view s, const Layout& l, const Digits& d, bool minus) {
    std::string out = minus ? "-" : "";
    // 1234567 by "#,##0" has 7 digits for 4 places, so lead is 3. For 5 it is -3, and the first
    // three places write nothing.
    const int lead = static_cast<int>(d.integer.size()) - l.intPlaces;  // digits beyond the placeholders
    int intSeen = 0, fracSeen = 0;
    bool point = false, expDone = false;
    const auto emitDigit = [&](std::size_t j) {
        out += d.integer[j];
        const std::size_t remaining = d.integer.size() - 1 - j;
        // Counted from the right end of the number, so digits beyond the placeholders are grouped
        // as well.
        if (l.thousands && remaining > 0 && remaining % 3 == 0) out += ',';
    };
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if ((c == '0' || c == '#') && !expDone) {
            if (!point) {
                // The first integer place takes the surplus digits, so that literals between later
                // places keep their position: 12345 by "0-00" is "123-45".
                if (intSeen == 0)
                    for (int j = 0; j < lead; ++j) emitDigit(static_cast<std::size_t>(j));
                const int index = lead + intSeen;
                if (index >= 0) emitDigit(static_cast<std::size_t>(index));
                ++intSeen;
            } else {
                if (fracSeen < static_cast<int>(d.fraction.size())) out += d.fraction[fracSeen];
                ++fracSeen;
            }
        } else if (c == '.' && !point && !expDone) {
            point = true;
            // A mask such as ".00" has no integer place, so the integer digits go out before the
            // point: 12.5 gives "12.50".
            if (intSeen == 0)
                for (int j = 0; j < lead; ++j) emitDigit(static_cast<std::size_t>(j));
            // With no fraction left the point goes too: 5 by "0.##" is "5".
            if (!d.fraction.empty()) out += '.';
        } else if (c == ',') {
            // asks for thousands separators; writes nothing here
        } else if ((c == 'E' || c == 'e') && l.exponent && !expDone && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            expDone = true;
            out += c;
            if (d.exponent < 0) out += '-';
            else if (l.expPlus) out += '+';
            std::string e = std::to_string(std::abs(d.exponent));
            if (static_cast<int>(e.size()) < l.expDigits) e.insert(0, l.expDigits - e.size(), '0');
            out += e;
            // Steps over the mask's sign and zeros, which readLayout has already turned into
            // expPlus and expDigits.
            ++i;
            while (i + 1 < s.size() && s[i + 1] == '0') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// An empty pattern leaves sections_ empty, which append takes as the general form. Each section
// holds its own copy of its text, so the mask outlives the caller's pattern.
NumberMask::NumberMask(std::string_view pattern) : pattern_(pattern) {
    if (pattern.empty()) return;
    for (const std::string_view part : sections(pattern)) {
        Section s = readLayout(part);
        s.text = part;
        sections_.push_back(std::move(s));
    }
    // find and rfind agree when there is one point, and also when there is none (both npos).
    plain_ = sections_.size() == 1 && pattern.find_first_not_of("0#.") == std::string_view::npos &&
             pattern.find('.') == pattern.rfind('.');
}

// Needs plain_ set and a finite value, as append ensures. A change to the rules of digitsOf or
// render must be made here too. 7.5 by "000.0#": "7.50" loses its last zero and is filled up to
// "007.5".
void NumberMask::appendPlain(std::string& out, double value) const {
    // The digits as digitsOf makes them, laid out as render lays them for such a pattern.
    const Section& l = sections_[0];
    const std::string s = numtext::fixed(std::fabs(value), l.fracPlaces);
    const std::size_t point = s.find('.');
    std::string_view integer(s.data(), point == std::string::npos ? s.size() : point);
    std::string_view fraction = point == std::string::npos ? std::string_view() : std::string_view(s).substr(point + 1);
    if (integer == "0") integer = {};
    const bool zero = integer.find_first_not_of('0') == std::string_view::npos &&
                      fraction.find_first_not_of('0') == std::string_view::npos;
    while (static_cast<int>(fraction.size()) > l.minFrac && !fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    if (value < 0 && !zero) out += '-';
    if (static_cast<int>(integer.size()) < l.minInt) out.append(static_cast<std::size_t>(l.minInt) - integer.size(), '0');
    out += integer;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
}

void NumberMask::append(std::string& out, double value) const {
    if (sections_.empty() || !std::isfinite(value)) {
        out += numtext::general(value);
        return;
    }
    if (plain_) return appendPlain(out, value);
    const Section* section = &sections_[0];
    bool minus = value < 0;
    // An empty second section, as in "0;;'none'", leaves the value to the first one with a minus
    // sign; a section of its own has to show the sign itself.
    if (value < 0 && sections_.size() > 1 && !sections_[1].text.empty()) {
        section = &sections_[1];
        minus = false;
    }
    Digits digits = digitsOf(value, *section);
    // Asked after rounding, not of the value: -0.04 by "0.0;(0.0);'nil'" first takes the second
    // section, rounds to zero there and ends as "nil".
    if (digits.zero && sections_.size() > 2 && !sections_[2].text.empty()) {
        section = &sections_[2];
        digits = digitsOf(0, *section);
        minus = false;
    }
    if (digits.zero) minus = false;
    out += render(section->text, *section, digits, minus);
}

std::string formatFloat(std::string_view pattern, double value) {
    std::string out;
    NumberMask(pattern).append(out, value);
    return out;
}

}  // namespace tarnwick
