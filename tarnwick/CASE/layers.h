/*
 * Keeps a document's layers, areas and drawable objects in three collections that share one base,
 * TDocMembersCollection, and differ mainly in the member type they hand out. Each collection can
 * save itself to a record stream and load from a stream or from XML. Layers and areas can be
 * looked up by handle or by Number; link loading uses both ways for areas, depending on which
 * record names the area. The typed accessors cast without a check, so a collection must hold only
 * its own member type.
 */
#pragma once
// Layers (which objects are shown), subject areas (alternative arrangements of the diagram) and
// the object list that owns every drawable object in drawing order.
#include "tarnwick/CASE/members.h"

namespace tarnwick::model {

// A forward declaration is enough because the header only passes pointers to this type.
class TGraphicalObject;

class TLayer : public TDocumentMember {
public:
    TLayer(TOwnedObject* owner, TDocument* document, bool isDefault, const std::string& name = {});
    std::string Name;
    std::int32_t Number = 0;
    bool Visible = false;
    bool IsDefault = false;

    std::string GetTypeName() const override { return "TLayer"; }
    void SetVisible(bool visible);
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;
};

class TArea : public TDocumentMember {
public:
    TArea(TOwnedObject* owner, TDocument* document, bool isDefault, const std::string& name = {});
    std::string Name;
    std::int32_t Number = 0;
    // TLink::RemoveFromArea refuses an area with this flag set, so a link stays in the default
    // area once it is there.
    bool IsDefault = false;

    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;
};

class TLayersCollection : public TDocMembersCollection {
public:
    TLayersCollection(TOwnedObject* owner, TDocument* document) : TDocMembersCollection(owner), document_(document) {}
    std::string GetTypeName() const override { return "TLayersCollection"; }
    std::string XMLElementName() const override { return "layers"; }
    // A static_cast with no runtime check: adding anything but a TLayer to this collection would
    // make the result invalid.
    TLayer* Layer(int i) const { return static_cast<TLayer*>(At(i)); }
    // Searches by Number, which is a separate field from the handle that FindLayer searches by;
    // the two values are not interchangeable.
    TLayer* FindByNumber(std::int32_t number) const;
    TLayer* FindLayer(std::int32_t handle) const { return static_cast<TLayer*>(FindByHandle(handle)); }
    TLayer* DefaultLayer() const;
    // Fires the editor's OnBeforeDeleteLayer and OnAfterDeleteLayer around the removal and records
    // the deletion for undo.
    std::unique_ptr<TDocumentMember> Remove(TDocumentMember* m) override;
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;

private:
    TDocument* document_;
};

class TAreasCollection : public TDocMembersCollection {
public:
    TAreasCollection(TOwnedObject* owner, TDocument* document) : TDocMembersCollection(owner), document_(document) {}
    std::string XMLElementName() const override { return "areas"; }
    TArea* Area(int i) const { return static_cast<TArea*>(At(i)); }
    // TLink::LoadFromStream uses this for area records that carry a number, and FindArea for those
    // that carry a handle.
    TArea* FindByNumber(std::int32_t number) const;
    TArea* FindArea(std::int32_t handle) const { return static_cast<TArea*>(FindByHandle(handle)); }
    TArea* DefaultArea() const;
    // As for layers, with OnBeforeDeleteArea and OnAfterDeleteArea.
    std::unique_ptr<TDocumentMember> Remove(TDocumentMember* m) override;
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;

private:
    TDocument* document_;
};

class TBackdropCollection : public TDocMembersCollection {
public:
    TBackdropCollection(TOwnedObject* owner, TDocument* document) : TDocMembersCollection(owner), document_(document) {}
    ~TBackdropCollection() override;
    std::string XMLElementName() const override { return "objects"; }
    // Declared without an inline body, unlike Layer and Area, since the cast down to
    // TGraphicalObject needs the complete class.
    TGraphicalObject* Object(int i) const;
    // Ownership of the returned object passes to the caller through the unique_ptr, so ignoring
    // the result destroys it.
    std::unique_ptr<TDocumentMember> Remove(TDocumentMember* m) override;
    void RestoreZOrder();
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    // Drops the links whose ends are missing, with a warning through the document.
    void DropDanglingLinks();

private:
    TDocument* document_;
};

}  // namespace tarnwick::model
