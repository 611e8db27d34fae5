/*
 * Maps SQL words to the token codes of the grammar and back, and writes names and string values in
 * the form each database type reads. Word lookups share one table, built from the engine's
 * Firebird word list on first use and only read afterwards; the version-aware lookups then narrow
 * its answer to the words one server knows. Quoting works apart from that table: QuoteObjectName
 * picks a rule by database type, mostly a reserved-word list plus a check of the characters, and
 * leaves a name bare when the rule allows it. The literal functions choose the escaping by type or
 * by the bytes themselves.
 */
#include "tarnwick/DBComparer/reserved_words.h"

#include <algorithm>
#include <map>
#include <vector>

#include "tarnwick/DBComparer/other_dialect_words.h"
#include "tarnwick/engine/firebird_words.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Indexed directly by token code in TokenName, so the entries must stay in the order of the tk
// codes below tk::FirstKeyword.
constexpr const char* kFixedNames[30] = {
    "<EOF>", "<Ident>", "<Float value>", "<String value>", "<Integer value>", "<(>", "<)>", "<,>",
    "<->", "<+>", "<*>", "</>", "<Terminator>", "<;>", "<=>", "<.>", "<:>", "<||>", "\"<\"", "\">\"",
    "\"<=\"", "\">=\"", "[<>]", "<==>", "<[>", "<]>", "<@>", "\\", "%", "<&>"};

struct Table {
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, int, std::less<>> codes;
    std::map<int, std::string> names;  // alphabetically last word of a code
    int introducer = 0;
};

// Codes follow the order of the word list, so reordering it renumbers the keywords. A word marked
// with a leading "=" shares the code of the word before it: for A, =B, C the codes are
// FirstKeyword, FirstKeyword and FirstKeyword + 1.
const Table& KeywordTable() {
    static const Table t = [] {
        Table r;
        // One below the first code, because the first unmarked word increments before it is
        // stored.
        int code = tk::FirstKeyword - 1;
        for (std::string_view w : FirebirdGrammarWords()) {
            const bool synonym = w.front() == '=';
            if (synonym) w.remove_prefix(1);
            else ++code;
            // emplace keeps the first code if a word is listed twice.
            r.codes.emplace(std::string(w), code);
            auto& n = r.names[code];
            if (n < w) n = std::string(w);
            if (w == "_<charset>") r.introducer = code;
        }
        return r;
    }();
    return t;
}

// The engine's list knows the versions in the comparer's order.
static_assert(static_cast<int>(FirebirdServer::Firebird3) == st_Firebird_30 &&
              static_cast<int>(FirebirdServer::InterBase75) == st_InterBase_75 &&
              static_cast<int>(FirebirdServer::Yaffil1) == st_Yaffil_1x);

// The cast is sound only while both enums number their versions alike, which the assertion above
// samples.
FirebirdServer Server(TIBSQLServerVersionType v) { return static_cast<FirebirdServer>(v); }

// InTable searches by halves, so an unsorted list would silently miss words; this stops the build
// instead.
static_assert(std::ranges::is_sorted(words::kMySQLWords) && std::ranges::is_sorted(words::kASAWords));

template <std::size_t N>
bool InTable(const std::array<std::string_view, N>& t, std::string_view upper) {
    return std::binary_search(t.begin(), t.end(), upper);
}

// Plain ASCII ranges, independent of the locale; a byte of 0x80 or more is in none of them.
bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Lower(char c) { return c >= 'a' && c <= 'z'; }

// DB2 and Oracle: a table word, or a character outside the allowed ones.
bool NeedsQuotesUpperRule(const std::string& name, std::string_view extra, bool db2) {
    // An empty name stays bare, and the return also protects name[0] below.
    if (name.empty()) return false;
    const std::string up = UpperCase(name);
    if (db2 ? InTable(words::kDB2Words, up) : InTable(words::kOracleWords, up)) return true;
    if (!Upper(name[0])) return true;
    // The extra signs count only after the first character: with "#$", A#1 stays bare while #A is
    // quoted.
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!Upper(c) && !Digit(c) && c != '_' && extra.find(c) == std::string_view::npos) return true;
    }
    return false;
}

