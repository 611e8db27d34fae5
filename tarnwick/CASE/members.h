#pragma once
// The roots of the persistent diagram classes: TOwnedObject (owner, change flag, the record and
// XML operations) and TDocumentMember (handle, undo state, index), the member lists, and the
// undo-state streams members record themselves into before they change.
#include "tarnwick/CASE/model_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace tarnwick::model {

class TDocument;

class TOwnedObject {
public:
    explicit TOwnedObject(TOwnedObject* owner) : Owner(owner) {}
    virtual ~TOwnedObject() = default;
    TOwnedObject(const TOwnedObject&) = delete;
    TOwnedObject& operator=(const TOwnedObject&) = delete;

    bool Changed = false;
    TOwnedObject* Owner;

    virtual void SetChanged();
    void ClearChanged() { Changed = false; }
    void SetModified(bool value) {
        if (value) SetChanged();
        else ClearChanged();
    }
    virtual std::string GetTypeName() const { return "TOwnedObject"; }
    virtual void SaveToStream(RecordWriter& w) const;
    // The caller has read the container's tag and length and entered it.
    virtual void LoadFromStream(RecordReader& r);
    virtual void LoadFromXML(const pugi::xml_node& node);
    TOwnedObject* RootOwner();
    // The document this object belongs to, or nullptr.
    TDocument* Document();
};

// An undo state: the records of the members changed by one operation, as a growing byte stream.
class TStateStream {
public:
    TStateStream() { writer.stateStream = true; }
    RecordWriter writer;
    bool Suspended = false;
    void Suspend() { Suspended = true; }
    void Resume() { Suspended = false; }
    bool IsOpen() const { return !Suspended; }
};

enum StateKind : std::uint8_t { kUntouched = 0, kRecorded = 1, kCreated = 2, kModified = 3, kDeleted = 4, kStateEnd = 5 };

class TDocumentMember : public TOwnedObject {
public:
    // Takes the next handle of the document's counter.
    TDocumentMember(TOwnedObject* owner, TDocument* document);

    std::int32_t Handle = 0;
    std::int32_t State = 0;  // low byte: current kind; above: the kind last recorded
    std::int32_t Index = -1;

    virtual bool SaveState(TStateStream* stream);
    // Export flags: 1 curve points of links, 2 indent with blanks, 4 with tabs.
    void ExportXML(std::string& out, int level, int options) const;
    virtual void ExportXMLOpen(std::string& out, int level, int options) const;
    virtual void ExportXMLBody(std::string&, int, int) const {}
    virtual void ExportXMLClose(std::string&, int, int) const {}

    void NewHandle();
    void ClearHandle() { Handle = 0; }
    bool HasNoHandle() const { return Handle == 0; }
    void SetStateKind(int kind);
    int StateKind() const { return State & 0xFF; }
    int RecordedKind() const { return (State >> 8) & 0xFF; }
    void ResetState() { State = 0; }
    int UpdateIndex();
    void ClearIndex() { Index = -1; }
    // Writes the state kind and index records (only into an undo state and with an owner).
    void WriteStateRecords(RecordWriter& w, std::uint16_t kindTag, std::uint16_t indexTag) const;
    // Records the member in the open undo state with the kind (created, modified, deleted).
    void RecordChange(int kind);

protected:
    TDocument* document_;
};

// Marks a member changed in the undo state for the time of one change: opens a state when none is
// open, saves the member (modified) before the change, closes the state when it opened it.
class ChangeRecorder {
public:
    explicit ChangeRecorder(TDocumentMember& member, int kind = kModified);
    ~ChangeRecorder();
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

private:
    TDocument* document_ = nullptr;
    bool opened_ = false;
};

// The end marker of an undo state.
class TStateEnd : public TDocumentMember {
public:
    TStateEnd(TDocument* document, bool wasChanged, bool showLinkNames);
    bool WasChanged = false;
    bool ShowLinkNames = false;
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string&, int, int) const override;
};

// A list of document members in order; it owns them.
class TDocMembersCollection : public TOwnedObject {
public:
    explicit TDocMembersCollection(TOwnedObject* owner) : TOwnedObject(owner) {}
    std::vector<std::unique_ptr<TDocumentMember>> members;

    int Count() const { return static_cast<int>(members.size()); }
    bool IsEmpty() const { return members.empty(); }
    TDocumentMember* At(int i) const {
        return i >= 0 && i < Count() ? members[static_cast<std::size_t>(i)].get() : nullptr;
    }
    void AddFirst(std::unique_ptr<TDocumentMember> m) { members.insert(members.begin(), std::move(m)); }
    TDocumentMember& AddLast(std::unique_ptr<TDocumentMember> m) { return *members.emplace_back(std::move(m)); }
    int IndexOf(const TDocumentMember* m) const;
    TDocumentMember* FindByHandle(std::int32_t handle) const;
    // Takes the member out; it is freed unless the caller keeps what is returned.
    virtual std::unique_ptr<TDocumentMember> Remove(TDocumentMember* m);
    void Clear() { members.clear(); }
    void ResetMembers();
    virtual std::string XMLElementName() const = 0;
    void SaveToStream(RecordWriter&) const override;
    void LoadFromStream(RecordReader&) override;
    void LoadFromXML(const pugi::xml_node&) override;
};

}  // namespace tarnwick::model
