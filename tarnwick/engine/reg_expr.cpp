/*
 * Wraps PCRE2: a pattern is compiled once on construction and then searched for in texts, with
 * results given as byte offsets into the whole text. Find and FindGroups both run through one
 * match routine, whose result block is shared by the expressions used on a thread, so they copy
 * the offsets out at once. NextStart moves a search loop on, past empty matches too, and
 * ReplaceAll is such a loop. CachedRegExpr keeps compiled patterns for reuse and turns a compile
 * failure into a script error.
 */
#include "tarnwick/engine/reg_expr.h"

#include "tarnwick/engine/script_error.h"

// Must come before pcre2.h, which uses it to map the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace tarnwick {

namespace {

using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

// а-я and А-Я inside character classes take ё and Ё along (the letters stand apart in Unicode).
std::string WithCyrillicRanges(std::string_view pattern) {
    // Matched as bytes, 5 in UTF-8. Only inside a class is this a range: "[а-я]+" becomes
    // "[а-яё]+", while "а-я" outside brackets is literal text and stays.
    static constexpr std::string_view kLower = "а-я", kUpper = "А-Я";
    std::string out;
    out.reserve(pattern.size() + 8);
    bool inClass = false;
    bool quoted = false;  // inside \Q ... \E
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        if (quoted) {
            out.push_back(ch);
            if (ch == '\\' && i + 1 < pattern.size() && pattern[i + 1] == 'E') {
                out.push_back('E');
                ++i;
                quoted = false;
            }
            continue;
        }
        // An escaped pair is copied whole, so "\[" opens no class and "\]" closes none.
        if (ch == '\\' && i + 1 < pattern.size()) {
            quoted = pattern[i + 1] == 'Q';
            out.push_back(ch);
            out.push_back(pattern[++i]);
            continue;
        }
        if (!inClass && ch == '[') {
            inClass = true;
            out.push_back(ch);
            // A "]" right after "[" or "[^" is a member, not the end.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') out.push_back(pattern[++i]);
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') out.push_back(pattern[++i]);
            continue;
        }
        if (inClass && ch == ']') inClass = false;
        if (inClass && pattern.substr(i, kLower.size()) == kLower) {
            out.append(kLower).append("ё");
            // One less than the length, as the loop adds the last step.
            i += kLower.size() - 1;
            continue;
        }
        if (inClass && pattern.substr(i, kUpper.size()) == kUpper) {
            out.append(kUpper).append("Ё");
            i += kUpper.size() - 1;
            continue;
        }
        out.push_back(ch);
    }
    return out;
}

}  // namespace

RegExprError::RegExprError(const std::string& pattern, std::size_t offset, const std::string& reason)
    : std::runtime_error("Invalid regular expression '" + pattern + "' at offset " + std::to_string(offset) + ": " +
                         reason),
      offset(offset) {}

// Owns the compiled code. If compilation fails, code stays null, and pcre2_code_free does nothing
// with null.
struct RegExpr::Impl {
    std::string pattern;
    RegExprOptions options;
    pcre2_code* code = nullptr;
    ~Impl() { pcre2_code_free(code); }

    // The ovector of the last match on this thread; reused, as a search loop calls this per match.
    pcre2_match_data* Match(std::string_view text, std::size_t from, int& rc) const {
        // One block per thread for all expressions: the pointer returned is overwritten by the
        // next Match on this thread, whichever object makes it.
        thread_local MatchData data(nullptr, pcre2_match_data_free);
        std::uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        // Pair 0 is the whole match, hence groups + 1. With room for all pairs rc is not 0 on a
        // match, and the minimum of 16 saves most patterns a new block.
        if (!data || pcre2_get_ovector_count(data.get()) < groups + 1)
            data.reset(pcre2_match_data_create(std::max<std::uint32_t>(groups + 1, 16), nullptr));
        // The whole text is passed with a start offset, not a cut piece, so that lookbehind, "^"
        // and "\b" see what comes before. A start past the end is no match; a start at the end can
        // still match empty.
        rc = from > text.size() ? PCRE2_ERROR_NOMATCH
                                : pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                                              data.get(), nullptr);
        return data.get();
    }
};

RegExpr::RegExpr(std::string_view pattern, RegExprOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->pattern = std::string(pattern);
    impl_->options = options;
    const std::string compiled = options.cyrillicRanges ? WithCyrillicRanges(pattern) : std::string(pattern);
    std::uint32_t flags = 0;
    // UCP makes \w, \d and \b go by Unicode properties, so Cyrillic letters count as word
    // characters. MATCH_INVALID_UTF lets a text with broken UTF-8 be searched instead of failing
    // the match.
    if (options.utf) flags |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options.dotAll) flags |= PCRE2_DOTALL;
    int err = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled.data()), compiled.size(), flags, &err, &offset,
                                nullptr);
    if (!impl_->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        throw RegExprError(impl_->pattern, offset, reinterpret_cast<const char*>(buf));
    }
    // Without JIT (a platform that has none) the interpreter runs the same pattern.
    if (options.jit) pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);
}

