#pragma once
// A sorted list of SQL keywords without duplicates, compared without regard
// to case (the executor's Keywords and the library's reserved-word list).
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class KeywordList {
public:
    KeywordList() = default;
    explicit KeywordList(const std::vector<std::string>& words) { AddAll(words); }

    void Add(std::string_view word);
    void AddAll(const std::vector<std::string>& words);
    void Clear() { words_.clear(); }
    bool Contains(std::string_view word) const;
    std::size_t Count() const { return words_.size(); }
    const std::vector<std::string>& Words() const { return words_; }  // upper case, sorted

private:
    std::vector<std::string> words_;
};

// The 287 reserved words the exported interface puts into every executor.
const std::vector<std::string>& ScriptReservedWords();

}  // namespace tarnwick
