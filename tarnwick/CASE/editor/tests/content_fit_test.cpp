// Sizing tables and views to their content, and ShortView refitting every table and view. The
// Qt application comes from painter_test.cpp's environment.
#include "tarnwick/CASE/editor/content_fit.h"
#include "tarnwick/CASE/editor/content_layout.h"
#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace tarnwick::model;

namespace {

TCaseTable& AddTable(TDocument& d, const std::string& name, TDocRect r, const std::vector<std::string>& fields) {
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
    for (const auto& f : fields) {
        TCField& field = t->Fields.Add();
        field.Name = f;
        field.TypeCode = 9;  // VARCHAR
        field.Size = 40;
    }
    TCaseTable& ref = *t;
    d.Objects->AddLast(std::move(t));
    return ref;
}

TCaseView& AddView(TDocument& d, const std::string& name, const std::string& body, TDocRect r) {
    auto v = TCaseView::CreateNew(d.Objects.get(), &d, name, body, r);
    TCaseView& ref = *v;
    d.Objects->AddLast(std::move(v));
    return ref;
}

double Width(const TDocRect& r) { return r.right - r.left; }
double Height(const TDocRect& r) { return r.bottom - r.top; }

bool ShowsOverflowMarker(TCaseEditor& e, TCaseTable& t) {
    const QImage image = RenderPicture(e, 600, 400);
    const TDocRect r = t.GetRect();
    const QRect body(QPoint(static_cast<int>(r.left), static_cast<int>(r.top)), QPoint(static_cast<int>(r.right), static_cast<int>(r.bottom)));
    const QRect box = OverflowMarkerBox(body, 1, 1);
    return image.pixelColor(box.left() + 1, box.top() + 1) == QColor(255, 255, 206);
}

}  // namespace

TEST(ContentFit, TableFitsItsRowsExactly) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& t = AddTable(d, "ORDERS", {10.4, 20.6, 60, 40}, {"ID", "A_RATHER_LONG_FIELD_NAME", "CUSTOMER", "TOTAL"});
    const TDocRect fit = FitTableToContent(e, t, false);
    EXPECT_EQ(fit.left, 10);
    EXPECT_EQ(fit.top, 21);
    const QFontMetrics fm(ModelFont(t, 1));
    // inset 3 and 3 before the text, then the widest name, a gap and the widest type
    EXPECT_GE(Width(fit), 3 + 3 + fm.horizontalAdvance("A_RATHER_LONG_FIELD_NAME") + fm.horizontalAdvance("Lp") +
                              fm.horizontalAdvance(QString::fromStdString(t.Fields.items[0]->GetTypeText())));

    // fitted, every row shows; one row less and the overflow marker appears
    t.SetRect({fit.left, fit.top, fit.right - 1, fit.bottom - 1});  // the window rectangle's edges are inclusive
    EXPECT_FALSE(ShowsOverflowMarker(e, t));
    const int rowHeight = std::max(12, fm.boundingRect("Lp").height());
    t.SetRect({fit.left, fit.top, fit.right - 1, fit.bottom - 1 - rowHeight});
    EXPECT_TRUE(ShowsOverflowMarker(e, t));

    // a shadow adds 4 both ways; measured at scale 1 whatever the editor's scale
    t.Shadow = true;
    e.SetScale(2);
    const TDocRect shadowed = FitTableToContent(e, t, false);
    EXPECT_EQ(Width(shadowed), Width(fit) + 4);
    EXPECT_EQ(Height(shadowed), Height(fit) + 4);
    t.Shadow = false;
    e.SetScale(1);

    // key icons count whenever the host has images, the primary key's without its option: 12 + 2
    // in place of the 3 before the text
    TCKey& primary = t.Keys.Add();
    primary.Kind = 0;
    primary.Fields = {"ID"};
    EXPECT_EQ(Width(FitTableToContent(e, t, true)), Width(fit) + 11);
    EXPECT_EQ(Width(FitTableToContent(e, t, false)), Width(fit));

    // short view: the header alone
    d.ShortView = true;
    const TDocRect header = FitTableToContent(e, t, true);
    const int h = fm.boundingRect("ORDERS").height();
    EXPECT_EQ(Height(header), h + h / 2 + 6);
    EXPECT_EQ(Width(header), fm.horizontalAdvance("ORDERS") + 6);
}

