/*
 * Collects messages in order of arrival, with a script position, the object concerned or both, and
 * formats one as a line of text.
 */
#include "tarnwick/DBComparer/msg_manager.h"

namespace tarnwick::dbc {

void TMsgManager::Add(const std::string& text, std::uint8_t kind, const TDbObj* obj) {
    items_.push_back({text, kind, {}, 0, 0, obj});
}

void TMsgManager::AddAt(const std::string& text, const std::string& source, int column, int line,
                        std::uint8_t kind) {
    items_.push_back({text, kind, source, column, line, nullptr});
}

void TMsgManager::AddFor(const std::string& text, const TDbObj* obj, int column, int line,
                         std::uint8_t kind) {
    items_.push_back({text, kind, {}, column, line, obj});
}

bool TMsgManager::HasKind(std::uint8_t kind) const {
    for (const TMsgData& m : items_)
        if (m.Kind == kind) return true;
    return false;
}

void TMsgManager::AddFrom(const TMsgManager* other) {
    // Inserting a vector's own range into itself is undefined, so a self-append does nothing.
    if (!other || other == this) return;
    items_.insert(items_.end(), other->items_.begin(), other->items_.end());
}

std::string TMsgManager::Format(const TMsgData& m) {
    std::string r;
    if (!m.Source.empty() || m.Line > 0) {
        r = m.Source + ":" + std::to_string(m.Line) + ":" + std::to_string(m.Column + 1) + ": ";
    }
    // A kind other than kError reads as a warning.
    r += m.Kind == kError ? "error: " : "warning: ";
    return r + m.Text;
}

}  // namespace tarnwick::dbc
