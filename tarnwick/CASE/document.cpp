/*
 * Builds, saves, loads and exports a design document, answers queries about its extent and its
 * named objects, and records edits in a ring of undo states. The stream form carries the whole
 * model, while the XML form carries only the size, the custom colours, the handle counter and the
 * layers, areas and objects. Loading drops the old undo states, fills the collections with
 * recording off and then starts an empty ring. An edit calls BeginState, writes to the stream it
 * gets and closes the state with EndState.
 */
#include "tarnwick/CASE/document.h"

#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/link_router.h"
#include "tarnwick/CASE/model_xml.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarnwick::model {

using namespace xml;

namespace {
// Names are compared in upper case, so "orders" and "ORDERS" count as equal. The sort is stable,
// so such entries keep the order in which they were collected.
template <class T>
void SortByName(std::vector<NamedEntry<T>>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const NamedEntry<T>& a, const NamedEntry<T>& b) { return UpperCase(a.name) < UpperCase(b.name); });
}
}  // namespace

// Recording is off until the closing ResetStates, so the default layer and main area made here
// leave no undo state. That last call also notifies the editor, so it has to come after the
// collections exist.
TDocument::TDocument(TCaseEditor* editor) : TOwnedObject(nullptr), Editor(editor) {
    Objects = std::make_unique<TBackdropCollection>(this, this);
    Layers = std::make_unique<TLayersCollection>(this, this);
    CreateDefaultLayer();
    Areas = std::make_unique<TAreasCollection>(this, this);
    CreateMainArea();
    ObjectNumberCounter = 1;
    Router = RouteLink;
    ResetStates();
}

// Recording goes off first, so BeginState hands out no stream while the objects are torn down. The
// objects are destroyed explicitly because member order would otherwise destroy the areas and
// layers before them.
TDocument::~TDocument() {
    statesDisabled_ = true;
    Objects.reset();
}

void TDocument::CreateDefaultLayer() {
    auto layer = std::make_unique<TLayer>(Layers.get(), this, true, "Default Layer");
    layer->Visible = true;
    Layers->AddFirst(std::move(layer));
}

// Areas owns the new area and MainArea only points at it, so whoever clears Areas must reset
// MainArea too.
void TDocument::CreateMainArea() {
    auto area = std::make_unique<TArea>(Areas.get(), this, true, "Main Subject Area");
    MainArea = area.get();
    Areas->AddFirst(std::move(area));
}

// The order of the records matters to the loader. The character set (33) precedes the texts and
// names because the reader switches to it on meeting that record, and the areas precede the
// objects because the loader makes a main area if objects arrive while there is none.
void TDocument::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(10);
    w.IntPair(11, Width, Height);
    w.Int(13, ObjectNumberCounter);
    w.Int(21, HandleCounter);
    w.Int(14, Value14);
    w.Double(16, Value16);
    w.Flag(17, ShortView);
    w.Int(18, TableDrawMode);
    w.Int(19, MaximalDescriptionLength);
    w.Flag(29, ShowLinkNames);
    w.Int(25, static_cast<std::int32_t>(CaptionOptions & 3));
    w.Int(27, static_cast<std::int32_t>(TableOptions & 0x7F));
    w.IntPair(26, Value26[0], Value26[1]);
    w.Flag(28, ShowOverflowMarks);
    w.Int(33, CharSet);
    w.Int(34, Value34);
    w.Flag(20, AutoRouteLinks);
    w.Text(31, ScriptHeader);
    w.Text(32, ScriptFooter);
    w.Text(35, HookBlock);
    w.Text(36, AutoIncrementBlock);
    w.Text(37, CustomColors);
    Layers->SaveToStream(w);
    Areas->SaveToStream(w);
    Objects->SaveToStream(w);
    Domains.SaveToStream(w, 255);
    Exceptions.SaveToStream(w, 257);
    Generators.SaveToStream(w, 258);
    Procedures.SaveToStream(w, 256);
    w.End(p);
}

// The undo states are dropped before writing and an empty ring is started afterwards, so no edit
// made before a save can be undone after it.
void TDocument::Save(RecordWriter& w) {
    ClearStates();
    SaveToStream(w);
    ResetStates();
    ClearChanged();
}

