/*
 * Provides the off-screen pictures for painting: one counted picture shared by all editor leases,
 * and one per navigator surface. Both get their first size from the screens and later pass through
 * Cover, which replaces a picture that is too small.
 */
#include "tarnwick/CASE/editor/surfaces.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>

namespace tarnwick::model {

namespace {

// Used without a screen (no application yet, or a platform that reports none).
constexpr QSize kFallbackSize(1920, 1080);

// The editors' shared picture: the use count is the number of widgets alive.
struct EditorSurface {
    int uses = 0;
    QImage image;
};

// The static is built on the first call and shared by all leases.
EditorSurface& Shared() {
    static EditorSurface surface;
    return surface;
}

QImage NewPicture(QSize size) {
    // QImage leaves new pixels uninitialised, hence the fill.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Grows `image` to cover `needed`, never shrinking it.
void Cover(QImage& image, QSize needed) {
    // Takes the larger of each dimension: 1920x1080 with 2560x720 needed gives 2560x1080. Growing
    // starts a white picture; the old contents are not copied.
    const QSize size = image.size().expandedTo(needed);
    if (size != image.size()) image = NewPicture(size);
}

}  // namespace

QSize VirtualDesktopSize() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kFallbackSize;
    QRect united;
    // Two 1920x1080 screens side by side give 3840x1080.
    for (const QScreen* s : QGuiApplication::screens()) united = united.united(s->geometry());
    return united.isEmpty() ? kFallbackSize : united.size();
}

QSize PrimaryScreenSize() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kFallbackSize;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s && !s->geometry().isEmpty() ? s->geometry().size() : kFallbackSize;
}

EditorSurfaceLease::EditorSurfaceLease() {
    EditorSurface& s = Shared();
    if (s.uses++ == 0) s.image = NewPicture(VirtualDesktopSize());
}

EditorSurfaceLease::~EditorSurfaceLease() {
    EditorSurface& s = Shared();
    if (--s.uses == 0) s.image = QImage();
}

// Growing replaces the picture for every lease, so callers must repaint what they need.
QImage& EditorSurfaceLease::Picture(QSize needed) {
    QImage& image = Shared().image;
    Cover(image, needed);
    return image;
}

QSize EditorSurfaceLease::Size() const { return Shared().image.size(); }

int EditorSurfaceLease::UseCount() { return Shared().uses; }

NavigatorSurface::NavigatorSurface() : image_(NewPicture(PrimaryScreenSize())) {}

QImage& NavigatorSurface::Picture(QSize needed) {
    Cover(image_, needed);
    return image_;
}

}  // namespace tarnwick::model
