#pragma once
// Turns a workbook's texts into UTF-8: 16-bit texts as UTF-16 (kept whole),
// compressed BIFF8 texts as their low bytes (U+0000..U+00FF), and the 8-bit
// texts of older workbooks through iconv from the code page their CODEPAGE
// record names (CP1251 when there is none).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace corvane::workbook {

// One code point as UTF-8 (shared by every text routine of the program).
void appendCodePoint(std::string& out, std::uint32_t cp);
void appendUtf16le(std::string& out, const std::uint8_t* bytes, std::size_t units);
void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t count);

class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // The CODEPAGE record's number (1251, 1252, 367 ASCII, 10000/32768 Mac Roman ...). An
    // unknown number keeps the previous code page.
    void setCodePage(unsigned number);
    void reset() { setCodePage(1251); }
    // Bytes iconv cannot convert become U+FFFD.
    void append(std::string& out, const std::uint8_t* bytes, std::size_t count);

private:
    struct Converter;
    std::unique_ptr<Converter> conv_;
    unsigned number_ = 0;
};

}  // namespace corvane::workbook
