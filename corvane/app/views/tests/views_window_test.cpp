// The main window as a user meets it: a double click edits in the view on
// screen, the column layout is kept, the settings' defaults, the placement,
// Ctrl+End, the title, Qt's Russian buttons and the program's icon.
#include "views_fixture.h"

#include "corvane/app/error_dialog.h"

#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/message_boxes.h"
#include "corvane/app/order_commands.h"
#include "corvane/app/program_icon.h"
#include "corvane/app/thread_simple_dialog.h"
#include "corvane/app/views/edit_ent_discount.h"
#include "corvane/app/views/edit_ent_order.h"
#include "corvane/app/views/edit_ent_publisher.h"
#include "corvane/app/views/edit_ent_suppliers.h"
#include "corvane/app/views/edit_ent_synonym.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/number_edit.h"
#include "corvane/app/views/table_model.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolTip>
#include <QHelpEvent>
#include <QLabel>
#include <QSystemTrayIcon>

#include <fstream>
#include <tuple>

namespace corvane::testing {
namespace {

// Adds helpers to ViewsTest that work through the widgets, so a test takes the path of a click or
// a button and not that of a direct call into a view. An ASSERT failing inside doubleClickRow or
// pick leaves just that helper; the test's body goes on.
class WindowTest : public ViewsTest {
protected:
    // The grid's double click on a data cell, as the view delivers it.
    void doubleClickRow(int row) {
        QTableView* grid = window_->grid();
        const QModelIndex at = window_->gridModel().index(row, 0);
        ASSERT_TRUE(at.isValid());
        // The signal is emitted by hand, so the current cell is set first, as the press of a real
        // double click would have done.
        grid->setCurrentIndex(at);
        emit grid->doubleClicked(at);
        waitIdle();
    }
    // Switches as the user does: the view's button on the toolbar "Представления".
    void pick(int kind) {
        QToolBar* bar = window_->findChild<QToolBar*>("tbMainToolbar");
        ASSERT_NE(bar, nullptr);
        // The view's number serves as the position of its action on the toolbar: pick(4) triggers
        // the fifth one. A separator or a new button put in between would shift the later views.
        QAction* action = bar->actions().at(kind);
        action->trigger();
        waitIdle();
        ASSERT_TRUE(action->isChecked());
    }
    // Reads the settings from the disk and not from the running program, so a test has to make the
    // program write them first, by stop() or queryEndSession(). A file that cannot be opened gives
    // an empty string.
    std::string settingsText() {
        std::ifstream in(folder_.file("Corvane.ini"));
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Matches the beginning of the text and returns the first hit among all menus of the window,
    // or nullptr. The action is worth keeping: its text need not stay the same once it has been
    // triggered.
    QAction* trayAction(const QString& prefix) {
        for (QMenu* menu : window_->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (a->text().startsWith(prefix)) return a;
        return nullptr;
    }
};

// Makes a dialog handler that appends the window title to the list when the dialog is an E, or
// "wrong editor" when it is not, and then cancels. The handler keeps a reference to the list,
// which therefore must outlive it.
template <class E>
std::function<int(QDialog&)> expectEditor(std::vector<std::string>& seen) {
    return [&seen](QDialog& d) {
        seen.push_back(dynamic_cast<E*>(&d) ? d.windowTitle().toStdString() : "wrong editor");
        return static_cast<int>(QDialog::Rejected);
    };
}

TEST_F(WindowTest, DoubleClickOpensTheEditorOfTheViewOnScreenAlsoAfterTheCatalogue) {
    start();
    std::vector<std::string> seen;
    // The catalogue, view 4, is left out on purpose: its double click orders an offer, and it
    // comes in only between the two rounds.
    const std::vector<std::pair<int, std::function<int(QDialog&)>>> views = {
        {0, expectEditor<THxEditEntSuppliers>(seen)}, {1, expectEditor<THxEditEntPublisher>(seen)},
        {2, expectEditor<THxEditEntSynonym>(seen)},   {3, expectEditor<THxEditEntDiscount>(seen)},
        {5, expectEditor<THxEditEntOrder>(seen)},
    };
    for (int round = 0; round < 2; ++round) {
        // The second round after the catalogue has been shown: its handler must have gone with it.
        if (round == 1) pick(4);
        for (const auto& [kind, editor] : views) {
            pick(kind);
            // The handler is set before the click, because the dialog is answered while the click
            // is being handled.
            expectDialog(editor);
            doubleClickRow(0);
        }
    }
    const std::vector<std::string> once = {"Поставщик", "Издательство", "Синоним", "Скидка", "Заказ"};
    std::vector<std::string> twice = once;
    // Copied from the other list, not from itself: a vector must not insert a range of its own
    // elements. Five titles per round make ten, in the order of the views.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(seen, twice);
}

TEST_F(WindowTest, RefusedSaveKeepsTheEditorOpenWithTheTypedValues) {
    start();
    THxViewMngr& m = show(5);
    std::string typed;
    // One run of the editor covers both attempts: the refused save, the reading of the fields it
    // left, then the corrected count and a save that goes through. Its result is what InsertNew
    // gets back.
    expectDialog([&](QDialog& d) {
        auto& e = dynamic_cast<THxEditEntOrder&>(d);
        e.edName->setText("Много копий");
        e.edCount->setText("99999");  // beyond the database's small integer
        // The refusal reaches the error dialog over the editor.
        expectNestedDialog([](QDialog& error) {
            EXPECT_NE(dynamic_cast<TShowErrorDlg*>(&error), nullptr);
            return static_cast<int>(QDialog::Rejected);
        });
        e.btnOkClick();
        EXPECT_NE(e.result(), QDialog::Accepted);
        // Taken after the refusal and before the correction below, so it shows whether the failed
        // save cleared or changed the input.
        typed = e.edName->text().toStdString() + "|" + e.edCount->text().toStdString();
        e.edCount->setText("2");
        e.btnOkClick();
        return e.result();
    });
    m.InsertNew();
    EXPECT_EQ(typed, "Много копий|99999");
    // The tests here call query before start() or after stop(), not while the program runs; keep
    // to that order.
    stop();
    EXPECT_NE(query("select CNT from ORDERS where TITLE = 'Много копий';").find("2"), std::string::npos);
    std::ifstream log(folder_.file("Logs/msg" + formatDateKey(nowLocal()) + ".log"));
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    // The database's own words must reach the log as well, not just the dialog that the handler
    // dismissed.
    EXPECT_NE(text.find("out of range"), std::string::npos) << text;
}

TEST_F(WindowTest, ColumnWidthOrderAndVisibilitySurviveASwitchAndARestart) {
    start();
    show(4);
    QHeaderView* h = window_->grid()->horizontalHeader();
    TableModel& model = window_->gridModel();
    const int title = model.columnOf("TITLE");
    const int isbn = model.columnOf("ISBN");
    const int code = model.columnOf("CODE");
    h->resizeSection(title, 333);
    // moveSection takes positions on screen while columnOf gives the model's column, hence the
    // conversion through visualIndex. The calls around it take the model's column as it is.
    h->moveSection(h->visualIndex(isbn), 0);
    h->setSectionHidden(code, true);
    // Sums up the three settings in one string: "333|0|1" is a title 333 pixels wide, the ISBN in
    // the leftmost place and the code hidden. Window, model and header are looked up at each call,
    // so the lambda can still be used after the restart, unlike the references taken above.
    auto layout = [&] {
        TableModel& mdl = window_->gridModel();
        QHeaderView* hh = window_->grid()->horizontalHeader();
        return std::to_string(hh->sectionSize(mdl.columnOf("TITLE"))) + "|" +
               std::to_string(hh->visualIndex(mdl.columnOf("ISBN"))) + "|" +
               std::to_string(hh->isSectionHidden(mdl.columnOf("CODE")));
    };
    EXPECT_EQ(layout(), "333|0|1");
    pick(0);
    pick(4);
    EXPECT_EQ(layout(), "333|0|1");
    stop();
    // Checked between the two runs, which separates a width that was not written from one that was
    // not read back.
    EXPECT_NE(settingsText().find("TITLE:333"), std::string::npos) << settingsText();
    start();
    show(4);
    EXPECT_EQ(layout(), "333|0|1");
}

TEST_F(WindowTest, ColumnsShowTheirDataAndTheSortMarkerHasRoomOfItsOwn) {
    start();
    show(4);
    screenshot("catalogue");
    QTableView* grid = window_->grid();
    TableModel& model = window_->gridModel();
    const QFontMetrics fm = grid->fontMetrics();
    for (const char* field : {"TITLE", "ISBN", "ACTUAL_TIME", "RYEAR"}) {
        const int c = model.columnOf(field);
        int widest = 0;
        for (int r = 0; r < 20; ++r)
            widest = std::max(widest, fm.horizontalAdvance(model.data(model.index(r, c), Qt::DisplayRole).toString()));
        // Strictly greater, since a cell exactly as wide as its text leaves nothing for the
        // margins and the text would be cut.
        EXPECT_GT(grid->columnWidth(c), widest) << field;
    }
    // A narrow title keeps room for "▲2" beside its text.
    auto* header = window_->gridHeader();
    const int year = model.columnOf("RYEAR");
    const QString yearTitle = model.headerData(year, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_GE(header->sectionSize(year),
              header->fontMetrics().horizontalAdvance(yearTitle + QString::fromUtf8("▲2")) + 8);
}

TEST_F(WindowTest, ColumnsTakeTheDesignedWidthsAndFitTheRowsOfAnImportUnlessTheUserSetThem) {
    // With no rows at first, the widths the wanted list is given when first shown cannot come from
    // its data; the import later has to fit them although a layout is already stored.
    query("DELETE FROM ORDERS; COMMIT;");
    start();
    show(vkPublishers);
    TableModel& model = window_->gridModel();
    QTableView* grid = window_->grid();
    // The width of a zero is the unit here, so the expected minimum follows the font of the
    // machine the test runs on.
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(grid->columnWidth(model.columnOf("NAME")), 50 * digit);

    // The empty wanted list is shown and left: its layout is stored.
    show(vkOrders);
    show(vkSuppliers);
    window_->orderCommands().importOrder(std::string(TESTDATA_DIR) + "/corvane_order.xls");
    waitIdle();
    // No show() stands before this: the import itself has to bring the wanted list to the screen.
    ASSERT_EQ(module_->currentView(), vkOrders);
    ASSERT_GT(model.rowCount(), 0);
    // The widest text of the column in pixels over the rows the model has now; 0 when there are
    // none.
    auto widest = [&](const char* field) {
        int w = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            w = std::max(w, grid->fontMetrics().horizontalAdvance(
                                model.data(model.index(r, model.columnOf(field)), Qt::DisplayRole).toString()));
        return w;
    };
    for (const char* field : {"ISBN", "AUTHOR", "PUBLISHER", "NUM"})
        EXPECT_GT(grid->columnWidth(model.columnOf(field)), widest(field)) << field;
    // Titles need not fit beyond 400 pixels: if the widest takes 250, the column must have 250; if
    // it takes 520, then 400 is enough.
    EXPECT_GE(grid->columnWidth(model.columnOf("TITLE")), std::min(widest("TITLE"), 400));

    // A width the user sets wins over the fit, also after the next import.
    grid->horizontalHeader()->resizeSection(model.columnOf("ISBN"), 61);
    show(vkSuppliers);
    window_->orderCommands().importOrder(std::string(TESTDATA_DIR) + "/corvane_order.xls");
    waitIdle();
    // An exact comparison: the second import may neither widen nor narrow the column.
    EXPECT_EQ(grid->columnWidth(window_->gridModel().columnOf("ISBN")), 61);
}

TEST_F(WindowTest, EmptySettingsFileShowsTheBarsAndWritesNothingTheUserDidNotChoose) {
    { std::ofstream(folder_.file("Corvane.ini")); }
    start();
    EXPECT_TRUE(window_->statusBar()->isVisible());
    for (QToolBar* bar : window_->findChildren<QToolBar*>()) EXPECT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
    stop();
    const std::string written = settingsText();
    // The equals sign belongs to the search, so that a longer key with the same beginning is not
    // taken for this one.
    for (const char* key : {"StatusBar=", "ToolbarMain=", "ToolbarData=", "IncSearch="})
        EXPECT_EQ(written.find(key), std::string::npos) << key << "\n" << written;
    // A damaged value reads as its default too; one the user chose stays.
    { std::ofstream(folder_.file("Corvane.ini")) << "[View]\nStatusBar=yes\nToolbarMain=0\n"; }
    start();
    EXPECT_TRUE(window_->statusBar()->isVisible());
    EXPECT_FALSE(window_->findChild<QToolBar*>("tbMainToolbar")->isVisible());
}

TEST_F(WindowTest, PlacementWithMaximisedSurvivesTheTrayAndTheSessionEnd) {
    start();
    window_->showMaximized();
    QApplication::processEvents();
    QAction* showHide = trayAction(QString::fromUtf8("Скрыть"));
    ASSERT_NE(showHide, nullptr);
    showHide->trigger();
    EXPECT_FALSE(window_->isVisible());
    // The same action brings the window back; looking it up again by "Скрыть" could miss it if its
    // text changes while the window is hidden.
    showHide->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMaximized());
    // SIGTERM takes this path.
    window_->queryEndSession();
    // The value is 3 for a maximised window and 1 for a normal one, as the second half shows.
    // queryEndSession can be called repeatedly and writes the current state each time.
    EXPECT_NE(settingsText().find("ShowCmd=3"), std::string::npos) << settingsText();
    window_->showNormal();
    QApplication::processEvents();
    window_->queryEndSession();
    EXPECT_NE(settingsText().find("ShowCmd=1"), std::string::npos) << settingsText();
}

TEST_F(WindowTest, TheSessionEndingInTheTrayWritesTheBarsAsTheUserLeftThem) {
    { std::ofstream(folder_.file("Corvane.ini")); }
    start();
    window_->command("acViewStatusBar")->trigger();  // the user hides the status bar
    // isVisibleTo leaves aside whether the window itself is shown, so it tells the user's choice
    // for the bar.
    ASSERT_FALSE(window_->statusBar()->isVisibleTo(window_.get()));
    // From here isVisible() is false for every bar, whatever the user chose. Saving that value
    // would write 0 for both toolbars, where 1 is expected below.
    window_->hide();  // then the program waits in the tray
    window_->queryEndSession();
    window_->endSession();
    const std::string written = settingsText();
    for (const char* line : {"StatusBar=0\n", "ToolbarMain=1\n", "ToolbarData=1\n", "HideAppOnStart=1\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << written;
}

// The toolbars' dock side, row and place (with the menu bar's, twelve values) come back at the next start.
TEST_F(WindowTest, TheToolbarsDockWhereTheyWereLeft) {
    {
        IniFile ini(folder_.file("Corvane.ini"));
        // The values are side, row and left edge. Side 0 is the top and 1 the bottom, as the
        // checks after the start show.
        for (auto [bar, pos, row, left] : {std::tuple{"tbDataToolbar", 0, 0, 0}, std::tuple{"tbMainToolbar", 1, 0, 0}}) {
            ini.writeInteger("THxMainView", std::string(bar) + "_DockPos", pos);
            ini.writeInteger("THxMainView", std::string(bar) + "_DockRow", row);
            ini.writeInteger("THxMainView", std::string(bar) + "_Left", left);
            ini.writeInteger("THxMainView", std::string(bar) + "_Top", 0);
        }
    }
    start();
    auto* data = window_->findChild<QToolBar*>("tbDataToolbar");
    auto* views = window_->findChild<QToolBar*>("tbMainToolbar");
    EXPECT_EQ(data->windowTitle().toStdString(), "Данные");
    EXPECT_EQ(window_->toolBarArea(data), Qt::TopToolBarArea);
    EXPECT_EQ(window_->toolBarArea(views), Qt::BottomToolBarArea);
    EXPECT_TRUE(views->isVisible());
    screenShot("main-window-toolbar-below");
    // Back on top, in one row beside the data toolbar: written as the program ends.
    window_->removeToolBar(views);
    window_->addToolBar(Qt::TopToolBarArea, views);
    // removeToolBar also hides the bar, and adding it again does not show it.
    views->show();
    // Lets the layout place the bar before its position is written; the check of "_Left" below
    // needs the real place.
    QApplication::processEvents();
    window_->queryEndSession();
    IniFile& ini = module_->settings();
    for (const char* bar : {"tbMainMenu", "tbDataToolbar", "tbMainToolbar"})
        for (const char* key : {"_DockPos", "_DockRow", "_Left", "_Top"})
            EXPECT_TRUE(ini.read("THxMainView", std::string(bar) + key)) << bar << key;
    EXPECT_EQ(ini.readInteger("THxMainView", "tbMainToolbar_DockPos"), 0);
    EXPECT_EQ(ini.readInteger("THxMainView", "tbMainToolbar_DockRow"), 0);
    // Above zero because the data toolbar stands to its left in the same row.
    EXPECT_GT(ini.readInteger("THxMainView", "tbMainToolbar_Left"), 0);
    stop();
    start();
    // Looked up again, since the pointer from before the restart belongs to the earlier run.
    // Without a break before it, the bar shares its row with the one in front.
    views = window_->findChild<QToolBar*>("tbMainToolbar");
    EXPECT_EQ(window_->toolBarArea(views), Qt::TopToolBarArea);
    EXPECT_FALSE(window_->toolBarBreak(views));
}

// The tray's click takes the import's wait dialog with the program; its exit waits for a running update.
TEST_F(WindowTest, TheTrayTakesTheWaitDialogAlongAndItsExitWaitsForAnUpdate) {
    start();
    auto* tray = window_->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    QDialog* wait = window_->orderCommands().waitDialog();
    window_->setBusyState(bsImport);
    wait->show();
    // The signal is emitted directly, so the test needs no tray on the desktop. The first click
    // hides window and dialog, the second shows both again.
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(wait->isVisible());
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(wait->isVisible());
    wait->hide();
    // Back to idle before the second half, so that the exit command depends on the update flag
    // alone.
    window_->setBusyState(bsIdle);

    auto* trayExit = window_->findChild<QAction*>("acTrayExit");
    window_->setUpdateRunning(true);
    // The commands are refreshed by hand after each change of the flag, so the check does not wait
    // for the program to do it.
    window_->updateCommands();
    EXPECT_FALSE(trayExit->isEnabled());
    window_->setUpdateRunning(false);
    window_->updateCommands();
    EXPECT_TRUE(trayExit->isEnabled());
}

TEST_F(WindowTest, TheStatusBarsHintIsThePanelWithTheCountsShortcut) {
    start();
    QStatusBar* bar = window_->statusBar();
    QLabel* count = nullptr;
    for (QLabel* label : bar->findChildren<QLabel*>())
        if (label->text().startsWith(QString::fromUtf8("Кол-во записей"))) count = label;
    ASSERT_NE(count, nullptr);
    // The label's geometry is in its parent's coordinates, which are those of the bar; the event
    // goes to the bar itself, which has to find the panel under that point.
    const QPoint at = count->geometry().center();
    QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &help);
    EXPECT_EQ(QToolTip::text(), count->text() + " (Ctrl+N)");
}

TEST_F(WindowTest, CtrlEndReachesTheLastRowOfTheLimitedBufferCatalogue) {
    const std::string count = query("select 'n=' || count(*) from ITEMS;");
    ASSERT_NE(count.find("n="), std::string::npos) << count;
    // Skips the two characters of "n=" and reads digits up to the first other character: "n=3500"
    // gives 3500. The count is taken from the database, independent of what the grid has read.
    const int total = std::stoi(count.substr(count.find("n=") + 2));
    start(true);
    show(4);
    QTableView* grid = window_->grid();
    grid->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(grid, &key);
    QApplication::processEvents();
    // Rows count from zero, so the last of 3500 is 3499.
    EXPECT_EQ(grid->currentIndex().row(), total - 1);
    // The model counts the rows it has read, also those the limited buffer has dropped since.
    EXPECT_EQ(window_->gridModel().rowCount(), total);
}

TEST_F(WindowTest, TitleNamesTheProductOnceAndTheViewAndTheProgramHasItsIcon) {
    start();
    show(3);
    EXPECT_EQ(window_->windowTitle().toStdString(), "Корвейн.Велмар© - [Скидки]");
    // On some platforms Qt appends a display name that was set to each window title, which would
    // name the product twice. When none is set, the getter returns the application name, so that
    // value passes too.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty() ||
                QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    EXPECT_FALSE(programIcon().pixmap(32, 32).isNull());
    EXPECT_FALSE(window_->windowIcon().isNull());
}

TEST(QtTranslations, QtOwnButtonsReadRussian) {
    // There is no fixture here to start anything, and widgets need the application object to exist
    // first.
    app();
    ASSERT_TRUE(installQtTranslations());
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The ampersand marks the shortcut letter and may stand anywhere in the text, so it is removed
    // before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').toStdString(), "Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&').toStdString(), "Нет");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&').toStdString(), "Отмена");
    // The file dialogs' "Тип" column.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())).toStdString(), "Папка");
}

TEST_F(WindowTest, DemoTitlesBeginWithALetter) {
    // Needs no running program: it looks at the demo data itself, where a single title with a
    // leading blank would give "n=1" and fail.
    EXPECT_NE(query("select 'n=' || count(*) from ITEMS where TITLE starting with ' ';").find("n=0"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
