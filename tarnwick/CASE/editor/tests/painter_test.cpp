// Painting of the diagram (table body, header, overflow marker, locked marker) into an image, and
// model-view's picture export of the employee model (the PNGs stay beside the test as artifacts).
#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/tests/application_environment.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace tarnwick::model;

namespace {

QImage Render(TCaseEditor& e, int width, int height) { return RenderPicture(e, width, height); }

TCaseTable& AddTable(TDocument& d, const std::string& name, TDocRect r, int fields) {
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
    for (int i = 0; i < fields; ++i) t->Fields.Add().Name = "F" + std::to_string(i);
    TCaseTable& ref = *t;
    d.Objects->AddLast(std::move(t));
    return ref;
}

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

}  // namespace

TEST(DiagramPainter, TableBodyOverflowAndLockedMarkers) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& t = AddTable(d, "EMPLOYEE", {10, 10, 210, 60}, 12);
    t.Locked = true;
    const QImage image = Render(e, 300, 100);
    EXPECT_EQ(At(image, 100, 10), QColor(Qt::black));             // the border
    EXPECT_EQ(At(image, 5, 5), QColor(Qt::white));                // the window outside
    EXPECT_EQ(At(image, 190, 40), ModelColor(t.BkColor));         // the body's background
    EXPECT_EQ(At(image, 17, 17), QColor(255, 0, 0));              // the locked marker, 5..10 inside
    // the overflow box: right 211 - pen 1 - 1, bottom 61 - 1 - 1, 10 wide and high
    EXPECT_EQ(At(image, 199, 49), QColor(Qt::black));
    EXPECT_EQ(At(image, 200, 50), QColor(255, 255, 206));
    EXPECT_EQ(At(image, 204, 55), QColor(Qt::black));             // the triangle pointing down
    EXPECT_NE(At(image, 198, 48), QColor(255, 255, 206));

    d.ShowOverflowMarks = false;
    EXPECT_EQ(At(Render(e, 300, 100), 200, 50), ModelColor(t.BkColor));
    // fields that fit leave no marker
    d.ShowOverflowMarks = true;
    t.Fields.items.resize(1);
    EXPECT_EQ(At(Render(e, 300, 100), 200, 50), ModelColor(t.BkColor));
}

TEST(DiagramPainter, ScaleAndMasks) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& t = AddTable(d, "T", {20, 20, 120, 80}, 0);
    t.Locked = true;
    e.SetScale(0.5);
    QImage image = Render(e, 100, 60);
    EXPECT_EQ(At(image, 30, 10), QColor(Qt::black));  // top border at document y 20
    EXPECT_EQ(At(image, 13, 13), QColor(255, 0, 0)); // locked marker at (12.5, 12.5)..(15, 15)
    e.SetMaskTables(true);
    image = Render(e, 100, 60);
    EXPECT_EQ(At(image, 30, 10), QColor(Qt::white));
}

TEST(DiagramPainter, TableLinkDashesAndEnds) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& a = AddTable(d, "A", {10, 10, 60, 60}, 0);
    TCaseTable& b = AddTable(d, "B", {300, 10, 350, 60}, 0);
    auto owned = std::make_unique<TTableLink>(d.Objects.get(), &d, d.Objects.get());
    TLink& link = *owned;
    d.Objects->AddLast(std::move(owned));
    link.Place({{35, 35}, {325, 35}}, &a, &b, false);
    link.LineStyle = 1;  // dashes of 10, gaps of 5, from the first point at x 35
    const QImage image = Render(e, 400, 80);
    EXPECT_EQ(At(image, 100, 35), QColor(Qt::black));  // a dash
    EXPECT_EQ(At(image, 107, 35), QColor(Qt::white));  // a gap far from the ends
    EXPECT_EQ(At(image, 62, 35), QColor(Qt::black));   // a gap within 20 pixels of the border point
    EXPECT_EQ(At(image, 63, 38), QColor(Qt::black));   // the filled dot of the source (style 0)
    EXPECT_EQ(At(image, 286, 32), QColor(Qt::black));  // the arrow head of the destination (style 1)
    link.EndDrawStyle = 10;
    EXPECT_EQ(At(Render(e, 400, 80), 286, 32), QColor(Qt::white));
}

TEST(DiagramPainter, PageGridAndSelectionHandles) {
    TCaseEditor e;
    e.PPGWidth = 210000;  // A4 in thousandths of a millimetre, 96 pixels per inch
    e.PPGHeight = 297000;
    e.PPGColor = 0x0000FF;
    QImage image = Render(e, 1700, 1130);
    const QColor red(255, 0, 0);
    EXPECT_EQ(At(image, 793, 10), red);
    EXPECT_EQ(At(image, 792, 10), QColor(Qt::white));
    EXPECT_EQ(At(image, 1587, 10), red);
    EXPECT_EQ(At(image, 10, 1122), red);
    EXPECT_EQ(At(image, 10, 1121), QColor(Qt::white));
    e.PPGStyle = 5;
    EXPECT_EQ(At(Render(e, 1700, 1130), 793, 10), QColor(Qt::white));

    TDocument& d = e.Document();
    TCaseTable& a = AddTable(d, "A", {10, 10, 60, 60}, 0);
    TCaseTable& b = AddTable(d, "B", {100, 10, 150, 60}, 0);
    e.SelectObject(a);
    EXPECT_EQ(At(Render(e, 200, 80), 7, 35), QColor(Qt::black));  // the left middle handle, 7 x 7
    EXPECT_EQ(At(Render(e, 200, 80), 6, 35), QColor(Qt::white));
    e.SelectObject(b);
    EXPECT_EQ(At(Render(e, 200, 80), 7, 35), QColor(192, 192, 192));
    b.Locked = true;
    EXPECT_EQ(At(Render(e, 200, 80), 7, 35), red);
}

TEST(ModelView, WritesThePictureOfTheEmployeeModel) {
    const std::string model = std::string(TESTDATA_DIR) + "/model/employee.model";
    struct Run {
        const char* name;
        const char* options;
    };
    QSize full;
    for (const Run& run : {Run{"employee-1.png", ""}, Run{"employee-half.png", "--scale 0.5"},
                           Run{"employee-short.png", "--short-view"}}) {
        const std::string out = std::string(ARTIFACT_DIR) + "/" + run.name;
        std::remove(out.c_str());
        const std::string command = std::string(MODEL_VIEW) + " --png '" + out + "' " + run.options + " '" + model + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        QImage image(QString::fromStdString(out));
        ASSERT_FALSE(image.isNull()) << out;
        int coloured = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (image.pixelColor(x, y) != QColor(Qt::white)) ++coloured;
        EXPECT_GT(coloured, 100) << run.name;
        if (full.isEmpty()) full = image.size();
        if (std::string(run.options) == "--scale 0.5") {
            EXPECT_NEAR(image.width(), full.width() / 2, 2);
            EXPECT_NEAR(image.height(), full.height() / 2, 2);
        }
    }
    // a damaged or missing file is reported, not drawn as an empty picture
    const std::string missing = std::string(MODEL_VIEW) + " --png /dev/null " + std::string(ARTIFACT_DIR) + "/none.model";
    EXPECT_NE(std::system(missing.c_str()), 0);
}