// Records are handled in the order they come, and those with an unknown tag are passed over. A
// setting whose record is absent keeps the value the document already had.
void TDocument::LoadFromStream(RecordReader& r) {
    ClearStates();
    Layers->Clear();
    Areas->Clear();
    // Clearing Areas destroyed the area this pointed to.
    MainArea = nullptr;
    // the objects read take numbers and handles as they are made; afterwards the counters go on
    // where the file says, so a model loaded and saved again is the same file
    std::optional<std::int32_t> numbers, handles;
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 11:
            Width = r.IntAt(v, 0);
            Height = r.IntAt(v, 1);
            break;
        case 13: numbers = ObjectNumberCounter = r.Int(v); break;
        case 21: handles = HandleCounter = r.Int(v); break;
        case 14: Value14 = r.Int(v); break;
        case 16: Value16 = r.Double(v); break;
        case 18: TableDrawMode = r.Int(v); break;
        case 19: MaximalDescriptionLength = r.Int(v); break;
        case 26:
            Value26[0] = r.IntAt(v, 0);
            Value26[1] = r.IntAt(v, 1);
            break;
        case 33:
            CharSet = r.Int(v);
            // From here on the reader works with the document's own character set, so texts read
            // before this record are not affected by it.
            r.charSet = CharSet;
            break;
        case 17: ShortView = r.Flag(v); break;
        case 20: AutoRouteLinks = r.Flag(v); break;
        case 28: ShowOverflowMarks = r.Flag(v); break;
        case 29: ShowLinkNames = r.Flag(v); break;
        case 34: Value34 = static_cast<std::uint8_t>(r.Int(v) & 0xFF); break;
        // Only the two defined bits are kept, as on saving: a stored 7 becomes 3.
        case 25: CaptionOptions = static_cast<std::uint32_t>(r.Int(v)) & 3; break;
        case 27: TableOptions = static_cast<std::uint32_t>(r.Int(v)) & 0x7F; break;
        case 31: ScriptHeader = r.Text(v); break;
        case 32: ScriptFooter = r.Text(v); break;
        case 35: HookBlock = r.Text(v); break;
        case 36: AutoIncrementBlock = r.Text(v); break;
        case 37: CustomColors = r.Text(v); break;
        case 600:
            r.Enter(v);
            Layers->LoadFromStream(r);
            break;
        case 650:
            r.Enter(v);
            Areas->LoadFromStream(r);
            MainArea = Areas->DefaultArea();
            break;
        case 12:
            // The area must exist before the objects are read, so it cannot wait for the check
            // after the loop.
            if (Areas->IsEmpty()) CreateMainArea();
            r.Enter(v);
            Objects->LoadFromStream(r);
            Objects->RestoreZOrder();
            break;
        case 255:
            Domains.LoadFromStream(r, v);
            SortDomains(Domains);
            break;
        case 256: Procedures.LoadFromStream(r, v); break;
        case 257: Exceptions.LoadFromStream(r, v); break;
        case 258: Generators.LoadFromStream(r, v); break;
        default: break;
        }
    }
    // a record without areas still has its main subject area
    if (Areas->IsEmpty()) CreateMainArea();
    if (!MainArea) MainArea = Areas->DefaultArea();
    // A model without layers gets the default one, and its objects are put on it, except links,
    // notes and views.
    if (Layers->IsEmpty()) {
        CreateDefaultLayer();
        TLayer* layer = Layers->Layer(0);
        for (int i = 0; i < Objects->Count(); ++i)
            if (auto* g = Objects->Object(i); g && !dynamic_cast<TLink*>(g) && !dynamic_cast<TCaseNote*>(g) &&
                                             !dynamic_cast<TCaseView*>(g))
                g->Layers.push_back(layer);
    }
    // A counter without a record in the file stays where reading the objects left it.
    if (numbers) ObjectNumberCounter = *numbers;
    if (handles) HandleCounter = *handles;
    // A one-time request, cleared once done. It comes after the file's handle counter is restored
    // and overrides it: numbering starts again at 101, with layers first, then areas, then
    // objects.
    if (RenumberHandles) {
        HandleCounter = 101;
        for (auto* list : std::initializer_list<TDocMembersCollection*>{Layers.get(), Areas.get(), Objects.get()})
            for (auto& m : list->members) m->NewHandle();
        RenumberHandles = false;
    }
    ResetStates();
}