RegExpr::~RegExpr() = default;
// Leaves the source without its Impl; after that it may only be assigned to or destroyed.
RegExpr::RegExpr(RegExpr&&) noexcept = default;
RegExpr& RegExpr::operator=(RegExpr&&) noexcept = default;

const std::string& RegExpr::Pattern() const { return impl_->pattern; }

std::size_t RegExpr::GroupCount() const {
    std::uint32_t n = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &n);
    return n;
}

RegMatch RegExpr::Find(std::string_view text, std::size_t from) const {
    RegMatch m;
    int rc = 0;
    pcre2_match_data* data = impl_->Match(text, from, rc);
    // Negative codes other than "no match", such as a reached match limit, also end as not found.
    if (rc < 0) return m;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    m.found = true;
    m.start = ov[0];
    m.length = ov[1] - ov[0];
    return m;
}

std::vector<RegMatch> RegExpr::FindGroups(std::string_view text, std::size_t from) const {
    std::vector<RegMatch> groups;
    int rc = 0;
    pcre2_match_data* data = impl_->Match(text, from, rc);
    if (rc < 0) return groups;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    // The result has an entry for each group of the pattern, so the index is the group number.
    // "(a)|(b)|(c)" on "b" gives four: the whole match, group 1 unset, group 2 found, and group 3,
    // which lies beyond rc.
    const std::size_t count = GroupCount() + 1;
    for (std::size_t i = 0; i < count; ++i) {
        RegMatch g;
        if (i < static_cast<std::size_t>(rc) && ov[2 * i] != PCRE2_UNSET) {
            g.found = true;
            g.start = ov[2 * i];
            g.length = ov[2 * i + 1] - ov[2 * i];
        } else {
            // Sets a group that took no part apart from one that matched empty text, which has a
            // real start and length 0.
            g.start = RegMatch::npos;
        }
        groups.push_back(g);
    }
    return groups;
}

// An empty match must move on by one character, or the search would find it again forever. At the
// end of the text the result is size + 1, which Match answers with no match.
std::size_t RegExpr::NextStart(std::string_view text, const RegMatch& match) const {
    std::size_t pos = match.start + match.length;
    if (match.length > 0) return pos;
    if (pos >= text.size()) return pos + 1;
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t step = 1;
    if (impl_->options.utf) {
        // The lead byte tells the length of the sequence: 0xD0, which begins many Cyrillic
        // letters, gives 2. Stepping by bytes would start the next search inside a character.
        step = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Only a whole, well-formed sequence counts as one character.
        for (std::size_t k = 1; k < step; ++k)
            if (pos + k >= text.size() || (static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) step = 1;
    }
    return pos + step;
}

// The replacement goes in as it is, without group references. "x*" replaced by "-" in "abc" gives
// "-a-b-c-": after an empty match pos runs ahead of copied, and the character between them is
// written with the next match or the tail.
std::string RegExpr::ReplaceAll(std::string_view text, std::string_view replacement) const {
    std::string out;
    std::size_t pos = 0;    // where the search goes on
    std::size_t copied = 0;  // text before this is in out
    while (pos <= text.size()) {
        RegMatch m = Find(text, pos);
        if (!m.found) break;
        out.append(text.substr(copied, m.start - copied));
        out.append(replacement);
        copied = m.start + m.length;
        pos = NextStart(text, m);
    }
    if (copied < text.size()) out.append(text.substr(copied));
    return out;
}

// Entries are never removed, so the reference stays good after the lock is gone, and memory grows
// with the number of different patterns. Compilation runs under the lock; a pattern that fails
// leaves no entry and is compiled again next time.
const RegExpr& CachedRegExpr(std::string_view pattern) {
    static std::mutex mutex;
    // std::less<> lets find take the string_view without building a string.
    static std::map<std::string, std::unique_ptr<RegExpr>, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(pattern);
    if (it == cache.end()) {
        try {
            it = cache.emplace(std::string(pattern), std::make_unique<RegExpr>(pattern)).first;
        } catch (const RegExprError& e) {
            throw EScriptError(nullptr, e.what(), {}, 0);
        }
    }
    return *it->second;
}

}  // namespace tarnwick
