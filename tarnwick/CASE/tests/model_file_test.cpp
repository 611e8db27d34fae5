// The model file: record framing and its length checks, the document record, the database objects'
// records, tables, notes, views and links, and the undo ring.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <iterator>

using namespace tarnwick::model;

namespace {

// Goes through TDocument::Save, which also empties the document's undo states, so a test that
// counts states has to do so before it calls this.
std::string Saved(TCaseEditor& editor) {
    RecordWriter w;
    editor.Document().Save(w);
    return w.take();
}

// A document record around the given inner records.
std::string DocumentRecord(const std::string& inner) {
    RecordWriter w;
    const std::size_t p = w.Begin(10);
    // The bytes are taken before the container is closed, so out holds just the 6-byte header: a
    // 2-byte tag and a 4-byte length. The end record and the length are then put in by hand, which
    // lets inner be any bytes, damaged ones included.
    std::string out = w.take();
    out += inner;
    out += std::string(6, '\0');
    // The length counts the inner records and the 6-byte end record but not the header itself: 10
    // bytes of inner records give 16. It is written low byte first at offsets 2 to 5.
    const auto len = static_cast<std::uint32_t>(out.size() - 6);
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
    (void)p;
    return out;
}

// Text writes the payload as it is under any tag, so a test can also give a numeric tag a payload
// of the wrong width.
std::string ValueRecord(std::uint16_t tag, const std::string& payload) {
    RecordWriter w;
    w.Text(tag, payload);
    return w.take();
}

// A file that cannot be opened gives an empty string and no error, so the caller has to check the
// size.
std::string TestData(const std::string& name) {
    std::ifstream in(std::string(TESTDATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference is taken before the pointer is moved into the document's object list. The list
// owns the table from then on, and the reference is good for as long as the table stays there.
TCaseTable& AddTable(TDocument& d, const std::string& name, TDocRect r) {
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
    TCaseTable& ref = *t;
    d.Objects->AddLast(std::move(t));
    return ref;
}

// The link joins the object list first and gets its points and its two ends afterwards. As with
// AddTable, the document owns it and the caller holds only a reference.
TLink& AddLink(TDocument& d, TLinkableObject& a, TLinkableObject& b, std::vector<TDocPoint> pts) {
    auto l = std::make_unique<TTableLink>(d.Objects.get(), &d, d.Objects.get());
    TLink& ref = *l;
    d.Objects->AddLast(std::move(l));
    ref.Place(pts, &a, &b, false);
    return ref;
}

}  // namespace

TEST(ModelFile, EmptyContainerIsSixBytesAndUnknownTagsAreSkipped) {
    RecordWriter w;
    // An empty container is its 6-byte header and a 6-byte end record, 12 bytes in all. Its length
    // field says 6 because the end record counts as content, and data()[2] is the low byte of that
    // field.
    w.End(w.Begin(600));
    EXPECT_EQ(w.size(), 12u);  // tag, length 6, end record
    EXPECT_EQ(w.data()[2], 6);

    // an unknown text record between known ones; an empty text
    const std::string doc = DocumentRecord(ValueRecord(31, "head") + ValueRecord(999, "skip me") + ValueRecord(32, ""));
    TCaseEditor e;
    // Record 999 must be stepped over by its own length; a wrong step would lose the place where
    // record 32 begins.
    e.LoadFromBytes(doc);
    EXPECT_EQ(e.Document().ScriptHeader, "head");
    EXPECT_EQ(e.Document().ScriptFooter, "");
}

TEST(ModelFile, TextsOfWindowsModelsAreReadInTheirCodePage) {
    RecordWriter inner;
    // The number in record 33 stands before the texts, and with 204 the header's bytes are taken
    // as CP1251.
    inner.Int(33, 204);
    inner.Text(31, "\xcf\xf0\xe8\xe2\xe5\xf2");  // CP1251
    inner.Text(32, "\xd0\x9f\xd1\x80\xd0\xb8");  // already UTF-8
    TCaseEditor e;
    e.LoadFromBytes(DocumentRecord(inner.data()));
    // Six CP1251 bytes become twelve in UTF-8, two for each letter. The footer, already valid
    // UTF-8, comes out byte for byte the same, so the choice is made for each text and not once
    // for the whole document.
    EXPECT_EQ(e.Document().ScriptHeader, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
    EXPECT_EQ(e.Document().ScriptFooter, "\xd0\x9f\xd1\x80\xd0\xb8");
}

TEST(ModelFile, NewDocumentSavesItsDefaultsAndLoadsThemBack) {
    TCaseEditor editor;
    const std::string bytes = Saved(editor);
    TCaseEditor again;
    again.LoadFromBytes(bytes);
    TDocument& d = again.Document();
    EXPECT_EQ(d.HandleCounter, 103);
    EXPECT_EQ(d.ObjectNumberCounter, 1);
    ASSERT_EQ(d.Layers->Count(), 1);
    EXPECT_EQ(d.Layers->Layer(0)->Name, "Default Layer");
    EXPECT_EQ(d.Layers->Layer(0)->Handle, 101);
    ASSERT_EQ(d.Areas->Count(), 1);
    EXPECT_EQ(d.Areas->Area(0)->Name, "Main Subject Area");
    // The same object is meant, not an equal one: after a load MainArea has to point at the member
    // of the new document's own area list.
    EXPECT_EQ(d.MainArea, d.Areas->Area(0));
    EXPECT_EQ(d.CaptionOptions, 1u);
    EXPECT_EQ(d.TableOptions, 5u);
    // Saving what was just loaded must give the same bytes, so no default may change or be added
    // on the way through a load.
    EXPECT_EQ(Saved(again), bytes);
}

TEST(ModelFile, RecordWithoutLayersAndAreasGetsBothAndMasksDropUnknownBits) {
    RecordWriter inner;
    inner.IntPair(11, 300, 200);
    inner.Int(27, 0xFF);
    inner.End(inner.Begin(12));
    TCaseEditor e;
    e.LoadFromBytes(DocumentRecord(inner.data()));
    TDocument& d = e.Document();
    EXPECT_EQ(d.Width, 300);
    EXPECT_EQ(d.Height, 200);
    // 0xFF is stored and 0x7F comes back: bit 7 is dropped and the seven lower bits are kept.
    EXPECT_EQ(d.TableOptions, 0x7Fu);
    // The record held neither list, so the loader itself has to supply one area, with MainArea
    // set, and one layer.
    ASSERT_EQ(d.Areas->Count(), 1);
    ASSERT_NE(d.MainArea, nullptr);
    ASSERT_EQ(d.Layers->Count(), 1);
    EXPECT_EQ(d.Layers->Layer(0)->Name, "Default Layer");
}

TEST(ModelFile, DamagedFilesEndTheLoadWithTagAndOffset) {
    TCaseEditor good;
    AddTable(good.Document(), "T", {0, 0, 10, 10});
    const std::string bytes = Saved(good);

    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    std::string huge = DocumentRecord(ValueRecord(31, "x"));
    // The inner record starts at offset 6, behind the document's header, and its length field lies
    // 2 to 5 bytes further on. With only the top byte set the length is 0x7F000000, the 2130706432
    // of the expected message.
    huge[6 + 2] = 0;
    huge[6 + 3] = 0;
    huge[6 + 4] = 0;
    huge[6 + 5] = static_cast<char>(0x7F);  // the header text claims 2 GB
    std::string negative = DocumentRecord(ValueRecord(31, "x"));
    // 0x80 in the top byte sets the sign bit: the length 1 of the text becomes 0x80000001, which
    // is below zero as a signed 32-bit number.
    negative[6 + 5] = static_cast<char>(0x80);
    RecordWriter shortInt;
    shortInt.Text(19, "ab");  // a 32-bit value in a 2-byte record
    const Case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2), "Damaged model file"},
        {"2 GB", huge, "record 31 at offset 6: claims 2130706432 bytes"},
        {"negative", negative, "negative length"},
        {"short value", DocumentRecord(shortInt.data()), "record 19 at offset 6: holds 2 bytes, 4 are needed"},
        {"no document", ValueRecord(11, "12345678"), "Not a model file"},
    };
    // Each case must end in a ModelError whose text contains the expected part. A case that loads
    // is marked as failed and the loop goes on, so one run shows the result of every case.
    for (const Case& c : cases) {
        TCaseEditor e;
        try {
            e.LoadFromBytes(c.bytes);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const ModelError& err) {
            EXPECT_NE(std::string(err.what()).find(c.expected), std::string::npos) << c.what << ": " << err.what();
        }
    }
    // a longer fixed-width record is read for its width
    RecordWriter longInt;
    // The string is given its size, 6, because the literal holds zero bytes and would otherwise
    // end at the first one. The first four bytes, low byte first, make 7; the two 09 bytes behind
    // them are left unread.
    longInt.Text(19, std::string("\x07\0\0\0\x09\x09", 6));
    TCaseEditor e;
    e.LoadFromBytes(DocumentRecord(longInt.data()));
    EXPECT_EQ(e.Document().MaximalDescriptionLength, 7);
    // the silent load of the design still answers, without raising
    TCaseEditor silent;
    EXPECT_FALSE(silent.LoadFromFile("/nonexistent/model.dbd"));
    // After the failed load the editor still has a document that can be read.
    EXPECT_EQ(silent.Document().Width, 7200);
}

TEST(ModelFile, DatabaseObjectsKeepTheirRecords) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& t = AddTable(d, "T", {0, 0, 50, 50});
    TCKey& k = t.Keys.Add();
    k.Kind = 1;
    k.Fields = {"A", "B"};
    k.RefFields = {"X"};
    k.OnDelete = 1;
    k.OnUpdate = 2;
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so the value has to be
    // stored in 64 bits; the -1 below checks that the sign survives as well.
    d.Generators.Add().Value = 3000000000LL;
    d.Generators.Add().Value = -1;
    // Added as B, a, C and expected back as a, B, C: the order ignores case. Comparing plain bytes
    // would put both capitals before the a.
    for (const char* n : {"B", "a", "C"}) d.Domains.Add().Name = n;
    d.Exceptions.Add().Generate = false;
    TCaseEditor again;
    again.LoadFromBytes(Saved(e));
    TDocument& d2 = again.Document();
    auto tables = d2.GetTableList();
    ASSERT_EQ(tables.size(), 1u);
    const TCKey& k2 = *tables[0].object->Keys.Items(0);
    EXPECT_EQ(k2.Fields, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(k2.RefFields, (std::vector<std::string>{"X"}));
    EXPECT_EQ(k2.OnDelete, 1);
    EXPECT_EQ(k2.OnUpdate, 2);
    EXPECT_EQ(d2.Generators.Items(0)->Value, 3000000000LL);
    EXPECT_EQ(d2.Generators.Items(1)->Value, -1);
    EXPECT_EQ(d2.Domains.Items(0)->Name, "a");
    EXPECT_EQ(d2.Domains.Items(1)->Name, "B");
    EXPECT_EQ(d2.Domains.Items(2)->Name, "C");
    EXPECT_FALSE(d2.Exceptions.Items(0)->Generate);
    EXPECT_TRUE(d2.Generators.Items(0)->Generate);  // tag 1004 inside each item
    // a field without 313 and 316
    TCField f;
    EXPECT_TRUE(f.Generate);
    EXPECT_FALSE(f.AutoIncrement);
}

TEST(ModelFile, TablesKeepOneRectanglePerAreaAndSkipUnknownAreasWithTheirGeometry) {
    TCaseEditor e;
    TDocument& d = e.Document();
    // The main area is at index 0, so S1 and S2 become 1 and 2. The table gets a rectangle in each
    // of the three, and SetRectAt(2) changes the one for S2 alone.
    for (const char* n : {"S1", "S2"}) d.Areas->AddLast(std::make_unique<TArea>(d.Areas.get(), &d, false, n));
    TCaseTable& t = AddTable(d, "T", {1, 2, 3, 4});
    t.AddToArea(d.Areas->Area(1));
    t.AddToArea(d.Areas->Area(2));
    t.SetRectAt(2, {5, 6, 7, 8});
    RecordWriter w;
    t.SaveToStream(w);
    const std::string rec = w.data();
    int areaRecords = 0;
    // Starts behind the table record's own header and goes from record to record by 6 plus the
    // length. Only the two low bytes of the length are read, which is enough for records this
    // small. The end record, tag 0, or a tag from 250 up stops the walk.
    for (std::size_t i = 6; i + 6 <= rec.size();) {
        const int tag = static_cast<unsigned char>(rec[i]) | (static_cast<unsigned char>(rec[i + 1]) << 8);
        const std::uint32_t len = static_cast<unsigned char>(rec[i + 2]) | (static_cast<unsigned char>(rec[i + 3]) << 8);
        if (tag == 74) ++areaRecords;
        // All rectangles share this one record: three areas at 32 bytes each, four coordinates of
        // 8 bytes, make 96.
        if (tag == 65) {
            EXPECT_EQ(len, 96u);
        }
        if (tag >= 250 || tag == 0) break;
        i += 6 + len;
    }
    EXPECT_EQ(areaRecords, 3);

    // the middle area goes: its handle names nothing, and its rectangle is skipped with it
    const std::int32_t gone = d.Areas->Area(1)->Handle;
    const std::string bytes = Saved(e);
    TCaseEditor again;
    std::vector<std::string> warnings;
    again.OnWarning = [&](const std::string& w2) { warnings.push_back(w2); };
    std::string patched = bytes;
    // rename the area's handle in the area list only (its record 655 holds it)
    RecordWriter find;
    // The whole record, header and value, serves as the search pattern, so the handle's number
    // elsewhere in the file, as in the table's own reference to the area, is not matched.
    find.Int(655, gone);
    const auto at = patched.find(find.data());
    ASSERT_NE(at, std::string::npos);
    // Offset 6 is the low byte of the value, just behind the header. The area keeps its record but
    // gets another handle, so the table's reference no longer finds it.
    patched[at + 6] = static_cast<char>(0x77);
    again.LoadFromBytes(patched);
    TCaseTable& t2 = *again.Document().GetTableList()[0].object;
    ASSERT_EQ(t2.Areas.size(), 2u);
    EXPECT_EQ(t2.GetRectAt(0), (TDocRect{1, 2, 3, 4}));
    // Index 1 now belongs to S2. Had only the handle been skipped and not its rectangle, S1's
    // rectangle would have moved in here.
    EXPECT_EQ(t2.GetRectAt(1), (TDocRect{5, 6, 7, 8}));
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(ModelFile, LinksKeepTheirGeometryStylesAndDropDanglingEnds) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& a = AddTable(d, "A", {0, 0, 100, 100});
    TCaseTable& b = AddTable(d, "B", {300, 0, 400, 100});
    TLink& l = AddLink(d, a, b, {{50, 50}, {200, 150}, {350, 50}});
    EXPECT_EQ(l.GetDrawPointCount(), 41);
    EXPECT_NEAR(l.GetDrawPoint(0).x, 50, 1e-9);
    EXPECT_NEAR(l.GetDrawPoint(40).x, 350, 1e-6);
    EXPECT_TRUE(l.GetEndsValid());
    l.LineStyle = 2;
    l.EndDrawStyle = 10;
    // The stored code is one above the style, 10 to 11, and reading takes it back down. The codes
    // 0 and 13 also read as 10, while 12 gives 11.
    EXPECT_EQ(TLink::StoredStyleCode(10, true), 11);
    for (int code : {0, 11, 13}) EXPECT_EQ(TLink::StyleFromCode(code, true), 10);
    EXPECT_EQ(TLink::StyleFromCode(12, true), 11);

    // an end point outside its object is clamped onto it; inside it stays
    l.SetPoint(0, {-20, 50});
    EXPECT_EQ(l.GetPoint(0), (TDocPoint{0, 50}));
    l.SetPoint(0, {10, 20});
    EXPECT_EQ(l.GetPoint(0), (TDocPoint{10, 20}));

    // hit test on a straight link: 2.9 units hits, 3.0 does not
    TLink& straight = AddLink(d, a, b, {{50, 200}, {350, 200}});
    // Place has left the ends at y = 200 although both tables stop at 100, so the line is level
    // and the distance is simply the difference in y.
    EXPECT_TRUE(straight.ContainsPoint({100, 202.9}));
    EXPECT_FALSE(straight.ContainsPoint({100, 203}));

    const std::string bytes = Saved(e);
    TCaseEditor again;
    again.LoadFromBytes(bytes);
    EXPECT_EQ(Saved(again), bytes);
    TDocument& d2 = again.Document();
    // The document now holds two links, so the right one is found by its handle, which a save and
    // load keeps.
    TLink* l2 = nullptr;
    for (auto& m : d2.Objects->members) {
        if (auto* x = dynamic_cast<TLink*>(m.get()); x && x->Handle == l.Handle) l2 = x;
    }
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->GetPointCount(), 3);
    EXPECT_EQ(l2->LineStyle, 2);
    EXPECT_EQ(l2->EndDrawStyle, 10);
    EXPECT_EQ(l2->SourceObject->Handle, a.Handle);

