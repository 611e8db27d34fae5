#pragma once
// A dialog's placement and size in the settings file (keys Left, Top, Width
// and Height), read through callbacks so that a dialog needs no settings
// file of its own. A stored placement is restored only as far as it keeps
// the window on a screen and no smaller than its minimum size.
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace corvane {

using PlacementRead = std::function<std::optional<std::int64_t>(const char* key)>;
using PlacementWrite = std::function<void(const char* key, std::int64_t value)>;

void restorePlacement(QWidget& window, const PlacementRead& read);
void savePlacement(const QWidget& window, const PlacementWrite& write);

}  // namespace corvane
