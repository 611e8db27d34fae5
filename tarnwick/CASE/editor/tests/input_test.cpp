// The editor's mouse, wheel and keyboard handling, driven with Qt events through a small host over
// a windowless editor; after the edits the model file is saved and read back with the same objects.
#include "tarnwick/CASE/editor/editor_input.h"
#include "tarnwick/CASE/editor/tests/expect_rect.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tarnwick::model;
using tarnwick::model::testing::ExpectRect;

namespace {

// The QApplication of these tests is the test program's environment (application_environment.h).

// The window as the input sees it: a client size, counters for repaints, the cursor shown and
// scroll positions kept in the editor's numbers.
class TestHost : public EditorInputHost {
public:
    // The sizes come from the member initializers, which have run by now. The scroll ranges are
    // worked out last, after the client size is set.
    TestHost() {
        editor.ClientWidth = size.width();
        editor.ClientHeight = size.height();
        editor.UpdateScrollRanges();
    }
    TCaseEditor editor;
    QSize size{800, 600};
    int repaints = 0, overlays = 0;
    QCursor cursor{Qt::ArrowCursor};
    // Pointers only; the objects belong to the document, so they hold only while the document
    // keeps them.
    std::vector<TGraphicalObject*> added;
    LogFont font = LogFont::Make("DejaVu Sans", 0, 11, 1);

    TCaseEditor& Editor() override { return editor; }
    QSize ClientSize() const override { return size; }
    void RepaintAll() override { ++repaints; }
    void UpdateOverlay() override { ++overlays; }
    void ShowCursor(const QCursor& c) override { cursor = c; }
    // Limits positions as real scroll bars do: a range of 7199 and a width of 800 allow 0 to 6399.
    // The inner max keeps the upper bound at 0 for a document smaller than the window, as
    // std::clamp needs low <= high.
    void ScrollTo(int h, int v) override {
        editor.Horizontal.position = std::clamp(h, 0, std::max(0, editor.Horizontal.range - size.width()));
        editor.Vertical.position = std::clamp(v, 0, std::max(0, editor.Vertical.range - size.height()));
    }
    LogFont NewObjectFont() const override { return font; }
    QCursor ModeCursor(int mode) const override {
        return DefaultModeCursor(mode);
    }
    void AfterAddObject(TGraphicalObject& object) override { added.push_back(&object); }
};

class InputTest : public ::testing::Test {
protected:
    // The order of these members matters: input, e and d all refer into host, so host must be
    // built first and destroyed last.
    TestHost host;
    EditorInput input{host};
    TCaseEditor& e = host.editor;
    // Bound once to the first document. A test that loaded another model into this editor would
    // leave d behind, which is why the save check loads into a second editor.
    TDocument& d = e.Document();
    int selectionChanges = 0;

    void SetUp() override {
        e.OnSelectionChanged = [this](TCaseEditor&) { ++selectionChanges; };
    }

    // The reference is taken before the pointer is moved into the list and stays good for as long
    // as the document owns the table. AddLast puts it at the end, while index 0 is drawn on top.
    TCaseTable& AddTable(const std::string& name, TDocRect r) {
        auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
        TCaseTable& ref = *t;
        d.Objects->AddLast(std::move(t));
        return ref;
    }
    TCaseNote& AddNote(TDocRect r) {
        auto n = TCaseNote::CreateNew(d.Objects.get(), &d, "note", r);
        TCaseNote& ref = *n;
        d.Objects->AddLast(std::move(n));
        return ref;
    }
    // The link is put in the document's list first and only then placed between its two ends.
    TLink& AddLink(TLinkableObject& from, TLinkableObject& to, const std::vector<TDocPoint>& points) {
        auto l = std::make_unique<TGeneralLink>(d.Objects.get(), &d, d.Objects.get());
        TLink& ref = *l;
        d.Objects->AddLast(std::move(l));
        ref.Place(points, &from, &to, true);
        return ref;
    }
    // States closed since the document was made (ring of ten).
    std::size_t States() { return host.editor.Document().States().size(); }

