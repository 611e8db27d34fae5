#pragma once
// Colours kept in the settings file as 0x00BBGGRR integers, with the two
// special values of the colour buttons: "Без цвета" (no colour) and "Авто"
// (the colour's default). 0 also means the default: the key was never written.
#include <QColor>

#include <cstdint>
#include <optional>

namespace corvane {

inline constexpr std::int64_t kColourNone = 0x1FFFFFFF;
inline constexpr std::int64_t kColourDefault = 0x20000000;

inline std::int64_t colourToSetting(const QColor& c) {
    return static_cast<std::int64_t>(c.red()) | (static_cast<std::int64_t>(c.green()) << 8) |
           (static_cast<std::int64_t>(c.blue()) << 16);
}

// The colour to paint with; nullopt for "no colour".
inline std::optional<QColor> colourFromSetting(std::int64_t stored, const QColor& fallback) {
    if (stored == kColourNone) return std::nullopt;
    if (stored == 0 || stored == kColourDefault || stored < 0 || stored > 0xFFFFFF) return fallback;
    return QColor(static_cast<int>(stored & 0xFF), static_cast<int>((stored >> 8) & 0xFF),
                  static_cast<int>((stored >> 16) & 0xFF));
}

}  // namespace corvane
