#pragma once
#include <string>
#include <string_view>

namespace tarnwick::block {

// The block language's name normalisation: in dialect 1 a name is upper-cased; otherwise a
// double-quoted name loses its outer quotes and each doubled double quote becomes one, and any
// other name is upper-cased. Variable, cursor, table and module names are stored in this form.
std::string IdentifierText(std::string_view text, int dialect);

// A quoted text without its outer quotes, doubled quotes made single.
std::string DequoteText(std::string_view text, char quote);

}  // namespace tarnwick::block
