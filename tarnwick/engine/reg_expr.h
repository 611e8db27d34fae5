#pragma once
// A compiled PCRE2 pattern with the Perl-style syntax the script statements and blocks are
// written in ("(?i)" switches case off for the rest of the pattern).
//
// The script statements compile with the defaults (bytes, "." stops at line breaks). Blocks use
// RegExprOptions::Block(): UTF-8 with Unicode character properties (so (?i) folds Cyrillic and
// \w, \d know every script), subjects that are not valid UTF-8 searched rather than refused,
// "." matching line breaks too, а-я and А-Я in character classes taking ё and Ё along, and JIT.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct RegMatch {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    bool found = false;
    std::size_t start = 0;   // 0-based byte offset of the match; npos for a group that took no part
    std::size_t length = 0;
};

struct RegExprOptions {
    bool utf = false;             // PCRE2_UTF, PCRE2_UCP, PCRE2_MATCH_INVALID_UTF
    bool dotAll = false;          // "." matches line breaks too
    bool cyrillicRanges = false;  // [а-я] takes ё, [А-Я] takes Ё
    bool jit = false;
    static RegExprOptions Block() { return {true, true, true, true}; }
};

// A pattern the engine cannot compile: the pattern, the byte offset of the fault and the text.
class RegExprError : public std::runtime_error {
public:
    RegExprError(const std::string& pattern, std::size_t offset, const std::string& reason);
    std::size_t offset;
};

class RegExpr {
public:
    explicit RegExpr(std::string_view pattern, RegExprOptions options = {});
    ~RegExpr();
    RegExpr(RegExpr&&) noexcept;
    RegExpr& operator=(RegExpr&&) noexcept;

    const std::string& Pattern() const;
    // The number of parenthesised groups.
    std::size_t GroupCount() const;

    // The first match at or after the byte offset from.
    RegMatch Find(std::string_view text, std::size_t from = 0) const;
    // As Find, with the groups: element 0 the whole match, 1 and up the groups. Empty when there
    // is no match.
    std::vector<RegMatch> FindGroups(std::string_view text, std::size_t from = 0) const;
    bool Matches(std::string_view text) const { return Find(text).found; }
    // Every match replaced by the replacement text (taken literally).
    std::string ReplaceAll(std::string_view text, std::string_view replacement) const;
    // Where the next search goes on after a match: its end, or, for an empty match, one character
    // (one byte in the byte mode or inside an invalid sequence) further on.
    std::size_t NextStart(std::string_view text, const RegMatch& match) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A pattern compiled once per process and shared (the patterns are constants).
const RegExpr& CachedRegExpr(std::string_view pattern);

}  // namespace tarnwick
