/*
 * Stores layers, subject areas and the list of drawn objects, and reads and writes them as tagged
 * records and as XML. The collections create the members, clear their handles and let each one
 * load itself. Drawn objects refer to layers and areas by handle or number, so those two lists
 * must be loaded before the objects. Removal from a list passes through the editor's events and
 * the undo record and hands ownership to the caller, while links go together with the objects they
 * join.
 */
#include "tarnwick/CASE/layers.h"

#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/model_xml.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <functional>

namespace tarnwick::model {

using namespace xml;

TLayer::TLayer(TOwnedObject* owner, TDocument* document, bool isDefault, const std::string& name)
    : TDocumentMember(owner, document), IsDefault(isDefault) {
    // The document is asked for a number only when no name is given, so a named layer uses none
    // up. Number 7 gives the name Layer7; without a document it is Layer0.
    Name = name.empty() ? "Layer" + std::to_string(document ? document->NextNameNumber() : 0) : name;
    // Nothing is recorded while the document loads or is created: its states are off then.
    RecordChange(kCreated);
}

void TLayer::SetVisible(bool visible) {
    if (visible == Visible) return;
    // The recorder has to exist before Visible changes, so that it covers the change.
    ChangeRecorder record(*this);
    Visible = visible;
    // Runs after the new value is set, because an object counts as invisible only once its last
    // visible layer is hidden.
    if (TDocument* d = Document(); d && d->Editor) d->Editor->DeselectInvisible();
    SetChanged();
}

void TLayer::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(601);
    // Drawn objects store their layers by handle, so a layer without one could not be found again
    // and saving stops with an error.
    if (Handle == 0) throw ModelError("Invalid layer handle.");
    w.Int(606, Handle);
    WriteStateRecords(w, 608, 607);
    w.Text(602, Name);
    w.Flag(604, Visible);
    w.Flag(605, IsDefault);
    w.End(p);
}

void TLayer::LoadFromStream(RecordReader& r) {
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 606: Handle = r.Int(v); break;
        case 608: State = r.Int(v); break;
        case 607: Index = r.Int(v); break;
        case 602: Name = r.Text(v); break;
        case 604: Visible = r.Flag(v); break;
        case 605: IsDefault = r.Flag(v); break;
        // The number serves FindByNumber, for objects that name their layers by number. Number 0
        // also marks the default layer, whatever tag 605 says in an earlier record.
        case 603:
            Number = r.Int(v);
            if (Number == 0) IsDefault = true;
            break;
        default: break;
        }
    }
    // TLayersCollection clears the handle before loading, so 0 means that no handle was stored.
    if (Handle == 0) NewHandle();
}

void TLayer::LoadFromXML(const pugi::xml_node& node) {
    Handle = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "handle", "TLayer"), "TLayer"));
    Name = ReadText(node, "name", "TLayer");
    Visible = ReadBoolValue(node, "visible", "TLayer");
    IsDefault = ReadBoolValue(node, "default", "TLayer");
}

void TLayer::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag("layer", level, options); }
void TLayer::ExportXMLBody(std::string& out, int level, int options) const {
    out += ValueElement("handle", level, options, Handle);
    out += TextElement("name", level, options, Name);
    out += BoolElement("visible", level, options, Visible);
    out += BoolElement("default", level, options, IsDefault);
}
void TLayer::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag("layer", level, options); }

TArea::TArea(TOwnedObject* owner, TDocument* document, bool isDefault, const std::string& name)
    : TDocumentMember(owner, document), IsDefault(isDefault) {
    // Named like a layer: number 7 gives SubjectArea7.
    Name = name.empty() ? "SubjectArea" + std::to_string(document ? document->NextNameNumber() : 0) : name;
    RecordChange(kCreated);
}

void TArea::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(651);
    // The handle is what WriteAreas stores in each drawn object, so an area without one is
    // refused.
    if (Handle == 0) throw ModelError("Invalid area handle.");
    w.Int(655, Handle);
    WriteStateRecords(w, 657, 656);
    w.Text(652, Name);
    w.Flag(654, IsDefault);
    w.End(p);
}