    // Calls the input directly, with no widget or event loop, so coordinates are client pixels.
    // They equal document units while the scale is 1 and the scroll positions are 0.
    bool Mouse(QEvent::Type type, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        // A move always reports the left button as held, even when a test only hovers, so hovering
        // and dragging differ here by the press before them.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent ev(type, QPointF(x, y), QPointF(x, y), type == QEvent::MouseMove ? Qt::NoButton : button, buttons, mods);
        if (type == QEvent::MouseButtonPress) return input.MousePress(ev);
        if (type == QEvent::MouseMove) return input.MouseMove(ev);
        return input.MouseRelease(ev);
    }
    bool Press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
        return Mouse(QEvent::MouseButtonPress, x, y, mods, b);
    }
    void MoveTo(int x, int y) { Mouse(QEvent::MouseMove, x, y); }
    bool Release(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
        return Mouse(QEvent::MouseButtonRelease, x, y, mods, b);
    }
    // Goes through the midpoint, so the feedback during a drag runs as well as the release. The
    // modifiers go with the press and the release but not with the moves.
    void Drag(int x0, int y0, int x1, int y1, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(x0, y0, mods);
        MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
        MoveTo(x1, y1);
        Release(x1, y1, mods);
    }
    // The result tells whether the input took the key; false leaves it to the host.
    bool Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool release = false, bool autoRepeat = false) {
        QKeyEvent ev(release ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, QString(), autoRepeat);
        return release ? input.KeyRelease(ev) : input.KeyPress(ev);
    }
    // The delta is in Qt's units of 120 per wheel notch, and a positive value means the wheel was
    // turned forward.
    void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent ev(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                       Qt::NoScrollPhase, false);
        input.Wheel(ev);
    }
    std::vector<TGraphicalObject*> Selected() const {
        std::vector<TGraphicalObject*> out;
        for (auto& r : host.editor.Selection) out.push_back(r->SelectedObject);
        return out;
    }
    int Mode() const { return host.editor.Mode; }
    Qt::CursorShape Cursor() const { return host.cursor.shape(); }

    // The model saved and read back has the same objects, classes, rectangles and link points.
    void ExpectSurvivesSaveAndLoad() {
        QTemporaryDir dir;
        // A fatal check in a helper returns from the helper alone; the test that called it runs
        // on, marked as failed.
        ASSERT_TRUE(dir.isValid());
        const std::string file = dir.filePath("model.cmf").toStdString();
        e.SaveToFile(file);
        // Loading into a separate editor keeps the fixture's objects alive for the comparison.
        TCaseEditor back;
        back.LoadModelFile(file);
        TDocument& b = back.Document();
        ASSERT_EQ(b.Objects->Count(), d.Objects->Count());
        for (int i = 0; i < d.Objects->Count(); ++i) {
            auto* want = dynamic_cast<TGraphicalObject*>(d.Objects->At(i));
            auto* got = dynamic_cast<TGraphicalObject*>(b.Objects->At(i));
            ASSERT_TRUE(want && got);
            EXPECT_EQ(got->GetTypeName(), want->GetTypeName()) << i;
            // typeid of the dereferenced pointers compares the real classes, so an object read
            // back as a base class or a sibling is noticed even if its rectangle agrees.
            EXPECT_EQ(typeid(*got), typeid(*want)) << i;
            const TDocRect w = want->GetRect(), g = got->GetRect();
            EXPECT_NEAR(g.left, w.left, 1e-6) << i;
            EXPECT_NEAR(g.top, w.top, 1e-6) << i;
            EXPECT_NEAR(g.right, w.right, 1e-6) << i;
            EXPECT_NEAR(g.bottom, w.bottom, 1e-6) << i;
            if (auto* wl = dynamic_cast<TLink*>(want)) {
                auto* gl = dynamic_cast<TLink*>(got);
                ASSERT_EQ(gl->GetPointCount(), wl->GetPointCount()) << i;
                for (int k = 0; k < wl->GetPointCount(); ++k) {
                    EXPECT_NEAR(gl->GetPoint(k).x, wl->GetPoint(k).x, 1e-6);
                    EXPECT_NEAR(gl->GetPoint(k).y, wl->GetPoint(k).y, 1e-6);
                }
                // The two documents hold different objects, so the ends are compared by handle and
                // not by address.
                EXPECT_EQ(gl->SourceObject->Handle, wl->SourceObject->Handle);
                EXPECT_EQ(gl->DestObject->Handle, wl->DestObject->Handle);
            }
        }
    }
};

}  // namespace

