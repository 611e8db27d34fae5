// The main window's commands as a user meets them: their enabling rules,
// deleting with its questions, filters from the dialog, by selection and from
// files, sorting by several columns with the catalogue's warning.
#include "views_fixture.h"

#include "corvane/app/core/filter_condition.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/error_dialog.h"
#include "corvane/app/filter_dialog.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/table_model.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace corvane::testing {
namespace {

// Runs the main window's commands and checks what they leave in the grid, the view managers, the
// settings, the log and the database. Messages are collected in shown_ and questions in asked_,
// each question being answered with answer_, while modal dialogs are played by handlers registered
// with expectDialog before the command that opens them. A test starts recording, shows a view,
// triggers commands, and calls waitIdle where the worker may still be opening a dataset. Tests of
// stored state stop the program and start it again, or query the database after the stop.
class CommandsTest : public ViewsTest {
protected:
    // The question hook belongs to the window, so it is set after start(), and a restart by plain
    // start() leaves it to be set again. The collected texts live in the fixture and carry over a
    // restart.
    void startRecording() {
        start();
        messages_->setBoxes([this](const std::string& text, MessageIcon) { shown_.push_back(text); },
                            [](const std::string&) { return false; });
        messages_->setInteractive(true);
        window_->questionRunner = [this](const std::string& text) {
            asked_.push_back(text);
            return answer_;
        };
    }
    // As the user does: the enabling rules have run (the program is idle), then the command.
    void run(const char* name) {
        // QAction::trigger does nothing on a disabled action, so with a stale state the command
        // would silently not run.
        window_->updateCommands();
        window_->command(name)->trigger();
    }
    // back() on an empty vector is undefined, so a test in which nothing was asked compares with
    // "(none)" and fails readably.
    std::string lastQuestion() { return asked_.empty() ? std::string("(none)") : asked_.back(); }
    bool enabled(const char* name) {
        window_->updateCommands();
        return window_->command(name)->isEnabled();
    }
    // Replaces the selection by whole rows. The list must not be empty, since its first row
    // becomes the current one.
    void selectRows(const std::vector<int>& rows) {
        QTableView* grid = window_->grid();
        grid->selectionModel()->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(window_->gridModel().index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection just built; a plain
        // setCurrentIndex on the grid would replace it.
        grid->selectionModel()->setCurrentIndex(window_->gridModel().index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    }
    // Gives the text as the grid displays it. The field must be one the view shows, as columnOf
    // returns -1 for others.
    std::string column(int row, const std::string& field) {
        TableModel& model = window_->gridModel();
        return model.data(model.index(row, model.columnOf(field)), Qt::DisplayRole).toString().toStdString();
    }
    // rowCount covers only the rows read so far, so the rest are fetched first. The result is the
    // full count, and after the call every row can be read by column().
    int rows() {
        window_->gridModel().fetchAllRows();
        return window_->gridModel().rowCount();
    }
    std::string vf(const std::string& name) { return folder_.file("db/" + name); }

    std::vector<std::string> shown_;
    std::vector<std::string> asked_;
    // Read anew at each question, so a test can change the answer between two commands.
    int answer_ = QMessageBox::Yes;
};

// Goes from the enabling rules of three views to deleting several rows, one row and all rows, each
// time with its own question. The row counts are followed from the starting number: before, before
// - 5, before - 6, 0.
TEST_F(CommandsTest, DeleteAsksAndDeletesTheSelectedRowsWhereTheViewAllowsIt) {
    std::string insert;
    // Six orders, 9001 to 9006: enough for five rows deleted together and one deleted alone,
    // whatever the table held already.
    for (int i = 1; i <= 6; ++i)
        insert += "INSERT INTO ORDERS(ID, TITLE) VALUES (" + std::to_string(9000 + i) + ", 'Книга " + std::to_string(i) + "');\n";
    query(insert + "COMMIT;");
    startRecording();
    show(vkSuppliers);
    EXPECT_FALSE(enabled("acEditDelete"));
    EXPECT_FALSE(enabled("acEditDeleteAll"));
    show(vkPreorder);
    EXPECT_TRUE(enabled("acEditDelete"));
    EXPECT_FALSE(enabled("acEditDeleteAll"));

    show(vkOrders);
    const int before = rows();
    ASSERT_GE(before, 6);
    EXPECT_TRUE(enabled("acEditDelete"));
    EXPECT_TRUE(enabled("acEditDeleteAll"));
    // Cleared first, so that finding it true further down can only come from the deletion.
    module_->orderChanged = false;
    // Row 0 stays out of the selection, and its title is kept to show that the selected rows went
    // and not their neighbour.
    selectRows({1, 2, 3, 4, 5});
    const std::string kept = column(0, "TITLE");
    answer_ = QMessageBox::No;
    run("acEditDelete");
    EXPECT_EQ(rows(), before);
    answer_ = QMessageBox::Yes;
    run("acEditDelete");
    waitIdle();
    // Two questions: the one answered No, which left the count as it was, and the one answered
    // Yes.
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[1], "Удалить все выделенные записи?");
    EXPECT_EQ(rows(), before - 5);
    EXPECT_EQ(column(0, "TITLE"), kept);
    EXPECT_TRUE(module_->orderChanged);
    // The panel shows the new number without the count command having been run.
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: " + std::to_string(before - 5));

    selectRows({0});
    run("acEditDelete");
    EXPECT_EQ(lastQuestion(), "Удалить запись?");
    EXPECT_EQ(rows(), before - 6);

    run("acEditDeleteAll");
    EXPECT_EQ(lastQuestion(), "Удалить все записи текущего предствления?");
    waitIdle();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(enabled("acEditDelete"));
    EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? std::string() : shown_.front());
    stop();
    // The count is read from the database itself after the program has ended. "N=" marks the
    // number within the query's output, and as a count has no leading zeros, "N=0" is found only
    // for an empty table.
    EXPECT_NE(query("SELECT 'N=' || COUNT(*) FROM ORDERS;").find("N=0"), std::string::npos);
}

// The synonyms are shown first so that their dataset has been opened. Finding it closed after the
// deletion means that the next showing has to read it again, without the publisher that went.
TEST_F(CommandsTest, DeletingAPublisherReloadsTheSynonymsAndDiscountsWhenShownNext) {
    query("INSERT INTO PUBLISHERS(ID, NAME) VALUES (90001, 'Лишнее издательство'); COMMIT;");
    startRecording();
    show(vkSynonyms);
    show(vkPublishers);
    // Stays -1 when the name is not found, and the assertion then ends the test before a wrong row
    // can be deleted.
    int row = -1;
    for (int r = 0; r < rows(); ++r)
        if (column(r, "NAME") == "Лишнее издательство") row = r;
    ASSERT_GE(row, 0);
    selectRows({row});
    run("acEditDelete");
    waitIdle();
    EXPECT_EQ(lastQuestion(), "Удалить запись?");
    EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? std::string() : shown_.front());
    EXPECT_FALSE(window_->getViewMngr(vkSynonyms)->GetDataSet().isOpen());
    EXPECT_FALSE(window_->getViewMngr(vkDiscounts)->GetDataSet().isOpen());
    stop();
    EXPECT_EQ(query("SELECT 'N=' || COUNT(*) FROM PUBLISHERS WHERE ID = 90001;").find("N=1"), std::string::npos);
}

