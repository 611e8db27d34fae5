// Painting of the diagram (table body, header, overflow marker, locked marker) into an image, and
// model-view's picture export of the employee model (the PNGs stay beside the test as artifacts).
#include "tarnwick/CASE/editor/content_fit.h"
#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/tests/application_environment.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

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

TLink& AddTableLink(TDocument& d, TCaseTable& from, TCaseTable& to, const std::vector<TDocPoint>& points, bool brokenLine) {
    auto owned = std::make_unique<TTableLink>(d.Objects.get(), &d, d.Objects.get());
    TLink& link = *owned;
    d.Objects->AddLast(std::move(owned));
    link.Place(points, &from, &to, brokenLine);
    return link;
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
    TLink& link = AddTableLink(d, a, b, {{35, 35}, {325, 35}}, false);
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

namespace {

// Ten solid key icons of distinct colours (image 8 unused, as in the host's list).
QList<QImage> KeyIcons() {
    QList<QImage> icons;
    for (int i = 0; i < 10; ++i) {
        QImage icon(12, 12, QImage::Format_ARGB32);
        icon.fill(QColor::fromHsv(i * 36, 255, 230));
        icons << icon;
    }
    return icons;
}

int CountColour(const QImage& image, const QColor& colour, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

// The first row (from the top) where the colour shows in column x, -1 when nowhere.
int FirstRowOf(const QImage& image, const QColor& colour, int x) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == colour) return y;
    return -1;
}

}  // namespace

TEST(DiagramPainter, KeyIconsOfTableFields) {
    TCaseEditor e;
    TDocument& d = e.Document();
    d.TableOptions = 0x01 | 0x04 | 0x10 | 0x20;
    TCaseTable& t = AddTable(d, "T", {10, 10, 310, 150}, 0);
    for (const char* name : {"ID", "CODE", "OWNER", "NAME"}) t.Fields.Add().Name = name;
    TCKey& primary = t.Keys.Add();
    primary.Kind = 0;
    primary.Fields = {"id", "CODE"};  // the names match without regard to case
    TCKey& foreign = t.Keys.Add();
    foreign.Kind = 1;
    foreign.Fields = {"OWNER"};
    const QList<QImage> icons = KeyIcons();
    const QColor pk0 = icons[0].pixelColor(0, 0), pk1 = icons[1].pixelColor(0, 0), fk = icons[9].pixelColor(0, 0);
    const QRect all(0, 0, 400, 200);

    // one icon column: the row's left is the body's 10 + inset 3; 12 x 12 icons, a gap of 2
    QImage image = RenderPicture(e, 400, 200, icons);
    const int row0 = FirstRowOf(image, pk0, 18);
    ASSERT_GT(row0, 10);
    const int rowHeight = FirstRowOf(image, pk1, 18) - row0;
    EXPECT_GE(rowHeight, 12);
    EXPECT_EQ(FirstRowOf(image, fk, 18), row0 + 2 * rowHeight);  // OWNER's foreign-key icon, third row
    EXPECT_EQ(CountColour(image, pk0, all), 144);
    EXPECT_EQ(image.pixelColor(13, row0), pk0);
    EXPECT_EQ(image.pixelColor(24, row0 + 11), pk0);
    EXPECT_NE(image.pixelColor(25, row0), pk0);
    EXPECT_EQ(CountColour(image, pk0, QRect(25, 0, 375, 200)), 0);

    // a field in both keys: two columns, the foreign-key icon in the second slot (13 + 12 + 2)
    foreign.Fields.push_back("ID");
    image = RenderPicture(e, 400, 200, icons);
    EXPECT_EQ(image.pixelColor(18, row0), pk0);
    EXPECT_EQ(image.pixelColor(32, row0), fk);
    EXPECT_EQ(image.pixelColor(32, row0 + 2 * rowHeight), fk);  // OWNER: its icon keeps its slot

    // the options or the list off: no icons
    d.TableOptions = 0x01 | 0x04;
    EXPECT_EQ(CountColour(RenderPicture(e, 400, 200, icons), pk0, all), 0);
    d.TableOptions = 0x01 | 0x04 | 0x30;
    EXPECT_EQ(CountColour(RenderPicture(e, 400, 200), pk0, all), 0);

    // other scales: (row height - 4) pixels square at the row's top, stretched from 12 x 12
    e.SetScale(2);
    image = RenderPicture(e, 800, 400, icons);
    const int scaledRow = QFontMetrics(ModelFont(t, 2)).boundingRect(QStringLiteral("Lp")).height();
    EXPECT_EQ(CountColour(image, pk0, QRect(0, 0, 800, 400)), (scaledRow - 4) * (scaledRow - 4));
}

