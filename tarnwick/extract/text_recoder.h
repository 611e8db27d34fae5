#pragma once
// Text read by one connection recoded into the character set another connection reads, so that
// the table comparer compares and writes the texts of two connections of different lc_ctype
// (WIN1251 beside UTF8) in one character set: the target connection's, which its script names.
// The conversion is the engine's (tarnwick/engine/connection_charset.h).
#include <string>
#include <string_view>

namespace tarnwick::extract {

class TextRecoder {
public:
    // Firebird character set ids as the connections receive a column (fbapi::Column::charset).
    // Nothing is recoded when they are equal or either is NONE or OCTETS.
    TextRecoder(int fromCharset, int toCharset);

    bool Active() const { return active_; }
    // Throws CompareError for bytes that are no text of the source set or a character the target
    // set lacks (such a value cannot be written through the target connection).
    std::string Recode(std::string_view text) const;

private:
    int from_, to_;
    bool active_;
};

}  // namespace tarnwick::extract
