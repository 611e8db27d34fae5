/*
 * Turns named parameters into the plain "?" the server understands and records their names in the
 * same order. The leading words decide first whether the text is copied whole, as a PSQL
 * definition, or rewritten up to the AS of an EXECUTE BLOCK. A scanner then walks the text once;
 * in each step literals and comments are tried before words, and words before parameter marks, and
 * each branch must advance past what it copied.
 */
#include "fbapi/named_params.h"

#include "fbapi/text_util.h"

namespace fbapi {

namespace {

bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Scans SQL text token by token so that literals, comments and quoted names
// are copied untouched.
class Scanner {
public:
    explicit Scanner(std::string_view sql) : s_(sql) {}

    bool done() const { return p_ >= s_.size(); }
    std::size_t pos() const { return p_; }
    char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

    // Length of a literal, comment or quoted name starting at p_; 0 when none starts there.
    std::size_t skippable() const {
        // An unterminated literal or comment runs to the end of the text, so nothing after it is
        // rewritten.
        const char c = at(p_);
        if (c == '\'' || c == '"') return quoted(p_, c);
        if (c == '-' && at(p_ + 1) == '-') {
            std::size_t e = s_.find('\n', p_);
            return (e == std::string_view::npos ? s_.size() : e) - p_;
        }
        if (c == '/' && at(p_ + 1) == '*') {
            std::size_t e = s_.find("*/", p_ + 2);
            return (e == std::string_view::npos ? s_.size() : e + 2) - p_;
        }
        // The character before must not belong to a word, or the last letter of a name ending in q
        // would open a literal. This test has to run before word(), which would take the q as a
        // name.
        if ((c == 'q' || c == 'Q') && at(p_ + 1) == '\'' && at(p_ + 2) != '\0' && (p_ == 0 || !isIdentChar(at(p_ - 1)))) {
            char open = at(p_ + 2);
            // Brackets close with their counterpart, any other delimiter with itself: q'{it's}'
            // ends at }' and not at the inner quote.
            char close = open == '(' ? ')' : open == '{' ? '}' : open == '[' ? ']' : open == '<' ? '>' : open;
            for (std::size_t i = p_ + 3; i + 1 < s_.size(); ++i)
                if (s_[i] == close && s_[i + 1] == '\'') return i + 2 - p_;
            return s_.size() - p_;
        }
        return 0;
    }

    // The word at p_ when one starts there (not in the middle of one).
    std::string_view word() const {
        // In the middle of a word the result is empty, so after the 1 of "1abc" the letters are
        // copied one by one.
        if (!isIdentStart(at(p_)) || (p_ > 0 && isIdentChar(at(p_ - 1)))) return {};
        std::size_t e = p_;
        while (e < s_.size() && isIdentChar(s_[e])) ++e;
        return s_.substr(p_, e - p_);
    }

    void advance(std::size_t n) { p_ += n; }

private:
    std::size_t quoted(std::size_t start, char q) const {
        std::size_t i = start + 1;
        while (i < s_.size()) {
            if (s_[i] == q) {
                // A doubled quote stays inside: 'it''s' is one literal of 7 characters.
                if (at(i + 1) == q) {
                    i += 2;
                    continue;
                }
                return i + 1 - start;
            }
            ++i;
        }
        return s_.size() - start;
    }

    std::string_view s_;
    std::size_t p_ = 0;
};

// The first words of the statement, comments skipped, upper-cased.
std::vector<std::string> leadingWords(std::string_view sql, std::size_t count) {
    std::vector<std::string> words;
    Scanner sc(sql);
    while (!sc.done() && words.size() < count) {
        if (std::size_t n = sc.skippable()) {
            // A statement cannot begin with a quoted token, so the search for keywords ends here;
            // comments are stepped over.
            if (sc.at(sc.pos()) == '\'' || sc.at(sc.pos()) == '"') break;
            sc.advance(n);
        } else if (auto w = sc.word(); !w.empty()) {
            words.push_back(upper(w));
            sc.advance(w.size());
        } else if (sc.at(sc.pos()) == ' ' || sc.at(sc.pos()) == '\t' || sc.at(sc.pos()) == '\r' || sc.at(sc.pos()) == '\n') {
            sc.advance(1);
        } else {
            break;
        }
    }
    return words;
}

bool isPsqlDdl(const std::vector<std::string>& w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == "CREATE" || w[i] == "ALTER" || w[i] == "RECREATE")) {
        ++i;
        // CREATE OR ALTER PROCEDURE is the longest form, which is why the caller asks for four
        // words.
        if (i + 1 < w.size() && w[i] == "OR" && w[i + 1] == "ALTER") i += 2;
        return i < w.size() &&
               (w[i] == "PROCEDURE" || w[i] == "TRIGGER" || w[i] == "FUNCTION" || w[i] == "PACKAGE");
    }
    return false;
}

}  // namespace

RewrittenSql rewriteNamedParams(std::string_view sql) {
    RewrittenSql out;
    const auto words = leadingWords(sql, 4);
    if (isPsqlDdl(words)) {
        out.sql = sql;
        return out;
    }
    const bool block = words.size() >= 2 && words[0] == "EXECUTE" && words[1] == "BLOCK";
    out.sql.reserve(sql.size());
    Scanner sc(sql);
    while (!sc.done()) {
        const std::size_t p = sc.pos();
        if (std::size_t n = sc.skippable()) {
            out.sql.append(sql.substr(p, n));
            sc.advance(n);
            continue;
        }
        if (auto w = sc.word(); !w.empty()) {
            // Parameters in the block's header come before AS and are still rewritten.
            if (block && equalsNoCase(w, "AS")) {
                // The block's body: its :names are variables the server binds.
                out.sql.append(sql.substr(p));
                break;
            }
            out.sql.append(w);
            sc.advance(w.size());
            continue;
        }
        const char c = sc.at(p);
        // Both colons are taken together; otherwise the second one would start a parameter with
        // the word after it.
        if (c == ':' && sc.at(p + 1) == ':') {
            out.sql.append("::");
            sc.advance(2);
            continue;
        }
        if ((c == ':' || c == '?') && sc.at(p + 1) == '"') {
            // :"Mixed Case" keeps its case.
            std::size_t e = sql.find('"', p + 2);
            // Without a closing quote the mark is copied like any other character.
            if (e != std::string_view::npos) {
                out.names.emplace_back(sql.substr(p + 2, e - p - 2));
                out.sql += '?';
                sc.advance(e + 1 - p);
                continue;
            }
        }
        // "ID = :id" becomes "ID = ?" with the name "ID". A name used twice is recorded twice, one
        // entry per "?".
        if ((c == ':' || c == '?') && isIdentStart(sc.at(p + 1))) {
            std::size_t e = p + 1;
            while (e < sql.size() && isIdentChar(sql[e])) ++e;
            out.names.push_back(upper(sql.substr(p + 1, e - p - 1)));
            out.sql += '?';
            sc.advance(e - p);
            continue;
        }
        // The empty entry keeps the names aligned with the "?" marks.
        if (c == '?') out.names.emplace_back();
        out.sql += c;
        sc.advance(1);
    }
    return out;
}

}  // namespace fbapi
