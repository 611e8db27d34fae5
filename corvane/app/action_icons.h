#pragma once

#include <QIcon>
#include <QString>

class QObject;

namespace corvane {

// The image of a command or view action, found by the action's object name: the desktop's icon
// theme where it has a fitting standard icon, else the program's own picture, so every command
// shows an image with or without a theme. An action without an image answers a null icon.
QIcon commandIcon(const QString& actionName);

// Gives each action below root that has an image and none yet its image.
void applyCommandIcons(QObject& root);

// The installed theme the program falls back on when the desktop's theme lacks an icon.
void useFallbackIconTheme();

}  // namespace corvane
