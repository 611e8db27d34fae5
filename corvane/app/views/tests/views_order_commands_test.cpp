// The import command fills the wanted list from a workbook and shows it; the
// rebuild command (answered No) does nothing, the rebuild itself refills the
// result and leaves its summary in the status bar. Both run off the GUI thread
// behind the wait dialog.
#include "views_fixture.h"

#include "corvane/app/error_dialog.h"
#include "corvane/app/order_commands.h"
#include "corvane/app/thread_simple_dialog.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <QFileDialog>
#include <QPlainTextEdit>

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

// The mouse rests on the "Итог" button while the result is rebuilt: when the buttons come back,
// the button's status tip must not cover the result's three lines.
TEST_F(ViewsTest, RebuildResultStaysReadableUnderTheMouseOnAButton) {
    start();
    show(6);
    window_->startRebuildResult();
    QAction* result = action(*window_, "acViewDBPreorders");
    ASSERT_NE(result, nullptr);
    QWidget* button = nullptr;
    for (QToolBar* bar : window_->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(result)) button = w;
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(button);
    waitIdle();
    // As a real display does when the button under the mouse is enabled again.
    QEnterEvent enter(QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto* panel = window_->findChild<QLabel*>("StatusPanel0");
    ASSERT_NE(panel, nullptr);
    const std::string text = window_->statusText();
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // The tip stands in the panel in place of the result, never as a message painted over it.
    EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(), "");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), button->statusTip());
    // The mouse leaves: the result's three lines are back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(panel->text().toStdString(), text);
    EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(), "");
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_GE(panel->height(), QFontMetrics(panel->font()).lineSpacing() * 3);
    if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"); dir && *dir)
        window_->statusBar()->grab().save(QString::fromStdString(std::string(dir) + "/rebuild-result-status.png"));
}

// A failing import or rebuild shows the engine's failure in the error dialog with its Russian
// headline (a procedure's exception: its own text), Firebird's English in the details.
TEST_F(ViewsTest, ImportAndRebuildFailuresGetTheRussianHeadline) {
    struct Case {
        const char* ddl;
        bool import;
        const char* headline;
        const char* detail;
    };
    const Case cases[] = {
        {"ALTER TABLE ORDERS ADD CONSTRAINT CHK_NEGATIVE CHECK (CNT < 0);", true,
         "Данные не прошли проверку базы данных (ограничение CHECK).", "CHK_NEGATIVE"},
        {"CREATE EXCEPTION E_NO_RESULT 'Результат сейчас не строится';\n"
         "SET TERM ^;\nCREATE TRIGGER PREORDER_REFUSE FOR PREORDER BEFORE INSERT AS BEGIN EXCEPTION E_NO_RESULT; END^\n"
         "SET TERM ;^",
         false, "Результат сейчас не строится", "E_NO_RESULT"},
        {"SET TERM ^;\nCREATE TRIGGER PREORDER_DIVIDE FOR PREORDER BEFORE INSERT AS DECLARE X INTEGER; "
         "BEGIN X = 1 / (NEW.SEQ - NEW.SEQ); END^\nSET TERM ;^",
         false, "Ошибка вычисления в базе данных: слишком длинный текст, слишком большое число или деление на ноль.",
         "divide by zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ddl);
        query(std::string(c.ddl) + "\nCOMMIT;");
        start();
        show(c.import ? 0 : 6);
        std::string headline, details;
        int errorDialogs = 0;
        expectDialog([&](QDialog& error) {
            ++errorDialogs;
            EXPECT_NE(dynamic_cast<TShowErrorDlg*>(&error), nullptr);
            error.show();  // the message is filled in as the dialog is shown
            screenShot(std::string("error-dialog-") + (c.import ? "import" : "rebuild"));
            headline = error.findChild<QPlainTextEdit*>("edError")->toPlainText().toStdString();
            details = error.findChild<QPlainTextEdit*>("MemoError")->toPlainText().toStdString();
            error.hide();
            return static_cast<int>(QDialog::Rejected);
        });
        if (c.import)
            window_->orderCommands().importOrder(std::string(TESTDATA_DIR) + "/corvane_order.xls");
        else
            window_->startRebuildResult();
        waitIdle();
        EXPECT_EQ(errorDialogs, 1);
        EXPECT_EQ(headline, c.headline);
        EXPECT_NE(details.find(c.detail), std::string::npos) << details;
        stop();
        query(c.import ? "ALTER TABLE ORDERS DROP CONSTRAINT CHK_NEGATIVE;\nCOMMIT;"
                       : "DROP TRIGGER PREORDER_REFUSE;\nDROP TRIGGER PREORDER_DIVIDE;\nCOMMIT;");
    }
}

}  // namespace
}  // namespace corvane::testing
