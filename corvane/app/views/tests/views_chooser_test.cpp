// The record chooser over a view manager's own dataset, and the worker's end
// while a dataset is being opened.
#include "views_fixture.h"

#include "corvane/app/views/button_edit.h"
#include "corvane/app/views/edit_ent_discount.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr_dlg.h"

#include <QAction>
#include <QTableView>
#include <QToolButton>

#include <chrono>

namespace corvane::testing {
namespace {

TEST_F(ViewsTest, ChooserStandsOnTheKeyAndCancelKeepsItsDatasetOpen) {
    start();
    THxViewMngr& discounts = show(3);
    THxViewMngr* suppliers = window_->getViewMngr(0);
    ASSERT_TRUE(discounts.GetDataSet().locate({"SUPPLIER_ID", "PUBLISHER_ID"}, {"3", "6"}));
    window_->syncGridToCurrent();
    expectDialog([this](QDialog& d) {
        auto& e = dynamic_cast<THxEditEntDiscount&>(d);
        expectNestedDialog([](QDialog& chooser) {
            auto& c = dynamic_cast<THxViewMngrDlg&>(chooser);
            EXPECT_EQ(c.windowTitle().toStdString(), "Поставщики");
            auto* model = static_cast<TableModel*>(c.Grid->model());
            const QModelIndex current = c.Grid->currentIndex();
            EXPECT_EQ(model->data(model->index(current.row(), model->columnOf("LABEL")), Qt::DisplayRole).toString()
                          .toStdString(),
                      "ООО Город книг");  // supplier 3
            EXPECT_TRUE(model->data(model->index(0, model->columnOf("STATUS")), Qt::CheckStateRole).isValid());
            EXPECT_TRUE(c.acFind->isEnabled());
            c.reject();
            return c.result();
        });
        e.beSupplier->button()->click();
        EXPECT_EQ(e.supplierId, 3);  // Cancel leaves the choice
        return static_cast<int>(QDialog::Rejected);
    });
    window_->editCurrent();
    EXPECT_TRUE(suppliers->GetDataSet().isOpen());
    // The suppliers' view is then bound to that dataset without a new opening.
    DataSet* before = &suppliers->GetDataSet();
    window_->switchView(0, false);
    EXPECT_EQ(window_->boundViewMngr(), suppliers);
    EXPECT_TRUE(window_->dataSetWorker()->idle());
    EXPECT_EQ(&window_->boundViewMngr()->GetDataSet(), before);
}

TEST_F(ViewsTest, ChooserFindIsOffForAnEmptyList) {
    start();
    show(2);
    THxViewMngr* publishers = window_->getViewMngr(1);
    publishers->GetDataSet().setSelectSql("SELECT ID, NAME FROM PUBLISHERS WHERE ID < 0");
    expectDialog([](QDialog& chooser) {
        auto& c = dynamic_cast<THxViewMngrDlg&>(chooser);
        EXPECT_FALSE(c.acFind->isEnabled());
        EXPECT_EQ(c.acFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        c.accept();
        return c.result();
    });
    EXPECT_FALSE(publishers->ChooseRecord("ID", "1"));  // OK on nothing chooses nothing
}

TEST_F(ViewsTest, WindowEndsWhileTheCatalogueIsBeingOpened) {
    start();
    window_->switchView(4, false);
    const auto t0 = std::chrono::steady_clock::now();
    window_.reset();  // the worker is told to end and the window goes without waiting for the view
    module_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

}  // namespace
}  // namespace corvane::testing