TEST_F(InputTest, PressSelectsAndMovesWithClampAndOneUndoState) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {400, 100, 500, 200});
    AddNote({100, 400, 200, 450});
    // A small document brings the border within reach of the mouse: the largest right edge is 699
    // and the largest bottom 499.
    d.SetSize(700, 500);
    e.UpdateScrollRanges();

    // Counting states this way works only while the ring of ten has room; once it is full, the
    // size stops growing.
    const std::size_t before = States();
    Press(150, 150);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{&a});
    // The press alone enters the move mode. Whether something really moved is settled by the
    // release.
    EXPECT_EQ(Mode(), 7);
    EXPECT_EQ(selectionChanges, 1);
    Release(150, 150);
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(States(), before) << "a press and release in place opens no undo state";
    ExpectRect(a.GetRect(), {100, 100, 200, 200});

    // The mouse goes +30 and +20, so (100, 100) becomes (130, 120).
    Drag(150, 150, 180, 170);
    ExpectRect(a.GetRect(), {130, 120, 230, 220});
    EXPECT_EQ(States(), before + 1);
    EXPECT_EQ(selectionChanges, 1) << "pressing the selected object again changes no selection";

    // Past the document's border the move stops at it; the right and bottom limits are width - 1.
    Drag(150, 150, 10, 10);
    ExpectRect(a.GetRect(), {0, 0, 100, 100});
    // +740 and +540 are far too much: the right edge stops at 699, so the left is 599, and the
    // bottom at 499 puts the top at 399.
    Drag(50, 50, 790, 590);
    ExpectRect(a.GetRect(), {599, 399, 699, 499});

    // Shift adds a second object; both move together.
    Press(450, 150, Qt::ShiftModifier);
    Release(450, 150, Qt::ShiftModifier);
    EXPECT_EQ(Selected().size(), 2u);
    // The drag starts on b, but the -10 applies to the whole selection, so a goes from 599 to 589
    // as well.
    Drag(450, 150, 440, 140);
    ExpectRect(b.GetRect(), {390, 90, 490, 190});
    ExpectRect(a.GetRect(), {589, 389, 689, 489});
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, ShiftDeselectsAndRubberBandTogglesEnclosedObjects) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {300, 100, 400, 200});
    TCaseNote& n = AddNote({100, 300, 200, 350});

    Drag(50, 50, 450, 250);  // encloses a and b, not n
    EXPECT_EQ(Mode(), 0);
    auto sel = Selected();
    EXPECT_EQ(sel.size(), 2u);
    // Looked up with find, so the test does not depend on the order in which the band adds
    // objects.
    EXPECT_NE(std::find(sel.begin(), sel.end(), &a), sel.end());
    EXPECT_NE(std::find(sel.begin(), sel.end(), &b), sel.end());

    // The object is dropped at the press itself, and no move begins, so the mode is already 0
    // before the release.
    Press(150, 150, Qt::ShiftModifier);  // deselects a
    EXPECT_EQ(Mode(), 0);
    Release(150, 150, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{&b});

    // Shift on empty space keeps the selection and toggles what the band encloses.
    Press(50, 50, Qt::ShiftModifier);
    EXPECT_EQ(Mode(), 8);
    EXPECT_EQ(Selected().size(), 1u);
    // The band from (50, 50) now encloses all three. Only b was selected, so toggling leaves a and
    // n.
    MoveTo(450, 400);
    Release(450, 400, Qt::ShiftModifier);
    sel = Selected();
    EXPECT_EQ(sel.size(), 2u);
    EXPECT_EQ(std::find(sel.begin(), sel.end(), &b), sel.end()) << "b was selected and is toggled off";
    EXPECT_NE(std::find(sel.begin(), sel.end(), &a), sel.end());
    EXPECT_NE(std::find(sel.begin(), sel.end(), &n), sel.end());

    // A click on empty space without Shift clears the selection; a band enclosing nothing changes nothing.
    const int changes = selectionChanges;
    Press(700, 500);
    Release(700, 500);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(selectionChanges, changes + 1);
}

TEST_F(InputTest, PressOnALinkAloneSelectsWithoutMoving) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {400, 100, 500, 200});
    TLink& l = AddLink(a, b, {{200, 150}, {400, 150}});
    // (300, 150) is on the link's straight line and far from both tables, so the press can only
    // hit the link.
    Press(300, 150);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{&l});
    EXPECT_TRUE(dynamic_cast<TLinkResizer*>(e.Selection.front().get()));
    EXPECT_EQ(Mode(), 0) << "a link alone does not start a move";
    // The release is 20 to the right of the press; a move, had one begun, would have shifted the
    // link's start from 200.
    Release(320, 150);
    EXPECT_EQ(l.GetPoint(0).x, 200);
}

