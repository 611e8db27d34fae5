/*
 * Keeps the geometry of diagram objects: the layers and areas they are on, with Areas[i] and
 * Rects[i] describing the same placement. GetRect and SetRect work on the entry of the document's
 * MainArea, so changing that area changes which rectangle they see. Linkable objects also hold
 * their outgoing and incoming links and make them follow when the box moves, is resized or joins
 * or leaves an area. Stream loading runs BeginGeometry, the Read methods and EndGeometry in that
 * order, and the document's areas and layers must be loaded first because handles are looked up
 * there.
 */
#include "tarnwick/CASE/graphical.h"

#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/model_xml.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

using namespace xml;

TGraphicalObject::TGraphicalObject(TOwnedObject* owner, TDocument* document, const TDocRect& rect)
    : TDocumentMember(owner, document) {
    // Without a document or a main area the object starts in no area, yet it still gets its
    // rectangle, which AddToArea later pairs with the first area.
    if (document && document->MainArea) Areas.push_back(document->MainArea);
    Rects.push_back(rect);
}

int TGraphicalObject::AreaIndex(const TArea* area) const {
    for (std::size_t i = 0; i < Areas.size(); ++i)
        if (Areas[i] == area) return static_cast<int>(i);
    return -1;
}

// Gives -1 both without a document and when the object is not in the main area; GetRect, SetRect
// and SetRectAt all accept that value.
int TGraphicalObject::CurrentAreaIndex() {
    TDocument* d = Document();
    if (!d) return -1;
    return AreaIndex(d->MainArea);
}

// An object outside the main area gives an empty rectangle. The method is not const because it can
// repair the stored value.
TDocRect TGraphicalObject::GetRect() {
    const int i = CurrentAreaIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= Rects.size()) return {};
    const TDocRect r = Rects[static_cast<std::size_t>(i)];
    // A coordinate beyond one million in either direction replaces the whole rectangle with 0, 0,
    // 100, 100 and marks the object changed. The return below reads the list again so that the
    // caller gets the repaired value and not the copy in r.
    if (std::fabs(r.left) > 1e6 || std::fabs(r.top) > 1e6 || std::fabs(r.right) > 1e6 || std::fabs(r.bottom) > 1e6)
        SetRectAt(i, TDocRect{0, 0, 100, 100});
    return Rects[static_cast<std::size_t>(i)];
}

// Writes one area's rectangle. A negative position is ignored, and a position past the end grows
// the list with empty rectangles up to it.
void TGraphicalObject::SetRectAt(int position, const TDocRect& r) {
    if (position < 0) return;
    if (static_cast<std::size_t>(position) >= Rects.size()) Rects.resize(static_cast<std::size_t>(position) + 1);
    TDocRect& s = Rects[static_cast<std::size_t>(position)];
    // Differences of up to 1e-6 on all four edges count as no change, so setting the same
    // rectangle again neither marks the object changed nor touches the selection handles.
    if (std::fabs(s.left - r.left) <= 1e-6 && std::fabs(s.top - r.top) <= 1e-6 && std::fabs(s.right - r.right) <= 1e-6 &&
        std::fabs(s.bottom - r.bottom) <= 1e-6)
        return;
    s = r;
    SetChanged();
    // Handles are drawn for the main area alone, so a change to another area's rectangle leaves
    // them as they are.
    if (position == CurrentAreaIndex() && !IsResizer())
        if (TDocument* d = Document()) d->UpdateResizersOf(*this);
}

void TGraphicalObject::SetRect(const TDocRect& r) { SetRectAt(CurrentAreaIndex(), r); }

// Goes through the virtual SetRect, so in a linkable object the override runs too;
// TLinkableObject::MoveBy depends on this and switches LinksFollow off around the call.
void TGraphicalObject::MoveBy(double dx, double dy) {
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) return;
    TDocRect r = GetRect();
    OffsetDocRect(r, dx, dy);
    SetRect(r);
    SetChanged();
}

