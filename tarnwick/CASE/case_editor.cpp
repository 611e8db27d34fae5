/*
 * Drives a diagram document on behalf of a window that is reached only through callbacks. A load
 * runs from the file's bytes through a check of the first record to a fresh document, which then
 * reads the records. Scale and the two scroll positions are shared by the coordinate conversions,
 * so a change of zoom or document size has to be followed by UpdateScrollRanges. Selection holds
 * resizers that point into the document, so they must go before the objects they point to. Edits
 * of several objects are bracketed by BeginState and EndState, and selection and repaint events
 * come after the data has changed.
 */
#include "tarnwick/CASE/case_editor.h"

#include "aside/aside_file.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tarnwick::model {

namespace {
// Must stay in ascending order: ZoomIn takes the first step above Scale and ZoomOut, walking
// backwards, the first below it. The end values match the limits in CanZoomIn and CanZoomOut.
constexpr double kZoom[] = {0.1, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Cut toward zero; a huge document of a damaged file at a high zoom stays inside int, with room
// below for a scroll range's minus one.
int Trunc(double v) {
    // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
    // handled first.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::trunc(std::clamp(v, -2147483647.0, 2147483647.0)));
}

std::string ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw ModelError("Cannot open the model file " + fileName);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ModelError("Cannot read the model file " + fileName);
    return bytes;
}
}  // namespace

TCaseEditor::TCaseEditor() : document_(std::make_unique<TDocument>(this)) {
    // OnWarning is looked up at the time of each warning, so a host may install or replace it
    // after the editor is built.
    document_->OnWarning = [this](const std::string& w) {
        if (OnWarning) OnWarning(w);
    };
    UpdateScrollRanges();
}

// Resizers refer to objects of the document, so they are destroyed while those objects still
// exist.
TCaseEditor::~TCaseEditor() {
    Selection.clear();
    document_.reset();
}

// The old document is gone before the new one is built, and the selection before both. The default
// size applies only when both dimensions are positive. AfterRecreateDocument runs after the
// changed mark is cleared, so a mark set by the hook stays, unless a load clears it again at its
// end.
void TCaseEditor::RecreateDocument() {
    ClearSelection();
    document_.reset();
    document_ = std::make_unique<TDocument>(this);
    document_->OnWarning = [this](const std::string& w) {
        if (OnWarning) OnWarning(w);
    };
    if (DefaultDocumentWidth > 0 && DefaultDocumentHeight > 0)
        document_->SetSize(DefaultDocumentWidth, DefaultDocumentHeight);
    // A fresh document holds nothing to save yet.
    document_->ClearChanged();
    if (AfterRecreateDocument) AfterRecreateDocument(*this);
    Repaint();
}

void TCaseEditor::LoadFromBytes(std::string_view bytes) {
    RecordReader r(bytes);
    Record head = r.Next();
    // Thrown before RecreateDocument, so a refused input leaves the present document and selection
    // as they were.
    if (head.tag != 10) throw ModelError("Not a model file: its first record is " + std::to_string(head.tag) + ", not 10");
    RecreateDocument();
    r.Enter(head);
    document_->LoadFromStream(r);
    // What was just read is what the file holds: no unsaved changes.
    document_->ClearChanged();
    UpdateScrollRanges();
    Repaint();
}

void TCaseEditor::LoadModelFile(const std::string& fileName) {
    const std::string bytes = ReadWholeFile(fileName);
    // The size test comes first so that an empty or one-byte file is refused without indexing past
    // its end.
    if (bytes.size() < 2 || bytes[0] != 10 || bytes[1] != 0)
        throw ModelError("Not a model file: " + fileName);
    LoadFromBytes(bytes);
}