void TArea::LoadFromStream(RecordReader& r) {
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 655: Handle = r.Int(v); break;
        case 657: State = r.Int(v); break;
        case 656: Index = r.Int(v); break;
        case 652: Name = r.Text(v); break;
        case 654: IsDefault = r.Flag(v); break;
        // Works as tag 603 does for layers: the number is kept for FindByNumber, and 0 makes the
        // area the default one.
        case 653:
            Number = r.Int(v);
            if (Number == 0) IsDefault = true;
            break;
        default: break;
        }
    }
    if (Handle == 0) NewHandle();
}

void TArea::LoadFromXML(const pugi::xml_node& node) {
    Handle = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "handle", "TOwnedObject"), "TOwnedObject"));
    Name = ReadText(node, "name", "TOwnedObject");
    IsDefault = ReadBoolValue(node, "default", "TOwnedObject");
}

void TArea::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag("area", level, options); }
void TArea::ExportXMLBody(std::string& out, int level, int options) const {
    out += ValueElement("handle", level, options, Handle);
    out += TextElement("name", level, options, Name);
    out += BoolElement("default", level, options, IsDefault);
}
void TArea::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag("area", level, options); }

// Searches from the front and returns the first match, or null when there is none.
TLayer* TLayersCollection::FindByNumber(std::int32_t number) const {
    for (int i = 0; i < Count(); ++i)
        if (Layer(i)->Number == number) return Layer(i);
    return nullptr;
}

// Returns the first flagged layer, or null. PutOnDefaultLayer copes with null by adding nothing.
TLayer* TLayersCollection::DefaultLayer() const {
    for (int i = 0; i < Count(); ++i)
        if (Layer(i)->IsDefault) return Layer(i);
    return nullptr;
}

void TLayersCollection::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(600);
    for (const auto& m : members) m->SaveToStream(w);
    w.End(p);
}

// Reads the nested records of each layer through Enter, skips records with other tags, and adds a
// layer to the list only after it has been read.
void TLayersCollection::LoadFromStream(RecordReader& r) {
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        if (v.tag != 601) continue;
        auto layer = std::make_unique<TLayer>(this, document_, false);
        layer->ClearHandle();
        r.Enter(v);
        layer->LoadFromStream(r);
        AddLast(std::move(layer));
    }
    // When no layer was marked, the first one becomes the default, so after loading a list with
    // layers always has one.
    if (!IsEmpty() && !DefaultLayer()) Layer(0)->IsDefault = true;
}

void TLayersCollection::LoadFromXML(const pugi::xml_node& node) {
    for (const pugi::xml_node& c : Children(node)) {
        ExpectName(c, "layer");
        auto layer = std::make_unique<TLayer>(this, document_, false);
        layer->ClearHandle();
        // The reference is taken before the pointer is moved into the list, since the pointer is
        // empty afterwards. Here the layer joins the list first and reads its values there.
        TLayer& l = *layer;
        AddLast(std::move(layer));
        l.LoadFromXML(c);
    }
}

TArea* TAreasCollection::FindByNumber(std::int32_t number) const {
    for (int i = 0; i < Count(); ++i)
        if (Area(i)->Number == number) return Area(i);
    return nullptr;
}

// Returns the first flagged area, or null; RemoveFromArea relies on the same flag to keep objects
// in it.
TArea* TAreasCollection::DefaultArea() const {
    for (int i = 0; i < Count(); ++i)
        if (Area(i)->IsDefault) return Area(i);
    return nullptr;
}

void TAreasCollection::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(650);
    for (const auto& m : members) m->SaveToStream(w);
    w.End(p);
}

// Works like the layer list: areas join the list once read, and other tags are skipped.
void TAreasCollection::LoadFromStream(RecordReader& r) {
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        if (v.tag != 651) continue;
        auto area = std::make_unique<TArea>(this, document_, false);
        area->ClearHandle();
        r.Enter(v);
        area->LoadFromStream(r);
        AddLast(std::move(area));
    }
    // Guarantees a default area in a list that is not empty.
    if (!IsEmpty() && !DefaultArea()) Area(0)->IsDefault = true;
}