TEST_F(InputTest, HandlesShowDirectionAndResizeKeepsEighteenUnits) {
    TCaseTable& t = AddTable("T", {100, 100, 200, 200});
    // Handles exist only on a selected object, so a click comes before the cursor checks.
    Press(150, 150);
    Release(150, 150);
    struct {
        int x, y;
        Qt::CursorShape shape;
    } const cases[] = {
        {100, 100, Qt::SizeFDiagCursor}, {202, 98, Qt::SizeBDiagCursor}, {200, 200, Qt::SizeFDiagCursor},
        {100, 200, Qt::SizeBDiagCursor}, {150, 100, Qt::SizeVerCursor},  {200, 150, Qt::SizeHorCursor},
        {150, 203, Qt::SizeVerCursor},   {97, 150, Qt::SizeHorCursor},   {150, 150, Qt::ArrowCursor},
        {104, 100, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        MoveTo(c.x, c.y);
        EXPECT_EQ(Cursor(), c.shape) << c.x << "," << c.y;
    }

    // The top-left handle dragged past the bottom-right corner: 18 x 18 with right and bottom kept.
    const std::size_t before = States();
    Press(100, 100);
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(Cursor(), Qt::SizeFDiagCursor);
    // The mouse passes the opposite corner, but the rectangle does not turn over: the moving edges
    // stop at 200 - 18 = 182.
    MoveTo(300, 320);
    Release(300, 320);
    EXPECT_EQ(Mode(), 0);
    ExpectRect(t.GetRect(), {182, 182, 200, 200});
    // The selection keeps its own frame, which has to follow the object or the next press would
    // look for handles in the old place.
    ExpectRect(e.Selection.front()->FrameRect, {182, 182, 200, 200});
    EXPECT_EQ(States(), before + 1);

    // The right handle (now at the middle of the right edge) widens it.
    Press(200, 191);
    MoveTo(260, 150);
    Release(260, 150);
    ExpectRect(t.GetRect(), {182, 182, 260, 200});

    // A locked object gives no handles and does not move.
    t.Locked = true;
    // This is the top-left corner, where an unlocked object would start a resize; the mode staying
    // 0 shows that neither a resize nor a move began.
    Press(182, 182);
    EXPECT_EQ(Mode(), 0);
    Release(182, 182);
    ExpectRect(t.GetRect(), {182, 182, 260, 200});
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, ObjectToolsPlaceObjectsOnTopInOneUndoState) {
    AddTable("A", {100, 100, 200, 200});
    // Something is selected beforehand so that the tool has a selection to clear, which gives the
    // one change counted below.
    Press(150, 150);
    Release(150, 150);
    const int changes = selectionChanges;
    const std::size_t before = States();

    input.SetMode(4);
    // The press does all the work, so the checks come before the release. The table is 100 x 100
    // around the point: 400 - 50 is 350.
    Press(400, 300);
    auto* t = dynamic_cast<TCaseTable*>(d.Objects->At(0));
    ASSERT_TRUE(t) << "the new table is at the head of the list, drawn on top";
    ExpectRect(t->GetRect(), {350, 250, 450, 350});
    EXPECT_TRUE(t->Shadow);
    EXPECT_EQ(t->Font.bytes, host.font.bytes);
    EXPECT_EQ(t->Name, "Table" + std::to_string(t->Number));
    EXPECT_EQ(host.added, std::vector<TGraphicalObject*>{t});
    EXPECT_EQ(Mode(), 0);
    EXPECT_TRUE(e.Selection.empty());
    EXPECT_EQ(selectionChanges, changes + 1);
    EXPECT_EQ(States(), before + 1);
    Release(400, 300);

    // With NoAutoSelect the tool stays; a shape is created visible and can be picked at once.
    e.NoAutoSelect = true;
    input.SetMode(2);
    Press(600, 300);
    Release(600, 300);
    EXPECT_EQ(Mode(), 2);
    auto* ellipse = dynamic_cast<TEllipse*>(d.Objects->At(0));
    ASSERT_TRUE(ellipse);
    ExpectRect(ellipse->GetRect(), {550, 250, 650, 350});
    EXPECT_TRUE(ellipse->IsVisible());
    input.SetMode(14);
    Press(150, 500);
    Release(150, 500);
    EXPECT_TRUE(dynamic_cast<TCaseNote*>(d.Objects->At(0)));
    input.SetMode(15);
    Press(400, 500);
    Release(400, 500);
    EXPECT_TRUE(dynamic_cast<TCaseView*>(d.Objects->At(0)));
    // The tool was kept by NoAutoSelect, so it has to be left by hand before a click can select.
    input.SetMode(0);
    Press(600, 300);
    Release(600, 300);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{ellipse});
    // One state each for the table, ellipse, note and view; selecting the ellipse adds none.
    EXPECT_EQ(States(), before + 4);
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, LinksDrawnByHandWithBendPoints) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {400, 100, 500, 200});
    TCaseNote& n = AddNote({100, 400, 200, 450});
    const int objects = d.Objects->Count();

    // Table to table: a table link.
    input.SetMode(5);
    Press(150, 150);
    EXPECT_EQ(Mode(), 6);
    MoveTo(300, 150);
    EXPECT_GT(host.overlays, 0);
    // The release over b finishes the link. It is appended at the end of the list, at index
    // objects, unlike the objects placed by the tools, which go to the head.
    Release(450, 150);
    EXPECT_EQ(Mode(), 0);
    ASSERT_EQ(d.Objects->Count(), objects + 1);
    auto* tl = dynamic_cast<TTableLink*>(d.Objects->At(objects));
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl->SourceObject, &a);
    EXPECT_EQ(tl->DestObject, &b);
    EXPECT_EQ(tl->GetPointCount(), 2);
    EXPECT_EQ(tl->Font.bytes, host.font.bytes);
    EXPECT_FALSE(tl->ShowLinkName) << "from the document's ShowLinkNames";

    // Table to note with a bend point where the button went up over empty space.
    e.NoAutoSelect = true;
    input.SetMode(5);
    Press(150, 150);
    // The button goes up over empty space, so the drawing stays in mode 6 and remembers the point.
    // The release over the note then ends it with three points: start, bend and end.
    Release(300, 300);
    EXPECT_EQ(Mode(), 6) << "a bend point; the drawing goes on";
    Press(300, 300);
    Release(150, 420);
    EXPECT_EQ(Mode(), 5) << "NoAutoSelect keeps the link tool";
    ASSERT_EQ(d.Objects->Count(), objects + 2);
    auto* gl = dynamic_cast<TGeneralLink*>(d.Objects->At(objects + 1));
    ASSERT_TRUE(gl);
    EXPECT_EQ(gl->DestObject, &n);
    ASSERT_EQ(gl->GetPointCount(), 3);
    EXPECT_EQ(gl->GetPoint(1), (TDocPoint{300, 300}));

    // The same object without a bend point: nothing.
    Press(150, 150);
    // Start and release are both inside a with no bend between them, so no link is made. The tool
    // is still on for the next press.
    Release(160, 160);
    EXPECT_EQ(d.Objects->Count(), objects + 2);
    // Released outside the window: dropped.
    Press(150, 150);
    Release(300, 300);
    // 900 is beyond the client width of 800. The whole drawing is dropped, its bend point
    // included, and the tool is left although NoAutoSelect is set.
    Release(900, 300);
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(d.Objects->Count(), objects + 2);
    // A self-link with a bend point is made.
    input.SetMode(5);
    Press(150, 150);
    Release(150, 60);
    // Two releases in a row, with no press between: the first, above the table, makes the bend,
    // and the second, inside it, closes the link on its own start.
    Release(120, 120);
    ASSERT_EQ(d.Objects->Count(), objects + 3);
    auto* self = dynamic_cast<TLink*>(d.Objects->At(objects + 2));
    EXPECT_EQ(self->SourceObject, self->DestObject);
    // A press in the link tool on no linkable object leaves the tool (or keeps it with NoAutoSelect).
    e.NoAutoSelect = false;
    input.SetMode(5);
    Press(700, 500);
    EXPECT_EQ(Mode(), 0);
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, RoutedLinkGoesAroundATableKeepingItsMargin) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    AddTable("B", {500, 100, 600, 200});
    // C covers y from 50 to 400 between the two tables, so the direct line at y = 150 would run
    // through it and a route has to go around.
    TCaseTable& c = AddTable("C", {300, 50, 400, 400});
    d.AutoRouteLinks = true;
    int begins = 0, ends = 0;
    e.OnBeginTrace = [&](TCaseEditor&) { ++begins; };
    e.OnEndTrace = [&](TCaseEditor&) { ++ends; };
    input.SetMode(5);
    Press(150, 150);
    Release(550, 150);
    // One link drawn means one begin and one end, so a host can pair the two calls.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    auto* link = dynamic_cast<TTableLink*>(d.Objects->At(d.Objects->Count() - 1));
    ASSERT_TRUE(link);
    ASSERT_GE(link->GetPointCount(), 2);
    EXPECT_TRUE(link->IsBrokenLine());
    EXPECT_EQ(link->SourceObject, &a);
    const TDocRect r = c.GetRect();
    for (int k = 0; k + 1 < link->GetPointCount(); ++k) {
        const TDocPoint p = link->GetPoint(k), q = link->GetPoint(k + 1);
        EXPECT_TRUE(std::fabs(p.x - q.x) < 1e-6 || std::fabs(p.y - q.y) < 1e-6) << "segment " << k << " is orthogonal";
        const double lx = std::min(p.x, q.x), hx = std::max(p.x, q.x), ly = std::min(p.y, q.y), hy = std::max(p.y, q.y);
        // A segment is clear of C when it lies wholly past one side by 5 units: x up to 295 or
        // from 405, or y up to 45 or from 405. The 1e-6 lets a segment lie exactly on that margin.
        const bool apart = hx < r.left - 5 + 1e-6 || lx > r.right + 5 - 1e-6 || hy < r.top - 5 + 1e-6 || ly > r.bottom + 5 - 1e-6;
        EXPECT_TRUE(apart) << "segment " << k << " keeps 5 units from C";
    }

    // Moving the start table routes the link again.
    const TDocPoint old = link->GetPoint(0);
    // Only A moves, by 50 down. The link follows because its start is attached to A, and the copy
    // in old shows that the start point changed.
    Drag(150, 150, 150, 200);
    EXPECT_NE(link->GetPoint(0), old);
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, MovingBothEndsCarriesBendPoints) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {400, 100, 500, 200});
    TCaseTable& c = AddTable("C", {100, 400, 200, 500});
    TLink& both = AddLink(a, b, {{150, 200}, {150, 300}, {450, 300}, {450, 200}});
    TLink& one = AddLink(a, c, {{100, 150}, {50, 150}, {50, 450}, {100, 450}});
    // The band ends at y = 250, above the bend points at 300, so neither link is enclosed and just
    // the two tables are selected.
    Drag(50, 50, 550, 250);  // a and b, not c
    ASSERT_EQ(Selected().size(), 2u);
    Drag(150, 150, 160, 170);
    // The move is +10 and +20 and both ends take part in it, so the bend at (150, 300) goes along
    // to (160, 320).
    EXPECT_EQ(both.GetPoint(1), (TDocPoint{160, 320}));
    EXPECT_EQ(both.GetPoint(2), (TDocPoint{460, 320}));
    EXPECT_EQ(one.GetPoint(1), (TDocPoint{50, 150})) << "a link with one end moved keeps its bend points";
    EXPECT_EQ(one.GetPoint(0), (TDocPoint{110, 170}));

    // The keyboard move reports the links of tables as well.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(both.GetPoint(1), (TDocPoint{161, 320}));
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, LinkPointEditingAndDelete) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {400, 100, 500, 200});
    // Points 0 and 3 sit on the tables' edges; 1 and 2 are the bends that can be dragged freely
    // and deleted.
    TLink& l = AddLink(a, b, {{200, 150}, {250, 300}, {350, 300}, {400, 150}});
    Press(300, 300);
    Release(300, 300);
    ASSERT_EQ(Selected(), std::vector<TGraphicalObject*>{&l});
    // From the select mode a point drag returns to it.
    Press(250, 300);
    EXPECT_EQ(Mode(), 1);
    Release(250, 310);
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(l.GetPoint(1), (TDocPoint{250, 310}));
    input.SetMode(13);
    EXPECT_EQ(Cursor(), Qt::PointingHandCursor);
    // Entering point editing makes the first point the current one.
    EXPECT_EQ(e.EditedLinkPoint, 0);

    // Dragging an inner point returns to point editing with that point current.
    Press(351, 301);
    EXPECT_EQ(Mode(), 1);
    MoveTo(360, 340);
    Release(360, 340);
    EXPECT_EQ(Mode(), 13);
    EXPECT_EQ(e.EditedLinkPoint, 2);  // framed by the painter
    EXPECT_EQ(l.GetPoint(2), (TDocPoint{360, 340}));
    const std::size_t before = States();
    Key(Qt::Key_Delete);
    ASSERT_EQ(l.GetPointCount(), 3);
    // With the bend gone, the link's end moves down from index 3 to 2, and the checks below use
    // the new index.
    EXPECT_EQ(l.GetPoint(2), (TDocPoint{400, 150}));
    EXPECT_EQ(States(), before + 1);

    // An end point is kept inside its object and is never deleted.
    Press(400, 150);
    // The mouse goes to x = 700, but the end may not leave b, so it stops at b's right edge, 500.
    MoveTo(700, 150);
    Release(700, 150);
    EXPECT_EQ(Mode(), 13);
    EXPECT_EQ(l.GetPoint(2), (TDocPoint{500, 150}));
    // The end point is current after the drag, so Delete is aimed at it and must leave all three
    // points. The same is then tried on the start point.
    Key(Qt::Key_Delete);
    EXPECT_EQ(l.GetPointCount(), 3);
    Press(200, 150);
    Release(200, 150);
    Key(Qt::Key_Delete);
    EXPECT_EQ(l.GetPointCount(), 3);
    ExpectSurvivesSaveAndLoad();

    // Delete outside point editing deletes the selection.
    input.SetMode(0);
    EXPECT_EQ(e.EditedLinkPoint, -1);
    Key(Qt::Key_Delete);
    // Only the address of l is used here, to look it up; the link must not be read after the
    // delete.
    EXPECT_EQ(d.Objects->IndexOf(&l), -1);
    EXPECT_TRUE(e.Selection.empty());
}

