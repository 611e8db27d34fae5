#pragma once
// The message log that readers and parsers fill: warnings and errors with
// their script position or the object they are about.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::dbc {

class TDbObj;

struct TMsgData {
    std::string Text;
    std::uint8_t Kind = 0;  // 1 warning, 2 error
    std::string Source;
    int Column = 0;
    int Line = 0;
    const TDbObj* Obj = nullptr;
};

class TMsgManager {
public:
    static constexpr std::uint8_t kWarning = 1, kError = 2;

    void Clear() { items_.clear(); }
    void Add(const std::string& text, std::uint8_t kind, const TDbObj* obj = nullptr);
    void AddAt(const std::string& text, const std::string& source, int column, int line, std::uint8_t kind);
    void AddFor(const std::string& text, const TDbObj* obj, int column, int line, std::uint8_t kind);
    bool HasKind(std::uint8_t kind) const;
    bool HasErrors() const { return HasKind(kError); }
    void AddFrom(const TMsgManager* other);
    const std::vector<TMsgData>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }

    // "file:line:column: error: text" (or warning), one message.
    static std::string Format(const TMsgData& m);

private:
    std::vector<TMsgData> items_;
};

}  // namespace tarnwick::dbc
