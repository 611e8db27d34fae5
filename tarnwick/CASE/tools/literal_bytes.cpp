#include "tarnwick/CASE/tools/literal_bytes.h"

#include "fbapi/statement.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick::model {

namespace {

constexpr unsigned char kBlrLiteral = 21, kBlrText2 = 15;

bool Ascii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool EightBit(int set) {
    return set != kCharsetNone && set != kCharsetOctets && set != kCharsetAscii && set != kCharsetUnicodeFss &&
           set != kCharsetUtf8;
}

// The start of an introducer (_WIN1251) right before pos, else pos.
std::size_t IntroducerStart(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    std::size_t start = end;
    while (start > 0 && IsSqlNameChar(text[start - 1])) --start;
    return start < end && text[start] == '_' && (start == 0 || !IsSqlNameChar(text[start - 1])) ? start : pos;
}

// The stored literal whose bytes read in its set give the value; null when there is none.
const StoredLiteral* Find(const std::vector<StoredLiteral>& stored, const std::string& value) {
    for (const StoredLiteral& s : stored) {
        try {
            if (RecodeCharset(s.bytes, s.charset, kCharsetUtf8) == value) return &s;
        } catch (const CharsetError&) {
            // bytes no text of their set: not this literal
        }
    }
    return nullptr;
}

}  // namespace

std::vector<StoredLiteral> BlrTextLiterals(std::string_view blr) {
    std::vector<StoredLiteral> out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(blr[i]); };
    for (std::size_t i = 0; i + 6 <= blr.size(); ++i) {
        if (byte(i) != kBlrLiteral || byte(i + 1) != kBlrText2) continue;
        const int set = byte(i + 2) | byte(i + 3) << 8;
        const std::size_t length = byte(i + 4) | byte(i + 5) << 8;
        if (i + 6 + length > blr.size()) continue;
        out.push_back({set & 0xFF, std::string(blr.substr(i + 6, length))});  // the high byte is a collation
        i += 5 + length;
    }
    return out;
}

KeptLiterals KeepLiteralBytes(std::string_view source, const std::vector<StoredLiteral>& stored, int databaseSet,
                              bool dialect1) {
    KeptLiterals kept;
    std::size_t copied = 0;
    for (std::size_t pos = 0; pos < source.size();) {
        const SqlLexeme kind = SqlLexemeAt(source, pos);
        const std::size_t end = SkipSqlLexeme(source, pos).end;
        const std::string_view lexeme = source.substr(pos, end - pos);
        const bool literal = kind == SqlLexeme::String || kind == SqlLexeme::QString ||
                             (dialect1 && kind == SqlLexeme::QuotedName);
        if (literal && !Ascii(lexeme)) {
            const std::string value = SqlLiteralValue(lexeme);
            const std::size_t start = IntroducerStart(source, pos);
            const StoredLiteral* s = Find(stored, value);
            if (!s) {
                if (start == pos) kept.unknown.push_back(std::string(lexeme));
            } else if (EightBit(s->charset) && (databaseSet == kCharsetNone || start != pos)) {
                std::string hex = HexStringLiteral(s->bytes);
                hex[0] = 'x';
                kept.text.append(source.substr(copied, start - copied))
                    .append("_")
                    .append(fbapi::charsetName(s->charset))
                    .append(" ")
                    .append(hex);
                copied = end;
            }
        }
        pos = end > pos ? end : pos + 1;
    }
    kept.text.append(source.substr(copied));
    return kept;
}

}  // namespace tarnwick::model
