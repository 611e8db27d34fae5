/*
 * Finds the character set a DDL script is written in and converts its bytes to UTF-8, or checks
 * them when they are taken as they stand. Two scanners serve this: ScanWords yields bare words for
 * finding the set's name, while ScanLexemes hands over every byte, so that a text can be rebuilt
 * with some literals replaced. The order of the rewriting matters: ExceptionMessagesAsFileBytes
 * needs the raw bytes and goes before ScriptToUtf8, IntroducedAsFileBytes needs UTF-8 and goes
 * after it.
 */
#include "tarnwick/DBComparer/script_charset.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/engine/charset_names.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// ASCII only, since the script's character set is not known yet while words are being scanned; an
// 8-bit byte is reported as a sign of its own.
bool WordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Calls word for each word outside comments and quotes, upper-cased, for each other character
// but blanks (as itself) and for each quoted text (as ""); stops when it returns true.
template <class Fn>
void ScanWords(std::string_view text, Fn word) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            // The index stays on the line break, which the next pass skips as a blank. A comment
            // or quote that never closes ends the scan.
            i = text.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            i += 2;
        } else if (c == '\'' || c == '"') {
            // A doubled quote needs no special case: 'it''s' reads as two quoted texts in a row,
            // and the scan goes on at the right place.
            const std::size_t end = text.find(c, i + 1);
            if (end == std::string_view::npos) break;
            i = end + 1;
            if (word(std::string())) return;
        } else if (WordChar(c)) {
            std::size_t end = i;
            while (end < text.size() && WordChar(text[end])) ++end;
            if (word(UpperCase(std::string(text.substr(i, end - i))))) return;
            i = end;
        } else {
            if (!IsBlankChar(static_cast<unsigned char>(c)) && word(std::string(1, c))) return;
            ++i;
        }
    }
}

// The first SET NAMES outside comments and quotes.
std::string SetNames(std::string_view text) {
    std::string prev;  // the word before the current one
    std::string found;
    ScanWords(text, [&](const std::string& word) {
        // NAMES gets into prev only straight after SET, so in SET NAMES WIN1251 the third word is
        // taken. A sign or quoted text in between resets prev and breaks the sequence.
        if (prev == "NAMES" && !word.empty() && WordChar(word[0])) {
            found = word;
            return true;
        }
        prev = prev == "SET" && word == "NAMES" ? word : (word == "SET" ? word : std::string());
        return false;
    });
    return found;
}

// The DEFAULT CHARACTER SET of the script's own CREATE DATABASE (or SCHEMA), or "".
std::string CreatedDatabaseCharset(std::string_view text) {
    std::vector<std::string> words;  // the statement so far
    std::string found;
    ScanWords(text, [&](const std::string& word) {
        if (word == ";") {
            words.clear();
            return false;
        }
        // Only the words of a statement that may be CREATE DATABASE are kept.
        if ((words.size() == 1 && words[0] != "CREATE") ||
            (words.size() == 2 && words[1] != "DATABASE" && words[1] != "SCHEMA"))
            return false;
        // A statement that starts otherwise stops growing at one or two words and blocks further
        // ones until the next semicolon clears the list.
        words.push_back(word);
        const std::size_t n = words.size();
        // Six words is the shortest match: CREATE DATABASE DEFAULT CHARACTER SET and the name. A
        // quoted text arrives as an empty word, whose word[0] is the null character, and WordChar
        // refuses it.
        if (n >= 6 && words[0] == "CREATE" && words[n - 4] == "DEFAULT" && words[n - 3] == "CHARACTER" &&
            words[n - 2] == "SET" && WordChar(word[0])) {
            found = word;
            return true;
        }
        return false;
    });
    return found;
}

// The length of the UTF-8 character at text[i] (at least 2 bytes), or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // C0 and C1 could only start overlong forms, and a lead byte above F4 would lie past the end
    // of Unicode, so none of them is accepted.
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    // The second byte settles what the lead byte leaves open: E0 80 80 is overlong, ED A0 80 is a
    // surrogate, and F4 90 80 80 lies above U+10FFFF.
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F))
        return 0;  // overlong forms and surrogates
    return n;
}

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Lines count from 1 by the line feeds before the position, so a CR LF pair counts once.
int LineAt(std::string_view text, std::size_t at) {
    int line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

}  // namespace

