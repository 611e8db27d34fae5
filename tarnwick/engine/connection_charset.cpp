/*
 * Converts texts between UTF-8 and the character sets of Firebird connections and columns. A
 * ConnectionCharset holds one set id, which its constructor finds from the connection's character
 * set name. SetOf weighs that id against a column's set, and the conversion methods hand the
 * resulting pair to RecodeCharset, which runs iconv. Texts of byte sets are copied unchanged; a
 * failed conversion throws CharsetError, which ToUtf8OrAsIs answers with the original text.
 * SqlFromUtf8 converts a whole statement, or marks its literals when the connection has no set.
 */
#include "tarnwick/engine/connection_charset.h"

#include "tarnwick/engine/charset_names.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/database.h"
#include "fbapi/statement.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace tarnwick {

namespace {

constexpr int kHighestCharsetId = 255;

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// NONE and OCTETS name no encoding and a negative id is no known set, so RecodeCharset has nothing
// to convert by.
bool IsBytes(int id) { return id == kCharsetNone || id == kCharsetOctets || id < 0; }

std::string NameOf(int id) {
    const char* name = fbapi::charsetName(id);
    return name && *name ? std::string(name) : "#" + std::to_string(id);
}

// A name without its "_" and "-": the server takes WIN_1251, UTF-8 and ISO_8859_1 for its sets too.
std::string Folded(std::string_view name) {
    std::string out;
    for (const char c : UpperCase(Trim(name)))
        if (c != '_' && c != '-') out += c;
    return out;
}

// Why the text at `rest` cannot go from one set to the other: the character the target lacks,
// named, or the source's bytes that are no text of its set.
std::string Unconvertible(std::string_view rest, int fromCharset, int toCharset) {
    if (fromCharset == kCharsetUtf8 || fromCharset == kCharsetUnicodeFss) {
        std::size_t n = 1;
        // rest is empty when iconv failed in the final flush, after all input was consumed.
        const unsigned char lead = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]);
        if (lead >= 0xF0) n = 4;
        else if (lead >= 0xE0) n = 3;
        else if (lead >= 0xC0) n = 2;
        const std::string_view c = rest.substr(0, std::min(n, rest.size()));
        // A cut-off or malformed sequence fails this test and gets the message about the source's
        // bytes below.
        if (IsUtf8(c) && !c.empty()) {
            // The mask keeps the payload bits of the lead byte: n of 2 gives 0x1F, so 0xD0 0xB6
            // starts as 0x10 and ends as 0x436, shown as U+0436.
            char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
            for (std::size_t i = 1; i < c.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(c[i]) & 0x3F);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            return "Character set " + NameOf(toCharset) + " has no character \"" + std::string(c) + "\" (" + code + ")";
        }
    }
    return "A text of character set " + NameOf(fromCharset) + " is no text of its set";
}

}  // namespace

int CharsetId(std::string_view firebirdName) {
    const std::string n = Folded(firebirdName);
    // The aliases are written without "_" and "-" because n is already folded: UTF_FSS arrives
    // here as UTFFSS.
    static const struct {
        const char* alias;
        int id;
    } aliases[] = {{"UTFFSS", kCharsetUnicodeFss}, {"SQLTEXT", kCharsetUnicodeFss}, {"BINARY", kCharsetOctets},
                   {"USASCII", 2}, {"ASCII7", 2}, {"LATIN1", 21}, {"LATIN2", 22}};
    for (const auto& a : aliases)
        if (n == a.alias) return a.id;
    for (int id = 0; id <= kHighestCharsetId; ++id) {
        const char* name = fbapi::charsetName(id);
        // Both sides are folded, so ISO_8859_1 and ISO8859_1 meet as ISO88591.
        if (name && *name && n == Folded(name)) return id;
    }
    // RecodeCharset takes -1 for bytes and copies the text, so a caller that must refuse an
    // unknown name has to test for it, as the constructor does.
    return -1;
}

std::string RecodeCharset(std::string_view text, int fromCharset, int toCharset) {
    if (IsBytes(fromCharset) || IsBytes(toCharset)) return std::string(text);
    const std::string from = IconvCharsetName(NameOf(fromCharset)), to = IconvCharsetName(NameOf(toCharset));
    // UTF8 and UNICODE_FSS both become UTF-8 and end here. Only UTF-8 bytes are checked; a text of
    // any other set is copied as it is.
    if (from == to) {
        if (to == "UTF-8" && !IsUtf8(text))
            throw CharsetError("A text of character set " + NameOf(fromCharset) + " is no text of its set");
        return std::string(text);
    }
    // ASCII reads alike in every set iconv is given here (they all hold it in its own bytes).
    if (IsAscii(text) && to != "UTF-16" && from != "UTF-16") return std::string(text);
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw CharsetError("Texts cannot be converted from character set " + NameOf(fromCharset) + " to " +
                           NameOf(toCharset));
    // Closes the descriptor on every way out, the throw in the loop included.
    const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, ::iconv_close);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* op = out.data();
    std::size_t outLeft = out.size();
    for (;;) {
        // Once the input is used up, a last call with null input lets iconv write any closing
        // shift sequence. That call can run out of room too, so it stays in the loop.
        const bool flushing = inLeft == 0;
        const std::size_t r = flushing ? ::iconv(cd, nullptr, nullptr, &op, &outLeft)
                                       : ::iconv(cd, &in, &inLeft, &op, &outLeft);
        if (r != static_cast<std::size_t>(-1)) {
            if (flushing) break;
            continue;
        }
        if (errno == E2BIG) {
            // resize may move the buffer, so op is rebuilt from the number of bytes written. iconv
            // has already advanced in past what it converted, so nothing is repeated.
            const std::size_t used = static_cast<std::size_t>(op - out.data());
            out.resize(out.size() * 2);
            op = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // inLeft counts from the character iconv stopped at, so the message is built from that
        // place on.
        throw CharsetError(Unconvertible(text.substr(text.size() - inLeft), fromCharset, toCharset));
    }
    out.resize(static_cast<std::size_t>(op - out.data()));
    return out;
}

