#pragma once
// The program's own icon (resources/corvane.svg): window, tray and dialogs.
#include <QIcon>

namespace corvane {

QIcon programIcon();

// One of the program's own pictures, resources/pictures/<name>.svg.
QIcon programPicture(const QString& name);

}  // namespace corvane