TEST_F(InputTest, WheelZoomsAndScrolls) {
    Wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(e.Scale, 0.75) << "forward zooms out";
    Wheel(-120, Qt::ControlModifier);
    // Two notches in one event still make one step: the scale went from 0.75 back to 1, and now to
    // 1.5.
    Wheel(-240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(e.Scale, 1.5) << "one step per event";
    // 60 / 120 is 0 in whole notches, and only a positive count zooms out, so this goes on from
    // 1.5 to 2.
    Wheel(60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(e.Scale, 2) << "less than a notch counts as zero and zooms in";

    e.SetScale(1);
    e.UpdateScrollRanges();
    // Scrolling does count the notches, at 5 each: two backward give 10, and one forward goes back
    // to 5.
    Wheel(-240);
    EXPECT_EQ(e.Vertical.position, 10);
    Wheel(120);
    EXPECT_EQ(e.Vertical.position, 5);
    Wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(e.Horizontal.position, 5);
    EXPECT_EQ(e.Vertical.position, 5);
}

TEST_F(InputTest, ZoomToolsZoomAboutThePoint) {
    input.SetMode(9);
    EXPECT_EQ(Cursor(), Qt::CrossCursor);
    Press(600, 400);
    Release(600, 400);
    EXPECT_DOUBLE_EQ(e.Scale, 1.5);
    EXPECT_EQ(Mode(), 9) << "the zoom tool stays";
    // The clicked point ends up in the middle of the window: 600 * 1.5 = 900 less half the width,
    // 400, is 500. Down it is 600 - 300 = 300.
    EXPECT_EQ(e.Horizontal.position, static_cast<int>(600 * 1.5 - 400));
    EXPECT_EQ(e.Vertical.position, static_cast<int>(400 * 1.5 - 300));
    input.SetMode(10);
    Press(10, 10);
    Release(10, 10);
    EXPECT_DOUBLE_EQ(e.Scale, 1);
}

TEST_F(InputTest, SpaceBarPansAndRestoresTheTool) {
    // Starts away from the border so that panning has room in both directions.
    e.Horizontal.position = 100;
    e.Vertical.position = 100;
    input.SetMode(4);
    Key(Qt::Key_Space);
    EXPECT_EQ(Mode(), 11);
    EXPECT_EQ(Cursor(), Qt::OpenHandCursor);
    Key(Qt::Key_Space, Qt::NoModifier, false, true);
    // A held key sends repeated releases too. Taking one for the real release would bring the
    // table tool back while the bar is still down.
    Key(Qt::Key_Space, Qt::NoModifier, true, true);  // auto-repeat
    EXPECT_EQ(Mode(), 11);
    Press(300, 300);
    EXPECT_EQ(Mode(), 12);
    EXPECT_EQ(Cursor(), Qt::ClosedHandCursor);
    // The document follows the hand, so the positions go the other way: the mouse moves -30 and
    // -40, and 100 becomes 130 and 140.
    MoveTo(270, 260);
    EXPECT_EQ(e.Horizontal.position, 130);
    EXPECT_EQ(e.Vertical.position, 140);
    Release(270, 260);
    // The bar is still held after the button goes up, so the mode is the open hand and not yet the
    // table tool.
    EXPECT_EQ(Mode(), 11);
    EXPECT_EQ(d.Objects->Count(), 0) << "the table tool did not fire";
    Key(Qt::Key_Space, Qt::NoModifier, true);
    EXPECT_EQ(Mode(), 4);
    EXPECT_EQ(Cursor(), Qt::ArrowCursor);

    // Space in the middle of a move is ignored, so the move ends normally.
    input.SetMode(0);
    // Scrolls back to the origin, so that (150, 150) in the window is again inside a table at
    // (100, 100).
    host.ScrollTo(0, 0);
    AddTable("A", {100, 100, 200, 200});
    Press(150, 150);
    // Switching the mode here would lose the move in progress, and the release would not close it.
    Key(Qt::Key_Space);
    EXPECT_EQ(Mode(), 7);
    Release(60, 60);
    EXPECT_EQ(Mode(), 0);
}

TEST_F(InputTest, ArrowKeysMoveResizeAndScroll) {
    // The table has the smallest size, 18 x 18, and touches the left border, so both limits can be
    // tried at once.
    TCaseTable& t = AddTable("T", {0, 10, 18, 28});
    Press(5, 20);
    Release(5, 20);
    // Shift resizes at the right and bottom edges. Left and Up would make 17 of the 18, so they do
    // nothing.
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    ExpectRect(t.GetRect(), {0, 10, 18, 28});
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    ExpectRect(t.GetRect(), {0, 10, 19, 29});

    const std::size_t before = States();
    Key(Qt::Key_Left, Qt::ControlModifier);
    ExpectRect(t.GetRect(), {0, 10, 19, 29});  // not across the border
    // With both modifiers Control wins: the table moves up by one and keeps its size.
    Key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ControlModifier);
    ExpectRect(t.GetRect(), {1, 9, 20, 28});
    // Three keys but two states, because the move stopped by the border recorded nothing.
    EXPECT_EQ(States(), before + 2) << "each move is recorded by the object itself";
    t.Locked = true;
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ExpectRect(t.GetRect(), {1, 9, 20, 28});
    EXPECT_FALSE(Key(Qt::Key_A, Qt::ControlModifier)) << "other Control keys go to the host";

    Key(Qt::Key_PageDown);
    // A page is the window's own size: 600 down here, and 800 across for End.
    EXPECT_EQ(e.Vertical.position, 600);
    Key(Qt::Key_End);
    EXPECT_EQ(e.Horizontal.position, 800);
    Key(Qt::Key_Home);
    // The first Home takes back the 800 and the second finds nothing left, so the position stays
    // at 0.
    Key(Qt::Key_Home);
    EXPECT_EQ(e.Horizontal.position, 0);
    // Without a modifier the arrows scroll by one unit, even with an object selected.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(e.Horizontal.position, 1);
    EXPECT_EQ(e.Vertical.position, 601);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(e.Vertical.position, 1);
    ExpectSurvivesSaveAndLoad();
}

TEST_F(InputTest, RightButtonSelectsOnlyWhenAllowed) {
    TCaseTable& t = AddTable("T", {100, 100, 200, 200});
    // By default both the press and the release return false, so the right button stays with the
    // host.
    EXPECT_FALSE(Press(150, 150, Qt::NoModifier, Qt::RightButton));
    EXPECT_FALSE(Release(150, 150, Qt::NoModifier, Qt::RightButton));
    EXPECT_TRUE(e.Selection.empty());
    EXPECT_EQ(Mode(), 0);
    e.AllowRMBSelect = true;
    Press(150, 150, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Mode(), 7);
    // Once allowed, the right button takes the same path as the left, moving included: +20 across.
    Release(170, 150, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{&t});
    ExpectRect(t.GetRect(), {120, 100, 220, 200});
}

TEST_F(InputTest, AFailingEditEndsThePressAndClosesItsUndoState) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseTable& b = AddTable("B", {400, 100, 500, 200});
    AddLink(a, b, {{200, 150}, {400, 150}});
    d.AutoRouteLinks = true;
    // Stands for any failure in the middle of a release: moving a has the link routed again, and
    // the routing begins with this callback.
    e.OnBeginTrace = [](TCaseEditor&) { throw ModelError("routing failed"); };
    Press(150, 150);
    // The error must reach the caller, but only after the mode is back to 0 and the undo state is
    // closed; otherwise the next edit would join the failed one.
    EXPECT_THROW(Release(180, 150), ModelError);
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(d.CurrentState(), nullptr) << "no undo state is left open";

    // The editor goes on: the next press starts a new move.
    e.OnBeginTrace = nullptr;
    d.AutoRouteLinks = false;
    Press(450, 150);
    EXPECT_EQ(Mode(), 7);
    Release(460, 150);
    ExpectRect(b.GetRect(), {410, 100, 510, 200});
}