// Settings, database objects and script texts that the XML does not hold stay as they were.
void TDocument::LoadFromXML(const pugi::xml_node& node) {
    const std::string ctx = GetTypeName();
    ClearStates();
    pugi::xml_node size = NeedChild(node, "size", ctx);
    Width = static_cast<std::int32_t>(ReadIntAttribute(size, "width", ctx));
    Height = static_cast<std::int32_t>(ReadIntAttribute(size, "height", ctx));
    CustomColors = ReadText(node, "custom_colors", ctx);
    // Read early but applied only after the lists are loaded, since members made meanwhile may
    // advance the counter.
    const auto handles = static_cast<std::int32_t>(ReadIntValue(node, "first_free_handle", ctx));
    // Objects go before the layers and areas because they hold plain pointers to their layers.
    Objects->Clear();
    Layers->Clear();
    Areas->Clear();
    MainArea = nullptr;
    Layers->LoadFromXML(NeedChild(node, Layers->XMLElementName(), ctx));
    Areas->LoadFromXML(NeedChild(node, Areas->XMLElementName(), ctx));
    if (Areas->IsEmpty()) CreateMainArea();
    MainArea = Areas->DefaultArea();
    if (!MainArea) MainArea = Areas->Area(0);
    Objects->LoadFromXML(NeedChild(node, Objects->XMLElementName(), ctx));
    HandleCounter = handles;
    ResetStates();
}

// Element names and the order of the lists match what LoadFromXML looks for, so a change here
// needs the same change there.
std::string TDocument::ExportXML(int options) const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + LineEnd(options);
    out += OpenTag("document", 0, options);
    Attributes a;
    AddIntAttribute(a, "width", Width);
    AddIntAttribute(a, "height", Height);
    out += FinishTag(JoinAttributes(OpenTag("size", 1, options, false), a), options, true);
    out += TextElement("custom_colors", 1, options, CustomColors);
    out += ValueElement("first_free_handle", 1, options, HandleCounter);
    for (const TDocMembersCollection* list :
         std::initializer_list<const TDocMembersCollection*>{Layers.get(), Areas.get(), Objects.get()}) {
        out += OpenTag(list->XMLElementName(), 1, options);
        for (const auto& m : list->members) m->ExportXML(out, 2, options);
        out += CloseTag(list->XMLElementName(), 1, options);
    }
    out += CloseTag("document", 0, options);
    return out;
}

// A width or height of zero or less leaves the document untouched. Setting the same size again
// still marks it changed.
void TDocument::SetSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    Width = width;
    Height = height;
    SetChanged();
    if (Editor) Editor->UpdateScrollRanges();
}

// This setter and the next two return early on an equal value, so that setting it again does not
// mark the document changed.
void TDocument::SetShortView(bool v) {
    if (v == ShortView) return;
    ShortView = v;
    SetChanged();
}

void TDocument::SetTableDrawMode(std::int32_t v) {
    if (v == TableDrawMode) return;
    TableDrawMode = v;
    SetChanged();
}

void TDocument::SetMaximalDescriptionLength(std::int32_t v) {
    if (v == MaximalDescriptionLength) return;
    MaximalDescriptionLength = v;
    SetChanged();
}

// The minimum starts at the page size and the maximum at zero, so the first visible object narrows
// both. The origin is returned unrounded and the extent rounded to whole units: edges at 100 and
// 480.4 give a width of 380.4, returned as 380.
TDocPoint TDocument::UsedExtent(bool excludeLinks, TDocPoint& origin) const {
    TDocPoint mn{static_cast<double>(Width), static_cast<double>(Height)}, mx{0, 0};
    for (int i = 0; i < Objects->Count(); ++i) {
        TGraphicalObject* g = Objects->Object(i);
        if (excludeLinks && dynamic_cast<TLink*>(g)) continue;
        if (!g->IsVisible()) continue;
        const TDocRect r = g->GetRect();
        mn.x = std::min(mn.x, r.left);
        mn.y = std::min(mn.y, r.top);
        mx.x = std::max(mx.x, r.right);
        mx.y = std::max(mx.y, r.bottom);
    }
    // Still crossed means that no visible object was counted.
    if (mn.x > mx.x) {
        origin = {0, 0};
        return {0, 0};
    }
    origin = mn;
    return {std::trunc(mx.x - mn.x + 0.5), std::trunc(mx.y - mn.y + 0.5)};
}

void TDocument::UpdateResizersOf(const TGraphicalObject& object) {
    if (Editor) Editor->UpdateResizersOf(object);
}

// The list is rebuilt on each call and returned by reference, so the next call replaces its
// contents. The entries point to objects the document owns and must not outlive them.
const std::vector<NamedEntry<TCaseTable>>& TDocument::GetTableList() {
    tableList_.clear();
    for (int i = 0; i < Objects->Count(); ++i)
        if (auto* t = dynamic_cast<TCaseTable*>(Objects->At(i))) tableList_.push_back({t->Name, t});
    SortByName(tableList_);
    return tableList_;
}

const std::vector<NamedEntry<TCaseView>>& TDocument::GetViewList() {
    viewList_.clear();
    for (int i = 0; i < Objects->Count(); ++i)
        if (auto* v = dynamic_cast<TCaseView*>(Objects->At(i))) viewList_.push_back({v->Name, v});
    SortByName(viewList_);
    return viewList_;
}

