// model-view as a user runs it: the navigator's picture of the employee model (kept beside the test
// as an artifact), the usage errors, and the main window opening, switching tools and saving.
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/model_view_window.h"
#include "tarnwick/CASE/editor/navigator.h"

#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/graphical.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/table.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarnwick::model;

namespace {

// The shared model is only read through this path; a test that saves works on a copy or writes to
// a temporary directory.
const QString kEmployee = QStringLiteral(TESTDATA_DIR "/model/employee.model");

// Runs the tool as a separate process with its output passed through to the test's own. Failure to
// start, a crash and a run longer than 120 seconds all give -1, which no test expects, so none of
// them can pass for the tool's exit codes 0, 1 or 2.
int RunModelView(const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(MODEL_VIEW), arguments);
    if (!p.waitForFinished(120000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Exact match on opaque pure red, so a blended or antialiased pixel does not count. A coordinate
// outside the image also gives false, which is why the image size is asserted before pixels are
// expected not to be red.
bool Red(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); }

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the question box with `button` once it is up, for as long as it lives, remembering
// whether one came and its text.
struct Answer {
    // Must be a button the box really offers, since the one looked up is clicked without a null
    // check.
    QMessageBox::StandardButton button;
    bool asked = false;
    QString text;
    QTimer timer;
    explicit Answer(QMessageBox::StandardButton b) : button(b) {
        // The timer has to fire inside the modal box's own event loop, because the call that
        // raised the box does not return until it is answered. The connection ends with the timer,
        // a member, so the captured this cannot outlive the object.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No modal widget, or one that is not a message box: leave it and look again at the
            // next tick.
            if (!box) return;
            // Recorded before the click, which closes the box.
            asked = true;
            text = box->text() + " " + box->informativeText();
            box->button(button)->click();
        });
        timer.start(10);
    }
};

}  // namespace

TEST(ModelView, WritesTheNavigatorsPictureWithTheRedFrame) {
    // An editor of 720 pixels over the 7200-unit document: the frame is 719 x 96/7200 pixels, cut,
    // from the navigator's client corner (2, 2).
    struct Case {
        const char* file;
        const char* scale;
        // Side of the square frame in whole pixels: 719 x 96 / 7200 = 9.59, cut to 9. At scale 0.5
        // the editor covers twice as much of the document, so 719 x 192 / 7200 = 19.17, cut to 19.
        int frame;
    };
    for (const Case& c : {Case{"employee-navigator.png", "1", 9}, Case{"employee-navigator-half.png", "0.5", 19}}) {
        SCOPED_TRACE(c.file);
        const QString out = QStringLiteral(ARTIFACT_DIR "/") + c.file;
        ASSERT_EQ(RunModelView({"--navigator", out, "--scale", c.scale, kEmployee}), 0);
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(100, 100));
        // The last red pixel, inclusive: 2 + 9 - 1 = 10 at scale 1, and 20 at half scale.
        const int last = 2 + c.frame - 1;
        for (auto [x, y] : {std::pair{2, 2}, {last, 2}, {2, last}, {last, last}}) EXPECT_TRUE(Red(image, x, y)) << x << "," << y;
        // One pixel further right or down must already be clear, which pins the frame's size and
        // not just its presence.
        EXPECT_FALSE(Red(image, last + 1, 2));
        EXPECT_FALSE(Red(image, 2, last + 1));
        EXPECT_FALSE(Red(image, 50, 50));
    }
    // With the picture of the editor in the same run.
    const QString png = QStringLiteral(ARTIFACT_DIR "/employee-both.png"), nav = QStringLiteral(ARTIFACT_DIR "/employee-both-nav.png");
    EXPECT_EQ(RunModelView({"--png", png, "--navigator", nav, "--short-view", kEmployee}), 0);
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_FALSE(QImage(nav).isNull());
}

TEST(ModelView, RefusesBadUseAndReportsUnreadableModels) {
    EXPECT_EQ(RunModelView({}), 2);
    // The model is readable, but no picture is asked for, so this counts as a usage error.
    EXPECT_EQ(RunModelView({"--scale", "2", kEmployee}), 2);
    EXPECT_EQ(RunModelView({"--navigator", "/tmp/x.png", "--scale", "0", kEmployee}), 2);
    QTemporaryDir dir;
    // Here the arguments are in order and only the model is missing, hence 1 instead of 2, and no
    // picture may be left behind.
    EXPECT_EQ(RunModelView({"--navigator", dir.filePath("n.png"), dir.filePath("missing.model")}), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("n.png")));
}

