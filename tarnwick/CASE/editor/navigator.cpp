#include "tarnwick/CASE/editor/navigator.h"

#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

namespace {

// Cut toward zero. Objects far out in a damaged file are held to a span no navigator reaches, so
// that rectangles and frame moves built from them stay inside int.
int Trunc(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kFar = 1 << 24;
    return static_cast<int>(std::trunc(std::clamp(v, -kFar, kFar)));
}

// The document's view corner for a view's rounded corners, in document units.
constexpr double kViewCorner = 20;

}  // namespace

CaseNavigator::CaseNavigator(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

void CaseNavigator::SetCaseEditor(CaseEditorWidget* editor) {
    if (editor_ && editor_ != editor && editor_->Navigator() == this) editor_->SetNavigator(nullptr);
    editor_ = editor;
    if (editor) editor->SetNavigator(this);
}

void CaseNavigator::SetDrawOccupiedArea(bool v) {
    drawOccupiedArea_ = v;
    Refresh();
}

void CaseNavigator::Refresh() {
    if (editor_) {
        TDocument& d = editor_->Editor().Document();
        if (drawOccupiedArea_) {
            const TDocPoint extent = d.UsedExtent(true, origin_);
            extentWidth_ = Trunc(extent.x);
            extentHeight_ = Trunc(extent.y);
        } else {
            extentWidth_ = d.Width;
            extentHeight_ = d.Height;
            origin_ = {0, 0};
        }
    }
    update();
}

QPoint CaseNavigator::DocToNav(const TDocPoint& p) const {
    return {Trunc((p.x - origin_.x) * navScale_), Trunc((p.y - origin_.y) * navScale_)};
}

TDocPoint CaseNavigator::NavToDoc(QPoint p) const { return {p.x() / navScale_ + origin_.x, p.y() / navScale_ + origin_.y}; }

void CaseNavigator::Fit(const QRect& client) {
    // The outer size decides which side limits, as the control always did; the client is filled.
    int w = 0, h = 0;
    if (static_cast<double>(width()) / extentWidth_ > static_cast<double>(height()) / extentHeight_) {
        h = client.height();
        w = Trunc(static_cast<double>(h) * extentWidth_ / extentHeight_);
    } else {
        w = client.width();
        h = Trunc(static_cast<double>(w) * extentHeight_ / extentWidth_);
    }
    navScale_ = static_cast<double>(w) / extentWidth_;
    const TCaseEditor& e = editor_->Editor();
    const TDocPoint p0 = e.ClientToDoc(0, 0), p1 = e.ClientToDoc(e.ClientWidth - 1, e.ClientHeight - 1);
    const QSize size(Trunc((p1.x - p0.x) * navScale_), Trunc((p1.y - p0.y) * navScale_));
    if (!dragging_ || jumpPending_) {
        jumpPending_ = false;
        frame_ = QRect(DocToNav(p0), size);
    }
}

void CaseNavigator::DrawObjects(QPainter& p) {
    TCaseEditor& e = editor_->Editor();
    TDocument& d = e.Document();
    // From the last to the first, so that the first ends on top.
    for (int i = d.Objects->Count() - 1; i >= 0; --i) {
        TGraphicalObject* g = d.Objects->Object(i);
        if (!g || g->IsResizer() || !g->IsVisible()) continue;
        std::uint32_t background = 0;
        bool rounded = false;
        if (auto* t = dynamic_cast<TCaseTable*>(g)) {
            if (e.MaskTables()) continue;
            background = t->BkColor;
        } else if (auto* n = dynamic_cast<TCaseNote*>(g)) {
            if (e.MaskNotes()) continue;
            background = n->BkColor;
        } else if (auto* v = dynamic_cast<TCaseView*>(g)) {
            if (e.MaskViews()) continue;
            background = v->BkColor;
            rounded = true;
        } else {
            continue;  // links, ellipses and rectangles are left out of the overview
        }
        const auto& object = static_cast<TTunableObject&>(*g);
        const TDocRect r = g->GetRect();
        const QPoint a = DocToNav({r.left, r.top}), b = DocToNav({r.right, r.bottom});
        // The right and bottom edges are outside, as the rectangles were always drawn.
        const QRect box(a, QSize(b.x() - a.x() - 1, b.y() - a.y() - 1));
        p.setPen(QPen(ModelColor(object.BorderColor), 1));
        p.setBrush(ModelColor(background));
        if (rounded) {
            const QPoint corner = DocToNav({r.left + kViewCorner, r.top + kViewCorner}) - a;
            p.drawRoundedRect(box, corner.x() / 2.0, corner.y() / 2.0, Qt::AbsoluteSize);
        } else {
            p.drawRect(box);
        }
    }
}

void CaseNavigator::paintEvent(QPaintEvent* event) {
    const QRect client = contentsRect();
    QImage& picture = surface_.Picture(size());
    {
        QPainter p(&picture);
        p.fillRect(client, palette().color(QPalette::Base));
        p.translate(client.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), client.size()));
        if (editor_ && extentWidth_ > 0 && extentHeight_ > 0) {
            Fit(client);
            DrawObjects(p);
        }
        if (!frame_.isEmpty()) {
            p.setPen(QPen(QColor(255, 0, 0), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(frame_.adjusted(0, 0, -1, -1));
        }
    }
    QPainter window(this);
    const QRect update = event->rect() & rect();
    window.drawImage(update.topLeft(), picture, update);
    drawFrame(&window);
}

QPoint CaseNavigator::ClientPoint(const QMouseEvent& event) const {
    return event.position().toPoint() - contentsRect().topLeft();
}

void CaseNavigator::mousePressEvent(QMouseEvent* event) {
    // Nothing to jump in before a paint has laid a document out.
    if (event->button() != Qt::LeftButton || !editor_ || navScale_ <= 0) return;
    const QPoint at = ClientPoint(*event);
    if (!frame_.contains(at)) {
        jumpPending_ = true;
        const TDocPoint d = NavToDoc(at);
        editor_->ScrollToDocPoint(
            QPointF(d.x - (frame_.width() / 2) / navScale_, d.y - (frame_.height() / 2) / navScale_));
    }
    lastMouse_ = at;
    dragging_ = true;
    update();
}

void CaseNavigator::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !editor_) return;
    const QPoint at = ClientPoint(*event);
    if (at == lastMouse_) return;
    const QPoint delta = at - lastMouse_;
    const TDocPoint corner = NavToDoc(frame_.topLeft() + delta);
    editor_->ScrollToDocPoint(QPointF(corner.x, corner.y));
    // The frame follows the mouse even where the editor's scroll bars stop.
    frame_.translate(delta);
    lastMouse_ = at;
    update();
}

void CaseNavigator::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    update();
}

}  // namespace tarnwick::model
