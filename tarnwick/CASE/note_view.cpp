/*
 * Turns notes and views into tagged binary records and XML elements, and back. SaveToStream writes
 * each field under a numeric tag, and LoadFromStream loops over the tags until it meets 0, so a
 * tag must mean the same in both methods while the loop itself demands no order. The XML methods
 * run shared head and geometry helpers around the object's own elements. CreateNew adds to the
 * bare constructor what a new object needs: rectangle, layer, recorded change and colour.
 */
#include "tarnwick/CASE/note_view.h"

#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/model_xml.h"

namespace tarnwick::model {

using namespace xml;

// Without a document the number is 0 and the text "Note0". TCaseView takes its number from the
// same document call.
TCaseNote::TCaseNote(TOwnedObject* owner, TDocument* document) : TLinkableObject(owner, document, {}) {
    Number = document ? document->NextNameNumber() : 0;
    Text = "Note" + std::to_string(Number);
}

// An empty text keeps the constructor's default, so a note numbered 7 stays "Note7".
std::unique_ptr<TCaseNote> TCaseNote::CreateNew(TOwnedObject* owner, TDocument* document, const std::string& text,
                                                const TDocRect& rect) {
    auto n = std::make_unique<TCaseNote>(owner, document);
    n->Rects[0] = rect;
    if (!text.empty()) n->Text = text;
    n->PutOnDefaultLayer();
    n->RecordChange(kCreated);
    // Red sits in the lowest byte: E1 is 225 for blue, and the two FF bytes are 255 for green and
    // red.
    n->BkColor = 0x00E1FFFF;  // light yellow (255, 255, 225)
    return n;
}

// The value from Begin must go back to End, and the fields belong between the two calls. A tag
// changed here without its case in LoadFromStream is dropped there in silence.
void TCaseNote::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(700);
    w.Int(712, Handle);
    WriteStateRecords(w, 714, 713);
    w.Int(706, BorderWidth);
    w.Int(707, static_cast<std::int32_t>(BorderColor));
    w.Text(701, Text);
    w.Flag(702, Shadow);
    w.Int(703, static_cast<std::int32_t>(BkColor));
    // A note without a font still writes 60 zero bytes, so the field is present in each record.
    w.Bytes(704, Font.empty() ? std::string(60, '\0') : Font.bytes);
    w.Int(705, static_cast<std::int32_t>(FontColor));
    WriteAreas(w, 717, 710);
    w.Int(708, Number);
    WriteLayers(w, 718);
    w.Flag(715, Locked);
    // Without an owner the tag is left out, and loading such a record leaves ZOrder as it was.
    if (Owner) w.Int(716, CurrentZOrder());
    w.End(p);
}

void TCaseNote::LoadFromStream(RecordReader& r) {
    GeometryReader g;
    // Area handles, rectangles and area numbers come as separate records, so g gathers them
    // between BeginGeometry and EndGeometry; the latter has to wait until the loop has seen them
    // all.
    BeginGeometry(g);
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 712: Handle = r.Int(v); break;
        case 714: State = r.Int(v); break;
        // Colours travel as signed 32-bit integers and are cast back here, so 0xFFFFFFFF is
        // written as -1 and returns unchanged.
        case 713: Index = r.Int(v); break;
        case 706: BorderWidth = r.Int(v); break;
        case 707: BorderColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 701: Text = r.Text(v); break;
        case 702: Shadow = r.Flag(v); break;
        case 703: BkColor = static_cast<std::uint32_t>(r.Int(v)); break;
        // Bytes past the 60th are cut off; a shorter font is kept at its own length.
        case 704: Font.bytes = r.RawBytes(v).substr(0, 60); break;
        case 705: FontColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 717: ReadAreaHandle(g, r.Int(v)); break;
        case 710: ReadRects(g, r, v); break;
        case 708: Number = r.Int(v); break;
        case 718: ReadLayerHandle(r.Int(v)); break;
        case 715: Locked = r.Flag(v); break;
        case 716: ZOrder = r.Int(v); break;
        // Tags 709 and 711 give the layer and area by number instead of by handle. SaveToStream
        // passes neither tag on, but records that carry them are still read.
        case 709: ReadLayerNumber(r.Int(v)); break;
        case 711: ReadAreaNumber(g, r.Int(v)); break;
        default: break;
        }
    }
    EndGeometry(g);
}

void TCaseNote::LoadFromXML(const pugi::xml_node& node) {
    const std::string ctx = GetTypeName();
    LoadBoxXMLHead(node, ctx, BkColor);
    Text = ReadText(node, "text", ctx);
    LoadGeometryXML(node, ctx);
    Locked = ReadBoolValue(node, "locked", ctx);
    // Runs after the reading, so a handle that is already set is kept and only one still at 0 is
    // replaced.
    if (Handle == 0) NewHandle();
}

void TCaseNote::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag("note", level, options); }

