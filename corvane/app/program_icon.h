#pragma once
// The program's own icon (resources/corvane.svg): window, tray and dialogs.
#include <QIcon>

namespace corvane {

QIcon programIcon();

}  // namespace corvane
