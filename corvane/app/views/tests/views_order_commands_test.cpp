// The import command fills the wanted list from a workbook and shows it; the
// rebuild command (answered No) does nothing, the rebuild itself refills the
// result and leaves its summary in the status bar. Both run off the GUI thread
// behind the wait dialog.
#include "views_fixture.h"

#include "corvane/app/order_commands.h"
#include "corvane/app/thread_simple_dialog.h"

#include <QAction>
#include <QFileDialog>

namespace corvane::testing {
namespace {

QAction* action(QWidget& window, const char* name) { return window.findChild<QAction*>(name); }

TEST_F(ViewsTest, ImportCommandFillsTheWantedListBehindTheWaitDialog) {
    start();
    show(0);
    const std::string workbook = std::string(TESTDATA_DIR) + "/corvane_order_edges.xls";
    expectDialog([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(files.windowTitle().toStdString(), "Открыть заказ...");
        files.selectFile(QString::fromStdString(workbook));
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_NE(action(*window_, "acFileImportOrder"), nullptr);
    EXPECT_EQ(action(*window_, "acFileImportOrder")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    action(*window_, "acFileImportOrder")->trigger();
    EXPECT_TRUE(window_->orderCommands().running() || window_->busyState() == bsImport);
    EXPECT_TRUE(window_->orderCommands().waitDialog()->isVisible());
    EXPECT_EQ(window_->orderCommands().waitDialog()->windowTitle().toStdString(), "Корвейн.Велмар©");
    waitIdle();
    EXPECT_FALSE(window_->orderCommands().waitDialog()->isVisible());
    EXPECT_EQ(module_->currentView(), 5);
    EXPECT_TRUE(module_->orderChanged);
    EXPECT_EQ(window_->gridModel().rowCount(), 10);
    stop();
    EXPECT_NE(query("select count(*) from ORDERS;").find("10"), std::string::npos);
}

TEST_F(ViewsTest, RebuildRefillsTheResultAndShowsItsSummary) {
    start();
    show(6);
    // The question is answered No here: nothing runs.
    action(*window_, "acEditRebuild")->trigger();
    EXPECT_FALSE(window_->orderCommands().running());
    window_->startRebuildResult();
    waitIdle();
    EXPECT_EQ(window_->statusText().rfind("Время поиска данных ", 0), 0u) << window_->statusText();
    EXPECT_NE(window_->statusText().find("Кол-во записей в заказе "), std::string::npos);
    EXPECT_GT(window_->gridModel().rowCount(), 0);
}

}  // namespace
}  // namespace corvane::testing