ConnectionCharset::ConnectionCharset(std::string_view lcCtype) {
    const std::string n = UpperCase(Trim(lcCtype));
    if (n.empty() || n == "NONE") {
        id_ = kCharsetNone;
        return;
    }
    id_ = CharsetId(n);
    if (id_ < 0) throw CharsetError("Unknown character set: " + n);
}

ConnectionCharset ConnectionCharset::Of(const fbapi::Database& db) { return ConnectionCharset(db.params().lcCtype); }

std::string ConnectionCharset::Name() const { return NameOf(id_); }

// OCTETS stays bytes whatever the connection uses. Otherwise the connection's set wins, since the
// server delivers character columns in it; without one the column's own set applies, and a
// negative id is read as UTF-8.
int ConnectionCharset::SetOf(int columnCharset) const noexcept {
    if (columnCharset == kCharsetOctets) return kCharsetOctets;
    if (HasSet()) return id_;
    return columnCharset < 0 ? kCharsetUtf8 : columnCharset;
}

int ConnectionCharset::SetOf(const fbapi::Column& column) const noexcept { return SetOf(column.charset); }

std::string ConnectionCharset::ToUtf8(std::string_view text, int columnCharset) const {
    return RecodeCharset(text, SetOf(columnCharset), kCharsetUtf8);
}

std::string ConnectionCharset::ToUtf8OrAsIs(std::string_view text, int columnCharset) const {
    try {
        return ToUtf8(text, columnCharset);
    } catch (const CharsetError&) {
        return std::string(text);
    }
}

std::string ConnectionCharset::FromUtf8(std::string_view utf8, int columnCharset) const {
    return RecodeCharset(utf8, kCharsetUtf8, SetOf(columnCharset));
}

std::string ConnectionCharset::To(const ConnectionCharset& other, std::string_view text, int columnCharset,
                                  int otherColumnCharset) const {
    // Each side resolves its own column's set, so if either comes out as bytes the text is copied
    // unconverted.
    return RecodeCharset(text, SetOf(columnCharset), other.SetOf(otherColumnCharset));
}

namespace {
// Whether the literal at pos has an introducer (_WIN1251 '...') before it.
bool Introduced(std::string_view sql, std::size_t pos) {
    while (pos > 0 && (sql[pos - 1] == ' ' || sql[pos - 1] == '\t' || sql[pos - 1] == '\r' || sql[pos - 1] == '\n')) --pos;
    // Steps back over the name before the blanks; start equal to pos means there is none.
    std::size_t start = pos;
    while (start > 0 && IsSqlNameChar(sql[start - 1])) --start;
    return start < pos && sql[start] == '_';
}
}  // namespace

std::string ConnectionCharset::SqlFromUtf8(std::string_view sql, int dialect) const {
    if (!tarnwick::IsUtf8(sql)) return std::string(sql);
    // With a set, the whole statement is converted, names and comments too, and a character the
    // set lacks throws.
    if (HasSet()) return FromUtf8(sql);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t pos = 0; pos < sql.size();) {
        const SqlLexeme kind = SqlLexemeAt(sql, pos);
        const std::size_t end = SkipSqlLexeme(sql, pos).end;
        // In dialect 1 double quotes enclose strings, so a quoted name counts as a literal there.
        const bool literal = kind == SqlLexeme::String || kind == SqlLexeme::QString ||
                             (kind == SqlLexeme::QuotedName && dialect == 1);
        if (literal && !IsAscii(sql.substr(pos, end - pos)) &&
            !Introduced(sql, pos)) {
            // Only the text before the literal is copied now; the literal follows with the next
            // piece. For select 'ж' from t, out becomes "select _UTF8 " and copied is 7.
            out.append(sql.substr(copied, pos - copied)).append("_UTF8 ");
            copied = pos;
        }
        // Moves on by at least one byte, so a lexeme of no length cannot stall the loop.
        pos = end > pos ? end : pos + 1;
    }
    return out.append(sql.substr(copied));
}

}  // namespace tarnwick
