// The windowless editor (zoom, coordinates, scroll numbers, trace bracket, selection, masks) and
// the model XML (element forms, escaping, the reader's errors, export-import-export).
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/model_xml.h"
#include "tarnwick/CASE/table.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using namespace tarnwick::model;

namespace {

// The reference is taken before the move because t gives up the table when it goes into Objects.
// From then on the document's list owns the table, so the returned reference is valid only until
// the table is deleted from it.
TCaseTable& AddTable(TDocument& d, const std::string& name, TDocRect r) {
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
    TCaseTable& ref = *t;
    d.Objects->AddLast(std::move(t));
    return ref;
}

std::string RoundTrip(const std::string& xml, TCaseEditor& into) {
    pugi::xml_document doc;
    // Clearing parse_eol stops pugixml from turning "\r\n" inside text into "\n". With it set, a
    // carriage return in a value would be lost, and the second export could differ from the first
    // for reasons unrelated to the model.
    EXPECT_TRUE(doc.load_string(xml.c_str(), (pugi::parse_default | pugi::parse_cdata) & ~pugi::parse_eol));
    into.RecreateDocument();
    into.Document().LoadFromXML(doc.document_element());
    return into.Document().ExportXML(2);
}

}  // namespace

TEST(ModelEditor, ZoomScrollAndCoordinates) {
    TCaseEditor e;
    EXPECT_EQ(e.Horizontal.range, 7199);
    EXPECT_EQ(e.Vertical.range, 7199);
    std::vector<double> seen;
    // Only the first two steps and the last are checked, so the steps in between can change
    // without breaking this test as long as sixteen calls end at 16.
    for (int i = 0; i < 16; ++i) {
        e.ZoomIn();
        seen.push_back(e.Scale);
    }
    EXPECT_EQ(seen.front(), 1.5);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen.back(), 16);
    e.SetScale(1);
    // The last value appears twice on purpose: a further ZoomOut at 0.1 must leave the scale
    // there.
    for (double expected : {0.75, 0.5, 0.25, 0.1, 0.1}) {
        e.ZoomOut();
        EXPECT_EQ(e.Scale, expected);
    }
    // 0.3 lies between two zoom steps. From there ZoomIn goes to the next step above, 0.5, and
    // ZoomOut to the next below, 0.25, instead of adding or multiplying by a fixed amount.
    e.SetScale(0.3);
    e.ZoomIn();
    EXPECT_EQ(e.Scale, 0.5);
    e.SetScale(0.3);
    e.ZoomOut();
    EXPECT_EQ(e.Scale, 0.25);
    int fired = 0;
    e.OnScaleChanged = [&](TCaseEditor&) { ++fired; };
    // A difference of 1e-7 counts as the same scale, so the handler must not run.
    e.SetScale(0.25 + 1e-7);
    EXPECT_EQ(fired, 0);
    e.SetScale(1.5);
    e.UpdateScrollRanges();
    EXPECT_EQ(e.Horizontal.increment, 1);
    EXPECT_EQ(e.Vertical.increment, 2);
    e.SetScale(1);
    e.UpdateScrollRanges();
    // Nothing has been scrolled yet and the scale is 1, so only rounding shows: 10.4 becomes 10
    // and 10.6 becomes 11, where truncation would give 10 for both.
    auto [x, y] = e.DocToClient({10.4, 10.6});
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 11);
    e.ScrollToDocPoint({100, 50});
    EXPECT_EQ(e.ClientToDoc(0, 0), (TDocPoint{100, 50}));
}

