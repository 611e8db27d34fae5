#pragma once
// What the comparison changed in a column by a conversion: each entry a note ("DataType
// conversion: ...") and, when one carried the change, the statement's text. The comparer empties
// it at the start of every comparison; the script is what runs, this is for the one who reads it.
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::dbc {

struct TConversionEntry {
    std::string Text;
    std::optional<std::string> Statement;  // none when no statement carried it
};

class TConversionLog {
public:
    void Clear() { entries_.clear(); }
    void Add(std::string text, std::optional<std::string> statement = std::nullopt) {
        entries_.push_back({std::move(text), std::move(statement)});
    }
    const std::vector<TConversionEntry>& Entries() const { return entries_; }
    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    // The notes, one a line.
    std::string Text() const;

private:
    std::vector<TConversionEntry> entries_;
};

}  // namespace tarnwick::dbc