TEST(ModelView, TheWindowOpensEditsAndSavesAModel) {
    QTemporaryDir dir;
    ModelViewWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.Open(kEmployee));
    EXPECT_EQ(window.Navigator().CaseEditor(), &window.Editor());
    // Kept to compare with the count after saving and reloading.
    const int objects = window.Editor().Editor().Document().Objects->Count();
    EXPECT_GT(objects, 0);

    // Tool actions are looked up by the mode number they set; a number without an action, such as
    // 1 below, gives null.
    window.ToolAction(4)->trigger();
    EXPECT_EQ(window.Editor().Editor().Mode, 4);
    window.ToolAction(0)->trigger();
    EXPECT_EQ(window.Editor().Editor().Mode, 0);
    EXPECT_EQ(window.ToolAction(1), nullptr);
    window.Editor().ZoomIn();
    EXPECT_DOUBLE_EQ(window.Editor().Scale(), 1.5);

    const QString saved = dir.filePath("saved.model");
    ASSERT_TRUE(window.SaveTo(saved));
    // Saving under a new name makes that the window's current file.
    EXPECT_EQ(window.FileName(), saved);
    ModelViewWindow again;
    ASSERT_TRUE(again.Open(saved));
    EXPECT_EQ(again.Editor().Editor().Document().Objects->Count(), objects);

    // A failure shows a message box that leaves the window working.
    EXPECT_FALSE(window.Open(dir.filePath("missing.model")));
    // Open has already returned false, so the box does not block; it is found as a child of the
    // window while events are processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<QMessageBox*>() != nullptr; }));
    EXPECT_EQ(window.FileName(), saved);
    window.close();
}

TEST(ModelView, QuittingWithUnsavedChangesAsksFirst) {
    QTemporaryDir dir;
    // A copy, because the Save answer below overwrites the file.
    const QString file = dir.filePath("employee.model");
    ASSERT_TRUE(QFile::copy(kEmployee, file));
    const QByteArray original = Bytes(file);
    ModelViewWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.Open(file));
    EXPECT_EQ(window.QuitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    const auto actions = window.findChildren<QAction*>();
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [](const QAction* a) {
        return a->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    }));

    // Nothing changed: quitting asks nothing.
    {
        ModelViewWindow unchanged;
        unchanged.show();
        ASSERT_TRUE(unchanged.Open(file));
        // Should a box come after all, it is answered, so the test fails on asked instead of
        // hanging.
        Answer none(QMessageBox::Discard);
        unchanged.QuitAction()->trigger();
        EXPECT_FALSE(none.asked);
        EXPECT_FALSE(unchanged.isVisible());
    }

    TDocument& d = window.Editor().Editor().Document();
    TGraphicalObject& moved = *d.Objects->Object(0);
    const TDocRect before = moved.GetRect();
    // Nine steps of 10 add up to the 90 units checked after Cancel and again after reloading.
    for (int i = 0; i < 9; ++i) moved.MoveBy(10, 0);
    // Renders the editor at once. The moves went straight to the object, not through the editor,
    // yet the window must now show as modified.
    window.Editor().grab();
    EXPECT_TRUE(window.isWindowModified());

    // Cancel keeps the window, the edits and the file as it was.
    {
        Answer cancel(QMessageBox::Cancel);
        window.QuitAction()->trigger();
        EXPECT_TRUE(cancel.asked);
        EXPECT_TRUE(cancel.text.contains("unsaved changes")) << cancel.text.toStdString();
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(moved.GetRect().left, before.left + 90);
    EXPECT_EQ(Bytes(file), original);

    // Closing the window asks too; Save writes the edits and closes.
    {
        Answer save(QMessageBox::Save);
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(save.asked);
    }
    EXPECT_FALSE(window.isVisible());
    ModelViewWindow again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_EQ(again.Editor().Editor().Document().Objects->Object(0)->GetRect().left, before.left + 90);
    EXPECT_FALSE(again.isWindowModified());

    // Discard closes without writing.
    again.Editor().Editor().Document().Objects->Object(0)->MoveBy(5, 0);
    // Read after the move but before closing, so it holds the state from the earlier Save.
    const QByteArray saved = Bytes(file);
    {
        Answer discard(QMessageBox::Discard);
        again.show();
        EXPECT_TRUE(again.close());
        EXPECT_TRUE(discard.asked);
    }
    EXPECT_EQ(Bytes(file), saved);
}