// An absolute position becomes a distance: with the left edge at 30, SetLeft(50) moves the object
// by 20 and keeps its width.
void TGraphicalObject::SetLeft(double x) { MoveBy(x - GetRect().left, 0); }
void TGraphicalObject::SetTop(double y) { MoveBy(0, y - GetRect().top); }
bool TGraphicalObject::ContainsPoint(const TDocPoint& p) { return PointInDocRect(GetRect(), p); }

// One visible layer is enough. An object on no layer is hidden, since any_of over an empty list is
// false.
bool TGraphicalObject::IsVisible() {
    if (!Document()) return false;
    return std::any_of(Layers.begin(), Layers.end(), [](const TLayer* l) { return l->Visible; });
}

void TGraphicalObject::AddToArea(TArea* area) {
    if (!area || IsInArea(area)) return;
    Areas.push_back(area);
    // The resize brings the rectangles back to one per area, and the new area starts with a copy
    // of the first area's rectangle. For an object that had no area yet, the first and last
    // entries are the same, so the rectangle it was built with is kept.
    Rects.resize(Areas.size());
    Rects.back() = Rects[0];
    SetChanged();
}

// The default area cannot be left. The same index is erased from both lists, otherwise every later
// area would take its neighbour's rectangle.
void TGraphicalObject::RemoveFromArea(TArea* area) {
    const int i = AreaIndex(area);
    if (!area || area->IsDefault || i < 0) return;
    Areas.erase(Areas.begin() + i);
    if (static_cast<std::size_t>(i) < Rects.size()) Rects.erase(Rects.begin() + i);
    SetChanged();
    // The object disappears from the diagram only when the area it left is the one on display, so
    // only then is it deselected.
    if (TDocument* d = Document(); d && d->Editor && area == d->MainArea) d->Editor->DeselectObject(*this);
}

TLayer* TGraphicalObject::GetLayer(int position) const {
    return position >= 0 && position < static_cast<int>(Layers.size()) ? Layers[static_cast<std::size_t>(position)] : nullptr;
}

// Null and a layer the object is already on are ignored, so Layers holds no duplicates.
void TGraphicalObject::AddLayer(TLayer* layer) {
    if (!layer || IsOnLayer(layer)) return;
    Layers.push_back(layer);
    SetChanged();
}

bool TGraphicalObject::IsOnLayer(const TLayer* layer) const {
    return std::find(Layers.begin(), Layers.end(), layer) != Layers.end();
}

bool TGraphicalObject::IsInArea(const TArea* area) const { return AreaIndex(area) >= 0; }

TDocRect TGraphicalObject::GetRectInArea(const TArea* area) const {
    const int i = AreaIndex(area);
    return i < 0 ? TDocRect{} : GetRectAt(i);
}

TDocRect TGraphicalObject::GetRectAt(int position) const {
    return position >= 0 && static_cast<std::size_t>(position) < Rects.size() ? Rects[static_cast<std::size_t>(position)]
                                                                             : TDocRect{};
}

void TGraphicalObject::PutOnDefaultLayer() {
    if (TDocument* d = document_; d && d->Layers)
        if (TLayer* l = d->Layers->DefaultLayer()) AddLayer(l);
}

// Drops the area and rectangle set by the constructor, so that only what the records name remains.
// Layers is not cleared.
void TGraphicalObject::BeginGeometry(GeometryReader& g) {
    g = {};
    Areas.clear();
    Rects.clear();
}

// Adds one entry to g.kept for each handle record, also when the area is skipped, because
// ReadRects matches rectangles to records by position. An area that is already listed counts as
// skipped too.
void TGraphicalObject::ReadAreaHandle(GeometryReader& g, std::int32_t handle) {
    TArea* a = document_ ? document_->Areas->FindArea(handle) : nullptr;
    if (a && IsInArea(a)) a = nullptr;
    if (!a && document_)
        document_->Warn("The object " + std::to_string(Handle) + " names the subject area " + std::to_string(handle) +
                        " that the model does not have; it is skipped with its geometry.");
    g.kept.push_back(a != nullptr);
    if (a) Areas.push_back(a);
}

