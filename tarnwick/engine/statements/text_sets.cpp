#include "tarnwick/engine/statements/text_sets.h"

#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <istream>
#include <limits>
#include <sstream>

namespace tarnwick {

namespace {

std::string SetName(int id) {
    const char* name = fbapi::charsetName(id);
    return name && *name ? std::string(name) : "#" + std::to_string(id);
}

// The length of the UTF-8 character at the start of text (1 for a byte that starts none).
std::size_t CharacterSize(std::string_view text) {
    const auto b = static_cast<unsigned char>(text[0]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(n, text.size());
}

std::string CodePointName(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    unsigned long cp = p[0];
    if (utf8.size() == 2) cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    if (utf8.size() == 3) cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (utf8.size() == 4) cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", cp);
    // by its code alone: the message reaches hosts through the connection's set, which lacks it
    return code;
}

// Why the text cannot be recoded: its first character that fails.
[[noreturn]] void ThrowNamingCharacter(std::string_view text, int fromCharset, int toCharset) {
    std::string utf8;
    try {
        utf8 = RecodeCharset(text, fromCharset, kCharsetUtf8);
    } catch (const CharsetError&) {
        throw CharsetError("The text is no text of character set " + SetName(fromCharset));
    }
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = CharacterSize(std::string_view(utf8).substr(i));
        try {
            RecodeCharset(std::string_view(utf8).substr(i, n), kCharsetUtf8, toCharset);
        } catch (const CharsetError&) {
            throw CharsetError("The character " + CodePointName(std::string_view(utf8).substr(i, n)) +
                               " is not in character set " + SetName(toCharset));
        }
        i += n;
    }
    throw CharsetError("Texts cannot be converted from character set " + SetName(fromCharset) + " to " +
                       SetName(toCharset));
}

bool IsBlank(char c) { return c >= 0x01 && c <= 0x20; }

// Whether text (comments taken out) is blanks, or blanks and the start of "SET NAMES name;" cut before its ";".
bool MayStillBeNames(std::string_view text) {
    std::size_t i = 0;
    auto blanks = [&] {
        const std::size_t from = i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        return i > from;
    };
    auto word = [&](std::string_view w) {
        for (char c : w) {
            if (i == text.size()) return true;
            if ((text[i] & ~0x20) != c) return false;
            ++i;
        }
        return true;
    };
    blanks();
    if (!word("SET")) return false;
    if (i == text.size()) return true;
    if (!blanks()) return false;
    if (!word("NAMES")) return false;
    if (i == text.size()) return true;
    if (!blanks()) return false;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '-')) ++i;
    blanks();
    return i == text.size();
}

std::string ReadNamesHead(std::string_view head, const std::string& what, bool more) {
    std::string text(head.substr(0, kNamesHeadSize));
    more = more || head.size() > kNamesHeadSize;
    text = RemoveSQLComments(text, true);
    RegMatch m = CachedRegExpr(R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+NAMES[\x01-\x20]+([A-Z0-9_\-]+)[\x01-\x20]*;)")
                     .Find(text);
    if (!m.found) {
        if (more && MayStillBeNames(text))
            throw CharsetError("The first statement of " + what + " does not end within its first " +
                               std::to_string(kNamesHeadSize) + " bytes, where SET NAMES is looked for");
        return {};
    }
    std::string names = text.substr(m.start, m.length);
    names.pop_back();   // ";"
    while (IsBlank(names.back())) names.pop_back();
    std::size_t start = names.size();
    while (!IsBlank(names[start - 1])) --start;   // the regular expression has a blank before the name
    return UpperCase(names.substr(start));
}

// Moves past a byte-order mark, blanks and comments to the first statement, however long they
// are (a licence often opens a script); false when the text ends first.
bool SkipToFirstStatement(std::istream& in) {
    char bom[3] = {};
    in.read(bom, 3);
    if (in.gcount() != 3 || std::string_view(bom, 3) != "\xEF\xBB\xBF") {
        in.clear();
        in.seekg(0);
    }
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) return false;
        if (IsBlank(static_cast<char>(c))) continue;
        const int next = in.peek();
        if (c == '-' && next == '-') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (c == '/' && next == '*') {
            in.get();
            int previous = 0;
            int d;
            while ((d = in.get()) != std::char_traits<char>::eof() && !(previous == '*' && d == '/')) previous = d;
            if (d == std::char_traits<char>::eof()) return false;
            continue;
        }
        in.unget();
        return true;
    }
}

// The set named at the head of a stream: its first statement is read within kNamesHeadSize bytes.
std::string NamesAtHeadOf(std::istream& in, const std::string& what, bool more) {
    if (!SkipToFirstStatement(in)) return {};
    std::string head(kNamesHeadSize + 1, '\0');   // one byte more: whether the text goes on past the head
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return ReadNamesHead(head, what, more);
}

}  // namespace

std::string NamesAtHead(std::string_view head, bool more) {
    std::istringstream in{std::string(head)};
    return NamesAtHeadOf(in, "the text", more);
}

std::string NamesAtHeadOfFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return {};
    return NamesAtHeadOf(in, "file \"" + fileName + "\"", false);
}

std::string RecodeNaming(std::string_view text, int fromCharset, int toCharset) {
    try {
        return RecodeCharset(text, fromCharset, toCharset);
    } catch (const CharsetError&) {
        ThrowNamingCharacter(text, fromCharset, toCharset);
    }
}

}  // namespace tarnwick
