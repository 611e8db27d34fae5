#pragma once
// The interaction state of the editor's input handling, shared by its source files: the press in
// progress, the dashed feedback it shows, the link being drawn and the saved mode while panning.
#include "tarnwick/CASE/editor/editor_input.h"
#include "tarnwick/CASE/link.h"

#include <QPoint>

#include <utility>
#include <vector>

namespace tarnwick::model {

// Modes of the editor: the host picks the tools, the input switches between the others itself.
enum EditorMode : int {
    kSelect = 0,
    kDragHandle = 1,
    kEllipseTool = 2,
    kRectangleTool = 3,
    kTableTool = 4,
    kLinkTool = 5,
    kDrawingLink = 6,
    kMovingSelection = 7,
    kRubberBand = 8,
    kZoomInTool = 9,
    kZoomOutTool = 10,
    kPanReady = 11,
    kPanning = 12,
    kLinkPoints = 13,
    kNoteTool = 14,
    kViewTool = 15,
};

// An undo state of the document around one edit of the input, closed when the edit is done. When
// the edit fails half-way the state is still closed, so the ring does not stay open for good.
class UndoBracket {
public:
    explicit UndoBracket(TDocument& document) : document_(document) {
        TStateStream* stream = nullptr;
        opened_ = document_.BeginState(stream);
        stream_ = stream;
    }
    ~UndoBracket();
    UndoBracket(const UndoBracket&) = delete;
    UndoBracket& operator=(const UndoBracket&) = delete;
    bool Opened() const { return opened_; }
    TStateStream* Stream() const { return stream_; }
    void Close() {
        if (opened_) {
            opened_ = false;
            document_.EndState();
        }
    }

private:
    TDocument& document_;
    TStateStream* stream_ = nullptr;
    bool opened_ = false;
};

// Keeps the move inside (0, 0, width - 1, height - 1); the right and bottom limits win.
void ClampMove(const TDocRect& r, double& dx, double& dy, int width, int height);

struct EditorInput::State {
    explicit State(EditorInputHost& h) : host(h) {}
    EditorInputHost& host;
    TCaseEditor& Ed() { return host.Editor(); }
    TDocument& Doc() { return host.Editor().Document(); }
    int Mode() { return Ed().Mode; }

    bool Captured = false;
    TResizer* ActiveResizer = nullptr;  // only trusted while it is still in the selection
    int HandleIndex = 0;
    bool ReturnToPointEditing = false;
    TDocPoint PressPoint;
    TDocRect PressBounds, FeedbackRect;
    std::vector<TDocPoint> NeighbourPoints;
    std::vector<TDocPoint> TracePoints;
    TLinkableObject* TraceStart = nullptr;
    bool TraceErased = true;
    TDocPoint ZoomPoint;
    int SavedMode = 0;
    QCursor SavedCursor;
    QCursor ClassCursor{Qt::ArrowCursor};
    bool HandleCursorShown = false;
    QPoint PanOrigin;
    std::vector<std::pair<TLink*, int>> LinksTouched;
    bool LinkEndedOnObject = false;

    // Mode and cursors.
    void SetMode(int mode);
    void ShowHandleCursor(int handle);
    void RestoreClassCursor();

    // Selection helpers.
    TResizer* Active();
    TResizer* FindResizer(const TGraphicalObject& object);
    void Select(TGraphicalObject& object);
    void Deselect(TGraphicalObject& object);
    std::vector<TGraphicalObject*> Selected() const;
    void FireSelectionChanged();
    bool Shown(TGraphicalObject& object);
    TGraphicalObject* ObjectAt(const TDocPoint& p, bool shownOnly);
    std::pair<TResizer*, int> HitTestHandles(const TDocPoint& p);
    bool SingleUnlockedSelected();

    // The mouse.
    bool Press(QMouseEvent& event);
    void PressSelect(const TDocPoint& p, bool shift);
    void StartHandleDrag(TResizer& resizer, int handle);
    void PressObjectTool(const TDocPoint& p);
    void PressLinkTool(const TDocPoint& p);
    void Move(QMouseEvent& event);
    bool Release(QMouseEvent& event);
    // False when the drawing goes on (a bend point was added).
    bool ReleaseDrawingLink(const TDocPoint& p, bool inside);
    void ReleaseRubberBand();
    void CreateLink(TLinkableObject& end, const std::vector<TDocPoint>& points, bool brokenLine);
    bool InsideClient(const QPoint& pos) const;

    // Moves and resizes of the selection.
    void MoveSelection(double dx, double dy);
    void MoveSelectionBy(double dx, double dy);
    void ResizeSelectedBy(double dw, double dh);
    void LinkMoved(TLink& link);
    void RouteTouchedLinks(double dx, double dy);

    bool KeyPress(QKeyEvent& event);
    bool KeyRelease(QKeyEvent& event);
    bool Wheel(QWheelEvent& event);
    void ScrollBy(int dh, int dv);

    void ClearFeedback();
    void Paint(QPainter& painter);
};

}  // namespace tarnwick::model
