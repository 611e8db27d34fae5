#pragma once
// A compiled PCRE2 pattern with the Perl-style syntax the script statements
// are written in ("(?i)" switches case off for the rest of the pattern).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

struct RegMatch {
    bool found = false;
    std::size_t start = 0;   // 0-based byte offset of the match
    std::size_t length = 0;
};

class RegExpr {
public:
    explicit RegExpr(std::string_view pattern);
    ~RegExpr();
    RegExpr(RegExpr&&) noexcept;
    RegExpr& operator=(RegExpr&&) noexcept;

    // The first match at or after the byte offset from.
    RegMatch Find(std::string_view text, std::size_t from = 0) const;
    bool Matches(std::string_view text) const { return Find(text).found; }
    // Every match replaced by the replacement text (taken literally).
    std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A pattern compiled once per process and shared (the patterns are constants).
const RegExpr& CachedRegExpr(std::string_view pattern);

}  // namespace tarnwick
