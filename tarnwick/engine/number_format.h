#pragma once
// Number masks, shared by the block language's uvac_FormatFloat and dataset export.
#include <string>
#include <string_view>

namespace tarnwick {

// A number by a pattern of 0 # . , E+ E- 'text' "text" and up to three sections (positive;
// negative; zero). An empty pattern gives the general form with up to 15 significant digits.
// "." is always the decimal separator and "," the grouping character.
std::string formatFloat(std::string_view pattern, double value);

}  // namespace tarnwick