// Rebuilds the table and view lists as well, which replaces the contents of references got from
// those two methods earlier. Triggers of equal name come out with those of tables before those of
// views.
const std::vector<NamedEntry<TCTrigger>>& TDocument::GetTriggerList() {
    GetTableList();
    GetViewList();
    triggerList_.clear();
    for (auto& t : tableList_)
        for (auto& tr : t.object->Triggers.items) triggerList_.push_back({tr->Name, tr.get()});
    for (auto& v : viewList_)
        for (auto& tr : v.object->Triggers.items) triggerList_.push_back({tr->Name, tr.get()});
    SortByName(triggerList_);
    return triggerList_;
}

// Leaves the ring without slots and recording off, so nothing is recorded until ResetStates. An
// open state is dropped too, and a later EndState then does nothing.
void TDocument::ClearStates() {
    states_.clear();
    writeIndex_ = oldestIndex_ = 0;
    openIndex_ = -1;
    statesDisabled_ = true;
}

void TDocument::ResetStates() {
    ClearStates();
    states_.resize(kRingSize);
    statesDisabled_ = false;
    FireStatesChanged();
}

void TDocument::FireStatesChanged() {
    if (Editor) Editor->FireDocStatesChanged(*this);
}

// One slot is kept empty as the end mark, so ten slots hold at most nine states. With slots 0 to 8
// filled, the next state goes into 9, the write position wraps to 0, where the oldest state lies,
// that state is dropped and slot 1 becomes the oldest.
void TDocument::OpenNewState() {
    for (int i = writeIndex_; states_[static_cast<std::size_t>(i)]; i = (i + 1) % kRingSize)
        states_[static_cast<std::size_t>(i)].reset();
    openIndex_ = writeIndex_;
    states_[static_cast<std::size_t>(openIndex_)] = std::make_unique<TStateStream>();
    writeIndex_ = (writeIndex_ + 1) % kRingSize;
    if (writeIndex_ == oldestIndex_) {
        states_[static_cast<std::size_t>(oldestIndex_)].reset();
        oldestIndex_ = (oldestIndex_ + 1) % kRingSize;
    }
}

// Returns true only to the call that opened the state. A nested call gets the same stream and
// false, so its changes join the open state. With recording off the stream is null.
bool TDocument::BeginState(TStateStream*& stream) {
    stream = nullptr;
    if (statesDisabled_) return false;
    bool opened = false;
    if (openIndex_ == -1) {
        // Taken before the edit changes them, for the end markers that EndState writes.
        savedChanged_ = Changed;
        savedShowLinkNames_ = ShowLinkNames;
        OpenNewState();
        opened = true;
    }
    stream = CurrentState();
    return opened;
}

TStateStream* TDocument::CurrentState() const {
    if (statesDisabled_ || openIndex_ == -1) return nullptr;
    return states_[static_cast<std::size_t>(openIndex_)].get();
}

// Writes an end marker, then the present form of each member recorded as modified, then a second
// marker. The earlier part of the stream holds what was recorded during the edit, so the markers
// separate the two.
void TDocument::EndState() {
    TStateStream* s = CurrentState();
    if (!s) return;
    s->Resume();
    auto marker = [&] {
        TStateEnd end(this, savedChanged_, savedShowLinkNames_);
        end.SetStateKind(kStateEnd);
        end.SaveState(s);
    };
    marker();
    for (auto* list : std::initializer_list<TDocMembersCollection*>{Layers.get(), Areas.get(), Objects.get()})
        for (auto& m : list->members)
            if (m->RecordedKind() == kModified) {
                m->ResetState();
                m->SetStateKind(kModified);
                m->SaveState(s);
            }
    marker();
    // Closing the state and resetting the members lets the next BeginState open a fresh one in
    // which each member can be recorded anew.
    openIndex_ = -1;
    Layers->ResetMembers();
    Areas->ResetMembers();
    Objects->ResetMembers();
    FireStatesChanged();
}

// Walks from the oldest slot to the first empty one. After ClearStates there are no slots at all,
// hence the check before indexing. A state still open is included as the newest.
std::vector<const TStateStream*> TDocument::States() const {
    std::vector<const TStateStream*> out;
    if (states_.empty()) return out;
    for (int i = oldestIndex_; states_[static_cast<std::size_t>(i)]; i = (i + 1) % kRingSize) {
        out.push_back(states_[static_cast<std::size_t>(i)].get());
        if ((i + 1) % kRingSize == oldestIndex_) break;
    }
    return out;
}

}  // namespace tarnwick::model
