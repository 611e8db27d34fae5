// New objects from the tools: shapes, tables, notes and views placed with one click, and links
// drawn from one linkable object to another, by hand with bend points or through the router.
#include "tarnwick/CASE/editor/editor_input_state.h"

#include "tarnwick/CASE/link_router.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <algorithm>

namespace tarnwick::model {

namespace {

// Creates and adds an object inside an undo state: the constructors record nothing while the
// state's stream is suspended; the state then holds the one creation record. A state opened by
// someone else is left suspended and gets nothing, as that caller records its own work.
template <class Make>
TGraphicalObject& CreateInUndoState(TDocument& document, Make make) {
    UndoBracket state(document);
    if (state.Stream()) state.Stream()->Suspend();
    TGraphicalObject& object = make();
    if (state.Opened()) {
        state.Stream()->Resume();
        object.UpdateIndex();
        object.SetStateKind(kCreated);
        object.SaveState(state.Stream());
        state.Close();
    }
    return object;
}

}  // namespace

void EditorInput::State::PressObjectTool(const TDocPoint& p) {
    TDocument& d = Doc();
    const TDocRect rect{p.x - 50, p.y - 50, p.x + 50, p.y + 50};
    const int mode = Mode();
    const LogFont font = host.NewObjectFont();
    TGraphicalObject& created = CreateInUndoState(d, [&]() -> TGraphicalObject& {
        std::unique_ptr<TGraphicalObject> object;
        if (mode == kEllipseTool || mode == kRectangleTool) {
            if (mode == kEllipseTool) object = std::make_unique<TEllipse>(d.Objects.get(), &d, rect);
            else object = std::make_unique<TRectangle>(d.Objects.get(), &d, rect);
            // Without a layer the new shape would be invisible and could never be selected.
            if (TLayer* layer = d.Layers->DefaultLayer()) object->AddLayer(layer);
        } else {
            std::unique_ptr<TLinkableObject> box;
            if (mode == kTableTool) box = TCaseTable::CreateNew(d.Objects.get(), &d, "", rect);
            else if (mode == kNoteTool) box = TCaseNote::CreateNew(d.Objects.get(), &d, "", rect);
            else box = TCaseView::CreateNew(d.Objects.get(), &d, "", "", rect);
            box->Shadow = true;
            box->SetFont(font);
            box->AddToArea(d.MainArea);
            object = std::move(box);
        }
        TGraphicalObject& ref = *object;
        d.Objects->AddFirst(std::move(object));
        return ref;
    });
    host.AfterAddObject(created);
    const bool hadSelection = !Ed().Selection.empty();
    Ed().Selection.clear();
    if (!Ed().NoAutoSelect) SetMode(kSelect);
    host.RepaintAll();
    if (hadSelection) FireSelectionChanged();
}

void EditorInput::State::PressLinkTool(const TDocPoint& p) {
    const bool hadSelection = !Ed().Selection.empty();
    if (auto* start = dynamic_cast<TLinkableObject*>(ObjectAt(p, false))) {
        TraceStart = start;
        TracePoints.clear();
        TracePoints.reserve(25);
        TracePoints.push_back(p);
        PressPoint = p;
        TraceErased = true;
        Captured = true;
        Ed().Selection.clear();
        Ed().Mode = kDrawingLink;
    } else {
        Ed().Selection.clear();
        if (!Ed().NoAutoSelect) SetMode(kSelect);
    }
    host.RepaintAll();
    if (hadSelection) FireSelectionChanged();
}

bool EditorInput::State::ReleaseDrawingLink(const TDocPoint& p, bool inside) {
    if (!inside) return true;  // released outside the window: the link is dropped
    auto* end = dynamic_cast<TLinkableObject*>(ObjectAt(p, false));
    TracePoints.push_back(p);
    if (!end) {
        // A bend point; the drawing goes on from here.
        PressPoint = p;
        host.UpdateOverlay();
        return false;
    }
    LinkEndedOnObject = true;
    TDocument& d = Doc();
    // The start may have gone meanwhile (an undo by the host).
    if (!TraceStart || d.Objects->IndexOf(TraceStart) < 0) return true;
    if (d.AutoRouteLinks) {
        const bool opened = Ed().BeginTrace();
        try {
            const std::vector<TDocPoint> path = TraceRoute(d, *TraceStart, *end, end->AreaIndex(d.MainArea),
                                                           TraceStart->AreaIndex(d.MainArea), d.MainArea, 5);
            if (!path.empty()) CreateLink(*end, path, true);
        } catch (...) {
            if (opened) Ed().EndTrace();
            throw;
        }
        if (opened) Ed().EndTrace();
    } else if (end != TraceStart || TracePoints.size() != 2) {
        // A link from an object to itself needs a bend point.
        CreateLink(*end, TracePoints, false);
    }
    host.RepaintAll();
    return true;
}

void EditorInput::State::CreateLink(TLinkableObject& end, const std::vector<TDocPoint>& points, bool routed) {
    TDocument& d = Doc();
    TLinkableObject& start = *TraceStart;
    const LogFont font = host.NewObjectFont();
    TGraphicalObject& created = CreateInUndoState(d, [&]() -> TGraphicalObject& {
        std::unique_ptr<TLink> link;
        if (dynamic_cast<TCaseTable*>(&start) && dynamic_cast<TCaseTable*>(&end))
            link = std::make_unique<TTableLink>(d.Objects.get(), &d, d.Objects.get());
        else link = std::make_unique<TGeneralLink>(d.Objects.get(), &d, d.Objects.get());
        TLink& ref = *link;
        d.Objects->AddLast(std::move(link));
        ref.Place(points, &start, &end, routed);
        ref.SetFont(font);
        ref.AddToArea(d.MainArea);
        // Set here, inside the creation, so that one undo state holds the whole new link.
        if (routed) ref.SetRouted(true);
        else ref.SetShowLinkName(d.ShowLinkNames);
        return ref;
    });
    host.AfterAddObject(created);
    const bool hadSelection = !Ed().Selection.empty();
    Ed().Selection.clear();
    if (hadSelection) FireSelectionChanged();
}

}  // namespace tarnwick::model
