// The mouse: selecting, moving, resizing by a handle, dragging link points, the rubber band, the
// zoom tools and panning. Object tools and link drawing are in editor_input_create.cpp.
#include "tarnwick/CASE/editor/editor_input_state.h"

#include <QMouseEvent>

#include <cmath>

namespace tarnwick::model {

// Reached with opened_ still set only when Close was not called. Close clears the flag before it
// calls EndState, so the state is never ended twice, even if that call throws. An exception
// leaving a destructor would terminate the program, hence the catch here.
UndoBracket::~UndoBracket() {
    if (!opened_) return;
    try {
        document_.EndState();
    } catch (const std::exception&) {
        // already unwinding from the edit's own failure, which the caller reports
    }
}

namespace {
QPoint MousePos(const QMouseEvent& event) { return event.position().toPoint(); }
}  // namespace

// Starts a gesture according to the mode; Move and Release carry it on only if Captured was set
// here. The right button counts only in select mode and only when the editor allows it. A press in
// a mode without a case is still reported as used.
bool EditorInput::State::Press(QMouseEvent& event) {
    if (event.button() == Qt::RightButton) {
        if (Mode() != kSelect || !Ed().AllowRMBSelect) return false;
    } else if (event.button() != Qt::LeftButton) {
        return false;
    }
    const QPoint pos = MousePos(event);
    const TDocPoint p = Ed().ClientToDoc(pos.x(), pos.y());
    switch (Mode()) {
    case kSelect: PressSelect(p, event.modifiers() & Qt::ShiftModifier); break;
    case kEllipseTool:
    case kRectangleTool:
    case kTableTool:
    case kNoteTool:
    case kViewTool: PressObjectTool(p); break;
    case kLinkTool: PressLinkTool(p); break;
    // The zoom itself happens in Release, at the point where the button comes up.
    case kZoomInTool:
    case kZoomOutTool: Captured = true; break;
    case kPanReady:
        Captured = true;
        SetMode(kPanning);
        // Kept in window pixels, not document units, because the document point under the pointer
        // changes as the view scrolls.
        PanOrigin = pos;
        break;
    case kLinkPoints: {
        const auto [resizer, index] = HitTestHandles(p);
        // A miss gives a null resizer, which the cast passes on as null, so a press beside the
        // handles starts nothing.
        if (!dynamic_cast<TLinkResizer*>(resizer)) break;
        ActiveResizer = resizer;
        HandleIndex = index;
        Captured = true;
        SetMode(kDragHandle);
        StartHandleDrag(*resizer, index);
        break;
    }
    default: break;
    }
    return true;
}

// Tries the handles of a lone selected object first, then the object under the pointer, and
// otherwise starts a rubber band. Comparing the selection before and after gives at most one
// change event per press, and none if the same objects end up selected.
void EditorInput::State::PressSelect(const TDocPoint& p, bool shift) {
    TCaseEditor& e = Ed();
    const std::vector<TGraphicalObject*> before = Selected();
    std::pair<TResizer*, int> hit{nullptr, 0};
    if (SingleUnlockedSelected()) hit = HitTestHandles(p);
    if (hit.first) {
        ActiveResizer = hit.first;
        HandleIndex = hit.second;
        Captured = true;
        SetMode(kDragHandle);
        StartHandleDrag(*hit.first, hit.second);
    } else if (TGraphicalObject* o = ObjectAt(p, true)) {
        bool move = false;
        // Shift on a selected object takes it out of the selection and starts no move.
        if (FindResizer(*o) && shift) {
            Deselect(*o);
        } else {
            if (!FindResizer(*o)) {
                // Pressing an object that is already selected skips this, so a whole group can be
                // dragged by any one of its members.
                if (!shift) e.Selection.clear();
                Select(*o);
            }
            // A link alone is only selected: it moves together with other objects only.
            const bool lonelyLink = e.Selection.size() == 1 && dynamic_cast<TLink*>(o);
            move = !lonelyLink && !e.SelectionHasLocked();
        }
        if (move) {
            // Press point and bounds stay fixed for the whole drag; Move and Release both measure
            // the offset from them.
            PressPoint = p;
            PressBounds = e.GetSelectionBounds();
            FeedbackRect = {};
            Captured = true;
            e.Mode = kMovingSelection;
        }
        host.RepaintAll();
    } else {
        // With shift the old selection stays, and the band then toggles objects on top of it.
        if (!shift && !e.Selection.empty()) {
            e.Selection.clear();
            host.RepaintAll();
        }
        PressPoint = p;
        FeedbackRect = {};
        Captured = true;
        e.Mode = kRubberBand;
    }
    if (e.Selection.size() == 1) ActiveResizer = e.Selection.front().get();
    if (Selected() != before) FireSelectionChanged();
}

// Prepares what Move updates and the feedback needs. A rectangular resizer starts with an empty
// frame; a link point records the points it is joined to. With 4 points, handle 0 records point 1,
// handle 3 records point 2, and handle 2 records points 1 and 3.
void EditorInput::State::StartHandleDrag(TResizer& resizer, int handle) {
    if (dynamic_cast<TRectangularResizer*>(&resizer)) {
        PressBounds = Ed().GetSelectionBounds();
        FeedbackRect = {};
        ShowHandleCursor(handle);
        return;
    }
    auto* link = dynamic_cast<TLink*>(resizer.SelectedObject);
    const int n = link ? link->GetPointCount() : 0;
    NeighbourPoints.clear();
    if (n < 2 || handle < 0 || handle >= n) return;
    PressPoint = link->GetPoint(handle);
    if (handle == 0) NeighbourPoints.push_back(link->GetPoint(1));
    else if (handle == n - 1) NeighbourPoints.push_back(link->GetPoint(n - 2));
    else NeighbourPoints = {link->GetPoint(handle - 1), link->GetPoint(handle + 1)};
    host.UpdateOverlay();
}

void EditorInput::State::Move(QMouseEvent& event) {
    const QPoint pos = MousePos(event);
    // Outside the window nothing is updated, so the feedback keeps its last inside position.
    if (!InsideClient(pos)) return;
    const TDocPoint p = Ed().ClientToDoc(pos.x(), pos.y());
    if (!Captured) {
        if (Mode() == kSelect && SingleUnlockedSelected()) {
            const auto [resizer, handle] = HitTestHandles(p);
            if (dynamic_cast<TRectangularResizer*>(resizer)) {
                ShowHandleCursor(handle);
                return;
            }
        }
        RestoreClassCursor();
        return;
    }
    switch (Mode()) {
    case kDragHandle: {
        TResizer* resizer = Active();
        if (!resizer) break;
        if (dynamic_cast<TRectangularResizer*>(resizer)) {
            // Each move starts again from the object's real frame, which stays unchanged until
            // Release. Handles 1 to 4 are the corners clockwise from top left, 5 to 8 the top,
            // right, bottom and left sides. The dragged side stops 18 units from the opposite one:
            // with right at 200, dragging handle 8 to x = 190 gives left = 182.
            TDocRect r = resizer->FrameRect;
            const int h = HandleIndex;
            if (h == 1 || h == 4 || h == 8) r.left = std::min(p.x, r.right - 18);
            if (h == 2 || h == 3 || h == 6) r.right = std::max(p.x, r.left + 18);
            if (h == 1 || h == 2 || h == 5) r.top = std::min(p.y, r.bottom - 18);
            if (h == 3 || h == 4 || h == 7) r.bottom = std::max(p.y, r.top + 18);
            FeedbackRect = r;
        } else if (auto* link = dynamic_cast<TLink*>(resizer->SelectedObject);
                   link && HandleIndex >= 0 && HandleIndex < link->GetPointCount()) {
            PressPoint = link->ConstrainEndPoint(HandleIndex, p);
        }
        host.UpdateOverlay();
        break;
    }
    case kDrawingLink:
        // While a link is drawn this is its loose end, not the place of the press.
        PressPoint = p;
        TraceErased = false;
        host.UpdateOverlay();
        break;
    case kMovingSelection: {
        // The offset is the total since the press, so clamping does not add up over moves. With
        // bounds starting at x = 10, a drag of 30 to the left is cut to 10 and the frame stops at
        // 0.
        double dx = p.x - PressPoint.x, dy = p.y - PressPoint.y;
        ClampMove(PressBounds, dx, dy, Doc().Width, Doc().Height);
        FeedbackRect = PressBounds;
        OffsetDocRect(FeedbackRect, dx, dy);
        host.UpdateOverlay();
        break;
    }
    case kRubberBand:
        // Sorts the corners so the band can be pulled in any direction: from (80, 60) to (20, 90)
        // gives 20, 60, 80, 90.
        FeedbackRect = {std::min(PressPoint.x, p.x), std::min(PressPoint.y, p.y), std::max(PressPoint.x, p.x),
                        std::max(PressPoint.y, p.y)};
        host.UpdateOverlay();
        break;
    case kPanning:
        // Only the step since the last event is scrolled, so the origin must advance each time.
        // Moving from 100 to 110 scrolls by -10, and the picture follows the hand.
        ScrollBy(PanOrigin.x() - pos.x(), PanOrigin.y() - pos.y());
        PanOrigin = pos;
        break;
    default: break;
    }
}

bool EditorInput::State::Release(QMouseEvent& event) {
    if (event.button() == Qt::RightButton) {
        if (!Ed().AllowRMBSelect) return false;
    } else if (event.button() != Qt::LeftButton) {
        return false;
    }
    // Object tools finish their work in Press without capturing, so their release is used up here.
    if (!Captured) return true;
    const QPoint pos = MousePos(event);
    const TDocPoint p = Ed().ClientToDoc(pos.x(), pos.y());
    LinkEndedOnObject = false;
    // Whatever happens to the edit, the press ends here and the mode goes back.
    auto finish = [&] {
        Captured = false;
        ClearFeedback();
        TracePoints.clear();
        host.UpdateOverlay();
        const int m = Mode();
        // Zoom tools stay active for further clicks, and pan stays ready until the space bar is
        // let go.
        if (m == kZoomInTool || m == kZoomOutTool || m == kPanReady) return;
        if (ReturnToPointEditing) SetMode(kLinkPoints);
        else if (LinkEndedOnObject && Ed().NoAutoSelect) Ed().Mode = kLinkTool;
        else SetMode(kSelect);
    };
    try {
        switch (Mode()) {
        case kDragHandle: {
            TResizer* resizer = Active();
            if (auto* rect = dynamic_cast<TRectangularResizer*>(resizer)) {
                // Still empty if the pointer never moved, so a mere click on a handle neither
                // resizes nor opens an undo state.
                if (!IsDocRectEmpty(FeedbackRect)) {
                    UndoBracket state(Doc());
                    rect->ResizeTo(FeedbackRect);
                    // Closed explicitly so that a failure in EndState reaches the caller; the
                    // destructor would swallow it.
                    state.Close();
                    host.RepaintAll();
                }
            } else if (auto* link = resizer ? dynamic_cast<TLink*>(resizer->SelectedObject) : nullptr;
                       link && HandleIndex >= 0 && HandleIndex < link->GetPointCount()) {
                UndoBracket state(Doc());
                link->SetPoint(HandleIndex, p);
                state.Close();
                host.RepaintAll();
            }
            break;
        }
        case kDrawingLink:
            // After a bend point the method leaves without finish, keeping the capture, the mode
            // and the points collected so far. The next release adds another point or ends the
            // link.
            if (!ReleaseDrawingLink(p, InsideClient(pos))) return true;
            break;
        case kMovingSelection: {
            double dx = p.x - PressPoint.x, dy = p.y - PressPoint.y;
            ClampMove(PressBounds, dx, dy, Doc().Width, Doc().Height);
            // A click without a drag, or a move clamped to nothing, leaves no undo state behind.
            if (std::fabs(dx) > 1e-6 || std::fabs(dy) > 1e-6) {
                UndoBracket state(Doc());
                MoveSelection(dx, dy);
                state.Close();
            }
            host.RepaintAll();
            break;
        }
        case kRubberBand: ReleaseRubberBand(); break;
        case kZoomInTool:
        case kZoomOutTool:
            // Taken in document units before the scale changes, so it still names the same spot
            // afterwards. The scroll positions are read only after centering.
            ZoomPoint = p;
            if (Mode() == kZoomInTool) Ed().ZoomIn();
            else Ed().ZoomOut();
            Ed().CenterOnPoint(ZoomPoint);
            host.ScrollTo(Ed().Horizontal.position, Ed().Vertical.position);
            host.RepaintAll();
            break;
        case kPanning: SetMode(kPanReady); break;
        default: break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return true;
}

// Toggles every shown object lying wholly inside the band; touching its edge still counts as
// inside. A band from 0 to 100 leaves out an object spanning 90 to 110.
void EditorInput::State::ReleaseRubberBand() {
    const TDocRect f = FeedbackRect;
    bool changed = false;
    for (auto& m : Doc().Objects->members) {
        auto* g = dynamic_cast<TGraphicalObject*>(m.get());
        if (!g || !Shown(*g)) continue;
        const TDocRect r = g->GetRect();
        if (r.left < f.left || r.top < f.top || r.right > f.right || r.bottom > f.bottom) continue;
        if (FindResizer(*g)) Deselect(*g);
        else Select(*g);
        changed = true;
    }
    if (!changed) return;
    if (Ed().Selection.size() == 1) ActiveResizer = Ed().Selection.front().get();
    host.RepaintAll();
    FireSelectionChanged();
}

}  // namespace tarnwick::model
