// The keyboard (moving and resizing with the arrow keys, scrolling, Delete, the space bar for
// panning) and the moves of the selection that the mouse and the keys share.
#include "tarnwick/CASE/editor/editor_input_state.h"

#include "tarnwick/CASE/table.h"

#include <QKeyEvent>

#include <algorithm>

namespace tarnwick::model {

namespace {

// Sets the editor's link handler on a linkable object for the time of its move.
class LinkHandlerScope {
public:
    LinkHandlerScope(TGraphicalObject* object, const std::function<void(TLink&)>& handler)
        : object_(dynamic_cast<TLinkableObject*>(object)) {
        if (!object_) return;
        object_->OnOutLinkMoved = handler;
        object_->OnInLinkMoved = handler;
    }
    ~LinkHandlerScope() {
        if (!object_) return;
        object_->OnOutLinkMoved = nullptr;
        object_->OnInLinkMoved = nullptr;
    }
    LinkHandlerScope(const LinkHandlerScope&) = delete;
    LinkHandlerScope& operator=(const LinkHandlerScope&) = delete;

private:
    TLinkableObject* object_;
};

bool ArrowOffset(int key, double& dx, double& dy) {
    dx = dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; return true;
    case Qt::Key_Up: dy = -1; return true;
    case Qt::Key_Right: dx = 1; return true;
    case Qt::Key_Down: dy = 1; return true;
    default: return false;
    }
}

}  // namespace

void EditorInput::State::LinkMoved(TLink& link) {
    for (auto& [touched, count] : LinksTouched)
        if (touched == &link) {
            ++count;
            return;
        }
    LinksTouched.emplace_back(&link, 1);
}

// Links whose both ends moved carry their bend points along; with automatic routing every touched
// link is routed again, all unmarked first so that none blocks the others with its old path.
void EditorInput::State::RouteTouchedLinks(double dx, double dy) {
    const auto touched = std::move(LinksTouched);
    LinksTouched.clear();
    if (Doc().AutoRouteLinks) {
        for (auto& [link, count] : touched) link->SetRouted(false);
        for (auto& [link, count] : touched) link->Route();
        return;
    }
    for (auto& [link, count] : touched) {
        const int n = link->GetPointCount();
        if (count == 2 && n > 2) link->MovePoints(1, n - 2, dx, dy);
    }
}

void EditorInput::State::MoveSelection(double dx, double dy) {
    LinksTouched.clear();
    const std::function<void(TLink&)> handler = [this](TLink& l) { LinkMoved(l); };
    std::vector<TResizer*> resizers;
    for (auto& r : Ed().Selection) resizers.push_back(r.get());
    for (TResizer* r : resizers)
        if (dynamic_cast<TLinkResizer*>(r)) r->MoveBy(dx, dy);
    for (TResizer* r : resizers) {
        if (dynamic_cast<TLinkResizer*>(r)) continue;
        LinkHandlerScope scope(r->SelectedObject, handler);
        r->MoveBy(dx, dy);
    }
    RouteTouchedLinks(dx, dy);
}

// No undo state of its own: each moved object records its own move.
void EditorInput::State::MoveSelectionBy(double dx, double dy) {
    TCaseEditor& e = Ed();
    const bool opened = e.BeginTrace();
    try {
        LinksTouched.clear();
        PressBounds = e.GetSelectionBounds();
        ClampMove(PressBounds, dx, dy, Doc().Width, Doc().Height);
        const std::function<void(TLink&)> handler = [this](TLink& l) { LinkMoved(l); };
        std::vector<TResizer*> resizers;
        for (auto& r : e.Selection) resizers.push_back(r.get());
        for (TResizer* r : resizers) {
            // Only tables report their links here; notes and views move theirs without it.
            LinkHandlerScope scope(dynamic_cast<TCaseTable*>(r->SelectedObject), handler);
            r->MoveBy(dx, dy);
        }
        RouteTouchedLinks(dx, dy);
    } catch (...) {
        LinksTouched.clear();
        if (opened) e.EndTrace();
        throw;
    }
    if (opened) e.EndTrace();
    host.RepaintAll();
}

void EditorInput::State::ResizeSelectedBy(double dw, double dh) {
    TCaseEditor& e = Ed();
    if (e.Selection.size() != 1 || e.SelectionHasLocked()) return;
    auto* resizer = dynamic_cast<TRectangularResizer*>(e.Selection.front().get());
    if (!resizer) return;
    TDocRect r = resizer->FrameRect;
    if (IsDocRectEmpty(r)) return;
    r.right = std::max(r.right + dw, r.left + 18);
    r.bottom = std::max(r.bottom + dh, r.top + 18);
    UndoBracket state(Doc());
    resizer->ResizeTo(r);
    state.Close();
    host.RepaintAll();
}

bool EditorInput::State::KeyPress(QKeyEvent& event) {
    TCaseEditor& e = Ed();
    const bool control = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const int key = event.key();
    double dx = 0, dy = 0;
    if (control) {
        if (!ArrowOffset(key, dx, dy)) return false;
        if (!e.Selection.empty() && !e.SelectionHasLocked()) MoveSelectionBy(dx, dy);
        return true;
    }
    if (shift) {
        if (!ArrowOffset(key, dx, dy)) return false;
        ResizeSelectedBy(dx, dy);
        return true;
    }
    const QSize client = host.ClientSize();
    switch (key) {
    case Qt::Key_Space:
        // Not in the middle of a press: the press would end in the pan mode and lose its own.
        if (Mode() == kPanReady || Mode() == kPanning || Captured) return true;
        SavedMode = Mode();
        SavedCursor = ClassCursor;
        SetMode(kPanReady);
        return true;
    case Qt::Key_PageUp: ScrollBy(0, -client.height()); return true;
    case Qt::Key_PageDown: ScrollBy(0, client.height()); return true;
    case Qt::Key_Home: ScrollBy(-client.width(), 0); return true;
    case Qt::Key_End: ScrollBy(client.width(), 0); return true;
    case Qt::Key_Left: ScrollBy(-e.Horizontal.increment, 0); return true;
    case Qt::Key_Right: ScrollBy(e.Horizontal.increment, 0); return true;
    case Qt::Key_Up: ScrollBy(0, -e.Vertical.increment); return true;
    case Qt::Key_Down: ScrollBy(0, e.Vertical.increment); return true;
    case Qt::Key_Delete:
        if (Mode() != kLinkPoints) {
            e.DeleteSelection();
            host.RepaintAll();
            return true;
        }
        if (!e.Selection.empty())
            if (auto* link = dynamic_cast<TLink*>(e.Selection.front()->SelectedObject)) {
                // The ends stay: only an inner point can go.
                if (HandleIndex > 0 && HandleIndex < link->GetPointCount() - 1) {
                    link->DeletePoint(HandleIndex);
                    host.RepaintAll();
                }
            }
        return true;
    default: return false;
    }
}

bool EditorInput::State::KeyRelease(QKeyEvent& event) {
    if (event.isAutoRepeat() || event.key() != Qt::Key_Space) return false;
    if (Mode() != kPanReady && Mode() != kPanning) return false;
    // A pan still held ends with the space bar, so its release later finds nothing to finish.
    Captured = false;
    SetMode(SavedMode);
    ClassCursor = SavedCursor;
    host.ShowCursor(SavedCursor);
    host.RepaintAll();
    return true;
}

}  // namespace tarnwick::model