    // moving a table moves its links' ends along
    TCaseTable& a2 = *d2.GetTableList()[0].object;
    a2.MoveBy(5, 0);
    // The end was saved at (10, 20), and moving the table by 5 in x takes it to (15, 20).
    EXPECT_EQ(l2->GetPoint(0), (TDocPoint{15, 20}));

    // a link whose destination is gone is dropped with a warning
    RecordWriter find;
    find.Int(227, b.Handle);
    std::string patched = bytes;
    // Both links end at B, and find stops at the first match, so just one of them is patched. The
    // two bytes written make its destination a handle no object has; the other link stays valid,
    // hence the count of 1 below.
    const auto at = patched.find(find.data());
    ASSERT_NE(at, std::string::npos);
    patched[at + 6] = static_cast<char>(0x55);
    patched[at + 7] = static_cast<char>(0x55);
    TCaseEditor dangling;
    std::vector<std::string> warnings;
    dangling.OnWarning = [&](const std::string& w) { warnings.push_back(w); };
    dangling.LoadFromBytes(patched);
    int links = 0;
    for (auto& m : dangling.Document().Objects->members) links += dynamic_cast<TLink*>(m.get()) != nullptr;
    EXPECT_EQ(links, 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("dropped"), std::string::npos);
}

TEST(ModelFile, TheUndoRingKeepsNineStates) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& t = AddTable(d, "T", {0, 0, 10, 10});
    // Counting from 1 makes every call a real change from the rectangle before it. Ten changes are
    // one more than the ring holds, so the oldest is pushed out.
    for (int i = 1; i <= 10; ++i) t.SetRect({double(i), 0, double(i) + 10, 10});
    EXPECT_EQ(d.States().size(), 9u);
    // each state holds the table before and after its change, between two end markers
    EXPECT_GT(d.States().back()->writer.size(), 0u);
    int fired = 0;
    // Set only after the changes, so the count shows just the one event that Save fires when it
    // empties the ring.
    e.OnDocStatesChanged = [&](TDocument&) { ++fired; };
    RecordWriter w;
    d.Save(w);
    EXPECT_EQ(d.States().size(), 0u);
    EXPECT_EQ(fired, 1);
}

