#pragma once
// UTF-8 texts converted into an 8-bit code page (CP1251, CP866) or another encoding with iconv.
#include <optional>
#include <string>
#include <string_view>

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
    // As convert; a missing character raises "Field F, row N: the character ... has no code in CPxxxx".
    std::string convertValue(std::string_view utf8, const std::string& field, std::int64_t row);

private:
    std::string name_;
    void* cd_ = nullptr;  // iconv_t
};

}  // namespace tarnwick::exporting