TEST_F(CommandsTest, CommandsCarryTheirCaptionsAsHintsAndTheBarsFollowTheirTicks) {
    startRecording();
    show(vkPublishers);
    for (const char* name : {"acFileExport", "acFilePrint", "acEditDelete", "acEditFind", "acEditIncSearch",
                             "acViewFilterApply", "acDataRefresh", "acViewCountRec", "acDataCancelQuery"}) {
        QAction* a = window_->command(name);
        // Ends the test on a missing command, which the next line would otherwise dereference.
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->statusTip(), a->text()) << name;
    }
    window_->command("acViewToolbarMain")->setChecked(false);
    // isHidden tells the bar's own state; isVisible would also be false whenever the window around
    // it is not shown.
    EXPECT_TRUE(window_->findChild<QToolBar*>("tbMainToolbar")->isHidden());
    // No key in the settings: quick search is off until the user turns it on.
    EXPECT_FALSE(window_->command("acEditIncSearch")->isChecked());
    EXPECT_FALSE(window_->incSearch());
    window_->command("acEditIncSearch")->setChecked(true);
    EXPECT_TRUE(window_->incSearch());
    run("acViewCountRec");
    EXPECT_NE(window_->recordCountText().find("Кол-во записей: "), std::string::npos);
    // The word belongs to the prompt shown in place of a number until the rows are counted.
    EXPECT_EQ(window_->recordCountText().find("кликнуть"), std::string::npos);
    // Nothing runs: the cancel finds nothing to stop and says nothing.
    run("acDataCancelQuery");
    EXPECT_TRUE(shown_.empty());
    // The session is ended before the stop, and the new window must then find both changed ticks
    // in the settings.
    window_->endSession();
    stop();
    start();
    EXPECT_TRUE(window_->command("acEditIncSearch")->isChecked());
    EXPECT_FALSE(window_->command("acViewToolbarMain")->isChecked());
}