TEST(ContentFit, ViewFitsCaptionAndBodyLines) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseView& v = AddView(d, "V_ORDERS", "SELECT *\r\nFROM ORDERS\nWHERE TOTAL > 0", {30, 40, 50, 50});
    const QFontMetrics fm(ModelFont(v, 1));
    const int h = fm.boundingRect("V_ORDERS").height();
    TDocRect fit = FitViewToContent(e, v);
    EXPECT_EQ(fit.left, 30);
    EXPECT_EQ(fit.top, 40);
    // the caption's width plus the 20 of the corners; three body lines below 1.5 caption heights
    EXPECT_EQ(Width(fit), fm.horizontalAdvance("V_ORDERS") + 20);
    EXPECT_EQ(Height(fit), h + h / 2 + 20 + fm.boundingRect(QRect(), 0, "SELECT *\nFROM ORDERS\nWHERE TOTAL > 0").height());
    EXPECT_GE(Height(fit), h + h / 2 + 20 + 3 * fm.height() - 3);

    // no body (or short view): the caption's height, at least the corners' 20
    d.ShortView = true;
    fit = FitViewToContent(e, v);
    EXPECT_EQ(Height(fit), std::max(h, 20));
    // the fit's own caption: "name - description", "?" with neither option
    v.Description = "open orders";
    d.CaptionOptions = 3;
    EXPECT_EQ(Width(FitViewToContent(e, v)), fm.horizontalAdvance("V_ORDERS - open orders") + 20);
    d.CaptionOptions = 0;
    EXPECT_EQ(Width(FitViewToContent(e, v)), fm.horizontalAdvance("?") + 20);

    // at another scale the size comes back in document units, about the same
    d.CaptionOptions = 1;
    const TDocRect one = FitViewToContent(e, v);
    e.SetScale(2);
    const TDocRect two = FitViewToContent(e, v);
    EXPECT_NEAR(Width(two), Width(one), 3);
    EXPECT_EQ(two.left, 30);
}

TEST(ContentFit, ShortViewRefitsTablesAndViews) {
    TCaseEditor e;
    TDocument& d = e.Document();
    TCaseTable& t = AddTable(d, "T", {10, 10, 300, 300}, {"A", "B", "C"});
    TCaseView& v = AddView(d, "V", "", {400, 10, 600, 300});
    auto note = TCaseNote::CreateNew(d.Objects.get(), &d, "a note", {10, 400, 100, 450});
    TCaseNote& n = *note;
    d.Objects->AddLast(std::move(note));

    // without a fitter (a windowless editor) the rectangles stay
    e.SetShortView(true);
    EXPECT_EQ(t.GetRect().bottom, 300);
    e.SetShortView(false);

    InstallContentFitter(e);
    const std::size_t states = d.States().size();
    e.SetShortView(true);
    EXPECT_EQ(d.States().size(), states + 1);  // one undo state for all
    const TDocRect shortTable = t.GetRect();
    EXPECT_LT(Height(shortTable), 40);
    EXPECT_EQ(shortTable.left, 10);
    EXPECT_LT(Height(v.GetRect()), 40);
    EXPECT_EQ(n.GetRect().bottom, 450);  // notes keep theirs
    e.SetShortView(false);
    EXPECT_GT(Height(t.GetRect()), Height(shortTable) + 3 * 11);  // the rows are back
}

TEST(ContentFit, CaptionsAndRowsShowNamesAsTypedAndCutDescriptionsByCharacters) {
    EXPECT_EQ(FirstCharacters("Заказы клиентов", 6), "Заказы");
    EXPECT_EQ(FirstCharacters("Заказ", 50), "Заказ");
    EXPECT_EQ(FirstCharacters("abc", 0), "");
    EXPECT_EQ(FirstCharacters("abc", -1), "");

    TCaseEditor e;
    TDocument& d = e.Document();
    d.CaptionOptions = 3;
    d.MaximalDescriptionLength = 5;
    EXPECT_EQ(DrawnCaption(d, "Key", "Описание"), "Key: Описа");

    TCaseTable& t = AddTable(d, "Order", {10, 10, 300, 300}, {"Key"});
    t.Fields.items[0]->Description = "Ключ заказа";
    const QFontMetrics fm(ModelFont(t, 1));
    const TableRows rows = LayoutTableRows(t, d, fm, 1, false, true);
    const auto texts = rows.Texts(*t.Fields.items[0]);
    EXPECT_EQ(texts[TableRows::kName], QString("Key"));
    EXPECT_EQ(texts[TableRows::kDescription], QString::fromUtf8("Ключ "));
    TCaseView& v = AddView(d, "Open Orders", "", {400, 10, 600, 300});
    v.Description = "Открытые";
    d.ShortView = true;
    const QFontMetrics vfm(ModelFont(v, 1));
    EXPECT_EQ(Width(FitViewToContent(e, v)), vfm.horizontalAdvance(QString::fromUtf8("Open Orders - Откры")) + 20);
}
