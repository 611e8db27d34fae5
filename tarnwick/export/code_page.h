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
    // The same into out (what it held replaced); false, out undefined, for a missing character.
    bool convert(std::string_view utf8, std::string& out);
    // Whether convert gives a text, without making it.
    bool holds(std::string_view utf8);
    // As convert; a missing character raises "Field F, row N: the character ... has no code in CPxxxx".
    std::string convertValue(std::string_view utf8, const std::string& field, std::int64_t row);
    void convertValue(std::string_view utf8, const std::string& field, std::int64_t row, std::string& out);

    // For an 8-bit code page that keeps ASCII (CP1251, CP866): the byte of each code point the
    // page has, learnt from iconv once a process; texts then convert without a call per value.
    struct Table {
        bool asciiCompatible = false;
        std::array<char, 0x800> twoByte{};  // code points below U+0800 (0: none); the rest in bytes
        std::unordered_map<std::uint32_t, char> bytes;
    };

private:
    // Through iconv: the reference, and the way for encodings without a table.
    std::optional<std::string> convertSlow(std::string_view utf8);

    std::string name_;
    const Table* table_ = nullptr;
    // Opened when first needed: opening and closing a converter loads and unloads its module,
    // which cost more than a short export's texts.
    void* cd_ = nullptr;  // iconv_t
};

// A text quoted in a message: bytes that are no UTF-8 (a CHARACTER SET NONE column's) as \xNN, so
// the message itself stays readable text.
std::string ShownText(std::string_view text);

}  // namespace tarnwick::exporting
