/*
 * Holds a diagram table's data, carries it to and from the binary model file and the model XML,
 * and builds its DDL. The tags written by SaveToStream and the cases of LoadFromStream must agree,
 * as must the element names of ExportXMLBody and LoadFromXML. The DDL builders take the column,
 * key and check texts from the items' own GetDefinition, while index statements are put together
 * here. Apart from CREATE TABLE, each statement goes through Fire, where OnStatement may rewrite
 * it before it joins the result. SetNameStyle has to run before the builders if names are to
 * follow a new style.
 */
#include "tarnwick/CASE/table.h"

#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/model_xml.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::model {

using namespace xml;

namespace {
constexpr const char* kCRLF = "\r\n";
}

TCaseTable::TCaseTable(TOwnedObject* owner, TDocument* document) : TLinkableObject(owner, document, {}) {
    // Without a document there is no counter to draw from: the number is 0 and the name "Table0".
    Number = document ? document->NextNameNumber() : 0;
    Name = "Table" + std::to_string(Number);
}

std::unique_ptr<TCaseTable> TCaseTable::CreateNew(TOwnedObject* owner, TDocument* document, const std::string& name,
                                                  const TDocRect& rect) {
    auto t = std::make_unique<TCaseTable>(owner, document);
    t->Rects[0] = rect;
    if (!name.empty()) t->Name = name;
    t->PutOnDefaultLayer();
    t->RecordChange(kCreated);
    t->BkColor = 0x00FFFFFF;
    return t;
}

void TCaseTable::SaveToStream(RecordWriter& w) const {
    // Begin returns the position that End needs to close record 50, so whatever is written between
    // the two belongs to this table.
    const std::size_t p = w.Begin(50);
    w.Int(67, Handle);
    WriteStateRecords(w, 69, 68);
    w.Int(59, BorderWidth);
    w.Int(60, static_cast<std::int32_t>(BorderColor));
    w.Text(51, Name);
    w.Flag(52, Shadow);
    w.Int(53, static_cast<std::int32_t>(BkColor));
    // An unset font still goes out as 60 zero bytes; the reader keeps at most 60 bytes of this
    // record.
    w.Bytes(54, Font.empty() ? std::string(60, '\0') : Font.bytes);
    w.Int(55, static_cast<std::int32_t>(FontColor));
    WriteAreas(w, 74, 65);
    WriteLayers(w, 75);
    w.Flag(72, Locked);
    w.Text(62, Description);
    w.Text(70, PreScript);
    w.Text(71, PostScript);
    w.Flag(63, Generate);
    // A table without an owner writes no tag 73, and loading such a record leaves ZOrder as it
    // was.
    if (Owner) w.Int(73, CurrentZOrder());
    Fields.SaveToStream(w, 250);
    Indices.SaveToStream(w, 251);
    Keys.SaveToStream(w, 252);
    Checks.SaveToStream(w, 253);
    Triggers.SaveToStream(w, 254);
    w.End(p);
}

void TCaseTable::LoadFromStream(RecordReader& r) {
    // Areas, rectangles and their handles arrive as separate records, so they are gathered in g
    // and applied by EndGeometry once the loop has seen them all.
    GeometryReader g;
    BeginGeometry(g);
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 67: Handle = r.Int(v); break;
        case 69: State = r.Int(v); break;
        case 68: Index = r.Int(v); break;
        case 59: BorderWidth = r.Int(v); break;
        case 60: BorderColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 51: Name = r.Text(v); break;
        case 52: Shadow = r.Flag(v); break;
        case 53: BkColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 54: Font.bytes = r.RawBytes(v).substr(0, 60); break;
        case 55: FontColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 74: ReadAreaHandle(g, r.Int(v)); break;
        case 65: ReadRects(g, r, v); break;
        case 75: ReadLayerHandle(r.Int(v)); break;
        case 72: Locked = r.Flag(v); break;
        case 62: Description = r.Text(v); break;
        case 70: PreScript = r.Text(v); break;
        case 71: PostScript = r.Text(v); break;
        case 63: Generate = r.Flag(v); break;
        case 73: ZOrder = r.Int(v); break;
        case 250: Fields.LoadFromStream(r, v); break;
        case 251: Indices.LoadFromStream(r, v); break;
        case 252: Keys.LoadFromStream(r, v); break;
        case 253: Checks.LoadFromStream(r, v); break;
        case 254: Triggers.LoadFromStream(r, v); break;
        // SaveToStream writes none of the tags 58, 61, 64 and 66. They are accepted on reading
        // only, so a model that holds them is saved again with the other tags.
        case 58: ReadLegacyRect(g, r, v); break;
        case 61: Number = r.Int(v); break;
        case 64: ReadLayerNumber(r.Int(v)); break;
        case 66:
            ReadAreaNumber(g, r.Int(v));
            // Areas given by number instead of by handle make the document renumber its handles. A
            // table read without a document has nobody to ask.
            if (document_) document_->RenumberHandles = true;
            break;
        default: break;
        }
    }
    EndGeometry(g);
}

void TCaseTable::LoadFromXML(const pugi::xml_node& node) {
    const std::string ctx = GetTypeName();
    LoadBoxXMLHead(node, ctx, BkColor);
    Name = ReadText(node, "name", ctx);
    LoadGeometryXML(node, ctx);
    Locked = ReadBoolValue(node, "locked", ctx);
    Description = ReadText(node, "description", ctx);
    PreScript = ReadText(node, "pre_script", ctx);
    PostScript = ReadText(node, "post_script", ctx);
    Generate = ReadBoolValue(node, "generate", ctx);
    // A node that leaves the handle at 0 gets a new one.
    if (Handle == 0) NewHandle();
}

