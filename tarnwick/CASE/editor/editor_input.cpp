#include "tarnwick/CASE/editor/editor_input.h"

#include "tarnwick/CASE/editor/editor_input_state.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QPainter>
#include <QWheelEvent>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

namespace tarnwick::model {

EditorInput::EditorInput(EditorInputHost& host) : host_(host), state_(std::make_unique<State>(host)) {}
EditorInput::~EditorInput() = default;

void EditorInput::SetMode(int mode) { state_->SetMode(mode); }
bool EditorInput::MousePress(QMouseEvent& event) { return state_->Press(event); }
bool EditorInput::MouseMove(QMouseEvent& event) {
    state_->Move(event);
    return true;
}
bool EditorInput::MouseRelease(QMouseEvent& event) { return state_->Release(event); }
bool EditorInput::Wheel(QWheelEvent& event) { return state_->Wheel(event); }
bool EditorInput::KeyPress(QKeyEvent& event) { return state_->KeyPress(event); }
bool EditorInput::KeyRelease(QKeyEvent& event) { return state_->KeyRelease(event); }
void EditorInput::PaintOverlay(QPainter& painter) { state_->Paint(painter); }

QCursor DefaultModeCursor(int mode) {
    switch (mode) {
    case 9:
    case 10: return QCursor(Qt::CrossCursor);
    case 11: return QCursor(Qt::OpenHandCursor);
    case 12: return QCursor(Qt::ClosedHandCursor);
    case 13: return QCursor(Qt::PointingHandCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

void ClampMove(const TDocRect& r, double& dx, double& dy, int width, int height) {
    if (r.left + dx < 0) dx = -r.left;
    if (r.top + dy < 0) dy = -r.top;
    if (r.right + dx > width - 1) dx = width - 1 - r.right;
    if (r.bottom + dy > height - 1) dy = height - 1 - r.bottom;
}

void EditorInput::State::SetMode(int mode) {
    if (mode == Mode()) return;
    const bool keepHandle = mode == kLinkPoints && ReturnToPointEditing;
    ReturnToPointEditing = Mode() == kLinkPoints && mode == kDragHandle;
    Ed().Mode = static_cast<std::uint8_t>(mode);
    if (mode == kLinkPoints && !keepHandle) HandleIndex = 0;
    // The painter frames the point being edited.
    Ed().EditedLinkPoint = mode == kLinkPoints ? HandleIndex : -1;
    switch (mode) {
    case kZoomInTool:
    case kZoomOutTool:
    case kPanReady:
    case kPanning:
    case kLinkPoints: ClassCursor = host.ModeCursor(mode); break;
    default: ClassCursor = QCursor(Qt::ArrowCursor); break;
    }
    HandleCursorShown = false;
    host.ShowCursor(ClassCursor);
}

void EditorInput::State::ShowHandleCursor(int handle) {
    static constexpr Qt::CursorShape kShapes[] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeHorCursor,
                                                  Qt::SizeVerCursor,   Qt::SizeHorCursor};
    if (handle < 1 || handle > 8) return;
    host.ShowCursor(QCursor(kShapes[handle - 1]));
    HandleCursorShown = true;
}

void EditorInput::State::RestoreClassCursor() {
    if (!HandleCursorShown) return;
    HandleCursorShown = false;
    host.ShowCursor(ClassCursor);
}

TResizer* EditorInput::State::Active() {
    for (auto& r : Ed().Selection)
        if (r.get() == ActiveResizer) return ActiveResizer;
    return ActiveResizer = nullptr;
}

TResizer* EditorInput::State::FindResizer(const TGraphicalObject& object) {
    for (auto& r : Ed().Selection)
        if (r->SelectedObject == &object) return r.get();
    return nullptr;
}

void EditorInput::State::Select(TGraphicalObject& object) {
    auto& selection = Ed().Selection;
    if (dynamic_cast<TLink*>(&object)) selection.insert(selection.begin(), std::make_unique<TLinkResizer>(object));
    else selection.insert(selection.begin(), std::make_unique<TRectangularResizer>(object));
}

void EditorInput::State::Deselect(TGraphicalObject& object) {
    std::erase_if(Ed().Selection, [&](const std::unique_ptr<TResizer>& r) { return r->SelectedObject == &object; });
}

std::vector<TGraphicalObject*> EditorInput::State::Selected() const {
    std::vector<TGraphicalObject*> out;
    for (auto& r : host.Editor().Selection) out.push_back(r->SelectedObject);
    return out;
}

void EditorInput::State::FireSelectionChanged() {
    if (Ed().OnSelectionChanged) Ed().OnSelectionChanged(Ed());
}

// What the picture shows: on a visible layer and not hidden by a mask (tables hide their links).
bool EditorInput::State::Shown(TGraphicalObject& object) {
    if (!object.IsVisible()) return false;
    TCaseEditor& e = Ed();
    if (dynamic_cast<TCaseTable*>(&object)) return !e.MaskTables();
    if (dynamic_cast<TCaseNote*>(&object)) return !e.MaskNotes();
    if (dynamic_cast<TCaseView*>(&object)) return !e.MaskViews();
    if (dynamic_cast<TLink*>(&object)) return !e.MaskTables() && !e.MaskLinks();
    return true;
}

TGraphicalObject* EditorInput::State::ObjectAt(const TDocPoint& p, bool shownOnly) {
    for (auto& m : Doc().Objects->members) {
        auto* g = dynamic_cast<TGraphicalObject*>(m.get());
        if (g && (!shownOnly || Shown(*g)) && g->ContainsPoint(p)) return g;
    }
    return nullptr;
}

bool EditorInput::State::SingleUnlockedSelected() {
    return Ed().Selection.size() == 1 && !Ed().Selection.front()->SelectedObject->Locked;
}

// Compared in window pixels: "near" is at most 3 pixels away; top beats bottom, left beats right.
std::pair<TResizer*, int> EditorInput::State::HitTestHandles(const TDocPoint& p) {
    if (Ed().Selection.empty()) return {nullptr, 0};
    TResizer* r = Ed().Selection.front().get();
    const auto [x, y] = Ed().DocToClient(p);
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    if (dynamic_cast<TLinkResizer*>(r)) {
        auto* link = dynamic_cast<TLink*>(r->SelectedObject);
        if (!link) return {nullptr, 0};
        const int n = link->GetPointCount();
        for (int i = 0; i < n; ++i) {
            const auto [px, py] = Ed().DocToClient(link->GetPoint(i));
            if (near(px, x) && near(py, y)) return {r, i};
        }
        return {nullptr, 0};
    }
    const TDocRect d = r->GetRect();
    const auto [L, T] = Ed().DocToClient({d.left, d.top});
    const auto [R, B] = Ed().DocToClient({d.right, d.bottom});
    int handle = 0;
    if (near(y, T)) handle = near(x, L) ? 1 : near(x, R) ? 2 : near(x, (L + R) / 2) ? 5 : 0;
    else if (near(y, B)) handle = near(x, L) ? 4 : near(x, R) ? 3 : near(x, (L + R) / 2) ? 7 : 0;
    else if (near(y, (T + B) / 2)) handle = near(x, L) ? 8 : near(x, R) ? 6 : 0;
    return handle ? std::pair<TResizer*, int>{r, handle} : std::pair<TResizer*, int>{nullptr, 0};
}

bool EditorInput::State::InsideClient(const QPoint& pos) const {
    const QSize size = host.ClientSize();
    return pos.x() >= 0 && pos.y() >= 0 && pos.x() < size.width() && pos.y() < size.height();
}

void EditorInput::State::ClearFeedback() {
    FeedbackRect = {};
    NeighbourPoints.clear();
    TraceErased = true;
}

// The dashed feedback: a dotted blue pen that inverts what it crosses, so it shows on any colour.
void EditorInput::State::Paint(QPainter& painter) {
    auto window = [&](const TDocPoint& d) {
        const auto [x, y] = Ed().DocToClient(d);
        return QPoint(x, y);
    };
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    const int mode = Mode();
    if ((mode == kDragHandle || mode == kMovingSelection || mode == kRubberBand) && !IsDocRectEmpty(FeedbackRect)) {
        const QPoint a = window({FeedbackRect.left, FeedbackRect.top});
        const QPoint b = window({FeedbackRect.right, FeedbackRect.bottom});
        painter.drawRect(QRect(a, b - QPoint(1, 1)));
    }
    if (mode == kDragHandle)
        for (const TDocPoint& n : NeighbourPoints) painter.drawLine(window(n), window(PressPoint));
    if (mode == kDrawingLink && !TraceErased && !TracePoints.empty()) {
        QPolygon line;
        for (const TDocPoint& t : TracePoints) line << window(t);
        line << window(PressPoint);
        painter.drawPolyline(line);
    }
    painter.restore();
}

bool EditorInput::State::Wheel(QWheelEvent& event) {
    // Some platforms turn a Shift-wheel into a horizontal one.
    const QPoint delta = event.angleDelta();
    const int n = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    TCaseEditor& e = Ed();
    if (event.modifiers() & Qt::ControlModifier) {
        if (n > 0) {
            if (e.CanZoomOut()) e.ZoomOut();
        } else if (e.CanZoomIn()) {
            e.ZoomIn();
        }
        host.ScrollTo(e.Horizontal.position, e.Vertical.position);
        host.RepaintAll();
        return true;
    }
    if (event.modifiers() & Qt::ShiftModifier) ScrollBy(-n * e.Horizontal.increment * 5, 0);
    else ScrollBy(0, -n * e.Vertical.increment * 5);
    return true;
}

void EditorInput::State::ScrollBy(int dh, int dv) {
    host.ScrollTo(Ed().Horizontal.position + dh, Ed().Vertical.position + dv);
}

}  // namespace tarnwick::model