void TAreasCollection::LoadFromXML(const pugi::xml_node& node) {
    for (const pugi::xml_node& c : Children(node)) {
        ExpectName(c, "area");
        auto area = std::make_unique<TArea>(this, document_, false);
        area->ClearHandle();
        TArea& a = *area;
        AddLast(std::move(area));
        a.LoadFromXML(c);
    }
}

// Links go first: freeing an end object must never leave a link pointing at it.
TBackdropCollection::~TBackdropCollection() {
    // Resetting leaves an empty slot instead of erasing, so the iterators stay valid during the
    // pass. The objects that remain are freed by clear, when no link exists any more.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (dynamic_cast<TLink*>(it->get())) it->reset();
    members.clear();
}

namespace {

// Removes a layer or area from its list around the editor's two events; the deletion goes into the
// open undo state (one is opened when none is).
template <class Member>
std::unique_ptr<TDocumentMember> RemoveRecorded(TDocMembersCollection& list, TDocumentMember* m, TDocument* document,
                                                std::function<void(Member&)> TCaseEditor::*before,
                                                std::function<void(const Member*)> TCaseEditor::*after) {
    // A member of another list is refused before any event fires or anything is recorded.
    if (list.IndexOf(m) < 0) return nullptr;
    TCaseEditor* editor = document ? document->Editor : nullptr;
    auto* member = static_cast<Member*>(m);
    // The first event comes while the member is still in the list, the second after it has left.
    if (editor && editor->*before) (editor->*before)(*member);
    m->RecordChange(kDeleted);
    // The qualified name picks the base method. A plain call would reach the override in the layer
    // or area list, which calls this function again without end.
    auto owned = list.TDocMembersCollection::Remove(m);
    // The member is still alive here because owned holds it; it is freed only when the caller
    // drops the result.
    if (editor && editor->*after) (editor->*after)(member);
    return owned;
}

}  // namespace

std::unique_ptr<TDocumentMember> TLayersCollection::Remove(TDocumentMember* m) {
    return RemoveRecorded<TLayer>(*this, m, document_, &TCaseEditor::OnBeforeDeleteLayer, &TCaseEditor::OnAfterDeleteLayer);
}

std::unique_ptr<TDocumentMember> TAreasCollection::Remove(TDocumentMember* m) {
    return RemoveRecorded<TArea>(*this, m, document_, &TCaseEditor::OnBeforeDeleteArea, &TCaseEditor::OnAfterDeleteArea);
}

// The cast is not checked, so only graphical objects may be put into this list.
TGraphicalObject* TBackdropCollection::Object(int i) const { return static_cast<TGraphicalObject*>(At(i)); }

std::unique_ptr<TDocumentMember> TBackdropCollection::Remove(TDocumentMember* m) {
    if (IndexOf(m) < 0) return nullptr;
    if (document_ && document_->Editor) document_->Editor->FireBeforeDeleteObject(*m);
    // the links of a linkable object go with it
    if (auto* l = dynamic_cast<TLinkableObject*>(m)) {
        // Copies both lists first, since removing a link may change the lists of the object.
        std::vector<TLink*> links = l->OutLinks;
        links.insert(links.end(), l->InLinks.begin(), l->InLinks.end());
        for (TLink* link : links)
            if (IndexOf(link) >= 0) Remove(link);
    }
    // The object is recorded after its links, so the undo state holds their deletions first.
    m->RecordChange(kDeleted);
    auto owned = TDocMembersCollection::Remove(m);
    SetChanged();
    return owned;
}

