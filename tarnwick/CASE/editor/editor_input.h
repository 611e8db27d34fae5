#pragma once
// Mouse, wheel and keyboard handling of the diagram editor: the modes, handle drags, moves, the
// object tools, link drawing, zoom and pan over the windowless editor object. The editor widget
// hands its Qt events here and draws the dashed feedback this object describes in its paint pass.
#include "tarnwick/CASE/case_editor.h"

#include <QCursor>
#include <QPoint>
#include <QSize>

#include <memory>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

namespace tarnwick::model {

class TGraphicalObject;

// What the input handling needs of the window it serves.
class EditorInputHost {
public:
    virtual ~EditorInputHost() = default;
    virtual TCaseEditor& Editor() = 0;
    virtual QSize ClientSize() const = 0;
    // The whole picture again (objects changed).
    virtual void RepaintAll() = 0;
    // Only the feedback changed: a paint pass that draws the overlay again.
    virtual void UpdateOverlay() = 0;
    virtual void ShowCursor(const QCursor& cursor) = 0;
    // Scroll positions in window pixels, clamped to the ranges by the host.
    virtual void ScrollTo(int horizontal, int vertical) = 0;
    // The font given to every new table, note, view and link.
    virtual LogFont NewObjectFont() const = 0;
    // The cursor the host chose for a mode (zoom in 9, zoom out 10, pan 11 and 12, link points 13).
    virtual QCursor ModeCursor(int mode) const = 0;
    virtual void AfterAddObject(TGraphicalObject& object) = 0;
};

// Qt's standard cursors for the modes a host gives no cursor of its own: zoom a cross, pan an open
// and a closed hand, link points a pointing hand, every other mode the arrow.
QCursor DefaultModeCursor(int mode);

class EditorInput {
public:
    explicit EditorInput(EditorInputHost& host);
    ~EditorInput();
    EditorInput(const EditorInput&) = delete;
    EditorInput& operator=(const EditorInput&) = delete;

    // Mode changes by the host (the tools) and by the input itself.
    void SetMode(int mode);

    // Events in window pixels; true when the event was used.
    bool MousePress(QMouseEvent& event);
    bool MouseMove(QMouseEvent& event);
    bool MouseRelease(QMouseEvent& event);
    bool Wheel(QWheelEvent& event);
    bool KeyPress(QKeyEvent& event);
    bool KeyRelease(QKeyEvent& event);

    // The dashed feedback of the press in progress, drawn over the picture.
    void PaintOverlay(QPainter& painter);

private:
    struct State;
    EditorInputHost& host_;
    std::unique_ptr<State> state_;
};

}  // namespace tarnwick::model
