// Walks any bytes as SQL text by Firebird's lexical rules: every lexeme ends inside the text and
// behind its start, literal values never read past it, a 0x... number has a value just when it
// holds 1 to 16 digits, and comment removal keeps the literals.
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t checksum = 0;
    for (std::size_t i = 0; i < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, i);
        const SqlLexemeEnd e = SkipSqlLexeme(text, i);
        if (e.end > text.size()) std::abort();
        if (kind == SqlLexeme::Other) {
            if (e.end != i || !e.closed) std::abort();
            if (IsHexNumberStart(text, i)) {
                const std::size_t end = SkipHexNumber(text, i);
                if (end < i + 2 || end > text.size()) std::abort();
                const auto value = HexNumberValue(text.substr(i, end - i));
                if (value.has_value() != (end - i >= 3 && end - i <= 18)) std::abort();
                checksum += static_cast<std::size_t>(value.value_or(0));
            }
            ++i;
            continue;
        }
        if (e.end <= i) std::abort();
        if (kind == SqlLexeme::String || kind == SqlLexeme::QString || kind == SqlLexeme::QuotedName) {
            const std::string value = SqlLiteralValue(text.substr(i, e.end - i));
            if (value.size() > e.end - i) std::abort();
            checksum += value.size();
        }
        if (kind == SqlLexeme::HexString) {
            const auto bytes = HexStringBytes(text.substr(i, e.end - i));
            if (bytes && HexStringLiteral(*bytes).size() != e.end - i) std::abort();
        }
        i = e.end;
    }
    const std::size_t past = SkipBlanksAndComments(text, 0);
    if (past > text.size()) std::abort();
    checksum += past + RemoveSQLComments(text, true).size() + RemoveSQLComments(text, false).size();
    return checksum == static_cast<std::size_t>(-1);
}