// Puts the objects back at their stored positions by swapping. Stored orders 2, 0, 1 become 0, 2,
// 1 at position 0 and 0, 1, 2 at position 1.
void TBackdropCollection::RestoreZOrder() {
    int zeros = 0;
    for (int i = 0; i < Count(); ++i)
        if (auto* t = dynamic_cast<TTunableObject*>(At(i)); t && t->ZOrder == 0) ++zeros;
    // A list with stored positions has exactly one object at 0. Several zeros mean that the orders
    // were not stored, so the list stays as loaded.
    if (zeros != 1) return;
    auto zOf = [this](int i) {
        auto* t = dynamic_cast<TTunableObject*>(At(i));
        // Members without a z-order give -1, which matches no position, so they are never looked
        // for and move only when swapped out of the way.
        return t ? t->ZOrder : -1;
    };
    for (int p = 0; p < Count(); ++p) {
        if (zOf(p) == p) continue;
        for (int q = 0; q < Count(); ++q)
            if (zOf(q) == p) {
                std::swap(members[static_cast<std::size_t>(p)], members[static_cast<std::size_t>(q)]);
                break;
            }
    }
}

void TBackdropCollection::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(12);
    // Objects are written before links, so a reader meets both ends of a link before the link
    // itself. This changes the order in the stream, which is why objects store their list
    // position.
    for (const auto& m : members)
        if (!dynamic_cast<const TLink*>(m.get())) m->SaveToStream(w);
    for (const auto& m : members)
        if (dynamic_cast<const TLink*>(m.get())) m->SaveToStream(w);
    w.End(p);
}

void TBackdropCollection::LoadFromStream(RecordReader& r) {
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        std::unique_ptr<TDocumentMember> object;
        switch (v.tag) {
        case 50: object = std::make_unique<TCaseTable>(this, document_); break;
        case 100: object = std::make_unique<TEllipse>(this, document_); break;
        case 150: object = std::make_unique<TRectangle>(this, document_); break;
        case 700: object = std::make_unique<TCaseNote>(this, document_); break;
        case 850: object = std::make_unique<TCaseView>(this, document_); break;
        case 200:
        case 214: object = std::make_unique<TTableLink>(this, document_, this); break;
        case 215: object = std::make_unique<TGeneralLink>(this, document_, this); break;
        // Leaves the switch and goes on with the next record of the loop, so unknown kinds of
        // objects are skipped.
        default: continue;
        }
        object->ClearHandle();
        r.Enter(v);
        // The object is in the list before it reads its records, so it already has its place among
        // the others while loading.
        TDocumentMember& m = AddLast(std::move(object));
        m.LoadFromStream(r);
    }
    // Checked only when everything is read, so that every object a link could name is present.
    DropDanglingLinks();
}

void TBackdropCollection::DropDanglingLinks() {
    // Runs backwards, so a removal does not shift the members still to be checked.
    for (int i = Count() - 1; i >= 0; --i) {
        auto* link = dynamic_cast<TLink*>(At(i));
        if (!link || (link->SourceObject && link->DestObject)) continue;
        if (document_)
            document_->Warn("The link " + std::to_string(link->Handle) +
                            " names an object the model does not have; it is dropped.");
        // The base method removes without events, undo record or change mark, and the dropped
        // result frees the link at once. The warning has to come first because it needs the link's
        // handle.
        TDocMembersCollection::Remove(link);
    }
}

void TBackdropCollection::LoadFromXML(const pugi::xml_node& node) {
    for (const pugi::xml_node& c : Children(node)) {
        const std::string name = c.name();
        std::unique_ptr<TDocumentMember> object;
        if (name == "table") object = std::make_unique<TCaseTable>(this, document_);
        else if (name == "note") object = std::make_unique<TCaseNote>(this, document_);
        else if (name == "view") object = std::make_unique<TCaseView>(this, document_);
        else if (name == "ellipse") object = std::make_unique<TEllipse>(this, document_);
        else if (name == "rectangle") object = std::make_unique<TRectangle>(this, document_);
        else if (name == "table_link") object = std::make_unique<TTableLink>(this, document_, this);
        else if (name == "general_link") object = std::make_unique<TGeneralLink>(this, document_, this);
        else
            throw ModelError("XMLImport error in " + GetTypeName() + ": unknown child entry ('" + name + "') found.");
        object->ClearHandle();
        TDocumentMember& m = AddLast(std::move(object));
        m.LoadFromXML(c);
    }
    // As with the stream, links lacking an end are dropped once all elements are read.
    DropDanglingLinks();
}

}  // namespace tarnwick::model