TEST_F(CommandsTest, FindStartsWithTheLastTextOfTheColumnAndGoesToTheNextMatch) {
    startRecording();
    show(vkPublishers);
    const int col = window_->gridModel().columnOf("NAME");
    // The current cell decides which column is searched, and standing on row 0 makes the search
    // move to reach the name in row 2.
    window_->grid()->setCurrentIndex(window_->gridModel().index(0, col));
    const std::string wanted = column(2, "NAME");
    // Cut as a QString, by characters: Cyrillic letters take two bytes in UTF-8, so cutting the
    // std::string at three would split one.
    const std::string prefix = QString::fromStdString(wanted).left(3).toStdString();
    // The key is the view's name and the field's name joined by an underscore, so each column of
    // each view has its own last text.
    module_->settings().write("LastFindText", "Издательства_NAME", prefix);
    expectDialog([&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("FindText");
        EXPECT_EQ(edit->text().toStdString(), prefix);
        edit->setText(QString::fromStdString(wanted));
        // The button is found by its caption. Its click has already moved the grid, so the handler
        // can end the dialog as rejected.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Найти далее") b->click();
        return static_cast<int>(QDialog::Rejected);
    });
    run("acEditFind");
    EXPECT_EQ(column(window_->grid()->currentIndex().row(), "NAME"), wanted);
    EXPECT_EQ(module_->settings().readString("LastFindText", "Издательства_NAME"), wanted);
}