TEST(ModelView, TheWindowGivesThePainterTheKeyIcons) {
    ModelViewWindow window;
    const QList<QImage> icons = window.Editor().KeysImgList();
    ASSERT_EQ(icons.size(), 10);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(icons[i].size(), QSize(12, 12)) << i;
    // Slot 8 is deliberately checked as empty, so code indexing this list must cope with a null
    // image there.
    EXPECT_TRUE(icons[8].isNull());
    EXPECT_EQ(icons[9].size(), QSize(12, 12));
    EXPECT_NE(icons[0], icons[9]);
    EXPECT_NE(icons[0], icons[1]);

    // The view's toggle switches the document's key icons (and is a change to save).
    ASSERT_TRUE(window.Open(kEmployee));
    TDocument& d = window.Editor().Editor().Document();
    EXPECT_FALSE(window.KeyIconsAction()->isChecked());
    window.KeyIconsAction()->trigger();
    // The toggle sets both bits of the mask, 0x10 and 0x20, and clears both when triggered again.
    EXPECT_EQ(d.TableOptions & 0x30, 0x30u);
    EXPECT_TRUE(d.Changed);
    window.KeyIconsAction()->trigger();
    EXPECT_EQ(d.TableOptions & 0x30, 0u);
    d.ClearChanged();
}

TEST(ModelView, TheLinkPointsToolDeletesALinksInnerPoint) {
    ModelViewWindow window;
    // A fixed size large enough for the clicks below, which reach x = 350 and y = 300, to land
    // inside the viewport.
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CaseEditorWidget& w = window.Editor();
    TDocument& d = w.Editor().Document();
    // The document's list takes ownership; the returned pointer stays usable only while the table
    // remains in that list.
    auto table = [&](const std::string& name, TDocRect r) {
        auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
        TCaseTable& ref = *t;
        d.Objects->AddLast(std::move(t));
        return &ref;
    };
    TCaseTable* a = table("A", {100, 100, 200, 200});
    TCaseTable* b = table("B", {400, 100, 500, 200});
    auto link = std::make_unique<TGeneralLink>(d.Objects.get(), &d, d.Objects.get());
    TLink& l = *link;
    d.Objects->AddLast(std::move(link));
    // The ends lie on A's right edge and B's left edge; the two inner points dip to y = 300, clear
    // of both tables.
    l.Place({{200, 150}, {250, 300}, {350, 300}, {400, 150}}, a, b, true);
    w.viewport()->update();
    QWidget& view = *w.viewport();
    // Halfway along the segment from (250, 300) to (350, 300), so it hits the link and neither
    // table. The clicks treat viewport pixels as document units.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    ASSERT_EQ(w.Editor().Selection.size(), 1u);

    QAction* points = window.ToolAction(13);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->text(), QStringLiteral("Link points"));
    points->trigger();
    EXPECT_EQ(w.Editor().Mode, 13);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(350, 300));
    EXPECT_EQ(w.Editor().Mode, 13);
    // Points count from 0, so (350, 300) is point 2.
    EXPECT_EQ(w.Editor().EditedLinkPoint, 2);
    EXPECT_TRUE(points->isChecked());
    QTest::keyClick(&w, Qt::Key_Delete);
    // Removing point 2 leaves three points, and the end at (400, 150) moves down from index 3 to
    // 2.
    ASSERT_EQ(l.GetPointCount(), 3);
    EXPECT_EQ(l.GetPoint(1), (TDocPoint{250, 300}));
    EXPECT_EQ(l.GetPoint(2), (TDocPoint{400, 150}));
    // The widget names its clipboard format.
    EXPECT_TRUE(CaseEditorWidget::ClipboardFormat().contains(QStringLiteral("CF_Case_Editor")));
    window.grab().save(QStringLiteral(ARTIFACT_DIR "/link_points.png"));
    // Closing with changes would raise the question box, and no Answer is running here to reply to
    // it.
    d.ClearChanged();
    window.close();
}
