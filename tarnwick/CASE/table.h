#pragma once
// A database table on the diagram: a linkable box owning the table's fields, indices, keys, checks
// and triggers; record 50 of the model file, element "table" of the model XML; its DDL builders
// hand every statement they make to OnStatement first.
#include "tarnwick/CASE/db_objects.h"
#include "tarnwick/CASE/graphical.h"

#include <functional>

namespace tarnwick::model {

class TCaseTable : public TLinkableObject {
public:
    // Reading constructor: zero rectangle, no layer, background 0.
    TCaseTable(TOwnedObject* owner, TDocument* document);
    // Editor constructor: the rectangle in the main area, the default layer, white background.
    static std::unique_ptr<TCaseTable> CreateNew(TOwnedObject* owner, TDocument* document, const std::string& name,
                                                 const TDocRect& rect);

    NameStyle Names;
    std::string Name;
    std::uint32_t BkColor = 0;
    bool Generate = false;
    std::string Description;
    TCFields Fields;
    TCIndexes Indices;
    TCKeys Keys;
    TCChecks Checks;
    TCTriggers Triggers;
    std::string PreScript, PostScript;
    std::function<void(TCaseTable&, std::string&)> OnStatement;

    std::string GetTypeName() const override { return "TCaseTable"; }
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;

    std::string GetFormattedName() const { return FormatModelIdentifier(Name, Names); }
    void SetNameStyle(NameStyle value);
    std::string GetCreateDDL() const;
    std::string GetComputedFieldsDDL();
    std::string GetPrimaryKeyDDL();
    std::string GetForeignKeysDDL();
    std::string GetUniqueDDL();
    std::string GetChecksDDL();
    std::string GetIndicesDDL();
    PropertyValue GetPropertyValue(const std::string& propertyName) const;

private:
    std::string Fire(std::string statement);
};

}  // namespace tarnwick::model
