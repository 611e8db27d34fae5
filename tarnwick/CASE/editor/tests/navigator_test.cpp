// The navigator beside an editor: the fit, the red frame, a click outside the frame to jump, frame
// dragging clamped by the editor's scroll range, the occupied area, masks, and the pair detaching
// when either is destroyed.
#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/navigator.h"
#include "tarnwick/CASE/grid_layout.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick::model;

namespace {

constexpr int kClient = 720;
// The navigator's frame line is 2 pixels wide: its client starts at (2, 2).
const QPoint kClientOrigin(2, 2);

// An editor showing kClient pixels square, with its navigator of 100 x 100 (96 x 96 inside).
struct Pair {
    std::unique_ptr<CaseEditorWidget> editor = std::make_unique<CaseEditorWidget>();
    std::unique_ptr<CaseNavigator> navigator = std::make_unique<CaseNavigator>();

    Pair() {
        editor->setFrameShape(QFrame::NoFrame);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->resize(kClient, kClient);
        navigator->resize(100, 100);
        navigator->SetCaseEditor(editor.get());
        editor->show();
        navigator->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
        navigator->Refresh();
        Picture();
    }
    TDocument& Document() { return editor->Editor().Document(); }
    // Paints the navigator now.
    QImage Picture() { return navigator->grab().toImage(); }
    void Press(QPoint client) { QTest::mousePress(navigator.get(), Qt::LeftButton, {}, client + kClientOrigin); }
    void Move(QPoint client) { QTest::mouseMove(navigator.get(), client + kClientOrigin); }
    void Release(QPoint client) { QTest::mouseRelease(navigator.get(), Qt::LeftButton, {}, client + kClientOrigin); }
};

TCaseTable& AddTable(TDocument& d, TDocRect r, std::uint32_t background) {
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, "T" + std::to_string(d.Objects->Count()), r);
    t->BkColor = background;
    TCaseTable& ref = *t;
    d.Objects->AddLast(std::move(t));
    return ref;
}

bool Red(const QImage& image, QPoint client) { return image.pixelColor(client + kClientOrigin) == QColor(255, 0, 0); }

}  // namespace

TEST(Navigator, FitsTheDocumentAndFramesTheEditorsView) {
    Pair pair;
    EXPECT_EQ(pair.navigator->contentsRect().size(), QSize(96, 96));
    EXPECT_DOUBLE_EQ(pair.navigator->NavScale(), 96.0 / 7200);
    // (719 document units) x 96/7200, cut
    EXPECT_EQ(pair.navigator->Frame(), QRect(0, 0, 9, 9));
    const QImage image = pair.Picture();
    for (QPoint p : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 8), QPoint(8, 8), QPoint(4, 0)}) EXPECT_TRUE(Red(image, p)) << p.x() << "," << p.y();
    EXPECT_FALSE(Red(image, {9, 0}));
    EXPECT_FALSE(Red(image, {4, 4}));

    // The frame follows the editor's scrolling and zoom.
    pair.editor->ScrollToDocPoint(QPointF(3000, 1500));
    pair.Picture();
    EXPECT_EQ(pair.navigator->Frame().topLeft(), QPoint(40, 20));
    pair.editor->SetScale(0.5);
    pair.Picture();
    EXPECT_EQ(pair.navigator->Frame().size(), QSize(19, 19));
}

TEST(Navigator, AClickOutsideJumpsAndDraggingStopsAtTheScrollRange) {
    Pair pair;
    TCaseEditor& e = pair.editor->Editor();
    // The frame's centre lands on the clicked point: 48 x 75 less 4 x 75 document units.
    pair.Press({48, 48});
    EXPECT_EQ(e.Horizontal.position, 3300);
    EXPECT_EQ(e.Vertical.position, 3300);
    pair.Release({48, 48});
    pair.Picture();
    EXPECT_EQ(pair.navigator->Frame(), QRect(44, 44, 9, 9));

    // Dragging the frame far right: the editor stops at its range, the frame follows the mouse.
    pair.Press({46, 46});
    pair.Move({96, 46});
    EXPECT_EQ(e.Horizontal.position, 7200 - kClient);
    EXPECT_EQ(e.Vertical.position, 3300);
    pair.Picture();
    EXPECT_EQ(pair.navigator->Frame().left(), 94);
    // A move to the same point changes nothing.
    pair.Move({96, 46});
    EXPECT_EQ(pair.navigator->Frame().left(), 94);
    pair.Release({96, 46});
    pair.Picture();
    EXPECT_EQ(pair.navigator->Frame().left(), (7200 - kClient) * 96 / 7200);
}