// MySQL: a name that is not all upper case, or a reserved word; and, since a
// bare one would break the statement, a name of other signs or of digits only.
bool MySQLNeedsQuotes(const std::string& name) {
    if (name.empty()) return false;
    const std::string up = UpperCase(name);
    // Comparing with the upper-case copy catches any lower-case letter: Abc is quoted, ABC is not.
    if (up != name || InTable(words::kMySQLWords, up)) return true;
    bool digitsOnly = true;
    for (char c : name) {
        // Bytes from 0x80 up pass as plain, so multibyte letters alone do not force quotes.
        const bool plain = Upper(c) || Digit(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
        if (!plain) return true;
        digitsOnly = digitsOnly && Digit(c);
    }
    // 123 is quoted here, 1A is not.
    return digitsOnly;
}

// The name in backquotes, an inner one written twice so that the name cannot
// end the quoted text early.
std::string BackQuote(const std::string& name) {
    std::string r = "`";
    for (char c : name) {
        // A name a`b becomes `a``b`.
        if (c == '`') r += c;
        r += c;
    }
    return r + "`";
}

}  // namespace

int IBKeywordCode(std::string_view word) {
    const Table& t = KeywordTable();
    // The table holds the words as listed, so the argument is upper-cased to make the lookup
    // ignore case.
    auto it = t.codes.find(UpperCase(word));
    return it == t.codes.end() ? tk::Ident : it->second;
}

int IBIntroducerCode() { return KeywordTable().introducer; }

int IBKeywordOf(std::string_view word, TIBSQLServerVersionType version) {
    const std::string up = UpperCase(word);
    const int code = IBKeywordCode(up);
    // A version numbered above st_Firebird_30 skips the per-server check and takes the whole list.
    if (code == tk::Ident || version > st_Firebird_30) return code;
    return IsFirebirdKeyword(up, Server(version)) ? code : tk::Ident;
}

std::string TokenName(int code) {
    if (code >= 0 && code < tk::FirstKeyword) return kFixedNames[code];
    const auto& names = KeywordTable().names;
    auto it = names.find(code);
    // The question marks are escaped because an unescaped pair before ">" is a trigraph, which
    // would change the text.
    return it == names.end() ? "<\?\?\?>" : it->second;
}

std::vector<std::string> IBListedWords() { return FirebirdListedWords(); }

bool IBReservedWord(std::string_view upper, TIBSQLServerVersionType version) {
    // A word must be reserved in Firebird 3 first; for another version it must be reserved there
    // as well.
    if (!IsFirebird3Reserved(upper)) return false;
    return version == st_Firebird_30 || IsFirebirdReserved(upper, Server(version));
}

bool IBNeedsQuotes(std::string_view name, TIBSQLServerVersionType version) {
    if (name.empty()) return false;
    if (!Upper(name[0])) return true;
    for (char c : name.substr(1))
        if (!Upper(c) && !Digit(c) && c != '_' && c != '$') return true;
    // Only upper-case letters, digits, _ and $ get this far, so the name needs no upper-casing
    // before the lookup.
    return IsFirebirdReserved(name, Server(version));
}

