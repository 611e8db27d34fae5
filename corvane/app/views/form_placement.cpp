/*
 * Restores and saves a window's geometry through caller-supplied callbacks. Restoring starts from
 * the current geometry, replaces the parts that have plausible stored values, and then fits the
 * result to one screen.
 */
#include "corvane/app/views/form_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace corvane {

void restorePlacement(QWidget& window, const PlacementRead& read) {
    const auto width = read("Width");
    const auto height = read("Height");
    const auto left = read("Left");
    const auto top = read("Top");
    QRect r = window.geometry();
    // Width and height count as a pair: if one is missing, zero or huge, the current size stays.
    // The limits also keep the casts to int in range.
    if (width && height && *width > 0 && *height > 0 && *width < 100000 && *height < 100000)
        r.setSize(QSize(static_cast<int>(*width), static_cast<int>(*height)).expandedTo(window.minimumSize()));
    if (left && top && std::abs(*left) < 100000 && std::abs(*top) < 100000)
        r.moveTopLeft(QPoint(static_cast<int>(*left), static_cast<int>(*top)));
    // A placement from another screen set-up comes back on the screen it is nearest to.
    const QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        r.setSize(r.size().boundedTo(area.size()));
        // The size was bounded first, so the upper limit cannot fall below the lower one, as clamp
        // requires. With an area from 0 to 1919 and a width of 800, left may reach 1120.
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    }
    window.resize(r.size());
    // Without a stored position the window is resized but not moved.
    if (left && top) window.move(r.topLeft());
}

void savePlacement(const QWidget& window, const PlacementWrite& write) {
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    // The frame's corner, as move() takes it.
    const QPoint at = window.isWindow() ? window.pos() : r.topLeft();
    write("Left", at.x());
    write("Top", at.y());
    write("Width", r.width());
    write("Height", r.height());
}

}  // namespace corvane