void TCaseNote::ExportXMLBody(std::string& out, int level, int options) const {
    ExportBoxXMLHead(out, level, options, BkColor);
    out += TextElement("text", level, options, Text);
    ExportGeometryXML(out, level, options, true);
    out += BoolElement("locked", level, options, Locked);
}

void TCaseNote::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag("note", level, options); }

TCaseView::TCaseView(TOwnedObject* owner, TDocument* document) : TLinkableObject(owner, document, {}) {
    Number = document ? document->NextNameNumber() : 0;
    Name = "View" + std::to_string(Number);
}

// An empty name keeps the default such as "View7", but an empty body is stored as it is.
std::unique_ptr<TCaseView> TCaseView::CreateNew(TOwnedObject* owner, TDocument* document, const std::string& name,
                                                const std::string& body, const TDocRect& rect) {
    auto v = std::make_unique<TCaseView>(owner, document);
    v->Rects[0] = rect;
    if (!name.empty()) v->Name = name;
    v->Body = body;
    v->PutOnDefaultLayer();
    v->RecordChange(kCreated);
    // Read from the low byte up, CF is 207 for red, E6 is 230 for green and FA is 250 for blue.
    v->BkColor = 0x00FAE6CF;  // light blue (207, 230, 250)
    return v;
}

void TCaseView::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(850);
    w.Int(865, Handle);
    WriteStateRecords(w, 867, 866);
    w.Int(857, BorderWidth);
    w.Int(858, static_cast<std::int32_t>(BorderColor));
    w.Text(851, Name);
    w.Text(852, Body);
    w.Flag(853, Shadow);
    w.Int(854, static_cast<std::int32_t>(BkColor));
    w.Bytes(855, Font.empty() ? std::string(60, '\0') : Font.bytes);
    w.Int(856, static_cast<std::int32_t>(FontColor));
    WriteAreas(w, 870, 861);
    w.Int(859, Number);
    WriteLayers(w, 871);
    w.Flag(868, Locked);
    w.Text(863, Description);
    w.Flag(864, Generate);
    if (Owner) w.Int(869, CurrentZOrder());
    // The triggers write themselves inside the view's record, so this call has to come before End.
    Triggers.SaveToStream(w, 254);
    w.End(p);
}

void TCaseView::LoadFromStream(RecordReader& r) {
    GeometryReader g;
    BeginGeometry(g);
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 865: Handle = r.Int(v); break;
        case 867: State = r.Int(v); break;
        case 866: Index = r.Int(v); break;
        case 857: BorderWidth = r.Int(v); break;
        case 858: BorderColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 851: Name = r.Text(v); break;
        case 852: Body = r.Text(v); break;
        case 853: Shadow = r.Flag(v); break;
        case 854: BkColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 855: Font.bytes = r.RawBytes(v).substr(0, 60); break;
        case 856: FontColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 870: ReadAreaHandle(g, r.Int(v)); break;
        case 861: ReadRects(g, r, v); break;
        case 859: Number = r.Int(v); break;
        case 871: ReadLayerHandle(r.Int(v)); break;
        case 868: Locked = r.Flag(v); break;
        case 863: Description = r.Text(v); break;
        case 864: Generate = r.Flag(v); break;
        case 869: ZOrder = r.Int(v); break;
        // The loop has already taken this record from the reader, so it is handed on with r for
        // the triggers to continue from.
        case 254: Triggers.LoadFromStream(r, v); break;
        // As with the note's 709 and 711, tags 860 and 862 carry numbers in place of handles and
        // are read but not written by SaveToStream.
        case 860: ReadLayerNumber(r.Int(v)); break;
        case 862: ReadAreaNumber(g, r.Int(v)); break;
        default: break;
        }
    }
    EndGeometry(g);
}

void TCaseView::LoadFromXML(const pugi::xml_node& node) {
    const std::string ctx = GetTypeName();
    LoadBoxXMLHead(node, ctx, BkColor);
    Name = ReadText(node, "name", ctx);
    Body = ReadText(node, "text", ctx);
    LoadGeometryXML(node, ctx);
    Locked = ReadBoolValue(node, "locked", ctx);
    Description = ReadText(node, "description", ctx);
    Generate = ReadBoolValue(node, "generate", ctx);
    if (Handle == 0) NewHandle();
}

void TCaseView::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag("view", level, options); }

void TCaseView::ExportXMLBody(std::string& out, int level, int options) const {
    ExportBoxXMLHead(out, level, options, BkColor);
    out += TextElement("name", level, options, Name);
    out += TextElement("text", level, options, Body);
    ExportGeometryXML(out, level, options, true);
    out += BoolElement("locked", level, options, Locked);
    out += TextElement("description", level, options, Description);
    out += BoolElement("generate", level, options, Generate);
}

void TCaseView::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag("view", level, options); }

}  // namespace tarnwick::model
