// The editor window: the shared picture's lifetime and growth, scroll bars in step with the
// editor's numbers, the zoom slots and their signals, failures reported by a signal, arrow keys
// inside a dialog.
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/tests/application_environment.h"
#include "tarnwick/CASE/table.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using namespace tarnwick::model;

namespace {

// TESTDATA_DIR has to be defined by the build as a string literal, since it is joined to the path
// at compile time.
const QString kEmployee = QStringLiteral(TESTDATA_DIR "/model/employee.model");

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which the caller has to check.
std::string ReadFile(const QString& name) {
    std::ifstream in(name.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when the test loads it.
void WriteFile(const QString& name, const std::string& bytes) {
    std::ofstream(name.toStdString(), std::ios::binary) << bytes;
}

}  // namespace

TEST(EditorSurface, SharedByTheEditorsAndGrownForALargerWindow) {
    // The counts below are absolute, so no editor widget or lease from another test may still be
    // alive here.
    ASSERT_EQ(EditorSurfaceLease::UseCount(), 0);
    auto first = std::make_unique<CaseEditorWidget>();
    auto second = std::make_unique<CaseEditorWidget>();
    EXPECT_EQ(EditorSurfaceLease::UseCount(), 2);
    const QSize desktop = VirtualDesktopSize();
    EXPECT_FALSE(desktop.isEmpty());

    // The second editor paints after the first is gone.
    first.reset();
    EXPECT_EQ(EditorSurfaceLease::UseCount(), 1);
    second->resize(300, 200);
    second->Editor().Document().Objects->AddLast(
        TCaseTable::CreateNew(second->Editor().Document().Objects.get(), &second->Editor().Document(), "T", {10, 10, 110, 60}));
    const QImage picture = second->grab().toImage();
    // x = 60 is the middle of the table's top edge. The grab covers the whole widget, so the
    // frame's width is added to the document's y of 10.
    EXPECT_EQ(picture.pixelColor(60, 10 + second->frameWidth()), QColor(Qt::black));

    // A window wider than every screen together grows the picture instead of cutting it.
    second->resize(desktop.width() + 200, 100);
    const QImage wide = second->grab().toImage();
    // This pixel lies 100 beyond the desktop's width, where a picture of the original size would
    // have nothing to show.
    EXPECT_EQ(wide.pixelColor(desktop.width() + 100, 50), QColor(Qt::white));
    {
        // The probe holds a lease of its own. It allows the grown size to be read, and it keeps
        // the picture alive when the last widget goes, so the count drops to 1 and not to 0.
        EditorSurfaceLease probe;
        EXPECT_GE(probe.Size().width(), desktop.width() + 100);
        second.reset();
        EXPECT_EQ(EditorSurfaceLease::UseCount(), 1);
    }
    // The last one gone frees the picture; the next editor starts at the desktop's size again.
    EXPECT_EQ(EditorSurfaceLease::UseCount(), 0);
    // The temporary lease ends with this statement, so it leaves no use behind.
    EXPECT_EQ(EditorSurfaceLease().Size(), desktop);

    NavigatorSurface navigator;
    EXPECT_EQ(navigator.Size(), PrimaryScreenSize());
    // Asking for a picture 5 pixels higher than the screen gives one of that height instead of
    // cutting it.
    EXPECT_EQ(navigator.Picture(QSize(10, PrimaryScreenSize().height() + 5)).height(), PrimaryScreenSize().height() + 5);
}

TEST(EditorWidget, ScrollBarsFollowTheEditorsNumbers) {
    CaseEditorWidget w;
    w.resize(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TCaseEditor& e = w.Editor();
    EXPECT_EQ(e.ClientWidth, w.viewport()->width());
    // The range is the last position, one less than the scaled document: 7200 gives 7199, and at
    // scale 1.5 the 10800 gives 10799.
    EXPECT_EQ(e.Horizontal.range, 7199);
    EXPECT_EQ(e.Vertical.range, 7199);
    QScrollBar& h = *w.horizontalScrollBar();
    QScrollBar& v = *w.verticalScrollBar();
    // The bar stops one window short of the document's end, so its maximum depends on the viewport
    // and must follow each resize.
    EXPECT_EQ(h.maximum(), 7200 - w.viewport()->width());
    EXPECT_EQ(v.maximum(), 7200 - w.viewport()->height());
    EXPECT_TRUE(h.hasTracking());

    w.SetScale(1.5);
    // The two bars turn 1.5 into different whole steps, 1 across and 2 down. At 0.5 both still
    // step by 1, since a step of 0 would stop the arrows.
    EXPECT_EQ(h.singleStep(), 1);
    EXPECT_EQ(v.singleStep(), 2);
    EXPECT_EQ(e.Horizontal.range, 10799);
    w.SetScale(0.5);
    EXPECT_EQ(h.singleStep(), 1);
    EXPECT_EQ(v.singleStep(), 1);
    w.SetScale(1);

    // Moving a scroll bar moves the editor's view; the editor's positions move the bars.
    h.setValue(500);
    EXPECT_EQ(e.Horizontal.position, 500);
    EXPECT_DOUBLE_EQ(e.ClientToDoc(0, 0).x, 500);
    // The axes are limited separately: x goes past the end and stops at the maximum, while y = 250
    // is reached exactly.
    w.ScrollToDocPoint(QPointF(100000, 250));
    EXPECT_EQ(h.value(), h.maximum());
    EXPECT_EQ(e.Horizontal.position, h.maximum());
    EXPECT_EQ(v.value(), 250);
    w.CenterOnPoint(QPointF(1000, 1000));
    EXPECT_EQ(h.value(), 1000 - w.viewport()->width() / 2);

    // A wider window follows: the client size and the bars' maximum.
    w.resize(600, 300);
    // The client size is checked only after pending events, the resize among them, have been
    // handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(e.ClientWidth, w.viewport()->width());
    EXPECT_EQ(h.maximum(), 7200 - w.viewport()->width());
    w.SetDocumentWidth(1000);
    EXPECT_EQ(e.Horizontal.range, 999);
    EXPECT_EQ(h.maximum(), 1000 - w.viewport()->width());

    // A huge document (a damaged file) at the highest zoom stays inside the numbers.
    w.SetDocumentWidth(2000000000);
    w.SetScale(16);
    // 2000000000 * 16 does not fit an int, so the range is held at 2147483646, one below the
    // largest int.
    EXPECT_EQ(e.Horizontal.range, 2147483646);
    w.ScrollToDocPoint(QPointF(1e12, 0));
    EXPECT_EQ(h.value(), h.maximum());
}

TEST(EditorWidget, ZoomSlotsStepThroughTheTableAndSignal) {
    CaseEditorWidget w;
    QSignalSpy scale(&w, &CaseEditorWidget::scaleChanged);
    QSignalSpy repainted(&w, &CaseEditorWidget::repainted);
    const double in[] = {1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (double s : in) {
        w.ZoomIn();
        EXPECT_DOUBLE_EQ(w.Scale(), s);
    }
    EXPECT_EQ(scale.count(), 16);
    // At the top step a further zoom changes nothing and sends no signal, so the count stays at
    // 16.
    w.ZoomIn();
    EXPECT_EQ(scale.count(), 16);
    EXPECT_EQ(w.Editor().Horizontal.range, 7200 * 16 - 1);

    w.SetScale(1);
    scale.clear();
    for (double s : {0.75, 0.5, 0.25, 0.1}) {
        w.ZoomOut();
        EXPECT_DOUBLE_EQ(w.Scale(), s);
    }
    w.ZoomOut();
    EXPECT_EQ(scale.count(), 4);
    EXPECT_DOUBLE_EQ(scale.last().at(0).toDouble(), 0.1);

    w.SetScale(0.3);
    // 0.3 is accepted although it is not one of the steps; zooming in then goes to the next larger
    // step, 0.5.
    w.ZoomIn();
    EXPECT_DOUBLE_EQ(w.Scale(), 0.5);
    scale.clear();
    // A difference of 1e-7 counts as the same scale, so no signal is sent.
    w.SetScale(0.5 + 1e-7);
    EXPECT_EQ(scale.count(), 0);

    // A scale outside the table's span is refused and reported; the widget goes on working.
    QSignalSpy failed(&w, &CaseEditorWidget::failed);
    // The refusal arrives as the failed signal, not as an exception, and the scale stays as it
    // was.
    w.SetScale(0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_DOUBLE_EQ(w.Scale(), 0.5);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Showing the window paints too; clearing the spy leaves only the repaint caused by the zoom
    // to be counted.
    repainted.clear();
    w.ZoomIn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return repainted.count() > 0; }));
}

TEST(EditorWidget, ADamagedModelIsReportedAndTheWidgetStaysUsable) {
    QTemporaryDir dir;
    const std::string good = ReadFile(kEmployee);
    // Guards the cut-short case: with the sample unreadable, half of an empty string would be
    // written nowhere and would test the wrong thing.
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing", ""},
        {"not a model", "PK\x03\x04 not a model at all"},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    CaseEditorWidget w;
    QSignalSpy failed(&w, &CaseEditorWidget::failed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        // Empty bytes stand for a file that is never created, so the first case fails on a missing
        // file and not on an empty one.
        if (!c.bytes.empty()) WriteFile(file, c.bytes);
        failed.clear();
        EXPECT_FALSE(w.LoadModelFile(file));
        // Must be fatal, because the next line reads the first signal's argument.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_FALSE(failed.first().at(0).toString().isEmpty());
    }
    QSignalSpy recreated(&w, &CaseEditorWidget::afterRecreateDocument);
    EXPECT_TRUE(w.LoadModelFile(kEmployee));
    // Three failed loads came before in the same widget; the good one still succeeds and announces
    // its new document once.
    EXPECT_EQ(recreated.count(), 1);
    EXPECT_GT(w.Editor().Document().Objects->Count(), 0);

    // Saving where no file can be written is reported too.
    failed.clear();
    EXPECT_FALSE(w.SaveToFile(dir.filePath("no/such/folder/m.model")));
    EXPECT_EQ(failed.count(), 1);
    const QString saved = dir.filePath("again.model");
    EXPECT_TRUE(w.SaveToFile(saved));
    CaseEditorWidget other;
    EXPECT_TRUE(other.LoadModelFile(saved));
    EXPECT_EQ(other.Editor().Document().Objects->Count(), w.Editor().Document().Objects->Count());
}

TEST(EditorWidget, SettingsAndCursorsAHostGives) {
    CaseEditorWidget w;
    EXPECT_EQ(w.TriangleWidth(), 17);
    EXPECT_EQ(w.TriangleHalfHeight(), 5);
    EXPECT_EQ(w.TblHeaderStartColor(), QColor(192, 192, 192));
    EXPECT_EQ(w.TblHeaderStopColor(), QColor(255, 255, 255));
    EXPECT_EQ(w.MaximalDescriptionLength(), 50);
    w.setProperty("MaximalDescriptionLength", 20);
    EXPECT_EQ(w.Editor().Document().MaximalDescriptionLength, 20);
    w.setProperty("TblHeaderStartColor", QColor(1, 2, 3));
    // The editor keeps red in the lowest byte, so QColor(1, 2, 3) is stored as 0x030201.
    EXPECT_EQ(w.Editor().TblHeaderStartColor, 0x030201u);
    w.setProperty("ShortView", true);
    EXPECT_TRUE(w.Editor().Document().ShortView);

    EXPECT_EQ(w.ModeCursor(9).shape(), Qt::CrossCursor);
    EXPECT_EQ(w.ModeCursor(11).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(w.ModeCursor(12).shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(w.ModeCursor(13).shape(), Qt::PointingHandCursor);
    w.SetModeCursor(13, QCursor(Qt::SizeAllCursor));
    EXPECT_EQ(w.ModeCursor(13).shape(), Qt::SizeAllCursor);

    QFont font("DejaVu Sans", 12);
    font.setBold(true);
    font.setItalic(true);
    // New objects take their font from the widget's own, with bold turned into weight 700.
    w.setFont(font);
    const LogFont f = w.NewObjectFont();
    EXPECT_EQ(f.FaceName(), "DejaVu Sans");
    EXPECT_EQ(f.PointSize(), 12);
    EXPECT_EQ(f.Weight(), 700);
    EXPECT_TRUE(f.Italic());
    EXPECT_FALSE(f.Underline());
}

namespace {

// Counts the key presses that reach the dialog itself.
class KeyCounter : public QObject {
public:
    int presses = 0;
    // Returning false lets the event go on, so the filter only watches. Qt passes a key that a
    // child ignores up to its parent, where it is counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

}  // namespace

TEST(EditorWidget, ArrowKeysStayWithTheEditorInsideADialog) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* editor = new CaseEditorWidget(&dialog);
    // Gives the focus a second place to go; in a dialog with the editor alone, the focus checks
    // could not fail.
    auto* button = new QPushButton("OK", &dialog);
    layout->addWidget(editor);
    layout->addWidget(button);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(editor->focusPolicy(), Qt::StrongFocus);
    editor->setFocus();
    KeyCounter counter;
    dialog.installEventFilter(&counter);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) QTest::keyClick(editor, key);
    EXPECT_TRUE(editor->hasFocus());
    // Zero presses shows that the editor accepted all four arrows itself.
    EXPECT_EQ(counter.presses, 0);
    // Tab still leaves the editor.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
}
