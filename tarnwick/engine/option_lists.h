#pragma once
// Option lists: items of "name=value" (or bare names) read from option texts
// separated by ";" or line breaks, or from comma lists. Every option text of
// the engine and of the block language's built-in functions is read here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TMyStringList {
public:
    // Items separated by control characters or one ";" (blanks kept inside
    // items); double-quoted parts are taken whole, without their quotes
    // (keepQuotes: with them, as written).
    void SetOptionsText(std::string_view text, bool keepQuotes = false);
    // Items separated by "," or blanks; single-quoted items taken whole without their quotes,
    // double-quoted names whole with them.
    void SetCommaItems(std::string_view text);

    std::string ReadString(std::string_view name, std::string_view def) const;
    std::int32_t ReadInteger(std::string_view name, std::int32_t def) const;
    // TRUE/1 and FALSE/0; a bare item of the name counts as true.
    bool ReadBool(std::string_view name, bool def) const;
    void DeleteEmptyLines();

    // String-list basics.
    std::size_t Count() const { return items_.size(); }
    const std::string& operator[](std::size_t i) const { return items_[i]; }
    const std::vector<std::string>& Items() const { return items_; }
    void Add(std::string item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }
    // Index of the first item whose name (text before its first "=") equals
    // the name without regard to case; -1 when none.
    int IndexOfName(std::string_view name) const;
    std::string Value(std::string_view name) const;   // empty when absent
    static std::string NameOf(std::string_view item);
    static std::string ValueOf(std::string_view item);

private:
    std::vector<std::string> items_;
};

// Named parameter values of a parameter file; names stored upper-cased,
// the first record of a name wins.
class TScriptParams {
public:
    void Add(std::string_view name, std::string value);
    std::string GetValue(std::string_view name) const;   // "NULL" when absent
    void Clear() { items_.clear(); }
    std::size_t Count() const { return items_.size(); }

private:
    struct Param {
        std::string name;
        std::string value;
    };
    std::vector<Param> items_;
};

}  // namespace tarnwick