// Does the same as ReadAreaHandle but finds the area by its number, and skips without a warning.
void TGraphicalObject::ReadAreaNumber(GeometryReader& g, std::int32_t number) {
    TArea* a = document_ ? document_->Areas->FindByNumber(number) : nullptr;
    if (a && IsInArea(a)) a = nullptr;
    g.kept.push_back(a != nullptr);
    if (a) Areas.push_back(a);
}

// Must run after the area records, since g.kept decides which rectangles are stored. With kept =
// true, false, true, rectangles 0 and 2 are stored and land at positions 0 and 1, beside the two
// areas that were added.
void TGraphicalObject::ReadRects(GeometryReader& g, RecordReader& r, const Record& rec) {
    Rects.clear();
    // A rectangle takes 32 bytes, four doubles of 8 bytes each, so rectangle 2 starts at double 8.
    // An incomplete rectangle at the end is not counted.
    const std::size_t have = rec.length / 32;
    for (std::size_t i = 0; i < g.kept.size() && i < have; ++i) {
        if (!g.kept[i]) continue;
        Rects.push_back({r.DoubleAt(rec, 4 * i), r.DoubleAt(rec, 4 * i + 1), r.DoubleAt(rec, 4 * i + 2),
                         r.DoubleAt(rec, 4 * i + 3)});
    }
}

// This record holds a single rectangle, which becomes the one of the first area; rectangles
// already read for other areas stay.
void TGraphicalObject::ReadLegacyRect(GeometryReader& g, RecordReader& r, const Record& rec) {
    g.legacyRect = true;
    g.legacy = {r.DoubleAt(rec, 0), r.DoubleAt(rec, 1), r.DoubleAt(rec, 2), r.DoubleAt(rec, 3)};
    if (Rects.empty()) Rects.push_back(g.legacy);
    else Rects[0] = g.legacy;
}

// A handle that matches no layer, or one already listed, is passed over silently. The list is
// extended directly and not through AddLayer, so loading does not mark the object changed.
void TGraphicalObject::ReadLayerHandle(std::int32_t handle) {
    if (TLayer* l = document_ ? document_->Layers->FindLayer(handle) : nullptr; l && !IsOnLayer(l)) Layers.push_back(l);
}

void TGraphicalObject::ReadLayerNumber(std::int32_t number) {
    if (TLayer* l = document_ ? document_->Layers->FindByNumber(number) : nullptr; l && !IsOnLayer(l)) Layers.push_back(l);
}

// Closes the gaps the records left: an object without a usable area goes to the main area, and
// Rects is cut or padded to one entry per area, but never below one. Callers that cleared the
// handle first get a new one here if no handle record was read.
void TGraphicalObject::EndGeometry(GeometryReader&) {
    if (Areas.empty() && document_ && document_->MainArea) Areas.push_back(document_->MainArea);
    Rects.resize(std::max<std::size_t>(Areas.size(), 1));
    if (Handle == 0) NewHandle();
}

// Writes a record for each area handle and then one record with all rectangles in the same order,
// which is the order ReadRects needs.
void TGraphicalObject::WriteAreas(RecordWriter& w, std::uint16_t areaTag, std::uint16_t rectsTag) const {
    for (const TArea* a : Areas) w.Int(areaTag, a->Handle);
    std::vector<TDocRect> rects(Areas.size());
    for (std::size_t i = 0; i < Areas.size(); ++i) rects[i] = GetRectAt(static_cast<int>(i));
    w.Rects(rectsTag, rects);
}

