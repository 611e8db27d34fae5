#pragma once
// The overview beside a diagram editor: the whole document (or the box its objects occupy) scaled
// down to fit, with a red frame over the part the editor shows. A click outside the frame moves the
// editor's view there; dragging the frame scrolls the editor along. The editor refreshes it after
// each of its paints. Editor and navigator forget each other when either is destroyed.
#include "tarnwick/CASE/graphical.h"
#include "tarnwick/CASE/editor/surfaces.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>

namespace tarnwick::model {

class CaseEditorWidget;

class CaseNavigator : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool DrawOccupiedArea READ DrawOccupiedArea WRITE SetDrawOccupiedArea)

public:
    explicit CaseNavigator(QWidget* parent = nullptr);

    CaseEditorWidget* CaseEditor() const { return editor_; }
    // Attaches to `editor` (which then refreshes this navigator); nullptr detaches.
    void SetCaseEditor(CaseEditorWidget* editor);
    bool DrawOccupiedArea() const { return drawOccupiedArea_; }
    void SetDrawOccupiedArea(bool v);
    // Takes the shown extent from the editor's document again and repaints.
    void Refresh();

    // What the last paint worked out, in navigator pixels from the client's top-left.
    QRect Frame() const { return frame_; }
    double NavScale() const { return navScale_; }
    TDocPoint Origin() const { return origin_; }
    int ExtentWidth() const { return extentWidth_; }
    int ExtentHeight() const { return extentHeight_; }

    QPoint DocToNav(const TDocPoint& p) const;
    TDocPoint NavToDoc(QPoint p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Lays the document out in `client` and works out the frame from the editor's view.
    void Fit(const QRect& client);
    void DrawObjects(QPainter& p);
    QPoint ClientPoint(const QMouseEvent& event) const;

    NavigatorSurface surface_;
    QPointer<CaseEditorWidget> editor_;
    bool drawOccupiedArea_ = false;
    int extentWidth_ = 0, extentHeight_ = 0;
    TDocPoint origin_{0, 0};
    double navScale_ = 0;
    QRect frame_{0, 0, 0, 0};
    bool dragging_ = false, jumpPending_ = false;
    QPoint lastMouse_;
};

}  // namespace tarnwick::model
