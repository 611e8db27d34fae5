/*
 * Flags changes up the owner chain and writes members to an undo stream. A ChangeRecorder asks the
 * document for a stream, marks the member with a kind and has it save itself, so it must be
 * created before the change; its destructor closes the state if it was the one that opened it. The
 * low byte of State decides whether a save is still due. Lists own their members and supply the
 * positions kept in Index. The default save, load and export operations throw ModelError.
 */
#include "tarnwick/CASE/members.h"

#include "tarnwick/CASE/document.h"

namespace tarnwick::model {

namespace {
[[noreturn]] void Refuse(const std::string& type, const char* what) {
    throw ModelError("Objects of this type (" + type + ") cannot be " + what + ".");
}
}  // namespace

// Climbs to the root, so the document's flag is set by a change at any depth; ClearChanged resets
// one object only.
void TOwnedObject::SetChanged() {
    Changed = true;
    if (Owner) Owner->SetChanged();
}

void TOwnedObject::SaveToStream(RecordWriter&) const { Refuse(GetTypeName(), "saved"); }
void TOwnedObject::LoadFromStream(RecordReader&) { Refuse(GetTypeName(), "loaded"); }
void TOwnedObject::LoadFromXML(const pugi::xml_node&) { Refuse(GetTypeName(), "loaded"); }

TOwnedObject* TOwnedObject::RootOwner() {
    TOwnedObject* o = this;
    while (o->Owner) o = o->Owner;
    return o;
}

TDocument* TOwnedObject::Document() { return dynamic_cast<TDocument*>(RootOwner()); }

TDocumentMember::TDocumentMember(TOwnedObject* owner, TDocument* document)
    : TOwnedObject(owner), document_(document) {
    NewHandle();
}

void TDocumentMember::NewHandle() { Handle = document_ ? document_->NextHandle() : 0; }

// The first kind sticks: a member marked created (2) stays created when it is later modified (3).
// Kind 0 clears the low byte alone and keeps the recorded kind above it.
void TDocumentMember::SetStateKind(int kind) {
    if (kind == 0) State &= ~0xFF;
    else if (StateKind() == 0) State = (State & ~0xFF) | (kind & 0xFF);
}

// Writes a member at most once until its state is reset: kind 3 turns State into 0x301, whose low
// byte 1 makes the next call return false.
bool TDocumentMember::SaveState(TStateStream* stream) {
    const int kind = StateKind();
    if (kind == kUntouched || kind == kRecorded || !stream || stream->Suspended) return false;
    // State changes only after the write, because WriteStateRecords needs the original kind during
    // it and a throwing write must leave the member unrecorded.
    SaveToStream(stream->writer);
    State = (kind << 8) | kRecorded;
    return true;
}

void TDocumentMember::WriteStateRecords(RecordWriter& w, std::uint16_t kindTag, std::uint16_t indexTag) const {
    if (!w.stateStream || !Owner) return;
    w.Int(kindTag, StateKind());
    w.Int(indexTag, Index);
}

// Returns -1 when the owner is no list or does not hold the member, and then leaves the old Index
// in place.
int TDocumentMember::UpdateIndex() {
    if (auto* list = dynamic_cast<TDocMembersCollection*>(Owner)) {
        const int i = list->IndexOf(this);
        if (i >= 0) Index = i;
        return i;
    }
    return -1;
}

void TDocumentMember::ExportXML(std::string& out, int level, int options) const {
    ExportXMLOpen(out, level, options);
    ExportXMLBody(out, level + 1, options);
    ExportXMLClose(out, level, options);
}

void TDocumentMember::ExportXMLOpen(std::string&, int, int) const { Refuse(GetTypeName(), "exported"); }

// The recorder lives for this one statement, so a state it opens is also closed here.
void TDocumentMember::RecordChange(int kind) { ChangeRecorder record(*this, kind); }

ChangeRecorder::ChangeRecorder(TDocumentMember& member, int kind) : document_(member.Document()) {
    if (!document_) return;
    TStateStream* stream = nullptr;
    // The result tells whether this call opened the state; a nested recorder gets false and leaves
    // the closing to the outer one.
    opened_ = document_->BeginState(stream);
    if (stream && stream->IsOpen()) {
        member.SetStateKind(kind);
        member.SaveState(stream);
    }
}

ChangeRecorder::~ChangeRecorder() {
    if (!opened_) return;
    try {
        document_->EndState();
    } catch (const std::exception&) {
        // a member that cannot be written (no handle) leaves its undo state short; the change stands
    }
}

TStateEnd::TStateEnd(TDocument* document, bool wasChanged, bool showLinkNames)
    : TDocumentMember(nullptr, document), WasChanged(wasChanged), ShowLinkNames(showLinkNames) {
    // The base constructor has drawn a handle from the document; the marker itself carries none.
    ClearHandle();
}

void TStateEnd::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(900);
    w.Flag(901, WasChanged);
    w.Flag(902, ShowLinkNames);
    w.End(p);
}

void TStateEnd::LoadFromStream(RecordReader& r) {
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        if (v.tag == 901) WasChanged = r.Flag(v);
        else if (v.tag == 902) ShowLinkNames = r.Flag(v);
    }
}

void TStateEnd::LoadFromXML(const pugi::xml_node&) {
    throw ModelError("Objects of this type (TStateEnd) aren't be loaded from XML.");
}

void TStateEnd::ExportXMLOpen(std::string&, int, int) const {
    throw ModelError("Objects of this type (TStateEnd) cannot be exported.");
}

int TDocMembersCollection::IndexOf(const TDocumentMember* m) const {
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].get() == m) return static_cast<int>(i);
    return -1;
}

TDocumentMember* TDocMembersCollection::FindByHandle(std::int32_t handle) const {
    for (const auto& m : members)
        if (m->Handle == handle) return m.get();
    return nullptr;
}

std::unique_ptr<TDocumentMember> TDocMembersCollection::Remove(TDocumentMember* m) {
    const int i = IndexOf(m);
    if (i < 0) return nullptr;
    // Must run before the erase: the member keeps its former position in Index after it has left
    // the list.
    m->UpdateIndex();
    auto owned = std::move(members[static_cast<std::size_t>(i)]);
    members.erase(members.begin() + i);
    return owned;
}

// Forgets kinds and positions, so the next change of each member is recorded afresh.
void TDocMembersCollection::ResetMembers() {
    for (auto& m : members) {
        m->ResetState();
        m->ClearIndex();
    }
}

void TDocMembersCollection::SaveToStream(RecordWriter&) const {
    throw ModelError("Objects of this type (TListCollection) cannot be saved.");
}
void TDocMembersCollection::LoadFromStream(RecordReader&) {
    throw ModelError("Objects of this type (TListCollection) cannot be loaded.");
}
void TDocMembersCollection::LoadFromXML(const pugi::xml_node&) {
    throw ModelError("Objects of this type (TListCollection) cannot be loaded.");
}

}  // namespace tarnwick::model