TEST(DiagramPainter, LinkPointHandlesWhileEditingPoints) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& a = AddTable(d, "A", {10, 10, 60, 60}, 0);
    TCaseTable& b = AddTable(d, "B", {200, 150, 250, 200}, 0);
    TLink& link = AddTableLink(d, a, b, {{35, 35}, {120, 35}, {120, 175}, {225, 175}}, true);
    e.SelectObject(link);
    const QColor blue(0, 0, 255), red(255, 0, 0), black(Qt::black);
    QImage image = Render(e, 300, 220);
    EXPECT_EQ(image.pixelColor(37, 37), black);  // every point a black 7 x 7 handle
    EXPECT_EQ(image.pixelColor(227, 177), black);

    e.Mode = 13;
    e.EditedLinkPoint = 1;
    image = Render(e, 300, 220);
    EXPECT_EQ(image.pixelColor(37, 37), blue);   // the first point
    EXPECT_EQ(image.pixelColor(227, 177), red);  // the last
    EXPECT_EQ(image.pixelColor(122, 177), black);
    // the edited point's unfilled 11 x 11 frame, -5 to +5 around (120, 35)
    EXPECT_EQ(image.pixelColor(125, 30), black);
    EXPECT_EQ(image.pixelColor(115, 40), black);
    EXPECT_EQ(image.pixelColor(124, 31), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(126, 29), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(125, 178), black);  // no frame on the others

    // a locked end object: red handles, no point colours
    a.Locked = true;
    e.SelectObject(a);
    image = Render(e, 300, 220);
    EXPECT_EQ(image.pixelColor(227, 177), red);
    EXPECT_EQ(image.pixelColor(122, 177), red);
}

namespace {

TCaseTable& TableNamed(TDocument& d, const std::string& name) {
    for (int i = 0; i < d.Objects->Count(); ++i)
        if (auto* t = dynamic_cast<TCaseTable*>(d.Objects->Object(i)); t && t->Name == name) return *t;
    throw std::runtime_error("no table " + name);
}

QRect WindowRect(const TCaseEditor& e, const TDocRect& r) {
    const auto [l, t] = e.DocToClient({r.left, r.top});
    const auto [rr, b] = e.DocToClient({r.right, r.bottom});
    return QRect(QPoint(l, t), QPoint(rr, b));
}

void Keep(const QImage& image, const char* name) {
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(ARTIFACT_DIR) + "/" + name), "PNG")) << name;
}

}  // namespace

// The employee model with SALES cut short (its rows overflow) and COUNTRY locked, at scale 1 and
// 0.5: the pixels the look fixes, at the positions computed from the model. The PNGs stay beside
// the test for a human look.
TEST(DiagramPainter, EmployeeModelPixels) {
    TCaseEditor e;
    e.LoadModelFile(std::string(TESTDATA_DIR) + "/model/employee.model");
    TDocument& d = e.Document();
    TCaseTable& sales = TableNamed(d, "SALES");
    TCaseTable& country = TableNamed(d, "COUNTRY");
    const TDocRect salesRect = sales.GetRect();
    sales.SetRect({salesRect.left, salesRect.top, salesRect.right, salesRect.top + 90});
    country.Locked = true;
    ASSERT_FALSE(sales.Shadow);
    for (const double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        e.SetScale(scale);
        const QImage image = RenderPicture(e, static_cast<int>(1400 * scale), static_cast<int>(1000 * scale));
        Keep(image, scale == 1 ? "employee-marked-1.png" : "employee-marked-half.png");
        const QRect body = WindowRect(e, country.GetRect());
        const int pen = std::max(1, static_cast<int>(country.BorderWidth * scale));
        // the border, the header's left end and the body's bottom-left in the table's colours
        EXPECT_EQ(image.pixelColor(body.left(), body.center().y()), ModelColor(country.BorderColor));
        EXPECT_EQ(image.pixelColor(body.left() + pen + 1, body.top() + pen + 1), ModelColor(country.BkColor));
        EXPECT_EQ(image.pixelColor(body.left() + pen + 1, body.bottom() - pen - 1), ModelColor(country.BkColor));
        // the locked marker from 5 to 10 units inside the top-left corner
        const QRect marker = WindowRect(e, {country.GetRect().left + 5, country.GetRect().top + 5, country.GetRect().left + 10,
                                            country.GetRect().top + 10});
        EXPECT_EQ(image.pixelColor(marker.topLeft()), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(marker.center()), QColor(255, 0, 0));
        EXPECT_NE(image.pixelColor(marker.right() + 1, marker.center().y()), QColor(255, 0, 0));
        // the overflow marker of SALES in its bottom-right corner: light yellow inside a black outline
        const QRect box = OverflowMarkerBox(WindowRect(e, sales.GetRect()), pen, scale);
        EXPECT_EQ(image.pixelColor(box.topLeft()), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(box.left() + 1, box.top() + 1), QColor(255, 255, 206));
        EXPECT_EQ(image.pixelColor(box.right() - 1, box.top() + 1), QColor(255, 255, 206));
        EXPECT_NE(image.pixelColor(box.right() + 1, box.bottom() + 1), QColor(255, 255, 206));
        // no marker where the rows fit
        const QRect countryBox = OverflowMarkerBox(body, pen, scale);
        EXPECT_EQ(image.pixelColor(countryBox.left() + 1, countryBox.top() + 1), ModelColor(country.BkColor));
    }

    // short view, refitted: each table is its header alone
    InstallContentFitter(e);
    e.SetScale(1);
    e.SetShortView(true);
    const QImage image = RenderPicture(e, 1400, 1000);
    Keep(image, "employee-short-fitted.png");
    const QRect header = WindowRect(e, country.GetRect());
    EXPECT_LT(header.height(), 30);
    EXPECT_EQ(image.pixelColor(header.left() + 3, header.bottom() + 3), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(header.left() + 2, header.top() + 2), ModelColor(country.BkColor));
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