// A command that fails on the database reaches the error dialog with the server's message
// (the export's failure is in the export tests).
TEST_F(CommandsTest, AFailingCommandOpensTheErrorDialog) {
    startRecording();
    THxViewMngr& publishers = show(vkPublishers);
    // The broken condition is set on the view manager directly and not applied, so the rows on
    // screen stay and the count is the first query to use it.
    publishers.Filtered = true;
    publishers.FilterCriteras = "NO_SUCH_COLUMN = 1";
    std::string error;
    expectDialog([&](QDialog& d) {
        EXPECT_NE(dynamic_cast<TShowErrorDlg*>(&d), nullptr);
        d.show();  // the message is filled in as the dialog is shown
        screenShot("error-dialog-count");
        if (auto* text = d.findChild<QPlainTextEdit*>("edError")) error = text->toPlainText().toStdString();
        d.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    run("acViewCountRec");
    EXPECT_NE(error.find("NO_SUCH_COLUMN"), std::string::npos) << error;
    // The text after << is evaluated only when the check fails, and then shown_ has a first
    // element.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_NE(readFile(module_->log().fileName()).find("NO_SUCH_COLUMN"), std::string::npos);
}

// The filter dialog's conditions set as a user would build them.
std::function<int(QDialog&)> filterWith(Filter filter, int result = QDialog::Accepted) {
    // The filter is captured by value, so the handler does not depend on the caller's object. A
    // dialog of another type fails the test but still gets its result, so the command can finish.
    return [filter, result](QDialog& d) {
        auto* dialog = dynamic_cast<TFrmDbFilter*>(&d);
        EXPECT_NE(dialog, nullptr);
        if (dialog) dialog->setFilter(filter);
        return result;
    };
}

// Follows one filter through its life: cancelled, applied, edited, unticked, ticked again and
// restored after a restart. The apostrophe goes along the whole way, doubled in the SQL text and
// single in the conditions and in the grid.
TEST_F(CommandsTest, FilterFromTheDialogWithAnApostropheFiltersAndIsKeptInItsFiles) {
    query("INSERT INTO PUBLISHERS(ID, NAME) VALUES (90002, 'O''Reilly Медиа'); COMMIT;");
    startRecording();
    THxViewMngr& m = show(vkPublishers);
    QAction* apply = window_->command("acViewFilterApply");
    // Never filtered: ticking opens the dialog; Cancel leaves the view unfiltered.
    expectDialog([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    // The trigger ticks the action before the dialog is answered, so Cancel has to take the tick
    // back as well as leave Filtered false.
    apply->trigger();
    waitIdle();
    EXPECT_FALSE(apply->isChecked());
    EXPECT_FALSE(m.Filtered);

    // With false as the second member the case is ignored: the SQL puts UPPER on both sides, so
    // o'reilly% finds "O'Reilly Медиа", and the apostrophe is written as two inside the quotes.
    Filter f{FilterNode::group(true, {FilterNode::condition("PUBLISHERS.NAME", "LIKE", "o'reilly%")}), false};
    expectDialog(filterWith(f));
    apply->trigger();
    waitIdle();
    EXPECT_TRUE(apply->isChecked());
    EXPECT_TRUE(m.Filtered);
    EXPECT_EQ(m.FilterCriteras, "UPPER(PUBLISHERS.NAME) LIKE UPPER('o''reilly%')");
    // An assertion, because the next line reads row 0, which has to exist.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(column(0, "NAME"), "O'Reilly Медиа");
    EXPECT_TRUE(std::filesystem::exists(vf("Издательства.vf")));
    EXPECT_EQ(module_->settings().readString("Издательства_Params", "FilterCriteras"), m.FilterCriteras);

    // Editing loads the view's file, keeps the one before as "_old.vf" and applies the new text.
    Filter g{FilterNode::group(true, {FilterNode::condition("PUBLISHERS.NAME", "=", "O'Reilly Медиа")})};
    expectDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TFrmDbFilter&>(d);
        // The text is the same as the one applied, so the conditions came through the file
        // unchanged, apostrophe included.
        EXPECT_EQ(dialog.GetFilterText(), "UPPER(PUBLISHERS.NAME) LIKE UPPER('o''reilly%')");
        // The operators are shown in Russian; the SQL stays behind them.
        bool operatorsSeen = false;
        for (auto* combo : d.findChildren<QComboBox*>()) {
            // A list of operators is known by an entry whose data is the SQL word CONTAINING;
            // other combo boxes are passed over.
            if (combo->findData("CONTAINING") < 0) continue;
            operatorsSeen = true;
            EXPECT_EQ(combo->currentText().toStdString(), "похоже на");
            for (int i = 0; i < combo->count(); ++i)
                EXPECT_FALSE(combo->itemText(i).contains(QRegularExpression("[A-Za-z]")))
                    << combo->itemText(i).toStdString();
        }
        // Without this the loop would also pass if no operator list had been found.
        EXPECT_TRUE(operatorsSeen);
        dialog.setFilter(g);
        return static_cast<int>(QDialog::Accepted);
    });
    run("acViewFilterEdit");
    waitIdle();
    EXPECT_EQ(m.FilterCriteras, "PUBLISHERS.NAME = 'O''Reilly Медиа'");
    EXPECT_EQ(rows(), 1);
    // Loaded back and turned into SQL again, the "_old" file must give the first filter and not
    // the one just accepted.
    EXPECT_EQ(filterText(loadFilterFile(vf("Издательства_old.vf"), m.filterFields()), m.filterFields()),
              "UPPER(PUBLISHERS.NAME) LIKE UPPER('o''reilly%')");

    // Unticked: the whole list again, the filter kept for the next tick.
    apply->trigger();
    waitIdle();
    EXPECT_FALSE(m.Filtered);
    EXPECT_GT(rows(), 1);
    // No dialog is expected this time: the view has a filter already, so ticking applies it at
    // once.
    apply->trigger();
    waitIdle();
    EXPECT_EQ(rows(), 1);
    window_->endSession();
    stop();
    // The filter comes back with the program.
    start();
    THxViewMngr& again = show(vkPublishers);
    EXPECT_TRUE(again.Filtered);
    EXPECT_EQ(rows(), 1);
}

TEST_F(CommandsTest, CraftedFilterFilesAndSettingsTextsAreRefusedAndChangeNothing) {
    std::filesystem::create_directories(folder_.file("db"));
    // Written before the program starts. After the quoted value the condition goes on with OR 1=1,
    // and the expected result is that the file is refused as a whole: an empty dialog, one
    // message, and the same rows as before.
    std::ofstream(vf("Издательства.vf")) << "CORVANE-FILTER 1\nCASE 1\nWHERE PUBLISHERS.NAME = 'x' OR 1=1\n";
    startRecording();
    THxViewMngr& m = show(vkPublishers);
    const int all = rows();
    expectDialog([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TFrmDbFilter&>(d).GetFilterText(), "");
        return static_cast<int>(QDialog::Rejected);
    });
    run("acViewFilterEdit");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("не распознан"), std::string::npos);
    EXPECT_EQ(m.FilterCriteras, "");
    EXPECT_EQ(rows(), all);
    stop();

    // A settings text carrying SQL is not applied; a sort order likewise.
    {
        // The texts are written while the program is stopped, and the IniFile object is gone
        // before the next start, which then reads them as its stored settings.
        IniFile ini(folder_.file("Corvane.ini"));
        ini.writeBool("Издательства_Params", "Filtered", true);
        ini.write("Издательства_Params", "FilterCriteras", "1=1) UNION SELECT 1, RDB$USER FROM RDB$DATABASE --");
        ini.write("Издательства_SortOrder", "OrderString", "PUBLISHERS.NAME; DELETE FROM PUBLISHERS");
    }
    shown_.clear();
    startRecording();
    THxViewMngr& again = show(vkPublishers);
    // The settings say Filtered is true, yet with its text refused the flag must be off too, and
    // the view shows all its rows.
    EXPECT_FALSE(again.Filtered);
    EXPECT_EQ(again.FilterCriteras, "");
    EXPECT_EQ(again.OrderString(), "");
    EXPECT_EQ(rows(), all);
}

