// model-view as a user runs it: the navigator's picture of the employee model (kept beside the test
// as an artifact), the usage errors, and the main window opening, switching tools and saving.
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/model_view_window.h"
#include "tarnwick/CASE/editor/navigator.h"

#include <QAction>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarnwick::model;

namespace {

const QString kEmployee = QStringLiteral(TESTDATA_DIR "/model/employee.model");

int RunModelView(const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(MODEL_VIEW), arguments);
    if (!p.waitForFinished(120000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool Red(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); }

}  // namespace

TEST(ModelView, WritesTheNavigatorsPictureWithTheRedFrame) {
    // An editor of 720 pixels over the 7200-unit document: the frame is 719 x 96/7200 pixels, cut,
    // from the navigator's client corner (2, 2).
    struct Case {
        const char* file;
        const char* scale;
        int frame;
    };
    for (const Case& c : {Case{"employee-navigator.png", "1", 9}, Case{"employee-navigator-half.png", "0.5", 19}}) {
        SCOPED_TRACE(c.file);
        const QString out = QStringLiteral(ARTIFACT_DIR "/") + c.file;
        ASSERT_EQ(RunModelView({"--navigator", out, "--scale", c.scale, kEmployee}), 0);
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(100, 100));
        const int last = 2 + c.frame - 1;
        for (auto [x, y] : {std::pair{2, 2}, {last, 2}, {2, last}, {last, last}}) EXPECT_TRUE(Red(image, x, y)) << x << "," << y;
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
    EXPECT_EQ(RunModelView({"--scale", "2", kEmployee}), 2);
    EXPECT_EQ(RunModelView({"--navigator", "/tmp/x.png", "--scale", "0", kEmployee}), 2);
    QTemporaryDir dir;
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
    const int objects = window.Editor().Editor().Document().Objects->Count();
    EXPECT_GT(objects, 0);

    window.ToolAction(4)->trigger();
    EXPECT_EQ(window.Editor().Editor().Mode, 4);
    window.ToolAction(0)->trigger();
    EXPECT_EQ(window.Editor().Editor().Mode, 0);
    EXPECT_EQ(window.ToolAction(1), nullptr);
    window.Editor().ZoomIn();
    EXPECT_DOUBLE_EQ(window.Editor().Scale(), 1.5);

    const QString saved = dir.filePath("saved.model");
    ASSERT_TRUE(window.SaveTo(saved));
    EXPECT_EQ(window.FileName(), saved);
    ModelViewWindow again;
    ASSERT_TRUE(again.Open(saved));
    EXPECT_EQ(again.Editor().Editor().Document().Objects->Count(), objects);

    // A failure shows a message box that leaves the window working.
    EXPECT_FALSE(window.Open(dir.filePath("missing.model")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<QMessageBox*>() != nullptr; }));
    EXPECT_EQ(window.FileName(), saved);
    window.close();
}