TEST(Navigator, OccupiedAreaMasksAndAnEmptyDocument) {
    Pair pair;
    TDocument& d = pair.Document();
    const std::uint32_t green = 0x0000FF00;
    AddTable(d, {1000, 1000, 2000, 1500}, green);
    auto note = TCaseNote::CreateNew(d.Objects.get(), &d, "note", {2500, 1600, 3000, 2000});
    note->BkColor = 0x00FF0000;  // blue
    d.Objects->AddLast(std::move(note));
    pair.navigator->SetDrawOccupiedArea(true);
    EXPECT_EQ(pair.navigator->ExtentWidth(), 2000);
    EXPECT_EQ(pair.navigator->ExtentHeight(), 1000);
    EXPECT_EQ(pair.navigator->Origin(), (TDocPoint{1000, 1000}));
    QImage image = pair.Picture();
    // The width limits: 96 pixels for 2000 units.
    EXPECT_DOUBLE_EQ(pair.navigator->NavScale(), 96.0 / 2000);
    EXPECT_EQ(image.pixelColor(QPoint(20, 10) + kClientOrigin), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(QPoint(85, 35) + kClientOrigin), QColor(0, 0, 255));

    // A click centres the editor's view on the clicked document point (2000, 1500).
    pair.Press({48, 24});
    pair.Release({48, 24});
    const TDocPoint centre = pair.editor->Editor().ClientToDoc(kClient / 2, kClient / 2);
    EXPECT_NEAR(centre.x, 2000, 25);
    EXPECT_NEAR(centre.y, 1500, 25);

    // Masked tables are left out here too.
    pair.editor->SetMaskTables(true);
    image = pair.Picture();
    EXPECT_EQ(image.pixelColor(QPoint(20, 10) + kClientOrigin), pair.navigator->palette().color(QPalette::Base));
    EXPECT_EQ(image.pixelColor(QPoint(85, 35) + kClientOrigin), QColor(0, 0, 255));

    // Nothing visible: no extent, only the frame is drawn and a click does nothing.
    pair.editor->RecreateDocument();
    pair.navigator->Refresh();
    EXPECT_EQ(pair.navigator->ExtentWidth(), 0);
    const QRect frame = pair.navigator->Frame();
    image = pair.Picture();
    EXPECT_TRUE(Red(image, frame.topLeft()));
    EXPECT_EQ(image.pixelColor(QPoint(60, 60) + kClientOrigin), pair.navigator->palette().color(QPalette::Base));
}

TEST(Navigator, TheLastOfTwoThousandTablesIsReachedByScrollingAndByTheNavigator) {
    Pair pair;
    TDocument& d = pair.Document();
    const int count = 2000;
    const GridLayout grid(count, 1);
    const auto [width, height] = grid.DocumentSize(d.Width, d.Height);
    d.SetSize(width, height);
    for (int i = 0; i < count; ++i) AddTable(d, grid.Box(i), 0x00FFFFFF);
    const TDocRect last = grid.Box(count - 1);
    ASSERT_GT(last.bottom, 7200);
    TCaseEditor& e = pair.editor->Editor();
    const auto shown = [&](const TDocRect& r) {
        const auto [l, t] = e.DocToClient({r.left, r.top});
        const auto [rr, b] = e.DocToClient({r.right, r.bottom});
        return l >= 0 && t >= 0 && rr < kClient && b < kClient;
    };
    EXPECT_FALSE(shown(last));

    // Page Down and End until the view stops: the last table is in the window.
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(pair.editor.get(), Qt::Key_PageDown);
        QTest::keyClick(pair.editor.get(), Qt::Key_End);
    }
    EXPECT_EQ(e.Horizontal.position, width - kClient);
    EXPECT_EQ(e.Vertical.position, height - kClient);
    EXPECT_TRUE(shown(last));

    // Back at the top-left, a click on the last table in the navigator brings it into view.
    pair.editor->ScrollToDocPoint(QPointF(0, 0));
    pair.editor->grab();  // the editor's paint refreshes the navigator
    pair.Picture();
    EXPECT_EQ(pair.navigator->ExtentWidth(), width);
    EXPECT_EQ(pair.navigator->ExtentHeight(), height);
    const QPoint at = pair.navigator->DocToNav({(last.left + last.right) / 2, (last.top + last.bottom) / 2});
    EXPECT_TRUE(QRect(0, 0, 96, 96).contains(at)) << at.x() << "," << at.y();
    pair.Press(at);
    pair.Release(at);
    EXPECT_TRUE(shown(last));
    pair.Picture();
    EXPECT_TRUE(pair.navigator->Frame().contains(at));
}

TEST(Navigator, EditorAndNavigatorForgetEachOther) {
    {
        CaseNavigator alone;
        alone.resize(100, 100);
        const QImage image = alone.grab().toImage();
        EXPECT_EQ(image.pixelColor(QPoint(0, 0) + kClientOrigin), alone.palette().color(QPalette::Base));
        EXPECT_EQ(alone.Frame(), QRect(0, 0, 0, 0));
        QTest::mousePress(&alone, Qt::LeftButton, {}, QPoint(50, 50));
    }
    Pair pair;
    const QRect frame = pair.navigator->Frame();
    pair.editor.reset();
    EXPECT_EQ(pair.navigator->CaseEditor(), nullptr);
    const QImage image = pair.Picture();
    EXPECT_TRUE(Red(image, frame.topLeft()));
    pair.Press({50, 50});

    Pair second;
    second.navigator.reset();
    EXPECT_EQ(second.editor->Navigator(), nullptr);
    second.editor->grab();

    // A navigator moved to another editor leaves the first one.
    Pair third;
    CaseEditorWidget other;
    third.navigator->SetCaseEditor(&other);
    EXPECT_EQ(third.editor->Navigator(), nullptr);
    EXPECT_EQ(other.Navigator(), third.navigator.get());
}