// The handle record followed by the state-kind record: how a member shows up in an undo state.
bool StateHolds(const TStateStream& state, std::uint16_t handleTag, std::int32_t handle, std::uint16_t kindTag, int kind) {
    // The two records must stand side by side, handle first. Looking for the kind alone could
    // match another member in the same state.
    RecordWriter w;
    w.Int(handleTag, handle);
    w.Int(kindTag, kind);
    return state.writer.data().find(w.data()) != std::string::npos;
}

TEST(ModelFile, LayersAndAreasRecordTheirCreationAndDeletion) {
    TCaseEditor e;
    TDocument& d = e.Document();
    // The default layer and area already exist here, yet their creation has left no state, so the
    // counts below start from zero.
    ASSERT_EQ(d.States().size(), 0u);
    TLayer& layer = static_cast<TLayer&>(d.Layers->AddLast(std::make_unique<TLayer>(d.Layers.get(), &d, false, "L")));
    ASSERT_EQ(d.States().size(), 1u);
    EXPECT_TRUE(StateHolds(*d.States().back(), 606, layer.Handle, 608, kCreated));
    TArea& area = static_cast<TArea&>(d.Areas->AddLast(std::make_unique<TArea>(d.Areas.get(), &d, false, "S")));
    ASSERT_EQ(d.States().size(), 2u);
    EXPECT_TRUE(StateHolds(*d.States().back(), 655, area.Handle, 657, kCreated));

    // removal fires the editor's events around it and records the deletion
    std::vector<std::string> events;
    e.OnBeforeDeleteLayer = [&](TLayer& l) { events.push_back("before " + l.Name); };
    e.OnAfterDeleteLayer = [&](const TLayer* l) { events.push_back(l == &layer ? "after L" : "after ?"); };
    e.OnBeforeDeleteArea = [&](TArea& a) { events.push_back("before " + a.Name); };
    e.OnAfterDeleteArea = [&](const TArea* a) { events.push_back(a == &area ? "after S" : "after ?"); };
    // The handles are copied while both members are still in their lists, so the checks after each
    // Remove need not read a removed member. For the same reason the after handlers only compare
    // addresses, while the before handlers can read the name.
    const std::int32_t layerHandle = layer.Handle, areaHandle = area.Handle;
    EXPECT_NE(d.Layers->Remove(&layer), nullptr);
    EXPECT_TRUE(StateHolds(*d.States().back(), 606, layerHandle, 608, kDeleted));
    EXPECT_NE(d.Areas->Remove(&area), nullptr);
    EXPECT_TRUE(StateHolds(*d.States().back(), 655, areaHandle, 657, kDeleted));
    EXPECT_EQ(events, (std::vector<std::string>{"before L", "after L", "before S", "after S"}));
    EXPECT_EQ(d.States().size(), 4u);
    // a member of no list: nothing happens
    EXPECT_EQ(d.Layers->Remove(&layer), nullptr);
    EXPECT_EQ(d.States().size(), 4u);

    // inside an operation's open state, both go into that one state
    TStateStream* stream = nullptr;
    // Until EndState, changes are gathered in the one state opened here: a layer and a table are
    // added, but the count goes from 4 to 5, not to 6.
    ASSERT_TRUE(d.BeginState(stream));
    TLayer& second = static_cast<TLayer&>(d.Layers->AddLast(std::make_unique<TLayer>(d.Layers.get(), &d, false)));
    TCaseTable& t = AddTable(d, "T", {0, 0, 10, 10});
    d.EndState();
    ASSERT_EQ(d.States().size(), 5u);
    EXPECT_TRUE(StateHolds(*d.States().back(), 606, second.Handle, 608, kCreated));
    EXPECT_TRUE(StateHolds(*d.States().back(), 67, t.Handle, 69, kCreated));

    // loading makes layers and areas with the states off: nothing recorded
    TCaseEditor loaded;
    loaded.LoadFromBytes(Saved(e));
    // The default layer and the second one; L was removed before the save.
    EXPECT_EQ(loaded.Document().Layers->Count(), 2);
    EXPECT_EQ(loaded.Document().States().size(), 0u);
}