void TGraphicalObject::WriteLayers(RecordWriter& w, std::uint16_t layerTag) const {
    for (const TLayer* l : Layers) w.Int(layerTag, l->Handle);
}

void TGraphicalObject::ExportGeometryXML(std::string& out, int level, int options, bool nested) const {
    // With nested set, area_info and layer_info go one level below their list and rect one below
    // that; otherwise all of them share the level of the list.
    const int inner = nested ? level + 1 : level;
    out += OpenTag("exists_on_areas", level, options);
    for (std::size_t i = 0; i < Areas.size(); ++i) {
        Attributes a;
        AddIntAttribute(a, "handle", Areas[i]->Handle);
        out += FinishTag(JoinAttributes(OpenTag("area_info", inner, options, false), a), options, false);
        const TDocRect r = GetRectAt(static_cast<int>(i));
        Attributes ra;
        AddFloatAttribute(ra, "left", r.left);
        AddFloatAttribute(ra, "top", r.top);
        AddFloatAttribute(ra, "right", r.right);
        AddFloatAttribute(ra, "bottom", r.bottom);
        out += FinishTag(JoinAttributes(OpenTag("rect", nested ? inner + 1 : inner, options, false), ra), options, true);
        out += CloseTag("area_info", inner, options);
    }
    out += CloseTag("exists_on_areas", level, options);
    out += OpenTag("exists_on_layers", level, options);
    for (const TLayer* l : Layers) out += ValueElement("layer_info", inner, options, l->Handle);
    out += CloseTag("exists_on_layers", level, options);
}

// Replaces areas and rectangles by those in the XML. Both are added only after the area was found
// and is not a repeat, so the two lists stay paired without the kept flags of the stream reader.
void TGraphicalObject::LoadGeometryXML(const pugi::xml_node& node, const std::string& ctx) {
    Areas.clear();
    Rects.clear();
    for (const pugi::xml_node& info : Children(NeedChild(node, "exists_on_areas", ctx))) {
        ExpectName(info, "area_info");
        const auto handle = static_cast<std::int32_t>(ReadIntAttribute(info, "handle", ctx));
        const TDocRect r{ReadChildFloatAttribute(info, "rect", "left", ctx), ReadChildFloatAttribute(info, "rect", "top", ctx),
                         ReadChildFloatAttribute(info, "rect", "right", ctx),
                         ReadChildFloatAttribute(info, "rect", "bottom", ctx)};
        TArea* a = document_ ? document_->Areas->FindArea(handle) : nullptr;
        if (!a || IsInArea(a)) continue;
        Areas.push_back(a);
        Rects.push_back(r);
    }
    for (const pugi::xml_node& l : Children(NeedChild(node, "exists_on_layers", ctx)))
        ReadLayerHandle(static_cast<std::int32_t>(ConvertInteger(NeedAttribute(l, "value", ctx), ctx)));
    // No area was usable, so Rects is empty as well, and the object goes to the main area with an
    // empty rectangle.
    if (Areas.empty() && document_ && document_->MainArea) {
        Areas.push_back(document_->MainArea);
        Rects.resize(1);
    }
}

std::int32_t TTunableObject::CurrentZOrder() const {
    if (auto* list = dynamic_cast<const TDocMembersCollection*>(Owner)) return list->IndexOf(this);
    return -1;
}

TLinkableObject::TLinkableObject(TOwnedObject* owner, TDocument* document, const TDocRect& rect)
    : TTunableObject(owner, document, rect) {}