void TCaseTable::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag("table", level, options); }

void TCaseTable::ExportXMLBody(std::string& out, int level, int options) const {
    ExportBoxXMLHead(out, level, options, BkColor);
    out += TextElement("name", level, options, Name);
    ExportGeometryXML(out, level, options, true);
    out += BoolElement("locked", level, options, Locked);
    out += TextElement("description", level, options, Description);
    out += TextElement("pre_script", level, options, PreScript);
    out += TextElement("post_script", level, options, PostScript);
    out += BoolElement("generate", level, options, Generate);
}

void TCaseTable::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag("table", level, options); }

// GetDefinition of a field, key or check takes no style argument, so the style is copied into the
// five collections. Assigning Names alone would change the table's name in the DDL but not the
// names of its parts.
void TCaseTable::SetNameStyle(NameStyle value) {
    Names = value;
    Fields.SetNameStyle(value);
    Indices.SetNameStyle(value);
    Keys.SetNameStyle(value);
    Checks.SetNameStyle(value);
    Triggers.SetNameStyle(value);
}

// The statement is taken by value so that the handler can edit it in place; the edited text is
// what the builders use. With no handler it comes back unchanged.
std::string TCaseTable::Fire(std::string statement) {
    if (OnStatement) OnStatement(*this, statement);
    return statement;
}

// Does not pass through Fire, so a handler that rewrites the ALTER and CREATE INDEX statements
// leaves this one as it is.
std::string TCaseTable::GetCreateDDL() const {
    return "CREATE TABLE " + GetFormattedName() + " (" + kCRLF + GetDefinitionList(Fields) + ");";
}

std::string TCaseTable::GetComputedFieldsDDL() {
    std::string out;
    for (const auto& f : Fields.items)
        if (f->Generate && !Trim(f->ComputedBy).empty())
            out += Fire("ALTER TABLE " + GetFormattedName() + " ADD " + f->GetDefinition() + ";") + kCRLF;
    // Each statement was given a line end; Trim takes off the last one, and a table with no
    // computed fields gives an empty text.
    return Trim(out);
}

// Returns at the first primary key marked for generation; further ones are ignored and never reach
// OnStatement.
std::string TCaseTable::GetPrimaryKeyDDL() {
    for (const auto& k : Keys.items)
        if (k->Kind == 0 && k->Generate) return Fire("ALTER TABLE " + GetFormattedName() + " ADD " + k->GetDefinition() + ";");
    return {};
}

namespace {
// Puts the line end only between statements, so the result has none at its end.
std::string JoinStatements(std::string out, const std::string& s) {
    if (!out.empty()) out += kCRLF;
    return out + s;
}
}  // namespace

std::string TCaseTable::GetForeignKeysDDL() {
    std::string out;
    for (const auto& k : Keys.items)
        if (k->Kind == 1 && k->Generate)
            out = JoinStatements(out, Fire("ALTER TABLE " + GetFormattedName() + " ADD " + k->GetDefinition() + ";"));
    return out;
}

std::string TCaseTable::GetUniqueDDL() {
    std::string out;
    for (const auto& k : Keys.items)
        if (k->Kind == 2 && k->Generate)
            out = JoinStatements(out, Fire("ALTER TABLE " + GetFormattedName() + " ADD " + k->GetDefinition() + ";"));
    return out;
}

// Unlike the key and index builders, ends the last statement with a line end too.
std::string TCaseTable::GetChecksDDL() {
    std::string out;
    for (const auto& c : Checks.items)
        if (c->Generate) out += Fire("ALTER TABLE " + GetFormattedName() + " ADD " + c->GetDefinition() + ";") + kCRLF;
    return out;
}

std::string TCaseTable::GetIndicesDDL() {
    std::string out;
    for (const auto& i : Indices.items) {
        if (!i->Generate) continue;
        std::string s = "CREATE ";
        if (i->Unique) s += "UNIQUE ";
        if (i->Descending) s += "DESCENDING ";
        // The index name is formatted without upper-casing whatever Names says, while the table
        // name follows Names: index "ix" on table orders in upper style gives INDEX "ix" ON
        // ORDERS.
        s += "INDEX " + FormatModelIdentifier(i->Name, {false, Names.dialect1}) + " ON " + GetFormattedName();
        // An expression that ends in a line comment gets a line end first; without it the
        // semicolon would become part of the comment.
        if (!i->Expression.empty()) s += " COMPUTED BY " + EndLineComment(i->Expression) + ";";
        else s += " (" + i->GetFieldList() + ");";
        out = JoinStatements(out, Fire(s));
    }
    return out;
}

// Property names match in any case; an unknown one gives std::monostate, not an error.
PropertyValue TCaseTable::GetPropertyValue(const std::string& propertyName) const {
    if (SameText(propertyName, "Name")) return Name;
    if (SameText(propertyName, "FormattedName")) return GetFormattedName();
    if (SameText(propertyName, "Generate")) return Generate;
    if (SameText(propertyName, "Description")) return Description;
    return std::monostate{};
}

}  // namespace tarnwick::model
