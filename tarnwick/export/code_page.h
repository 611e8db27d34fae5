#pragma once
// UTF-8 texts converted into an 8-bit code page (CP1251, CP866) or another encoding with iconv.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwick::exporting {

class CodePage {
public:
    // Raises ExportError when iconv does not know the encoding.
    explicit CodePage(const std::string& name);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    const std::string& name() const noexcept { return name_; }
    // Nothing when the text holds a character the code page lacks (or is no valid UTF-8).
    std::optional<std::string> convert(std::string_view utf8);
    // Whether convert gives a text, without making it.
    bool holds(std::string_view utf8);
    // As convert; a missing character raises "Field F, row N: the character ... has no code in CPxxxx".
    std::string convertValue(std::string_view utf8, const std::string& field, std::int64_t row);

private:
    // Through iconv: the reference, and the way for encodings without a table.
    std::optional<std::string> convertSlow(std::string_view utf8);

    std::string name_;
    void* cd_ = nullptr;  // iconv_t
    // For an 8-bit code page that keeps ASCII (CP1251, CP866): the byte of each code point the
    // page has, learnt from iconv once; texts then convert without a call per value.
    bool asciiCompatible_ = false;
    std::array<char, 0x800> twoByte_{};  // code points below U+0800 (0: none); the rest in bytes_
    std::unordered_map<std::uint32_t, char> bytes_;
};

}  // namespace tarnwick::exporting
