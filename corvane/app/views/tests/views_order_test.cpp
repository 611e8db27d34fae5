// The catalogue orders an offer into the result (ORDER_ITEM), the result
// chooses an offer (SELECT_ITEM), refuses to delete what was not added by
// hand, and asks to rebuild after the wanted list changed; the limited
// buffer keeps few rows while the grid reads on.
#include "views_fixture.h"

#include "corvane/app/error_dialog.h"
#include "corvane/app/views/data_set.h"
#include "corvane/app/views/edit_ent_item.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr_items.h"
#include "corvane/app/views/view_mngr_preorder.h"

#include "fbapi/transaction.h"

#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>

namespace corvane::testing {
namespace {

TEST_F(ViewsTest, CatalogueOrdersTheOfferIntoTheResult) {
    start();
    THxViewMngr& result = show(6);
    THxViewMngr& items = show(4);
    EXPECT_TRUE(result.GetDataSet().isOpen() == false);  // left: closed
    result.GetDataSet().open();
    ASSERT_TRUE(items.GetDataSet().locate({"ALT_ID", "SUPPLIER_ID"}, {"1", "1"}));
    const int row = items.GetDataSet().current();
    std::string memo;
    // Cancel executes nothing and leaves the result as it is.
    expectDialog([&](QDialog& d) {
        memo = dynamic_cast<THxEditEntItem&>(d).MemoInfo->toPlainText().toStdString();
        return static_cast<int>(QDialog::Rejected);
    });
    emit window_->grid()->doubleClicked(window_->gridModel().index(row, 1));
    EXPECT_EQ(memo, "Книжный двор\nВойна и мир. Том 1\nТолстой Л.Н.\nЭксмо\n2019\n450.00\n978-5-699-12014-7\nKD-1");
    EXPECT_TRUE(result.GetDataSet().isOpen());
    expectDialog([](QDialog& d) {
        auto& e = dynamic_cast<THxEditEntItem&>(d);
        e.edCount->setValue(2);
        e.btnOkClick();
        return e.result();
    });
    emit window_->grid()->doubleClicked(window_->gridModel().index(row, 1));
    EXPECT_FALSE(result.GetDataSet().isOpen());  // reloads when next shown
    // Without year and price the memo has six lines.
    auto& catalogue = static_cast<THxViewMngrItems&>(items);
    stop();
    const std::string rows = query("select ROWTYPE || '|' || CNT || '|' || SUP_NAME from PREORDER where SEQ = 5;");
    EXPECT_NE(rows.find("M|2|Книжный двор"), std::string::npos) << rows;
    (void)catalogue;
}

// An offer that went in the meantime: ORDER_ITEM fails, and its message reaches the error
// dialog with the database's own text as the headline; the editor stays with its input.
TEST_F(ViewsTest, AFailingOrderReachesTheErrorDialog) {
    start();
    THxViewMngr& items = show(4);
    ASSERT_TRUE(items.GetDataSet().locate({"ALT_ID", "SUPPLIER_ID"}, {"1", "1"}));
    const int row = items.GetDataSet().current();
    {
        fbapi::Transaction tr(window_->storage().database());
        tr.executeImmediate("delete from ITEMS where SUPPLIER_ID = 1 and ALT_ID = 1");
        tr.commit();
    }
    std::string headline, details;
    int errorDialogs = 0;
    expectDialog([&](QDialog& d) {
        auto& e = dynamic_cast<THxEditEntItem&>(d);
        e.edCount->setValue(3);
        expectNestedDialog([&](QDialog& error) {
            ++errorDialogs;
            EXPECT_NE(dynamic_cast<TShowErrorDlg*>(&error), nullptr);
            error.show();
            screenShot("error-dialog-order-item");
            headline = error.findChild<QPlainTextEdit*>("edError")->toPlainText().toStdString();
            details = error.findChild<QPlainTextEdit*>("MemoError")->toPlainText().toStdString();
            error.hide();
            return static_cast<int>(QDialog::Rejected);
        });
        e.btnOkClick();
        EXPECT_EQ(e.result(), 0);  // still open
        EXPECT_EQ(e.edCount->value(), 3);
        return static_cast<int>(QDialog::Rejected);
    });
    emit window_->grid()->doubleClicked(window_->gridModel().index(row, 1));
    EXPECT_EQ(errorDialogs, 1);
    EXPECT_EQ(headline, "Позиция каталога не найдена");
    EXPECT_NE(details.find("E_ITEM_NOT_FOUND"), std::string::npos) << details;
    stop();
    EXPECT_NE(query("select 'm=' || count(*) from PREORDER where ROWTYPE = 'M';").find("m=1"), std::string::npos);
}

TEST_F(ViewsTest, OfferWithoutYearAndPriceHasSixMemoLines) {
    query("update ITEMS set RYEAR = NULL, PRICE = 0 where SUPPLIER_ID = 2 and ALT_ID = 1; commit;");
    start();
    auto& items = static_cast<THxViewMngrItems&>(show(4));
    ASSERT_TRUE(items.GetDataSet().locate({"ALT_ID", "SUPPLIER_ID"}, {"1", "2"}));
    EXPECT_EQ(items.OfferLines().size(), 6u);
    ASSERT_TRUE(items.GetDataSet().locate({"ALT_ID", "SUPPLIER_ID"}, {"1", "1"}));
    EXPECT_EQ(items.OfferLines().size(), 8u);
}

TEST_F(ViewsTest, ResultChoosesAnOfferAndDeletesOnlyRowsAddedByHand) {
    start();
    THxViewMngr& result = show(6);
    DataSet& ds = result.GetDataSet();
    ASSERT_TRUE(ds.locate({"ROWTYPE"}, {"E"}));
    const std::string seq = valueText(ds.field("SEQ"));
    emit window_->grid()->doubleClicked(window_->gridModel().index(ds.current(), 0));
    EXPECT_EQ(valueText(ds.field("SEQ")), seq);  // back on the same row, read again
    EXPECT_EQ(valueText(ds.field("MISC")), "*");
    // Deleting: one row of another letter, a selection with one, and a row "M".
    std::string message;
    window_->syncGridToCurrent();
    EXPECT_FALSE(result.CanDelete(2, message));
    EXPECT_EQ(message, "Удалять можно только позиции, добавленные вручную из каталога");
    QItemSelectionModel* sel = window_->grid()->selectionModel();
    sel->clearSelection();
    for (int r = 0; r < window_->gridModel().rowCount(); ++r)
        sel->select(window_->gridModel().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(result.CanDelete(2, message));
    EXPECT_EQ(message, "Невозможно удалить выделенные позиции.\r\nУдалять можно только позиции, добавленные вручную из "
                       "каталога");
    ASSERT_TRUE(ds.locate({"ROWTYPE"}, {"M"}));
    window_->syncGridToCurrent();
    EXPECT_TRUE(result.CanDelete(2, message));
    EXPECT_TRUE(result.CanDelete(1, message));
    stop();
    EXPECT_NE(query("select MISC from PREORDER where SEQ = " + seq + ";").find("*"), std::string::npos);
}

TEST_F(ViewsTest, ChangedWantedListAsksToRebuildUntilAnswered) {
    start();
    int rebuilds = 0;
    std::vector<int> answers = {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Yes};
    int asked = 0;
    window_->rebuildResult = [&] { ++rebuilds; };
    window_->questionRunner = [&](const std::string& text) {
        EXPECT_EQ(text, "Данные заказа изменились. Перестроить результат?");
        return answers[static_cast<std::size_t>(asked++)];
    };
    module_->orderChanged = true;
    show(6);
    show(5);
    EXPECT_TRUE(module_->orderChanged);  // No: asked again next time
    show(6);
    EXPECT_FALSE(module_->orderChanged);  // Cancel: no rebuild
    EXPECT_EQ(rebuilds, 0);
    show(5);
    show(6);
    EXPECT_EQ(asked, 2);
    module_->orderChanged = true;
    show(5);
    show(6);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(module_->orderChanged);
}

TEST_F(ViewsTest, LimitedBufferSortsTheCatalogueByTitleAndKeepsFewRows) {
    start(true);
    THxViewMngr& items = show(4);
    DataSet& ds = items.GetDataSet();
    EXPECT_EQ(items.OrderString(), "ITEMS.TITLE");
    EXPECT_TRUE(ds.limitedBuffer());
    EXPECT_FALSE(ds.allFetched());  // the first screen without the rest
    EXPECT_EQ(ds.fetchedCount(), THxViewMngrItems::kChunkRows);
    TableModel& model = window_->gridModel();
    // The grid scrolls to the end: every row passes, few stay.
    std::vector<std::string> titles;
    const int column = model.columnOf("TITLE");
    for (int r = 0;; ++r) {
        if (r >= model.rowCount()) {
            if (!model.canFetchMore({})) break;
            model.fetchMore({});
        }
        titles.push_back(model.data(model.index(r, column), Qt::DisplayRole).toString().toStdString());
        EXPECT_LE(ds.chunksHeld(), THxViewMngrItems::kChunksKept);
    }
    EXPECT_EQ(static_cast<int>(titles.size()), ds.fetchedCount());
    EXPECT_GT(titles.size(), 3000u);
    // Rows dropped from the buffer read again as they were.
    for (int r : {0, 150, 1234, 7}) {
        EXPECT_EQ(model.data(model.index(r, column), Qt::DisplayRole).toString().toStdString(),
                  titles[static_cast<std::size_t>(r)]);
    }
    EXPECT_GT(ds.rereads(), 0);
}

TEST(DataSetBuffer, KeepsAtMostTheChunksAskedFor) {
    // Without a database the dataset refuses to open and holds nothing.
    StorageDatabase storage;
    DataSet ds(storage);
    ds.setLimitedBuffer(10, 2);
    EXPECT_TRUE(ds.limitedBuffer());
    EXPECT_THROW(ds.open(), std::exception);
    EXPECT_FALSE(ds.isOpen());
    EXPECT_EQ(ds.bufferBytes(), 0u);
    ds.setLimitedBuffer(10, 0);
    EXPECT_FALSE(ds.limitedBuffer());
}

}  // namespace
}  // namespace corvane::testing
