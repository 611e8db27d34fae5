#include "tarnwick/engine/reg_expr.h"

#include "tarnwick/engine/script_error.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <mutex>

namespace tarnwick {

struct RegExpr::Impl {
    pcre2_code* code = nullptr;
    ~Impl() { pcre2_code_free(code); }
};

RegExpr::RegExpr(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                0, &err, &offset, nullptr);
    if (!impl_->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        throw EScriptError(nullptr, "Invalid regular expression '" + std::string(pattern) +
                                        "': " + reinterpret_cast<const char*>(buf), {}, 0);
    }
}

RegExpr::~RegExpr() = default;
RegExpr::RegExpr(RegExpr&&) noexcept = default;
RegExpr& RegExpr::operator=(RegExpr&&) noexcept = default;

RegMatch RegExpr::Find(std::string_view text, std::size_t from) const {
    RegMatch m;
    if (from > text.size()) return m;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr), pcre2_match_data_free);
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                         0, data.get(), nullptr);
    if (rc < 0) return m;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    m.found = true;
    m.start = ov[0];
    m.length = ov[1] - ov[0];
    return m;
}

std::string RegExpr::ReplaceAll(std::string_view text, std::string_view replacement) const {
    std::string out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        RegMatch m = Find(text, pos);
        if (!m.found) break;
        out.append(text.substr(pos, m.start - pos));
        out.append(replacement);
        pos = m.start + m.length;
        if (m.length == 0) {  // an empty match must not loop
            if (pos < text.size()) out.push_back(text[pos]);
            ++pos;
        }
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

const RegExpr& CachedRegExpr(std::string_view pattern) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<RegExpr>, std::less<>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.emplace(std::string(pattern), std::make_unique<RegExpr>(pattern)).first;
    return *it->second;
}

}  // namespace tarnwick