std::optional<CommentedDatabase> CommentedDatabaseOf(std::string_view text) {
    for (std::size_t at = text.find("/*"); at != std::string_view::npos; at = text.find("/*", at)) {
        const std::size_t end = text.find("*/", at + 2);
        if (end == std::string_view::npos) break;
        std::string words;
        // Each run of blanks, line breaks included, becomes one space and leading ones vanish, so
        // that the fixed phrases below match however the comment is laid out.
        for (const char c : text.substr(at + 2, end - at - 2))
            if (!IsBlankChar(static_cast<unsigned char>(c)) || (!words.empty() && words.back() != ' '))
                words += IsBlankChar(static_cast<unsigned char>(c)) ? ' ' : c;
        words = UpperCase(words);
        // Moved on before the test, so that continue resumes the search behind this comment.
        at = end + 2;
        if (!words.starts_with("CREATE DATABASE ")) continue;
        CommentedDatabase db;
        // The value after the key, up to the next space or semicolon: "UTF8; " gives UTF8. It is
        // empty when the key does not occur.
        auto after = [&words](const std::string& key) {
            const std::size_t p = words.find(key);
            if (p == std::string::npos) return std::string();
            const std::string rest = words.substr(p + key.size());
            return rest.substr(0, rest.find_first_of(" ;"));
        };
        db.charset = after(" DEFAULT CHARACTER SET ");
        const std::string size = after(" PAGE_SIZE ");
        // At most five digits, so std::stoi can neither fail nor overflow; with anything else
        // pageSize stays 0.
        if (!size.empty() && size.size() <= 5 && size.find_first_not_of("0123456789") == std::string::npos)
            db.pageSize = std::stoi(size);
        return db;
    }
    return std::nullopt;
}

NamedCharset ScriptCharsetOf(std::string_view text) {
    if (std::string n = SetNames(text); !n.empty()) return {n, false};
    // Without SET NAMES the client is NONE: its 8-bit bytes are the database's character set.
    std::string n = CreatedDatabaseCharset(text);
    if (n.empty()) n = CommentedDatabaseOf(text).value_or(CommentedDatabase{}).charset;
    // The flag is set only when a name was found. The script reader passes it on as keepUtf8Runs.
    return {n, !n.empty()};
}

std::optional<int> ScriptRecodeSet(const std::string& firebirdCharset) {
    const std::string cs = UpperCase(firebirdCharset);
    // No name means the bytes are taken as they stand, which differs from an unknown name: that
    // gives an empty optional and makes ScriptToUtf8 throw.
    if (cs.empty()) return 0;
    const int id = CharsetId(cs);
    if (id < 0) return std::nullopt;
    const bool asTheyStand = id == kCharsetNone || id == kCharsetOctets || id == kCharsetAscii ||
                             id == kCharsetUtf8 || id == kCharsetUnicodeFss;
    return asTheyStand ? 0 : id;
}

std::string ScriptToUtf8(std::string_view text, const std::string& charset, bool keepUtf8Runs) {
    const std::optional<int> from = ScriptRecodeSet(charset);
    if (!from) throw std::runtime_error("the character set " + charset + " is unknown");
    const std::string cs = UpperCase(charset);
    if (*from == 0) {
        // Bytes as they stand. Firebird 3 keeps names and sources in UTF-8: a script of a NONE (or
        // unnamed) client holds them so too, and other bytes are in a set the script does not name
        // (isql-fb -x -ch of a NONE database): never compared as bytes.
        const bool utf8 = cs == "UTF8" || cs == "UTF-8" || cs == "UNICODE_FSS";
        // This loop only checks; the text is returned unchanged.
        for (std::size_t i = 0; i < text.size();) {
            if (static_cast<unsigned char>(text[i]) < 0x80) { ++i; continue; }
            const std::size_t n = Utf8Length(text, i);
            if (n == 0 && utf8)
                throw std::runtime_error("line " + std::to_string(LineAt(text, i)) + " holds bytes that are not " +
                                         cs + " text");
            // For NONE, ASCII or no name, 8-bit bytes pass only as valid UTF-8. OCTETS and BINARY
            // take any byte.
            if (n == 0 && cs != "OCTETS" && cs != "BINARY")
                throw std::runtime_error("line " + std::to_string(LineAt(text, i)) +
                                         " holds bytes that are not UTF-8 text: name the character set they are "
                                         "written in (ScriptCharset)");
            // A length of 0 gets here only for OCTETS and BINARY, which then move on by one byte.
            i += n ? n : 1;
        }
        return std::string(text);
    }
    // A failed conversion becomes an empty optional, so that the caller can throw an error that
    // says where or in which set.
    const auto toUtf8 = [&](std::string_view bytes) -> std::optional<std::string> {
        try {
            return RecodeCharset(bytes, *from, kCharsetUtf8);
        } catch (const CharsetError&) {
            return std::nullopt;
        }
    };
    // A character set of several bytes a character may take ASCII bytes as the second: converted whole.
    const std::string iconvName = IconvCharsetName(cs);
    const bool singleByte = iconvName.starts_with("CP") || iconvName.starts_with("ISO-8859") ||
                            iconvName.starts_with("KOI8") || iconvName == "TIS-620";
    if (!singleByte) {
        // Converted in one piece, so the error can name the set but no line.
        if (std::optional<std::string> u = toUtf8(text)) return *u;
        throw std::runtime_error("the text holds bytes that are not " + cs + " text");
    }
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        // The unit is a whole run of 8-bit bytes, so the choice between keeping and converting is
        // made once for all of it.
        std::size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
        const std::string_view run = text.substr(i, end - i);
        // With WIN1251 and keepUtf8Runs, the run D1 8B is valid UTF-8 and stays as the letter ы,
        // while a lone FB is not and is converted to D1 8B. Without the flag D1 8B would be read
        // as two WIN1251 characters.
        if (keepUtf8Runs && ValidUtf8(run)) {
            out += run;
        } else if (std::optional<std::string> u = toUtf8(run)) {
            out += *u;
        } else {
            throw std::runtime_error("line " + std::to_string(LineAt(text, i)) + " holds bytes that are not " + cs +
                                     " text");
        }
        i = end;
    }
    return out;
}