TEST_F(CommandsTest, FilterBySelectionTakesTheCellAndRefusesDates) {
    startRecording();
    THxViewMngr& items = show(vkItems);
    TableModel& model = window_->gridModel();
    // The name goes into the expected SQL as it stands, so the test relies on a first supplier
    // without an apostrophe, which would be doubled there.
    const std::string supplier = column(0, "SUPPLIER_NAME");
    window_->grid()->setCurrentIndex(model.index(0, model.columnOf("SUPPLIER_NAME")));
    EXPECT_TRUE(enabled("acViewFilterBySelected"));
    run("acViewFilterBySelected");
    waitIdle();
    EXPECT_TRUE(items.Filtered);
    // Without case (the first run's setting): UPPER on both sides.
    EXPECT_EQ(items.FilterCriteras, "UPPER(SUPPLIERS.NAME) LIKE UPPER('" + supplier + "')");
    // Looks at 50 rows at most; rows() is called on each turn but has nothing left to fetch after
    // the first.
    for (int r = 0; r < std::min(rows(), 50); ++r) EXPECT_EQ(column(r, "SUPPLIER_NAME"), supplier);

    window_->grid()->setCurrentIndex(model.index(0, model.columnOf("ACTUAL_TIME")));
    // Called past the action, so its enabling rules play no part and the refusal seen is the
    // command's own.
    window_->filterBySelectedCommand();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "По выбранному полю фильтрация не возможна!");
}

TEST_F(CommandsTest, TheCountPanelCountsTheFilteredRowsAfterAFilter) {
    startRecording();
    show(vkPublishers);
    const int all = rows();
    window_->countCommand();
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: " + std::to_string(all));
    window_->ApplyFilterText("PUBLISHERS.ID = 1");
    EXPECT_EQ(rows(), 1);
    // The earlier number was that of the unfiltered list, so applying a filter replaces it by the
    // prompt until the rows are counted again.
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: (кликнуть для извлечения)");
    window_->countCommand();
    EXPECT_EQ(window_->recordCountText(), "Кол-во записей: 1");
}

