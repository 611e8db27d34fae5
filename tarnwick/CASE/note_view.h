/*
 * Both classes keep their own content beside the geometry, layer and lock state inherited from
 * TLinkableObject, and override the same stream and XML methods. The constructor gives a numbered
 * default name or text and leaves the colour at 0; CreateNew builds on it and hands ownership to
 * the caller.
 */
#pragma once
// A free text note (record 700) and a database view holding its whole definition statement with
// its triggers (record 850).
#include "tarnwick/CASE/db_objects.h"
#include "tarnwick/CASE/graphical.h"

namespace tarnwick::model {

class TCaseNote : public TLinkableObject {
public:
    TCaseNote(TOwnedObject* owner, TDocument* document);
    static std::unique_ptr<TCaseNote> CreateNew(TOwnedObject* owner, TDocument* document, const std::string& text,
                                                const TDocRect& rect);
    std::string Text;
    std::uint32_t BkColor = 0;

    // Also serves as the context of XML import errors, so a change here alters their text.
    std::string GetTypeName() const override { return "TCaseNote"; }
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;
};

class TCaseView : public TLinkableObject {
public:
    TCaseView(TOwnedObject* owner, TDocument* document);
    static std::unique_ptr<TCaseView> CreateNew(TOwnedObject* owner, TDocument* document, const std::string& name,
                                                const std::string& body, const TDocRect& rect);
    std::string Name;
    // The script producer writes this statement with its outer blanks trimmed and adds a semicolon
    // if none ends it. Name is not inserted, so renaming the view leaves the statement as it was.
    std::string Body;
    std::uint32_t BkColor = 0;
    TCTriggers Triggers;
    // The script producer skips a view while this is false, and CreateNew does not set it.
    bool Generate = false;
    std::string Description;

    std::string GetTypeName() const override { return "TCaseView"; }
    std::string GetFormattedName() const { return FormatModelIdentifier(Name, {}); }
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;
};

}  // namespace tarnwick::model
