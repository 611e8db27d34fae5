#include "tarnwick/CASE/tools/literal_bytes.h"

#include <cctype>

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

// Whether the literal at pos is a typed one (DATE '...', TIME, TIMESTAMP) or national (N'...'),
// where no introducer may stand.
bool TypedLiteral(std::string_view text, std::size_t pos) {
    if (pos > 0 && IsSqlNameChar(text[pos - 1])) return true;
    std::size_t end = pos;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    std::size_t start = end;
    while (start > 0 && IsSqlNameChar(text[start - 1])) --start;
    std::string word(text.substr(start, end - start));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "DATE" || word == "TIME" || word == "TIMESTAMP";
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
                              bool dialect1, bool expression) {
    KeptLiterals kept;
    std::size_t copied = 0;
    // The text from start (an introducer, or the literal) to end becomes _SET x'..'.
    const auto keep = [&](std::size_t start, std::size_t end, const StoredLiteral& s) {
        std::string hex = HexStringLiteral(s.bytes);
        hex[0] = 'x';
        kept.text.append(source.substr(copied, start - copied))
            .append("_")
            .append(fbapi::charsetName(s.charset))
            .append(" ")
            .append(hex);
        copied = end;
    };
    for (std::size_t pos = 0; pos < source.size();) {
        const SqlLexeme kind = SqlLexemeAt(source, pos);
        const std::size_t end = SkipSqlLexeme(source, pos).end;
        const std::string_view lexeme = source.substr(pos, end - pos);
        const bool literal = kind == SqlLexeme::String || kind == SqlLexeme::QString ||
                             (dialect1 && kind == SqlLexeme::QuotedName);
        const std::size_t start = literal ? IntroducerStart(source, pos) : pos;
        if (literal && Ascii(lexeme)) {
            // In a database of set NONE a literal compiled in an 8-bit client's set meets a NONE
            // value's 8-bit bytes as that set's letters, where a replay's UTF-8 one would refuse
            // them ("Malformed string"). A default's ASCII gives the same bytes in any set.
            const StoredLiteral* s = expression && databaseSet == kCharsetNone && start == pos &&
                                             !TypedLiteral(source, pos)
                                         ? Find(stored, SqlLiteralValue(lexeme))
                                         : nullptr;
            if (s && EightBit(s->charset)) keep(pos, end, *s);
        } else if (literal) {
            const StoredLiteral* s = Find(stored, SqlLiteralValue(lexeme));
            if (!s) {
                if (start == pos) kept.unknown.push_back(std::string(lexeme));
            } else if (EightBit(s->charset) && (databaseSet == kCharsetNone || start != pos)) {
                keep(start, end, *s);
            }
        }
        pos = end > pos ? end : pos + 1;
    }
    kept.text.append(source.substr(copied));
    return kept;
}

}  // namespace tarnwick::model