// Because of noexcept, an exception not derived from std::exception would end the program, so
// callbacks that run during a load must not throw one.
bool TCaseEditor::LoadFromFile(const std::string& fileName) noexcept {
    try {
        LoadModelFile(fileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TCaseEditor::SaveToFile(const std::string& fileName) {
    RecordWriter w;
    // Read before Save, so that a failed write restores the mark only if the document had changes
    // to begin with.
    const bool changed = document_->Changed;
    document_->Save(w);
    // A file that was not written leaves the changes unsaved, so that a host still asks for them.
    const auto fail = [&] {
        if (changed) document_->SetChanged();
        throw ModelError("Cannot write the model file " + fileName);
    };
    try {
        aside::WriteWholeFile(fileName, w.data());
    } catch (const aside::FileError&) {
        fail();
    }
}

void TCaseEditor::SetDocumentWidth(int v) {
    document_->SetSize(v, document_->Height);
    UpdateScrollRanges();
    Repaint();
}

void TCaseEditor::SetDocumentHeight(int v) {
    document_->SetSize(document_->Width, v);
    UpdateScrollRanges();
    Repaint();
}

// Differences up to 1e-6 count as the same scale and raise no event. The value is not limited to
// the zoom steps, and it must not be zero because ClientToDoc divides by it. Scroll ranges and
// repainting are left to the caller, so OnScaleChanged still sees the old ranges.
void TCaseEditor::SetScale(double value) {
    if (std::fabs(value - Scale) <= 1e-6) return;
    Scale = value;
    if (OnScaleChanged) OnScaleChanged(*this);
}

// A scale between two steps moves to the next one: 1.2 becomes 1.5.
void TCaseEditor::ZoomIn() {
    if (!CanZoomIn()) return;
    for (double z : kZoom)
        if (z > Scale) {
            SetScale(z);
            // Needed because SetScale has just changed the Scale the loop compares with; without
            // it the zoom would climb on to 16.
            break;
        }
    UpdateScrollRanges();
    Repaint();
}

// Mirrors ZoomIn from the top of the table down: 1.2 becomes 1.
void TCaseEditor::ZoomOut() {
    if (!CanZoomOut()) return;
    for (auto it = std::rbegin(kZoom); it != std::rend(kZoom); ++it)
        if (*it < Scale) {
            SetScale(*it);
            break;
        }
    UpdateScrollRanges();
    Repaint();
}

// Adds the scroll offset while still in pixels, then divides by the scale. At scale 2 and scroll
// position 100, window x 50 gives (50 + 100) / 2 = 75.
TDocPoint TCaseEditor::ClientToDoc(int x, int y) const {
    return {(x + Horizontal.position) / Scale, (y + Vertical.position) / Scale};
}

// Inverse of ClientToDoc, with non-negative products rounded to the nearest pixel: 75 at scale 2
// and position 100 gives Trunc(150.5) - 100 = 50.
std::pair<int, int> TCaseEditor::DocToClient(const TDocPoint& p) const {
    return {Trunc(p.x * Scale + 0.5) - Horizontal.position, Trunc(p.y * Scale + 0.5) - Vertical.position};
}

void TCaseEditor::UpdateScrollRanges() {
    // While RecreateDocument is building the new document the pointer is empty, and a call
    // arriving then has no size to work from.
    if (!document_) return;
    // The range is the last pixel's index, not the pixel count: a width of 800 at scale 1.5 gives
    // 1200 - 1 = 1199.
    Horizontal.range = Trunc(document_->Width * Scale + 0.5) - 1;
    Vertical.range = Trunc(document_->Height * Scale + 0.5) - 1;
    if (Scale >= 1) {
        Horizontal.increment = Trunc(Scale + 0.0001);
        Vertical.increment = Trunc(Scale + 0.5);
    } else {
        Horizontal.increment = Vertical.increment = 1;
    }
    if (ClientWidth < Horizontal.range) Horizontal.visible = true;
    if (ClientHeight < Vertical.range) Vertical.visible = true;
    // Setting each position to itself clamps it to the new range, which may have shrunk below it.
    SetScrollPosition(Horizontal, Horizontal.position);
    SetScrollPosition(Vertical, Vertical.position);
}

void TCaseEditor::SetScrollPosition(ScrollBar& bar, int position) {
    // An empty document has range -1; the inner max keeps the upper bound at 0, since std::clamp
    // requires the lower bound not to exceed the upper.
    bar.position = std::clamp(position, 0, std::max(0, bar.range));
}

// Puts the point in the middle of the window by scrolling half a window less than its pixel
// position: x 300 at scale 2 in a window 100 wide gives 600 - 50 = 550. Near the document's edges
// the clamp wins and the point lies off centre.
void TCaseEditor::CenterOnPoint(const TDocPoint& p) {
    SetScrollPosition(Horizontal, Trunc(p.x * Scale - ClientWidth / 2.0));
    SetScrollPosition(Vertical, Trunc(p.y * Scale - ClientHeight / 2.0));
}

// Brings the point to the window's top left corner, as far as the scroll range allows.
void TCaseEditor::ScrollToDocPoint(const TDocPoint& p) {
    SetScrollPosition(Horizontal, Trunc(p.x * Scale + 0.5));
    SetScrollPosition(Vertical, Trunc(p.y * Scale + 0.5));
}

// Selecting an object twice changes nothing and raises no event. The resizer only refers to the
// object, which must therefore be deselected before it is freed.
void TCaseEditor::SelectObject(TGraphicalObject& object) {
    for (auto& r : Selection)
        if (r->SelectedObject == &object) return;
    if (dynamic_cast<TLink*>(&object)) Selection.insert(Selection.begin(), std::make_unique<TLinkResizer>(object));
    else Selection.insert(Selection.begin(), std::make_unique<TRectangularResizer>(object));
    SelectionChanged();
}

// Link-point editing ends even when nothing was selected, but the event is raised only if
// something was. It comes last, so a handler sees the settled state.
void TCaseEditor::ClearSelection() {
    const bool had = !Selection.empty();
    Selection.clear();
    if (Mode == 13) Mode = 0;
    EditedLinkPoint = -1;
    if (had) SelectionChanged();
}

// Raises no event itself, so that callers report one change however many resizers went.
template <class Pred>
bool TCaseEditor::DropResizers(Pred pred) {
    const auto before = Selection.size();
    std::erase_if(Selection, [&](const std::unique_ptr<TResizer>& r) { return pred(*r); });
    return Selection.size() != before;
}

// Every link resizer goes too, whichever link it belongs to. With table A and link L selected,
// deselecting A empties the selection, and deselecting an unselected table B still drops L.
void TCaseEditor::DeselectObject(TGraphicalObject& object) {
    const bool removed = DropResizers([&](TResizer& r) {
        return dynamic_cast<TLinkResizer*>(&r) || r.SelectedObject == &object;
    });
    if (removed) {
        Repaint();
        SelectionChanged();
    }
}

void TCaseEditor::DeselectInvisible() {
    // DeselectObject erases from the vector being walked, which invalidates the loop's iterators,
    // so the search starts afresh after each removal. Each removal raises its own selection event.
    for (bool again = true; again;) {
        again = false;
        for (auto& r : Selection)
            if (!r->SelectedObject->IsVisible()) {
                DeselectObject(*r->SelectedObject);
                again = true;
                break;
            }
    }
}

void TCaseEditor::DropForeignKeysTo(const std::vector<TGraphicalObject*>& deleted) {
    const auto isDeleted = [&](TGraphicalObject* o) { return std::find(deleted.begin(), deleted.end(), o) != deleted.end(); };
    // Names are matched without regard to case, as the model looks tables up, unless a table that
    // stays bears the referenced name exactly.
    std::vector<std::string> gone, staying;
    for (int i = 0; i < document_->Objects->Count(); ++i)
        if (auto* t = dynamic_cast<TCaseTable*>(document_->Objects->Object(i))) (isDeleted(t) ? gone : staying).push_back(t->Name);
    if (gone.empty()) return;
    // Example: ORDERS is deleted and Orders stays. A foreign key to "Orders" is kept by the exact
    // match, while one to "orders" matches only the deleted name without regard to case and is
    // dropped.
    const auto refersToDeleted = [&](const std::unique_ptr<TCKey>& k) {
        return k->Kind == 1 && std::find(staying.begin(), staying.end(), k->RefTable) == staying.end() &&
               std::any_of(gone.begin(), gone.end(), [&](const std::string& n) { return SameText(n, k->RefTable); });
    };
    for (int i = 0; i < document_->Objects->Count(); ++i) {
        auto* t = dynamic_cast<TCaseTable*>(document_->Objects->Object(i));
        if (!t || isDeleted(t)) continue;
        auto& keys = t->Keys.items;
        // Tested before anything is recorded, so tables without such a key are not marked as
        // changed.
        if (std::none_of(keys.begin(), keys.end(), refersToDeleted)) continue;
        // Made before the keys are erased and alive until the end of this pass, so it spans the
        // whole edit of the table.
        ChangeRecorder record(*t);
        std::erase_if(keys, refersToDeleted);
        t->SetChanged();
    }
}

void TCaseEditor::DeleteSelection() {
    if (Selection.empty()) return;
    TStateStream* stream = nullptr;
    // EndState is called below only if this call opened the state; otherwise the deletion stays
    // part of the one already open.
    const bool opened = document_->BeginState(stream);
    std::vector<TGraphicalObject*> objects;
    // The object pointers are copied out because the resizers must be gone before the objects are
    // removed.
    for (auto& r : Selection) objects.push_back(r->SelectedObject);
    Selection.clear();
    // Has to run before the removal, since it finds the deleted tables' names by walking the
    // document's list.
    DropForeignKeysTo(objects);
    for (TGraphicalObject* o : objects)
        if (document_->Objects->IndexOf(o) >= 0) document_->Objects->Remove(o);
    if (opened) document_->EndState();
    SelectionChanged();
    Repaint();
}

bool TCaseEditor::SelectionHasLocked() const {
    return std::any_of(Selection.begin(), Selection.end(), [](const auto& r) { return r->SelectedObject->Locked; });
}

// Starts from an inside-out rectangle that each resizer widens: spans 10 to 20 and 15 to 40 give
// 10 to 40. With nothing selected it is returned as it is, left greater than right, so callers
// should check for an empty selection.
TDocRect TCaseEditor::GetSelectionBounds() {
    TDocRect b{1e7, 1e7, -1e7, -1e7};
    for (auto& r : Selection) {
        const TDocRect x = r->GetRect();
        b.left = std::min(b.left, x.left);
        b.top = std::min(b.top, x.top);
        b.right = std::max(b.right, x.right);
        b.bottom = std::max(b.bottom, x.bottom);
    }
    return b;
}

// Brings the stored frame back in line after the object's rectangle has changed; link resizers are
// passed over.
void TCaseEditor::UpdateResizersOf(const TGraphicalObject& object) {
    for (auto& r : Selection)
        if (r->SelectedObject == &object && dynamic_cast<TRectangularResizer*>(r.get()))
            r->FrameRect = const_cast<TGraphicalObject&>(object).GetRect();
}

// True only for the caller that opened the bracket, and only that caller should call EndTrace; a
// nested call gets false. The flag is set before the event, so a handler cannot open a second one.
bool TCaseEditor::BeginTrace() {
    if (!document_->AutoRouteLinks || tracing_) return false;
    tracing_ = true;
    if (OnBeginTrace) OnBeginTrace(*this);
    return true;
}

void TCaseEditor::EndTrace() {
    if (!tracing_) return;
    // Cleared before the event, so a handler may begin a new trace.
    tracing_ = false;
    if (OnEndTrace) OnEndTrace(*this);
}

void TCaseEditor::SetMaskTables(bool v) {
    if (v == maskTables_) return;
    maskTables_ = v;
    // Hiding tables also drops all link resizers. Showing them again skips this test and restores
    // no selection.
    if (v && DropResizers([](TResizer& r) {
            return dynamic_cast<TLinkResizer*>(&r) || dynamic_cast<TCaseTable*>(r.SelectedObject);
        }))
        SelectionChanged();
    Repaint();
}

void TCaseEditor::SetMaskNotes(bool v) {
    if (v == maskNotes_) return;
    maskNotes_ = v;
    if (v && DropResizers([](TResizer& r) {
            return dynamic_cast<TLinkResizer*>(&r) || dynamic_cast<TCaseNote*>(r.SelectedObject);
        }))
        SelectionChanged();
    Repaint();
}

void TCaseEditor::SetMaskViews(bool v) {
    if (v == maskViews_) return;
    maskViews_ = v;
    if (v && DropResizers([](TResizer& r) {
            return dynamic_cast<TLinkResizer*>(&r) || dynamic_cast<TCaseView*>(r.SelectedObject);
        }))
        SelectionChanged();
    Repaint();
}

void TCaseEditor::SetMaskLinks(bool v) {
    if (v == maskLinks_) return;
    maskLinks_ = v;
    if (v && DropResizers([](TResizer& r) { return dynamic_cast<TLinkResizer*>(&r) != nullptr; })) SelectionChanged();
    Repaint();
}

// The flag is set before the refit, so ContentFitter can already see the new view when it
// measures. Only tables and views are resized; other objects keep their rectangles.
void TCaseEditor::SetShortView(bool v) {
    if (document_->ShortView == v) return;
    document_->SetShortView(v);
    if (ContentFitter) {
        // one undo state for the whole refit, not one per object
        TStateStream* stream = nullptr;
        const bool opened = document_->BeginState(stream);
        for (int i = 0; i < document_->Objects->Count(); ++i) {
            TGraphicalObject* g = document_->Objects->Object(i);
            if (dynamic_cast<TCaseTable*>(g) || dynamic_cast<TCaseView*>(g)) g->SetRect(ContentFitter(*g));
        }
        if (opened) document_->EndState();
    }
    Repaint();
}

void TCaseEditor::SetMaximalDescriptionLength(int v) {
    if (v == document_->MaximalDescriptionLength) return;
    document_->SetMaximalDescriptionLength(v);
    Repaint();
}

void TCaseEditor::SetTableDrawMode(int v) {
    if (v == document_->TableDrawMode) return;
    document_->SetTableDrawMode(v);
    Repaint();
}

// These values are static, so they apply to every editor at once; with no instance at hand,
// nothing is repainted.
void TCaseEditor::SetTriangleWidth(int v) { LinkTriangle::Width = v; }
void TCaseEditor::SetTriangleHalfHeight(int v) { LinkTriangle::HalfHeight = v; }

}  // namespace tarnwick::model
