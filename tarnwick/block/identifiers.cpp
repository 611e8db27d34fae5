/*
 * Brings names to their stored form by undoing quotes or upper-casing.
 */
#include "tarnwick/block/identifiers.h"

#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

std::string DequoteText(std::string_view text, char quote) {
  if (text.size() >= 2 && text.front() == quote && text.back() == quote)
    text = text.substr(1, text.size() - 2);
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    r += text[i];
    // Skips the second quote of a pair, so a""b becomes a"b, while a lone quote inside the text is
    // kept as it is.
    if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
  }
  return r;
}

std::string IdentifierText(std::string_view text, int dialect) {
  if (text.empty()) return {};
  if (dialect != 1 && text.front() == '"') return DequoteText(text, '"');
  return AsciiUpper(text);
}

}  // namespace tarnwick::block