TEST_F(CommandsTest, TheFilterDialogKeepsItsPlacementAndSize) {
    startRecording();
    show(vkPublishers);
    IniFile& ini = module_->settings();
    // Stored before the dialog is made, as a former session would have left them.
    ini.writeInteger("TFrmDbFilter", "Left", 50);
    ini.writeInteger("TFrmDbFilter", "Top", 40);
    ini.writeInteger("TFrmDbFilter", "Width", 600);
    ini.writeInteger("TFrmDbFilter", "Height", 400);
    QSize shown;
    expectDialog([&](QDialog& d) {
        d.show();
        screenShot("filter-dialog-placed");
        // Taken after the dialog is shown and before it is resized, so it holds the restored size.
        // The resize to 640 by 420 then gives values that differ from the stored ones, 600 by 400.
        shown = d.size();
        d.resize(640, 420);
        d.done(QDialog::Rejected);
        return static_cast<int>(QDialog::Rejected);
    });
    run("acViewFilterEdit");
    EXPECT_EQ(shown, QSize(600, 400));
    EXPECT_EQ(ini.readInteger("TFrmDbFilter", "Width"), 640);
    EXPECT_EQ(ini.readInteger("TFrmDbFilter", "Height"), 420);
}

// A database folder the program cannot write (here: the view's filter file is a folder) still filters;
// the file is named in the log, and a filter file that cannot be read is named with the reason.
TEST_F(CommandsTest, AFilterFileThatCannotBeWrittenOrReadIsNamedAndTheFilterStillApplies) {
    startRecording();
    module_->settings().eraseKey("FilterDlgParams", "CaseSens");  // missing: without case
    THxViewMngr& items = show(vkItems);
    const std::string file = vf("Каталог.vf");
    // A folder under the file's own name makes writing fail whatever rights the user running the
    // tests has, which a read-only file would not do for an administrator.
    std::filesystem::create_directories(file);
    TableModel& model = window_->gridModel();
    const std::string supplier = column(0, "SUPPLIER_NAME");
    window_->grid()->setCurrentIndex(model.index(0, model.columnOf("SUPPLIER_NAME")));
    run("acViewFilterBySelected");
    waitIdle();
    EXPECT_TRUE(items.Filtered);
    EXPECT_EQ(items.FilterCriteras, "UPPER(SUPPLIERS.NAME) LIKE UPPER('" + supplier + "')");
    for (int r = 0; r < std::min(rows(), 50); ++r) EXPECT_EQ(column(r, "SUPPLIER_NAME"), supplier);
    // The failed write goes to the log only; the user gets the filter and no message box.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    const std::string log = readFile(module_->log().fileName());
    EXPECT_NE(log.find("Невозможно создать файл \"" + file + "\": это каталог"), std::string::npos) << log;
    // The same path has just been found in the log, so this also holds for the name written there.
    EXPECT_EQ(file.find("//"), std::string::npos) << file;

    expectDialog([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    // Now the same path is read, not written: the editor still opens, and this time the user is
    // told, with "открыть" in the message where the log had "создать".
    run("acViewFilterEdit");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Невозможно открыть файл \"" + file + "\": это каталог");
}

// A filter file the user opens that cannot be read: a message names it and the reason; the editor stays open.
TEST_F(CommandsTest, AFilterFileThatCannotBeOpenedIsNamedWithTheReason) {
    startRecording();
    show(vkPublishers);
    const std::string folder = vf("folder.flt");
    std::filesystem::create_directories(folder);
    expectDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TFrmDbFilter&>(d);
        // Takes the place of the file dialog and names the folder whatever it is asked. It is used
        // by the click below, while the captured string is still alive.
        dialog.fileRunner = [&](bool, const std::string&) { return folder; };
        d.findChild<QToolButton*>("btnOpenFilter")->click();
        return static_cast<int>(QDialog::Rejected);
    });
    run("acViewFilterEdit");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Невозможно открыть файл \"" + folder + "\": это каталог");
}

