/*
 * Answers lookups of block constants and reserved words without regard to case, from hash tables
 * that are each filled on first use.
 */
#include "tarnwick/block/functions/block_words.h"

#include "tarnwick/block/runtime/utf8.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick::block {

std::optional<std::int32_t> findBlockConstant(std::string_view name) {
    static const auto index = [] {
        std::unordered_map<std::string, std::int32_t> m;
        for (const auto& c : blockConstants()) m.emplace(utf8::toUpper(c.name), c.value);
        return m;
    }();
    auto it = index.find(utf8::toUpper(name));
    if (it == index.end()) return std::nullopt;
    return it->second;
}

bool isBlockReservedWord(std::string_view word) {
    static const auto words = [] {
        std::unordered_set<std::string> s;
        // Words are stored as listed while the lookup uppercases its argument, so the list must
        // hold them in upper case.
        for (auto w : blockReservedWordList()) s.emplace(w);
        return s;
    }();
    return words.count(utf8::toUpper(word)) != 0;
}

}  // namespace tarnwick::block