// Sets the box and then brings its links along in one of two ways: they are routed anew when the
// document routes automatically, or their end points are set again when LinksFollow is on. With
// both off, links are left to the caller, as MoveBy needs.
void TLinkableObject::SetRect(const TDocRect& r) {
    ChangeRecorder record(*this);
    TGraphicalObject::SetRect(r);
    TDocument* d = Document();
    if (d && d->AutoRouteLinks) {
        // BeginTrace tells whether this call opened the trace; only then is it ended below, so a
        // trace opened by an outer caller stays open.
        const bool opened = d->Editor && d->Editor->BeginTrace();
        for (auto* list : {&OutLinks, &InLinks}) {
            // The loops run over a copy, so a change to the list during routing or in a handler
            // cannot upset them.
            const std::vector<TLink*> links = *list;
            // All links of the list lose their routed mark before the first one is routed, so none
            // is laid out while a later one still counts as routed at its old place.
            for (TLink* l : links)
                if (l->IsInArea(d->MainArea)) l->SetRouted(false);
            for (TLink* l : links) {
                if (!l->IsInArea(d->MainArea)) continue;
                l->Route();
                auto& handler = list == &OutLinks ? OnOutLinkMoved : OnInLinkMoved;
                if (handler) handler(*l);
            }
        }
        if (opened) d->Editor->EndTrace();
    } else if (LinksFollow) {
        for (TLink* l : OutLinks) {
            if (l->GetPointCount() == 0) continue;
            // The point is handed back with its own value; fitting it to the new box is left to
            // SetPoint and Recompute.
            l->SetPoint(0, l->GetPoint(0));
            if (d) l->Recompute(l->AreaIndex(d->MainArea));
        }
        for (TLink* l : InLinks) {
            // An incoming link ends at this object, so its last point is the one to set; for
            // outgoing links it is point 0.
            const int n = l->GetPointCount();
            if (n == 0) continue;
            l->SetPoint(n - 1, l->GetPoint(n - 1));
            if (d) l->Recompute(l->AreaIndex(d->MainArea));
        }
    }
}

void TLinkableObject::MoveBy(double dx, double dy) {
    // The base method calls SetRect, which would otherwise set the end points itself before the
    // loops below shift them.
    LinksFollow = false;
    TGraphicalObject::MoveBy(dx, dy);
    LinksFollow = true;
    TDocument* d = Document();
    // SetRect has already routed the links anew, so shifting their points now would spoil the
    // routes.
    if (d && d->AutoRouteLinks) return;
    for (TLink* l : OutLinks) {
        if (l->GetPointCount() == 0) continue;
        const TDocPoint p = l->GetPoint(0);
        // Only the attached end moves: for a move by 20, 0 a start at 100, 50 goes to 120, 50
        // while the other points stay.
        l->SetPoint(0, {p.x + dx, p.y + dy});
        if (OnOutLinkMoved) OnOutLinkMoved(*l);
    }
    for (TLink* l : InLinks) {
        const int n = l->GetPointCount();
        if (n == 0) continue;
        const TDocPoint p = l->GetPoint(n - 1);
        l->SetPoint(n - 1, {p.x + dx, p.y + dy});
        if (OnInLinkMoved) OnInLinkMoved(*l);
    }
}

// A link found in both lists starts and ends at this object. MoveBy has already shifted its two
// ends, so only the points between them move here: of 5 points, numbers 1 to 3. With two points or
// fewer there is nothing between.
void TLinkableObject::MoveSelfLinks(double dx, double dy) {
    TDocument* d = Document();
    if (d && d->AutoRouteLinks) return;
    for (TLink* l : OutLinks)
        if (std::find(InLinks.begin(), InLinks.end(), l) != InLinks.end() && l->GetPointCount() > 2)
            l->MovePoints(1, l->GetPointCount() - 2, dx, dy);
}

void TLinkableObject::SetLeft(double x) {
    // The distance must be taken before MoveBy, because afterwards the left edge is already at x
    // and the difference would be 0.
    const double dx = x - GetRect().left;
    MoveBy(dx, 0);
    MoveSelfLinks(dx, 0);
}

void TLinkableObject::SetTop(double y) {
    const double dy = y - GetRect().top;
    MoveBy(0, dy);
    MoveSelfLinks(0, dy);
}

