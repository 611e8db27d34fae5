#pragma once
// The memory pictures the diagram editor and its navigator paint into before copying the changed
// rectangle to their windows. All editor widgets share one picture, alive while any of them holds a
// lease; each navigator has its own. Both start at the desktop's size and grow when a window is
// larger, so a window on a monitor plugged in later is not cut off.
#include <QImage>
#include <QSize>

namespace tarnwick::model {

// The size of all screens together, or a working size when there is no screen.
QSize VirtualDesktopSize();
// The size of the primary screen, or the same working size.
QSize PrimaryScreenSize();

// One editor widget's hold on the shared editor picture. The picture is made with the first lease
// and freed with the last one.
class EditorSurfaceLease {
public:
    EditorSurfaceLease();
    ~EditorSurfaceLease();
    EditorSurfaceLease(const EditorSurfaceLease&) = delete;
    EditorSurfaceLease& operator=(const EditorSurfaceLease&) = delete;

    // The shared picture, at least `needed` large (grown when it is smaller).
    QImage& Picture(QSize needed);
    QSize Size() const;

    // Leases held now (the widgets alive).
    static int UseCount();
};

// A navigator's own picture, sized to the primary screen and grown like the editor's.
class NavigatorSurface {
public:
    NavigatorSurface();
    QImage& Picture(QSize needed);
    QSize Size() const { return image_.size(); }

private:
    QImage image_;
};

}  // namespace tarnwick::model
