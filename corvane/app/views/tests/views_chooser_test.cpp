// The record chooser over a view manager's own dataset, and the worker's end
// while a dataset is being opened.
#include "views_fixture.h"

#include "corvane/app/views/button_edit.h"
#include "corvane/app/views/edit_ent_discount.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr_dlg.h"

#include <QAction>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

// Drives the record chooser and the dataset worker through a started main window. A handler given
// to expectDialog plays the user in a modal dialog, so it is registered before the call that opens
// the dialog, and a chooser opened from an edit dialog gets its own handler from inside the outer
// one. The chooser is reached once through the discount's edit dialog and twice by ChooseRecord,
// and the outcome is then compared with the view manager's own dataset. The last test opens no
// dialog: it takes the window down while an opening is under way.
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
            // The column number comes from the table model, the row from the grid's current index.
            // The cell is therefore read through the grid's own model, to which that index
            // belongs.
            TableModel* model = &c.rows();
            const QModelIndex current = c.Grid->currentIndex();
            EXPECT_EQ(c.Grid->model()
                          ->data(c.Grid->model()->index(current.row(), model->columnOf("LABEL")), Qt::DisplayRole)
                          .toString()
                          .toStdString(),
                      "ООО Город книг");  // supplier 3
            EXPECT_TRUE(model->data(model->index(0, model->columnOf("STATUS")), Qt::CheckStateRole).isValid());
            EXPECT_TRUE(c.acFind->isEnabled());
            c.reject();
            return c.result();
        });
        // The click returns only after the nested chooser has ended, so supplierId can be checked
        // on the next line.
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
    // There is no waitIdle before this check: an opening handed to the worker by switchView would
    // show here as a busy worker.
    EXPECT_TRUE(window_->dataSetWorker()->idle());
    EXPECT_EQ(&window_->boundViewMngr()->GetDataSet(), before);
}

// A click on a title sorts the chooser's rows (again: the other way), Ctrl+click adds a column;
// OK takes the row the user sees, and the view's own order is left as it was.
TEST_F(ViewsTest, ChooserSortsOnATitleClickSeveralColumnsWithCtrl) {
    start();
    show(3);
    THxViewMngr* suppliers = window_->getViewMngr(0);
    const std::string order = suppliers->OrderString();
    std::vector<std::string> ascending, descending, byTwo;
    std::string chosen;
    // The handler runs inside ChooseRecord below, so it may fill these locals by reference; they
    // are compared only after that call.
    expectDialog([&](QDialog& chooser) {
            auto& c = dynamic_cast<THxViewMngrDlg&>(chooser);
            c.show();
            auto* header = dynamic_cast<MultiSortHeader*>(c.Grid->horizontalHeader());
            EXPECT_NE(header, nullptr);
            // ASSERT_NE would expand to a bare return, which a lambda returning int cannot have,
            // so a missing header is left by hand.
            if (!header) return static_cast<int>(QDialog::Rejected);
            QAbstractItemModel* shown = c.Grid->model();
            const int label = c.rows().columnOf("LABEL");
            const int discount = c.rows().columnOf("DISCOUNT");
            // Reads the texts in the order the user sees, from the grid's model and not from
            // c.rows().
            const auto column = [&](int col) {
                std::vector<std::string> out;
                for (int r = 0; r < shown->rowCount(); ++r)
                    out.push_back(shown->index(r, col).data().toString().toStdString());
                return out;
            };
            header->sectionClickedWith(label, false);
            ascending = column(label);
            header->sectionClickedWith(label, false);
            descending = column(label);
            // A plain click starts over with this column alone; the Ctrl+click then adds the label
            // as the second key, hence two markers.
            header->sectionClickedWith(discount, false);
            header->sectionClickedWith(label, true);
            EXPECT_EQ(header->markers().size(), 2u);
            byTwo = column(discount);
            screenShot("chooser-sorted");
            header->sectionClickedWith(label, false);
            header->sectionClickedWith(label, false);  // descending by label: the last name first
            // Row 0 is a row of the sorted grid. OK has to lead from it to the same record in the
            // dataset, whatever that record's place there.
            c.Grid->setCurrentIndex(shown->index(0, label));
            chosen = shown->index(0, label).data().toString().toStdString();
            c.accept();
            return c.result();
    });
    EXPECT_TRUE(suppliers->ChooseRecord("ID", "1"));
    // A list of one row or none counts as sorted either way, so the order checks need several
    // rows.
    ASSERT_GE(ascending.size(), 3u);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end(),
                               [](const std::string& a, const std::string& b) {
                                   // is_sorted needs a strict comparison: equal names give false
                                   // both ways and pass.
                                   return QString::fromStdString(a).localeAwareCompare(QString::fromStdString(b)) < 0;
                               }));
    EXPECT_EQ(std::vector<std::string>(descending.rbegin(), descending.rend()), ascending);
    EXPECT_TRUE(std::is_sorted(byTwo.begin(), byTwo.end(),
                               [](const std::string& a, const std::string& b) {
                                   // Compared as numbers, since as text "10" would come before
                                   // "9".
                                   return QString::fromStdString(a).toDouble() < QString::fromStdString(b).toDouble();
                               }));
    EXPECT_EQ(chosen, descending.front());
    EXPECT_EQ(valueText(suppliers->GetDataSet().field("LABEL")), chosen);
    EXPECT_EQ(suppliers->OrderString(), order);
}

// ID < 0 matches no publisher, so the chooser opens without a row: Find is off but keeps its
// Ctrl+F, and accepting the dialog still makes ChooseRecord return false.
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

// The worker is told to end and the window goes without waiting for the view: the opening
// never finishes, and a window that waited for it would hang (the watchdog names that).
TEST_F(ViewsTest, WindowEndsWhileTheCatalogueIsBeingOpened) {
    start();
    int opened = 0;
    QObject::connect(window_->dataSetWorker(), &TThreadDataSet::opened, [&opened] { ++opened; });
    // Only starts the opening; without a waitIdle the worker is still busy when the window is
    // destroyed below.
    window_->switchView(4, false);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // The predicate covers a spurious wake-up and an end that comes before the wait begins.
        // After five minutes wait_for returns false, and the process is aborted because a hung
        // main thread could not report a failure itself.
        if (cv.wait_for(lock, std::chrono::minutes(5), [&] { return ended; })) return;
        std::fputs("The window's end waits for the catalogue's opening\n", stderr);
        std::abort();
    });
    window_.reset();
    module_.reset();
    {
        // Set under the mutex, so the change cannot fall between the watchdog's check of the flag
        // and its going to sleep, where the notification would be lost.
        std::lock_guard lock(m);
        ended = true;
    }
    cv.notify_all();
    // Joined before the mutex, the condition variable and the flag go out of scope; destroying a
    // joinable thread would also end the program.
    watchdog.join();
    EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace corvane::testing
