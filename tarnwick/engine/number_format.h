#pragma once
// Number masks, shared by the block language's uvac_FormatFloat and dataset export.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A number by a pattern of 0 # . , E+ E- 'text' "text" and up to three sections (positive;
// negative; zero). An empty pattern gives the general form with up to 15 significant digits.
// "." is always the decimal separator and "," the grouping character.
std::string formatFloat(std::string_view pattern, double value);

// A pattern of formatFloat read once, for many values: an export formats every value of a
// column by the same one.
class NumberMask {
public:
    explicit NumberMask(std::string_view pattern);
    const std::string& pattern() const noexcept { return pattern_; }
    // formatFloat(pattern, value), appended to out.
    void append(std::string& out, double value) const;

    // One section of the pattern and what its placeholders ask for.
    struct Section {
        std::string text;
        int intPlaces = 0, minInt = 0, fracPlaces = 0, minFrac = 0;
        bool thousands = false, exponent = false, expPlus = false;
        int expDigits = 0;
    };

private:
    void appendPlain(std::string& out, double value) const;

    std::string pattern_;
    std::vector<Section> sections_;
    // One section of placeholders (0 #) and at most one point: the sign, the digits and the
    // fraction's, nothing between them.
    bool plain_ = false;
};

}  // namespace tarnwick