// The tests of the base method are repeated because it does not report whether it added anything.
// The object joins first and its links follow; copies of the lists keep the loops steady.
void TLinkableObject::AddToArea(TArea* area) {
    if (!area || IsInArea(area)) return;
    TGraphicalObject::AddToArea(area);
    for (TLink* l : std::vector<TLink*>(OutLinks)) l->AddToArea(area);
    for (TLink* l : std::vector<TLink*>(InLinks)) l->AddToArea(area);
}

void TLinkableObject::RemoveFromArea(TArea* area) {
    // As in AddToArea, the base tests come again here, so the links leave an area only when the
    // object itself really leaves it.
    if (!area || area->IsDefault || !IsInArea(area)) return;
    TGraphicalObject::RemoveFromArea(area);
    for (TLink* l : std::vector<TLink*>(OutLinks)) l->RemoveFromArea(area);
    for (TLink* l : std::vector<TLink*>(InLinks)) l->RemoveFromArea(area);
}

// Stores a plain pointer; the lists do not own the links. A link from the object to itself is
// attached once in each list.
void TLinkableObject::AttachOutLink(TLink* link) {
    OutLinks.push_back(link);
    SetChanged();
}

void TLinkableObject::AttachInLink(TLink* link) {
    InLinks.push_back(link);
    SetChanged();
}

namespace {
// Removing a link that is not in the list is a programming error and throws before anything is
// changed or marked.
void DetachFrom(std::vector<TLink*>& list, TLink* link) {
    auto it = std::find(list.begin(), list.end(), link);
    if (it == list.end()) throw std::logic_error("Assertion failed (MTbl): the link is not attached to the object");
    list.erase(it);
}
}  // namespace

void TLinkableObject::DetachOutLink(TLink* link) {
    DetachFrom(OutLinks, link);
    SetChanged();
}

void TLinkableObject::DetachInLink(TLink* link) {
    DetachFrom(InLinks, link);
    SetChanged();
}

// Tests a vertical line at x from y1 to y2 against the box widened by m on all sides; y1 must not
// be greater than y2. Touching counts: for a box from 100 to 200 both ways and m = 10, the line at
// x = 90 from 0 to 90 crosses, while one at x = 89 does not.
bool TLinkableObject::CrossesVertical(const TArea* area, double x, double y1, double y2, double m) const {
    if (!IsInArea(area)) return false;
    const TDocRect r = GetRectInArea(area);
    return r.left - m <= x && x <= r.right + m && r.top - m <= y2 && r.bottom + m >= y1;
}

// The same test with the axes exchanged, so x1 must not be greater than x2.
bool TLinkableObject::CrossesHorizontal(const TArea* area, double y, double x1, double x2, double m) const {
    if (!IsInArea(area)) return false;
    const TDocRect r = GetRectInArea(area);
    return r.top - m <= y && y <= r.bottom + m && r.left - m <= x2 && r.right + m >= x1;
}

void TLinkableObject::ExportBoxXMLHead(std::string& out, int level, int options, std::uint32_t bkColor) const {
    out += ValueElement("handle", level, options, Handle);
    out += ValueElement("border_width", level, options, BorderWidth);
    out += ValueElement("border_color", level, options, BorderColor);
    out += ValueElement("bk_color", level, options, bkColor);
    out += FontElement("font", level, options, Font);
    out += ValueElement("font_color", level, options, FontColor);
    out += BoolElement("shadow", level, options, Shadow);
}

// The background colour goes back through the reference because this class has no field for it. A
// handle of 0 is stored as read, and giving a new one is up to the caller.
void TLinkableObject::LoadBoxXMLHead(const pugi::xml_node& node, const std::string& ctx, std::uint32_t& bkColor) {
    Handle = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "handle", ctx), ctx));
    BorderWidth = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "border_width", ctx), ctx));
    BorderColor = static_cast<std::uint32_t>(ConvertInteger(ReadValue(node, "border_color", ctx), ctx));
    bkColor = static_cast<std::uint32_t>(ConvertInteger(ReadValue(node, "bk_color", ctx), ctx));
    Font = ReadFont(node, "font", ctx);
    FontColor = static_cast<std::uint32_t>(ConvertInteger(ReadValue(node, "font_color", ctx), ctx));
    Shadow = ReadBoolValue(node, "shadow", ctx);
}