TEST(ModelEditor, TraceBracketSelectionAndMasks) {
    TCaseEditor e;
    int begins = 0, ends = 0, changes = 0;
    e.OnBeginTrace = [&](TCaseEditor&) { ++begins; };
    e.OnEndTrace = [&](TCaseEditor&) { ++ends; };
    // BeginTrace refuses while AutoRouteLinks is off, and again while a trace is already open. A
    // refused call fires no event, which is why three calls leave begins at 1.
    EXPECT_FALSE(e.BeginTrace());
    e.Document().AutoRouteLinks = true;
    EXPECT_TRUE(e.BeginTrace());
    EXPECT_FALSE(e.BeginTrace());
    e.EndTrace();
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    e.Document().AutoRouteLinks = false;

    // With nothing selected the bounds are inverted, left and top being larger than right and
    // bottom. Callers have to treat that as "no area" and not as a usable rectangle.
    EXPECT_EQ(e.GetSelectionBounds(), (TDocRect{1e7, 1e7, -1e7, -1e7}));
    TDocument& d = e.Document();
    TCaseTable& a = AddTable(d, "A", {0, 0, 100, 100});
    TCaseTable& b = AddTable(d, "B", {300, 0, 400, 100});
    std::vector<TLink*> links;
    for (int i = 0; i < 2; ++i) {
        auto l = std::make_unique<TGeneralLink>(d.Objects.get(), &d, d.Objects.get());
        // The raw pointer is kept before ownership moves to Objects. Each link is placed only once
        // it is in the list, and these pointers dangle after the deletion further down.
        links.push_back(l.get());
        d.Objects->AddLast(std::move(l));
        links.back()->Place({{50, 50}, {350, 50}}, &a, &b, false);
    }
    e.SelectObject(a);
    e.SelectObject(*links[0]);
    e.SelectObject(*links[1]);
    // The handler is attached after the three selections so that it counts only what masking does.
    // Dropping two links at once must report one change, and setting the same mask again must
    // report none.
    e.OnSelectionChanged = [&](TCaseEditor&) { ++changes; };
    e.SetMaskLinks(true);
    EXPECT_EQ(e.Selection.size(), 1u);
    EXPECT_EQ(changes, 1);
    e.SetMaskLinks(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(e.GetSelectionBounds(), (TDocRect{0, 0, 100, 100}));

    // moving through the resizer moves the table; resizing keeps frame and table equal
    auto* r = dynamic_cast<TRectangularResizer*>(e.Selection[0].get());
    ASSERT_NE(r, nullptr);
    r->MoveBy(1e-7, 0);
    EXPECT_EQ(a.GetRect(), (TDocRect{0, 0, 100, 100}));
    r->ResizeTo({10, 10, 50, 50});
    EXPECT_EQ(a.GetRect(), r->GetRect());

    // deleting the selected table takes its links along
    e.DeleteSelection();
    // Four objects existed: two tables and two links. Only A was selected, since masking had
    // removed the links, yet both links go with it and B alone remains, with no stale entries in
    // its InLinks.
    EXPECT_EQ(d.Objects->Count(), 1);
    EXPECT_TRUE(b.InLinks.empty());

    // hiding the only visible layer of a selected table deselects it
    e.SelectObject(b);
    d.Layers->Layer(0)->SetVisible(false);
    EXPECT_TRUE(e.Selection.empty());
}

TEST(ModelEditor, DeletingATableTakesTheForeignKeysThatReferenceIt) {
    TCaseEditor e;
    TDocument& d = e.Document();
    // Kind 1 makes a foreign key, the only case that gets RefFields; the kind 0 key is passed an
    // empty refTable.
    const auto addKey = [](TCaseTable& t, std::uint8_t kind, const std::string& name, const std::string& refTable) {
        TCKey& k = t.Keys.Add();
        k.Kind = kind;
        k.Name = name;
        k.Fields = {"X"};
        k.RefTable = refTable;
        if (kind == 1) k.RefFields = {"ID"};
    };
    TCaseTable& dept = AddTable(d, "DEPT", {0, 0, 100, 100});
    TCaseTable& emp = AddTable(d, "EMP", {300, 0, 400, 100});
    TCaseTable& other = AddTable(d, "OTHER", {600, 0, 700, 100});
    // This name differs from DEPT only in case, so the deletion has to tell an exact match from a
    // case-insensitive one.
    TCaseTable& quoted = AddTable(d, "dept", {900, 0, 1000, 100});
    addKey(emp, 0, "PK_EMP", "");
    addKey(emp, 1, "FK_EMP_DEPT", "DEPT");
    addKey(emp, 1, "FK_EMP_DEPT_CASE", "Dept");  // the same table in another case
    addKey(emp, 1, "FK_EMP_OTHER", "OTHER");
    addKey(other, 1, "FK_OTHER_QUOTED", "dept");  // exactly the name of a table that stays
    addKey(dept, 1, "FK_DEPT_EMP", "EMP");
    auto link = std::make_unique<TTableLink>(d.Objects.get(), &d, d.Objects.get());
    TLink& l = *link;
    d.Objects->AddLast(std::move(link));
    l.Place({{350, 50}, {50, 50}}, &emp, &dept, false);
    // Resetting the flag and counting the states after the setup makes the later checks measure
    // the deletion alone.
    d.ClearChanged();
    const std::size_t states = d.States().size();

    e.SelectObject(dept);
    e.DeleteSelection();
    EXPECT_EQ(d.Objects->Count(), 3);  // the table and its link are gone
    EXPECT_TRUE(emp.OutLinks.empty());
    std::vector<std::string> left;
    for (auto& k : emp.Keys.items) left.push_back(k->Name);
    // "DEPT" matches the deleted table exactly, and "Dept" matches no table exactly, so both keys
    // go. The key in OTHER survives because "dept" is the exact name of a remaining table.
    EXPECT_EQ(left, (std::vector<std::string>{"PK_EMP", "FK_EMP_OTHER"}));
    EXPECT_EQ(other.Keys.Count(), 1);
    EXPECT_EQ(quoted.Keys.Count(), 0);
    EXPECT_EQ(emp.GetForeignKeysDDL().find("DEPT"), std::string::npos);
    EXPECT_TRUE(d.Changed);
    EXPECT_EQ(d.States().size(), states + 1);  // one state for the whole deletion
}

TEST(ModelEditor, OnlyAWrittenFileClearsTheUnsavedChanges) {
    TCaseEditor e;
    TDocument& d = e.Document();
    EXPECT_FALSE(d.Changed);  // a fresh document has nothing to save
    AddTable(d, "A", {0, 0, 100, 100});
    EXPECT_TRUE(d.Changed);
    // A failed save must throw and leave the document marked as changed, otherwise the user could
    // close it and lose work.
    EXPECT_THROW(e.SaveToFile("/nonexistent-folder/a.model"), ModelError);
    EXPECT_TRUE(d.Changed);
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::string file = ::testing::TempDir() + "changed-" + std::to_string(::getpid()) + ".model";
    e.SaveToFile(file);
    EXPECT_FALSE(d.Changed);
    TCaseEditor loaded;
    loaded.LoadModelFile(file);
    EXPECT_FALSE(loaded.Document().Changed);
    EXPECT_EQ(loaded.Document().Objects->Count(), 1);
    std::remove(file.c_str());
}

TEST(ModelXml, ElementFormsAndEscaping) {
    using namespace xml;
    EXPECT_EQ(ValueElement("handle", 3, 0, 5), "<handle value='5'/>");
    // The second argument is the nesting level: three levels give six blanks, or with tabs one tab
    // per level. Passing 0 as the style drops both the indent and the line break.
    EXPECT_EQ(ValueElement("handle", 3, kIndentBlanks, 5), "      <handle value='5'/>\r\n");
    EXPECT_EQ(ValueElement("handle", 2, kIndentTabs, 5), "\t\t<handle value='5'/>\r\n");
    EXPECT_EQ(FormatCoordinate(1.0 / 3), "0.3333");
    EXPECT_EQ(FormatCoordinate(12.5), "12.5000");

    TCaseEditor e;
    // "]]>" ends a CDATA section, so a value containing it would cut the text short if written
    // there unchanged. The description also has it at the very end, and 1.0 / 3 is a coordinate
    // that four decimals cannot hold exactly.
    TCaseTable& t = AddTable(e.Document(), "it's ]]> odd", {0, 0, 10, 1.0 / 3});
    t.Description = "a]]>b]]>";
    const std::string one = e.Document().ExportXML(0);
    EXPECT_EQ(one.find("\r\n"), std::string::npos);
    TCaseEditor back;
    const std::string again = RoundTrip(e.Document().ExportXML(2), back);
    EXPECT_EQ(again, e.Document().ExportXML(2));
    TCaseTable* t2 = back.Document().GetTableList()[0].object;
    EXPECT_EQ(t2->Name, "it's ]]> odd");
    EXPECT_EQ(t2->Description, "a]]>b]]>");
    TCaseEditor third;
    EXPECT_EQ(RoundTrip(again, third), again);
}

TEST(ModelXml, ReaderErrors) {
    TCaseEditor e;
    AddTable(e.Document(), "T", {0, 0, 10, 10});
    const std::string good = e.Document().ExportXML(0);
    struct Case {
        std::string from, to, expected;
    } cases[] = {
        {"<table>", "<Table>", "XMLImport error in TOwnedObject: unknown child entry ('Table') found."},
        {"<locked value='false'/>", "", "XMLImport error in TCaseTable: entry 'locked' not found."},
        {"<size width='7200'", "<size width='x'", "XMLImport error in TDocument: attribute's 'width' value is not an Integer."},
        {"<area_info handle", "<area_x handle", "XMLImport error in TXMLEntry: entry 'area_info' expected."},
    };
    for (const Case& c : cases) {
        std::string xml = good;
        const auto at = xml.find(c.from);
        // Without this check, a changed export format would make replace throw on npos instead of
        // naming the text that was not found.
        ASSERT_NE(at, std::string::npos) << c.from;
        xml.replace(at, c.from.size(), c.to);
        // The closing tag has to be renamed too, or pugixml would reject the mismatched pair
        // before the model reader saw it.
        if (c.from == "<table>") xml.replace(xml.find("</table>"), 8, "</Table>");
        if (c.from == "<area_info handle") xml.replace(xml.find("</area_info>"), 12, "</area_x>");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
        TCaseEditor r;
        try {
            r.Document().LoadFromXML(doc.document_element());
            // Reached only when the load did not throw, so a silently accepted document fails the
            // test.
            ADD_FAILURE() << c.expected;
        } catch (const ModelError& err) {
            EXPECT_EQ(std::string(err.what()), c.expected);
        }
    }
    // "True" is not true
    std::string xml = good;
    // Unlike the bad width above, this value raises no error: the load succeeds and Locked is
    // simply false.
    xml.replace(xml.find("<locked value='false'/>"), 23, "<locked value='True'/>");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    TCaseEditor r;
    r.Document().LoadFromXML(doc.document_element());
    EXPECT_FALSE(r.Document().GetTableList()[0].object->Locked);
}