std::optional<std::string> Utf8ToCharset(std::string_view utf8, const std::string& charset) {
    const std::optional<int> to = ScriptRecodeSet(charset);
    if (!to) return std::nullopt;
    // For the sets taken as they stand, the UTF-8 bytes are already what the client sends.
    if (*to == 0) return std::string(utf8);
    try {
        return RecodeCharset(utf8, kCharsetUtf8, *to);
    } catch (const CharsetError&) {
        return std::nullopt;
    }
}

namespace {
// The text's lexemes in order: a name or one other character (other), else a literal, quoted name
// or comment (lexeme).
template <class Other, class Lexeme>
void ScanLexemes(std::string_view text, Other other, Lexeme lexeme) {
    for (std::size_t i = 0; i < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, i);
        if (kind == SqlLexeme::Other) {
            // Starting one past i makes sure that a sign which is no name character is still
            // passed on and the scan advances.
            std::size_t end = i + 1;
            if (IsSqlNameChar(text[i]))
                while (end < text.size() && IsSqlNameChar(text[end])) ++end;
            other(text.substr(i, end - i));
            i = end;
            continue;
        }
        const SqlLexemeEnd end = SkipSqlLexeme(text, i);
        // An unclosed literal or comment is handed over too, with closed false; the pieces joined
        // in order give the text again.
        lexeme(kind, end.closed, text.substr(i, end.end - i));
        i = end.end;
    }
}

bool EightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
}  // namespace

std::string IntroducedAsFileBytes(std::string_view text, const std::string& clientCharset) {
    std::string out;
    out.reserve(text.size());
    ScanLexemes(
        text, [&](std::string_view word) { out += word; },
        [&](SqlLexeme kind, bool closed, std::string_view literal) {
            // Looks back over the output written so far, because blanks may stand between the
            // introducer and its literal.
            std::size_t kept = out.size();
            while (kept > 0 && IsBlankChar(static_cast<unsigned char>(out[kept - 1]))) --kept;
            const std::string set = (kind == SqlLexeme::String || kind == SqlLexeme::QString) && closed
                                        ? IntroducerAtEnd(std::string_view(out).substr(0, kept))
                                        : std::string();
            // An ASCII literal, or one introduced as UTF-8, is copied unchanged, as are comments
            // and quoted names, for which set is empty.
            if (set.empty() || set == "UTF8" || set == "UNICODE_FSS" || !EightBit(literal)) {
                out += literal;
                return;
            }
            const std::string value = SqlLiteralValue(literal);
            // Goes back from UTF-8 to the bytes the file held: with a WIN1251 client, _WIN1252 'ы'
            // has the value D1 8B here and yields the single byte FB. Without a client set nothing
            // was converted, so the value already is those bytes.
            const std::optional<std::string> bytes =
                clientCharset.empty() ? value : Utf8ToCharset(value, clientCharset);
            // When a character has no code in the client's set, the literal stays as written.
            out += bytes ? HexStringLiteral(*bytes) : std::string(literal);
        });
    return out;
}

std::string ExceptionMessagesAsFileBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The last three words or signs read, comments and blanks left out: "CREATE EXCEPTION E".
    std::string words[3];
    // Shifts the window by one, so words[0] is the oldest of the three.
    const auto push = [&words](std::string w) {
        words[0] = std::move(words[1]);
        words[1] = std::move(words[2]);
        words[2] = std::move(w);
    };
    ScanLexemes(
        text,
        [&](std::string_view word) {
            // Blanks are copied but not pushed; otherwise they would drive CREATE and EXCEPTION
            // out of the window before the message comes.
            if (!IsBlankChar(static_cast<unsigned char>(word[0]))) push(UpperCase(std::string(word)));
            out += word;
        },
        [&](SqlLexeme kind, bool closed, std::string_view literal) {
            if (kind == SqlLexeme::LineComment || kind == SqlLexeme::BlockComment) {
                out += literal;
                return;
            }
            // At the message the window holds the verb, EXCEPTION and the name. CREATE OR ALTER
            // EXCEPTION E matches as well, through ALTER.
            const bool message = (kind == SqlLexeme::String || kind == SqlLexeme::QString) && closed &&
                                 words[1] == "EXCEPTION" &&
                                 (words[0] == "CREATE" || words[0] == "ALTER" || words[0] == "RECREATE") &&
                                 EightBit(literal);
            // Pushed after the test, so that the literal does not shift its own window. A quoted
            // name takes the one place a plain name would, and a second literal after the message
            // no longer matches.
            push(kind == SqlLexeme::QuotedName ? "\"\"" : "'");
            out += message ? HexStringLiteral(SqlLiteralValue(literal)) : std::string(literal);
        });
    return out;
}

}  // namespace tarnwick::dbc
