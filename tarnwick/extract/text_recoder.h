#pragma once
// Text read by one connection recoded into the character set another connection reads, so that
// the table comparer compares and writes the texts of two connections of different lc_ctype
// (WIN1251 beside UTF8) in one character set: the target connection's, which its script names.
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::extract {

class TextRecoder {
public:
    // Firebird character set ids as the connections receive a column (fbapi::Column::charset).
    // Nothing is recoded when they are equal or either is NONE or OCTETS.
    TextRecoder(int fromCharset, int toCharset);
    ~TextRecoder();
    TextRecoder(TextRecoder&&) noexcept;
    TextRecoder& operator=(TextRecoder&&) noexcept;

    bool Active() const { return cd_ != nullptr; }
    // Throws CompareError for bytes that are no text of the source set or a character the target
    // set lacks (such a value cannot be written through the target connection).
    std::string Recode(std::string_view text) const;

private:
    void* cd_ = nullptr;
    std::string from_, to_;
};

}  // namespace tarnwick::extract
