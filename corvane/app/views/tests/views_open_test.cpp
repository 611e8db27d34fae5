// Each view opens on the demo database with its caption and columns; the
// catalogue stays open across switches; the result shows its row colours.
#include "views_fixture.h"

#include "corvane/app/error_dialog.h"

#include "corvane/app/views/data_set.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr_preorder.h"
#include "corvane/app/views/view_mngr_suppliers.h"

#include <QTableView>

namespace corvane::testing {
namespace {

using Strings = std::vector<std::string>;

// Follows views from opening to reopening and compares what the manager, its data set, the grid
// and the window say about the same view. Most tests call start(), switch with show() and then
// read the select text, the rows or the sort markers. Settings that must be in force from the
// beginning are written to Corvane.ini before start(); later ones go through the running module or
// straight into the manager, where they take effect at the next opening. The fixture's waitIdle()
// separates a forced switch or a title click from the checks of its result. The building of the
// select text is also tested alone, without a window.
struct ViewCase {
    int kind;
    const char* caption;
    Strings columns;
};

// The numbers are the kinds that show() and switchView() take. Column titles are compared as a
// whole list, so their order and count matter as much as their wording.
const ViewCase kViews[] = {
    {0, "Поставщики", {"Статус", "Наименование организации", "Контактный телефон", "Контактный телефон доп.",
                      "Эл. почта", "Актуальность", "Скидка"}},
    {1, "Издательства", {"Издательство"}},
    {2, "Синонимы", {"Издательство", "Синоним"}},
    {3, "Скидки", {"Поставщик", "Издательство", "Скидка, %"}},
    {4, "Каталог", {"Поставщик", "Название", "Автор", "Издательство", "Год", "Цена", "ISBN", "Код", "Обложка",
                   "Склад", "Изменение", "Актуальность"}},
    {5, "Поиск", {"Номер", "Название", "Автор", "Издательство", "Год", "Кол-во", "Запрос", "Обложка", "ISBN"}},
    {6, "Итог", {"#", "Авто", "Номер", "Наименование", "Автор", "Изд. пост.", "ISBN", "Изд. привед.", "Год",
                "Тип обложки", "Поставщик", "Литера", "Скидка, %", "Примечание", "Кол-во", "Цена со скидкой",
                "Сумма со скидкой", "Цена прайс", "Сумма прайс", "Код", "Склад", "Актуальность"}},
};

TEST_F(ViewsTest, EveryViewOpensWithItsCaptionAndColumns) {
    start();
    for (const auto& v : kViews) {
        // The same checks run for all the kinds, so the caption is added to a failure message to
        // tell which view it came from.
        SCOPED_TRACE(v.caption);
        THxViewMngr& m = show(v.kind);
        EXPECT_EQ(window_->windowTitle().toStdString(), std::string("Корвейн.Велмар© - [") + v.caption + "]");
        EXPECT_EQ(m.GetCaption(), v.caption);
        EXPECT_TRUE(m.GetDataSet().isOpen());
        // Compares addresses: the grid must be bound to the very manager that show() returned.
        EXPECT_EQ(window_->boundViewMngr(), &m);
        EXPECT_EQ(headers(), v.columns);
        EXPECT_GT(window_->gridModel().rowCount(), 0);
        EXPECT_EQ(window_->busyState(), bsIdle);
        EXPECT_EQ(module_->currentView(), v.kind);
        screenshot("view" + std::to_string(v.kind));
    }
}

TEST_F(ViewsTest, CatalogueStaysOpenAcrossSwitchesOtherViewsClose) {
    start();
    THxViewMngr& items = show(4);
    DataSet& ds = items.GetDataSet();
    // Reads a further portion, so that the count is larger than after a fresh opening. That makes
    // the count a test for the cursor: unchanged means kept, smaller means read anew.
    window_->gridModel().fetchMore({});
    const int fetched = ds.fetchedCount();
    THxViewMngr& publishers = show(1);
    EXPECT_TRUE(ds.isOpen());
    EXPECT_EQ(ds.fetchedCount(), fetched);  // the same cursor, not read again
    show(4);
    EXPECT_EQ(ds.fetchedCount(), fetched);
    EXPECT_FALSE(publishers.GetDataSet().isOpen());
    // Reopening asks the catalogue again.
    window_->switchView(4, true);
    waitIdle();
    EXPECT_TRUE(ds.isOpen());
    EXPECT_LT(ds.fetchedCount(), fetched);
}

TEST_F(ViewsTest, ResultRowsTakeTheColourOfTheirLetter) {
    start();
    module_->settings().writeInteger("PreorderColors", "LiteraA", 0x00FF0080);  // blue 0, green 0xFF, red 0x80
    THxViewMngr& m = show(6);
    auto& result = static_cast<THxViewMngrPreorder&>(m);
    // A Latin and a Cyrillic letter of the same shape must give one colour. Case does matter, as
    // "m" has none, and an unknown letter gives no value instead of a default colour.
    EXPECT_EQ(result.colourOf("E"), QColor(0, 220, 0));
    EXPECT_EQ(result.colourOf("Е"), QColor(0, 220, 0));  // Cyrillic
    EXPECT_EQ(result.colourOf("H"), QColor(255, 150, 150));
    EXPECT_EQ(result.colourOf("М"), QColor(200, 200, 255));
    EXPECT_EQ(result.colourOf("S"), QColor(180, 180, 100));
    EXPECT_FALSE(result.colourOf("m").has_value());
    EXPECT_FALSE(result.colourOf("X").has_value());
    // The grid paints each row by its letter.
    TableModel& model = window_->gridModel();
    const int letter = model.columnOf("ROWTYPE");
    int coloured = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        const std::string type = model.data(model.index(r, letter), Qt::DisplayRole).toString().toStdString();
        const QVariant bg = model.data(model.index(r, 0), Qt::BackgroundRole);
        if (type == "E" || type == "H" || type == "M") {
            // Stops the test at a row without a background, since an invalid variant would turn
            // into an invalid colour in the next comparison.
            ASSERT_TRUE(bg.isValid()) << type;
            EXPECT_EQ(bg.value<QColor>(), *result.colourOf(type));
            ++coloured;
        }
    }
    // Keeps the loop from passing on nothing: without rows of these letters no comparison above
    // would have run. It does not demand one row of each letter.
    EXPECT_GE(coloured, 3);
    screenshot("result-colours");
}

TEST_F(ViewsTest, FailedOpeningShowsTheErrorAndLeavesTheGridEmptyAndEnabled) {
    start();
    THxViewMngr& m = show(1);
    // Setting the fields reopens nothing by itself; the unknown column is met only when
    // switchView() below sends the select to the database.
    m.FilterCriteras = "NO_SUCH_COLUMN = 1";
    m.Filtered = true;
    // The failure reaches the error dialog, as every command's does.
    expectDialog([](QDialog& d) {
        EXPECT_NE(dynamic_cast<TShowErrorDlg*>(&d), nullptr);
        return static_cast<int>(QDialog::Rejected);
    });
    // The view is already the current one, so true is passed to force the reopening.
    window_->switchView(1, true);
    waitIdle();
    EXPECT_FALSE(m.GetDataSet().isOpen());
    // After the failure the grid is bound to no manager, so it cannot go on showing the rows of
    // the earlier opening.
    EXPECT_EQ(window_->boundViewMngr(), nullptr);
    EXPECT_TRUE(window_->grid()->isEnabled());
    EXPECT_EQ(window_->busyState(), bsIdle);
    // The same text stays stored but is not used once the filter is off.
    m.Filtered = false;
    // The same manager is opened again, which shows that a failed opening does not leave it
    // unusable.
    window_->switchView(1, true);
    waitIdle();
    EXPECT_TRUE(m.GetDataSet().isOpen());
}

// A view comes back sorted as it was left, its markers on the grid; only the catalogue left without
// a filter starts in natural order (its whole sort is the slow one), its order kept in the file.
TEST_F(ViewsTest, StoredFilterAndSortComeBackButTheUnfilteredCatalogueOpensInNaturalOrder) {
    {
        // The inner block ends the life of this object before start() reads the file.
        IniFile ini(folder_.file("Corvane.ini"));
        ini.writeBool("Каталог_Params", "Filtered", true);
        ini.write("Каталог_Params", "FilterCriteras", "ITEMS.SUPPLIER_ID = 2");
        ini.write("Каталог_SortOrder", "OrderString", "ITEMS.TITLE DESC");
        ini.writeBool("Издательства_Params", "Filtered", false);
        ini.write("Издательства_Params", "FilterCriteras", "PUBLISHERS.ID = 1");
        ini.write("Издательства_SortOrder", "OrderString", "PUBLISHERS.NAME DESC");
        // The first two parts come back below as the marker's origin and its value 2, the one that
        // goes with DESC. This section is named after the table, while the others are named after
        // the view's caption.
        ini.write("PUBLISHERS_ColumnsLayout", "Sort", "PUBLISHERS.NAME:2:0");
    }
    start();
    THxViewMngr& items = show(4);
    EXPECT_EQ(items.OrderString(), "ITEMS.TITLE DESC");
    EXPECT_EQ(items.GetDataSet().selectSql(), items.GetSelectSQL() + " WHERE ITEMS.SUPPLIER_ID = 2 ORDER BY ITEMS.TITLE DESC");
    THxViewMngr& publishers = show(1);
    EXPECT_EQ(publishers.OrderString(), "PUBLISHERS.NAME DESC");
    // The stored condition must be absent because Filtered is false, while the sort stays. The six
    // rows checked below are therefore the whole table.
    EXPECT_EQ(publishers.GetDataSet().selectSql(), publishers.GetSelectSQL() + " ORDER BY PUBLISHERS.NAME DESC");
    ASSERT_EQ(window_->gridHeader()->markers().size(), 1u);
    EXPECT_EQ(window_->gridHeader()->markers()[0].origin, "PUBLISHERS.NAME");
    EXPECT_EQ(window_->gridHeader()->markers()[0].marker, 2);
    EXPECT_EQ(window_->gridModel().rowCount(), 6);
    // A filter applied by hand holds whatever Filtered says.
    publishers.ApplyFilter("PUBLISHERS.ID = 1");
    EXPECT_EQ(publishers.GetDataSet().fetchedCount(), 1);
    stop();

    {
        IniFile ini(folder_.file("Corvane.ini"));
        // Only the flag changes. The condition and the order written for the first run are still
        // in the file, so an empty OrderString() below comes from the flag alone.
        ini.writeBool("Каталог_Params", "Filtered", false);
    }
    start();
    THxViewMngr& whole = show(4);
    EXPECT_EQ(whole.OrderString(), "");
    EXPECT_EQ(whole.GetDataSet().selectSql(), whole.GetSelectSQL());
    EXPECT_TRUE(window_->gridHeader()->markers().empty());
    // The order is left unused, not erased: opening in natural order must not overwrite the stored
    // one.
    EXPECT_EQ(module_->settings().readString("Каталог_SortOrder", "OrderString"), "ITEMS.TITLE DESC");
}

TEST_F(ViewsTest, SwitchingASuppliersStatusKeepsTheSortAndItsMarker) {
    {
        IniFile ini(folder_.file("Corvane.ini"));
        ini.write("Поставщики_SortOrder", "OrderString", "SUPPLIERS.PHONE");
        ini.write("SUPPLIERS_ColumnsLayout", "Sort", "SUPPLIERS.PHONE:1:0");
    }
    start();
    // A cast to a reference throws when the manager is of another type, so the test fails here and
    // does not go on with a wrong object.
    auto& suppliers = dynamic_cast<THxViewMngrSuppliers&>(show(0));
    ASSERT_EQ(window_->gridHeader()->markers().size(), 1u);
    // field() reads the current record, so the value is copied before the switch. The comparison
    // after it relies on the same supplier still being current.
    const std::string status = suppliers.GetDataSet().field("STATUS").asText();
    suppliers.ToggleStatus(0, "STATUS");
    EXPECT_NE(suppliers.GetDataSet().field("STATUS").asText(), status);
    ASSERT_EQ(window_->gridHeader()->markers().size(), 1u);
    EXPECT_EQ(window_->gridHeader()->markers()[0].origin, "SUPPLIERS.PHONE");
    EXPECT_EQ(suppliers.GetDataSet().selectSql(), suppliers.GetSelectSQL() + " ORDER BY SUPPLIERS.PHONE");
}

// An empty condition or order must add no keyword at all, and WHERE must stand before ORDER BY
// whenever both are given.
TEST(SelectBuilding, AddsWhereAndOrderOnlyWhenGiven) {
    EXPECT_EQ(buildSelectSql("SELECT A FROM T", "", ""), "SELECT A FROM T");
    EXPECT_EQ(buildSelectSql("SELECT A FROM T", "A > 1", ""), "SELECT A FROM T WHERE A > 1");
    EXPECT_EQ(buildSelectSql("SELECT A FROM T", "", "T.A DESC, T.B"), "SELECT A FROM T ORDER BY T.A DESC, T.B");
    EXPECT_EQ(buildSelectSql("SELECT A FROM T", "A > 1", "T.A"), "SELECT A FROM T WHERE A > 1 ORDER BY T.A");
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Joins the files whose names start with the prefix; rfind() with position 0 tries only the
// beginning of the name. Files come in no fixed order, so callers should look for phrases and not
// for their sequence. No matching file gives an empty text, but a missing Logs folder throws.
std::string logsOf(const std::string& folder, const std::string& prefix) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Logs"))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) all += readFile(entry.path().string());
    return all;
}

TEST_F(ViewsTest, SqlLogSwitchWritesTheStatementsToBothLogs) {
    start();
    show(1);
    // The view was opened with the switch off, so its select must be in neither log. This is the
    // baseline for the checks after the switch.
    EXPECT_EQ(logsOf(folder_.path(), "msg").find("FROM PUBLISHERS"), std::string::npos);
    EXPECT_EQ(logsOf(folder_.path(), "sql"), "");
    window_->setSqlLogging(true);
    // A view not opened before in this test, so its statement can have reached the logs only after
    // the switch was turned on.
    show(3);
    EXPECT_NE(logsOf(folder_.path(), "msg").find("FROM DISCOUNTS"), std::string::npos);
    EXPECT_NE(logsOf(folder_.path(), "sql").find("Open: SELECT DISCOUNTS.SUPPLIER_ID"), std::string::npos);
    EXPECT_NE(logsOf(folder_.path(), "msg").find("Start open dataset"), std::string::npos);
    EXPECT_FALSE(window_->isCatalogueEmpty());
}

TEST_F(ViewsTest, RecordCountPanelCountsTheFilteredView) {
    start();
    THxViewMngr& m = show(1);
    window_->showRecordCount("PUBLISHERS");
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: 6");
    m.Filtered = true;
    // The view is not reopened here, so the grid still holds all six rows. The answer 2 has to
    // come from a new count that takes the condition into account.
    m.FilterCriteras = "PUBLISHERS.ID < 3";
    window_->showRecordCount("PUBLISHERS");
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: 2");
    // An empty table name asks for no count and puts the invitation to click back into the panel.
    window_->showRecordCount({});
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: (кликнуть для извлечения)");
    window_->bindGrid(nullptr);  // no open dataset in the grid
    window_->showRecordCount("PUBLISHERS");
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: ошибка!");
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST_F(ViewsTest, SortMarkersComeFromTheSettingsAndTitleClicksSort) {
    {
        IniFile ini(folder_.file("Corvane.ini"));
        // Each column has two keys: its marker, and with "_Indx" its place in the order. AUTHOR
        // has place 0 and marker 1, TITLE place 1 and marker 2, which gives
        // "ITEMS.AUTHOR,ITEMS.TITLE DESC" although TITLE is written first.
        ini.write("Каталог_SortOrder", "ITEMS.TITLE", "2");
        ini.write("Каталог_SortOrder", "ITEMS.TITLE_Indx", "1");
        ini.write("Каталог_SortOrder", "ITEMS.AUTHOR", "1");
        ini.write("Каталог_SortOrder", "ITEMS.AUTHOR_Indx", "0");
        ini.write("Каталог_SortOrder", "ITEMS.PRICE", "3");  // no marker
        ini.write("Каталог_SortOrder", "ITEMS.CODE", "0");
        // The whole catalogue sorts without the warning here (the commands' tests ask it).
        ini.writeBool("AppSettings", "DontShowMessageBeforeSorting", true);
    }
    start();
    THxViewMngr& items = show(4);
    items.SetOrderString("ITEMS.AUTHOR, ITEMS.TITLE DESC");
    items.ApplyFilter("ITEMS.SUPPLIER_ID = 1");
    MultiSortHeader* header = window_->gridHeader();
    ASSERT_EQ(header->markers().size(), 2u);
    // The header joins its columns with a bare comma, while the select repeats the manager's own
    // string with a comma and a space. The two texts are therefore compared separately.
    EXPECT_EQ(header->orderString(), "ITEMS.AUTHOR,ITEMS.TITLE DESC");
    EXPECT_EQ(items.GetDataSet().selectSql(),
              items.GetSelectSQL() + " WHERE ITEMS.SUPPLIER_ID = 1 ORDER BY ITEMS.AUTHOR, ITEMS.TITLE DESC");
    // A click on a title sorts by it alone and reopens; a second click turns it round.
    const int price = window_->gridModel().columnOf("PRICE");
    header->sectionClickedWith(price, false);
    waitIdle();
    EXPECT_EQ(items.OrderString(), "ITEMS.PRICE");
    // The condition given to ApplyFilter() is gone: the click reopens the view with the new order
    // and no WHERE.
    EXPECT_EQ(items.GetDataSet().selectSql(), items.GetSelectSQL() + " ORDER BY ITEMS.PRICE");
    header->sectionClickedWith(price, false);
    waitIdle();
    // With true the column joins the sort instead of replacing it. PRICE, clicked twice, is
    // already descending, so TITLE comes second and ascending.
    header->sectionClickedWith(window_->gridModel().columnOf("TITLE"), true);
    waitIdle();
    EXPECT_EQ(items.OrderString(), "ITEMS.PRICE DESC,ITEMS.TITLE");
    EXPECT_EQ(module_->settings().readString("Каталог_SortOrder", "OrderString"), "ITEMS.PRICE DESC,ITEMS.TITLE");
    // Places are counted from 0, so the second column of the sort is stored as 1.
    EXPECT_EQ(module_->settings().readInteger("Каталог_SortOrder", "ITEMS.TITLE_Indx"), 1);
    // The first rows come in that order.
    DataSet& ds = items.GetDataSet();
    // Equal prices are allowed, as TITLE decides between them; a strict comparison could fail on
    // correct data.
    EXPECT_GE(ds.value(0, ds.fieldIndex("PRICE")).asDouble(), ds.value(1, ds.fieldIndex("PRICE")).asDouble());
}

}  // namespace
}  // namespace corvane::testing