// Sorts by titles as a user clicks them: one click declined, one accepted, then two with Ctrl. The
// resulting order is checked in three places: the view manager's string, the settings and the rows
// themselves.
TEST_F(CommandsTest, CatalogueSortAsksFirstAndKeepsSeveralColumnsInOrder) {
    startRecording();
    THxViewMngr& items = show(vkItems);
    MultiSortHeader* header = window_->gridHeader();
    TableModel& model = window_->gridModel();
    const int title = model.columnOf("TITLE");
    const int supplier = model.columnOf("SUPPLIER_NAME");

    // Declined: the markers as they were, the catalogue not reopened.
    expectDialog([](QDialog& d) {
        EXPECT_NE(dynamic_cast<QMessageBox*>(&d), nullptr);
        return static_cast<int>(QMessageBox::No);
    });
    // A real click presses the title before releasing it, so the press is sent first.
    emit header->sectionPressed(title);
    header->sectionClickedWith(title, false);
    waitIdle();
    EXPECT_TRUE(header->markers().empty());
    EXPECT_EQ(items.OrderString(), "");

    // Accepted with "do not show again": stored, and never asked again.
    expectDialog([](QDialog& d) {
        auto& box = dynamic_cast<QMessageBox&>(d);
        EXPECT_EQ(box.checkBox()->text(), "Больше не показывать предупреждение");
        // The tick and the Yes belong together: this is the last dialog handler registered, and
        // the two Ctrl+clicks below must get by without a question.
        box.checkBox()->setChecked(true);
        return static_cast<int>(QMessageBox::Yes);
    });
    header->sectionClickedWith(supplier, false);
    waitIdle();
    header->sectionClickedWith(title, true);
    waitIdle();
    // The second Ctrl+click on the same title turns its direction and keeps its place:
    // SUPPLIERS.NAME stays first and ITEMS.TITLE becomes ITEMS.TITLE DESC.
    header->sectionClickedWith(title, true);
    waitIdle();
    EXPECT_EQ(items.OrderString(), "SUPPLIERS.NAME,ITEMS.TITLE DESC");
    IniFile& ini = module_->settings();
    EXPECT_EQ(ini.readString("Каталог_SortOrder", "OrderString"), "SUPPLIERS.NAME,ITEMS.TITLE DESC");
    // Under the field's name stands its direction, 1 for the ascending supplier and 2 for the
    // descending title. The "_Indx" key holds the place counted from 0, so the second column has
    // 1.
    EXPECT_EQ(ini.readInteger("Каталог_SortOrder", "SUPPLIERS.NAME"), 1);
    EXPECT_EQ(ini.readInteger("Каталог_SortOrder", "ITEMS.TITLE"), 2);
    EXPECT_EQ(ini.readInteger("Каталог_SortOrder", "ITEMS.TITLE_Indx"), 1);
    EXPECT_TRUE(ini.readBool("AppSettings", "DontShowMessageBeforeSorting"));
    for (int r = 1; r < std::min(rows(), 200); ++r) {
        // UTF8 compares by code point, as UTF-8 bytes do.
        const std::string a = column(r - 1, "SUPPLIER_NAME"), b = column(r, "SUPPLIER_NAME");
        EXPECT_LE(a, b) << r;
        // The title orders rows only within one supplier; where the supplier changes, the titles
        // may stand either way.
        if (a == b) {
            EXPECT_GE(column(r - 1, "TITLE"), column(r, "TITLE")) << r;
        }
    }
}

TEST_F(CommandsTest, UntickingTheFilterOfTheSortedCatalogueAsksAndNoKeepsIt) {
    startRecording();
    THxViewMngr& items = show(vkItems);
    window_->ApplyFilterText("ITEMS.PRICE > 0");
    // Set on the view manager and not by a title click, which would bring up the catalogue's
    // sorting question first.
    items.SetOrderString("ITEMS.TITLE");
    QAction* apply = window_->command("acViewFilterApply");
    // Brings the tick in line with the filter applied by text, so that the trigger below is an
    // unticking.
    window_->updateCommands();
    ASSERT_TRUE(apply->isChecked());
    expectDialog([](QDialog&) { return static_cast<int>(QMessageBox::No); });
    // The trigger takes the tick off before the question comes, so No has to put it back as well
    // as keep the filter.
    apply->trigger();
    waitIdle();
    EXPECT_TRUE(apply->isChecked());
    EXPECT_TRUE(items.Filtered);
}

}  // namespace
}  // namespace corvane::testing
