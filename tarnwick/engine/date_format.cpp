// Date and time masks, independent of the process locale.
#include "tarnwick/engine/date_format.h"

#include <cctype>

namespace tarnwick {

namespace {

std::string Digits(int v, std::size_t width) {
    // A number already wider than the width is kept whole, not cut.
    std::string s = std::to_string(v);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

std::string TwoDigits(int v) { return Digits(v, 2); }

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// An m-run followed by seconds (separators between them aside) stands for minutes.
bool SecondsFollow(const std::string& pattern, std::size_t from) {
    // A quote ends the search, so quoted text between an m-run and the seconds leaves the run a
    // month.
    while (from < pattern.size() && !IsLetter(pattern[from]) && pattern[from] != '"' && pattern[from] != '\'')
        ++from;
    return from < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[from])) == 's';
}

}  // namespace

// Works through the mask one run of equal letters at a time; the run's length chooses between the
// plain and the zero-padded number.
std::string FormatDateTime(const std::string& pattern, const fbapi::Date& d, const fbapi::Time& t) {
    std::string out;
    char lastLetter = 0;   // the last mask letter; quoted text and separators leave it
    for (std::size_t i = 0; i < pattern.size();) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        std::size_t run = 1;
        while (i + run < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[i + run])) == c) ++run;
        auto number = [&](int v) { out += run >= 2 ? TwoDigits(v) : std::to_string(v); };
        if (pattern[i] == '"' || pattern[i] == '\'') {
            std::size_t end = pattern.find(pattern[i], i + 1);
            // A quote that is never closed takes the rest of the mask as text.
            if (end == std::string::npos) end = pattern.size();
            out += pattern.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The minutes become 'n', which is also what lastLetter then holds: in "hh:mm mm" the
        // first run is minutes and the second the month again.
        if (c == 'm' && (lastLetter == 'h' || SecondsFollow(pattern, i + run))) c = 'n';
        if (IsLetter(c)) lastLetter = c;
        switch (c) {
            // Four digits always, so year 1 reads back as 0001 and not as 2001.
            case 'y': out += run >= 3 ? Digits(d.year, 4) : TwoDigits(d.year % 100); break;
            case 'm': number(d.month); break;
            case 'd': number(d.day); break;
            case 'h': number(t.hour); break;
            case 'n': number(t.minute); break;
            case 's': number(t.second); break;
            case 'z': {
                // The fraction counts ten-thousandths of a second: 1234 gives 123, and 50 gives 5,
                // padded to "005". The length of the z-run does not matter.
                std::string ms = std::to_string((t.fraction / 10) % 1000);
                out += std::string(3 - ms.size(), '0') + ms;
                break;
            }
            // Copied from the mask itself and not from c, so that letters without a meaning keep
            // their case.
            default: out.append(pattern, i, run); break;
        }
        i += run;
    }
    return out;
}

}  // namespace tarnwick