TEST(ModelFile, TheEmployeeModelLoadsAndSavesUnchanged) {
    const std::string bytes = TestData("model/employee.model");
    // Also stops the test when the file could not be read, since TestData then returns an empty
    // string.
    ASSERT_GT(bytes.size(), 1000u);
    TCaseEditor e;
    e.LoadFromBytes(bytes);
    EXPECT_EQ(e.Document().GetTableList().size(), 10u);
    EXPECT_EQ(e.Document().GetViewList().size(), 1u);
    // Byte equality over a whole real model shows any record that loading drops, reorders or
    // rewrites.
    EXPECT_EQ(Saved(e), bytes);
}

TEST(ModelFile, ClassesOutsidePersistenceRefuseIt) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    // The table is not put in the document, so this local pointer owns it. The resizer refers to
    // it and is declared after it, and is therefore destroyed first.
    auto table = TCaseTable::CreateNew(d.Objects.get(), &d, "T", {});
    TRectangularResizer resizer(*table);
    TStateEnd end(&d, false, false);
    RecordWriter w;
    RecordReader r("");
    pugi::xml_document xml;
    std::string out;
    // Gives the exception's text, or "no error" when the call returns, so a method that stopped
    // refusing shows up as a plain text mismatch. Exceptions other than ModelError are not caught
    // here.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const ModelError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { resizer.SaveToStream(w); }), "Objects of this type (TResizer) cannot be saved.");
    EXPECT_EQ(message([&] { resizer.LoadFromStream(r); }), "Objects of this type (TResizer) cannot be loaded.");
    EXPECT_EQ(message([&] { resizer.LoadFromXML(xml); }), "Objects of this type (TResizer) cannot be loaded.");
    EXPECT_EQ(message([&] { resizer.ExportXML(out, 0, 0); }), "Objects of this type (TResizer) cannot be exported.");
    EXPECT_EQ(message([&] { end.ExportXML(out, 0, 0); }), "Objects of this type (TStateEnd) cannot be exported.");
    // Whole messages are compared, so the wording here must match the code letter for letter, and
    // it differs from the resizer's.
    EXPECT_EQ(message([&] { end.LoadFromXML(xml); }), "Objects of this type (TStateEnd) aren't be loaded from XML.");
}