TShape::TShape(TOwnedObject* owner, TDocument* document, std::uint16_t recordTag, const TDocRect& rect)
    : TTunableObject(owner, document, rect), RecordTag(recordTag) {}

// Both shapes share one layout, and the rectangle's tags lie 50 higher: the handle is 107 for an
// ellipse and 157 for a rectangle. LoadFromStream relies on the areas being written before the
// rectangles.
void TShape::SaveToStream(RecordWriter& w) const {
    const int d = RecordTag == 100 ? 0 : 50;
    const std::size_t p = w.Begin(RecordTag);
    w.Int(107 + d, Handle);
    WriteStateRecords(w, 109 + d, 108 + d);
    w.Int(101 + d, BorderWidth);
    w.Int(102 + d, static_cast<std::int32_t>(BorderColor));
    WriteAreas(w, 112 + d, 104 + d);
    WriteLayers(w, 113 + d);
    w.Flag(110 + d, Locked);
    // The list position is stored, not the ZOrder field, so that RestoreZOrder can rebuild the
    // current order after loading.
    if (Owner) w.Int(111 + d, CurrentZOrder());
    w.End(p);
}

void TShape::LoadFromStream(RecordReader& r) {
    const int d = RecordTag == 100 ? 0 : 50;
    GeometryReader g;
    BeginGeometry(g);
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        // Taking the offset off lets one set of cases serve both shapes. Tags outside the cases
        // are ignored, and tag 0 ends the record.
        const int t = v.tag - d;
        switch (t) {
        case 107: Handle = r.Int(v); break;
        case 109: State = r.Int(v); break;
        case 108: Index = r.Int(v); break;
        case 101: BorderWidth = r.Int(v); break;
        case 102: BorderColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 112: ReadAreaHandle(g, r.Int(v)); break;
        case 104: ReadRects(g, r, v); break;
        case 113: ReadLayerHandle(r.Int(v)); break;
        case 110: Locked = r.Flag(v); break;
        case 111: ZOrder = r.Int(v); break;
        // Tags 103, 105 and 106 are accepted here, though SaveToStream does not write them; they
        // carry one rectangle and the numbers of layers and areas in place of handles.
        case 103: ReadLegacyRect(g, r, v); break;
        case 105: ReadLayerNumber(r.Int(v)); break;
        case 106: ReadAreaNumber(g, r.Int(v)); break;
        default: break;
        }
    }
    EndGeometry(g);
}

// The XML carries no z-order; the order of the elements gives it, since TBackdropCollection
// appends objects as it reads them.
void TShape::LoadFromXML(const pugi::xml_node& node) {
    const std::string ctx = GetTypeName();
    Handle = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "handle", ctx), ctx));
    BorderWidth = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "border_width", ctx), ctx));
    BorderColor = static_cast<std::uint32_t>(ConvertInteger(ReadValue(node, "border_color", ctx), ctx));
    LoadGeometryXML(node, ctx);
    Locked = ReadBoolValue(node, "locked", ctx);
    if (Handle == 0) NewHandle();
}

void TShape::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag(ElementName(), level, options); }

void TShape::ExportXMLBody(std::string& out, int level, int options) const {
    out += ValueElement("handle", level, options, Handle);
    out += ValueElement("border_width", level, options, BorderWidth);
    out += ValueElement("border_color", level, options, BorderColor);
    ExportGeometryXML(out, level, options, false);
    out += BoolElement("locked", level, options, Locked);
}

void TShape::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag(ElementName(), level, options); }

}  // namespace tarnwick::model