std::string QuoteObjectName(const std::string& name, TDatabaseType type, TIBSQLServerVersionType version,
                            int dialect) {
    switch (type) {
        case TDatabaseType::dbInterBase:
            // Only dialect 3 has quoted names; in dialect 1 double quotes delimit a string.
            return dialect == 3 && IBNeedsQuotes(name, version) ? QuoteIdentifier(name) : name;
        case TDatabaseType::dbDB2:
            return NeedsQuotesUpperRule(name, "#$@", true) ? "\"" + name + "\"" : name;
        case TDatabaseType::dbOracle:
            return NeedsQuotesUpperRule(name, "#$", false) ? "\"" + name + "\"" : name;
        case TDatabaseType::dbPostgreSQL: {
            if (name.empty()) return name;
            // PostgreSQL folds bare names to lower case, so an upper-case letter forces quotes
            // here, the reverse of the DB2 and Oracle rule.
            bool quote = !(name[0] == '_' || Lower(name[0])) || InTable(words::kPGWords, UpperCase(name));
            for (std::size_t i = 1; i < name.size() && !quote; ++i)
                quote = !(name[i] == '$' || name[i] == '_' || Digit(name[i]) || Lower(name[i]));
            return quote ? "\"" + name + "\"" : name;
        }
        case TDatabaseType::dbMSSQL: {
            // A name starting with "<" passes through untouched.
            if (name.empty() || name[0] == '<') return name;
            // The parameter is unsigned so that c >= 192 can hold where char is signed.
            auto ok = [](unsigned char c, bool first) {
                return c == '#' || c == '$' || c == '_' || Upper(c) || Lower(c) || c >= 192 ||
                       (!first && (Digit(c) || c == '@'));
            };
            bool quote = !ok(name[0], true);
            for (std::size_t i = 1; i < name.size() && !quote; ++i) quote = !ok(name[i], false);
            if (!quote) quote = InTable(words::kMSSQLWords, UpperCase(name));
            return quote ? "[" + name + "]" : name;
        }
        case TDatabaseType::dbMySQL: return MySQLNeedsQuotes(name) ? BackQuote(name) : name;
        case TDatabaseType::dbParadox:
        case TDatabaseType::dbDBASE:
            return InTable(words::kLocalWords, UpperCase(name)) ? QuoteIdentifier(name) : name;
        case TDatabaseType::dbSybaseASA: {
            if (name.empty()) return name;
            const std::string up = UpperCase(name);
            if (InTable(words::kASAWords, up)) return QuoteIdentifier(up);
            auto ok = [](char c, bool first) {
                return c == '#' || c == '$' || c == '_' || c == '@' || Upper(c) || (!first && Digit(c));
            };
            // The check runs on the upper-case copy, so case alone never forces quotes: Abc stays
            // bare, 1A is quoted.
            bool quote = !ok(up[0], true);
            for (std::size_t i = 1; i < up.size() && !quote; ++i) quote = !ok(up[i], false);
            return quote ? QuoteIdentifier(name) : name;
        }
        default: return name;
    }
}

namespace {
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte gives 0 and is refused.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test must come before the loop below, which reads up to s[i + n - 1]. Lead
        // bytes 0xC0 and 0xC1 could only start overlong forms.
        if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}
}  // namespace

// Text that passes IsUtf8, the empty string included, stays a readable literal; other bytes go out
// in hex, so FF 0A becomes x'FF0A'.
std::string ByteExactLiteral(std::string_view bytes) {
    if (IsUtf8(bytes)) return QuoteLiteral(bytes);
    static const char kHex[] = "0123456789ABCDEF";
    std::string r = "x'";
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index.
    for (unsigned char c : bytes) {
        r += kHex[c >> 4];
        r += kHex[c & 15];
    }
    return r + "'";
}

std::string QuoteLiteral(std::string_view text, TDatabaseType type) {
    if (type == TDatabaseType::dbMySQL) {
        std::string r = "'";
        for (char c : text) {
            switch (c) {
                case '\0': r += "\\0"; break;
                case '\b': r += "\\b"; break;
                case '\t': r += "\\t"; break;
                case '\n': r += "\\n"; break;
                case '\r': r += "\\r"; break;
                case '\x1a': r += "\\z"; break;
                // These three keep their own character after the backslash: it's becomes 'it\'s'.
                // Each input character is handled once, so an added backslash is not escaped
                // again.
                case '"': case '\'': case '\\': r += '\\'; r += c; break;
                default: r += c;
            }
        }
        return r + "'";
    }
    if (type == TDatabaseType::dbPostgreSQL) {
        std::string r = "'";
        for (char c : text) {
            switch (c) {
                case '\'': r += "''"; break;
                case '\\': r += "\\x5c"; break;
                case '\b': r += "\\b"; break;
                case '\t': r += "\\t"; break;
                case '\0': r += "\\x00"; break;
                default: r += c;
            }
        }
        return r + "'";
    }
    return SqlStringLiteral(text, false, false);
}

}  // namespace tarnwick::dbc