TEST_F(InputTest, DraggedFeedbackIsADottedBlueOverlayUntilRelease) {
    // Paints the overlay alone on a fresh white picture, so whatever is not white comes from the
    // overlay.
    auto paint = [&] {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        input.PaintOverlay(p);
        return image;
    };
    // Counts pure blue pixels from x0 up to but not including x1; the comparison adds 1 or 0.
    auto blueOnRow = [](const QImage& image, int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += image.pixelColor(x, y) == QColor(0, 0, 255);
        return n;
    };
    Press(50, 50);
    const int overlays = host.overlays;
    MoveTo(150, 120);
    EXPECT_GT(host.overlays, overlays);
    QImage band = paint();
    // The edge is 100 pixels long. More than 20 blue ones show that it is drawn, and fewer than
    // 100 that it has gaps.
    EXPECT_GT(blueOnRow(band, 50, 50, 150), 20) << "the top edge";
    EXPECT_LT(blueOnRow(band, 50, 50, 150), 100) << "dotted, not solid";
    // Row 80 crosses the inside of the band, and 60 to 140 keeps clear of its sides at 50 and 150.
    EXPECT_EQ(blueOnRow(band, 80, 60, 140), 0) << "no fill";
    Release(150, 120);
    EXPECT_EQ(blueOnRow(paint(), 50, 0, 800), 0) << "gone after the release";

    // The link being drawn follows the mouse from its collected points.
    AddTable("A", {300, 300, 400, 400});
    input.SetMode(5);
    // The press is inside A, which starts the link; with no mouse position yet there is no line to
    // draw.
    Press(350, 350);
    EXPECT_EQ(blueOnRow(paint(), 350, 350, 600), 0) << "nothing before the mouse moves";
    MoveTo(600, 350);
    EXPECT_GT(blueOnRow(paint(), 350, 350, 600), 50);
}

TEST_F(InputTest, HiddenObjectsAreNeitherClickedNorBanded) {
    TCaseTable& a = AddTable("A", {100, 100, 200, 200});
    TCaseNote& n = AddNote({300, 160, 400, 200});
    e.SetMaskTables(true);
    Press(150, 150);
    EXPECT_EQ(Mode(), 8) << "a masked table is not there to be picked";
    // The band from (150, 150) encloses the note, so it is selected while the masked table under
    // the press point is passed over.
    MoveTo(450, 250);
    Release(450, 250);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{&n});
    e.SetMaskTables(false);
    // Hiding the layer has the same effect as the mask: the press goes through to empty space and
    // starts a band, which also clears the selection.
    d.Layers->DefaultLayer()->SetVisible(false);
    Press(150, 150);
    EXPECT_EQ(Mode(), 8);
    Release(150, 150);
    EXPECT_TRUE(Selected().empty());
    // Shown again, the same click finds the table, so hiding had not changed the object itself.
    d.Layers->DefaultLayer()->SetVisible(true);
    Press(150, 150);
    Release(150, 150);
    EXPECT_EQ(Selected(), std::vector<TGraphicalObject*>{&a});
}
