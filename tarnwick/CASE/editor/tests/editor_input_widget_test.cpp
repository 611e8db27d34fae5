// The editor window and its input together: events sent to the window's viewport draw a table
// with the table tool and move it with the mouse; the saved model reads back with it in place.
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/tests/expect_rect.h"
#include "tarnwick/CASE/table.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarnwick::model;
using tarnwick::model::testing::ExpectRect;

namespace {

// sendEvent delivers before it returns, so a test can check the result on its next line. As in
// Qt's own events, a move names no button, and buttons is the state after the event, hence
// NoButton for a release.
void SendMouse(QWidget& target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), target.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

}  // namespace

TEST(EditorWidgetInput, TableDrawnWithTheToolAndMovedWithTheMouseIsSaved) {
    CaseEditorWidget w;
    w.resize(500, 400);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget& view = *w.viewport();
    TDocument& d = w.Editor().Document();

    w.SetMode(4);
    // A press and release in place is enough: the table comes out 100 x 100 around the point, so
    // 200 - 50 gives the left edge 150.
    SendMouse(view, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, {200, 150}, Qt::NoButton);
    ASSERT_EQ(d.Objects->Count(), 1);
    auto* table = dynamic_cast<TCaseTable*>(d.Objects->At(0));
    ASSERT_TRUE(table);
    ExpectRect(table->GetRect(), {150, 100, 250, 200});
    EXPECT_EQ(w.Editor().Mode, 0);
    const QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(200, 100), QColor(Qt::black)) << "the table's top border is on the screen";

    // The release point decides the move, not the last mouse move: from (200, 150) to (260, 190)
    // is +60 and +40, which takes the corner (150, 100) to (210, 140).
    SendMouse(view, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, {230, 170}, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, {260, 190}, Qt::NoButton);
    ExpectRect(table->GetRect(), {210, 140, 310, 240});
    const QImage moved = view.grab().toImage();
    // x = 235 lies halfway between the left corner at 210 and the middle of the edge at 260, so no
    // handle of the selected table covers the pixel.
    EXPECT_EQ(moved.pixelColor(235, 140), QColor(Qt::black)) << "its top border, between the handles";
    EXPECT_EQ(moved.pixelColor(200, 100), QColor(Qt::white)) << "the old place is painted over";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("drawn.model");
    ASSERT_TRUE(w.SaveToFile(file));
    // A second widget reads the file, so the checks see only what was saved while the first table
    // is still there to compare with.
    CaseEditorWidget back;
    ASSERT_TRUE(back.LoadModelFile(file));
    ASSERT_EQ(back.Editor().Document().Objects->Count(), 1);
    auto* read = dynamic_cast<TCaseTable*>(back.Editor().Document().Objects->At(0));
    ASSERT_TRUE(read);
    ExpectRect(read->GetRect(), {210, 140, 310, 240});
    EXPECT_EQ(read->Name, table->Name);
    EXPECT_TRUE(read->Shadow);
}
