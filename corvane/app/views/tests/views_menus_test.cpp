// The menu bar, the shortcut-only commands and the tray menu against the
// design's table of commands, walked as a user meets them; F2 edits the
// current record and "Фильтр по выделенному" takes the clicked cell.
#include "views_fixture.h"

#include "corvane/app/views/table_model.h"

#include <QAction>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Checks the window's commands from two sides: what the menus declare and what two of the commands
// do. The menu bar is flattened into rows of path, name, caption and shortcut, and compared as
// text with a fixed table; the same table then drives the checks of status tips and tool tips,
// with commands looked up by object name. The tray menu is found by its first command. The second
// test works on the grid itself, with a real click and key press, and follows the clicked value
// into the record's dialog and then into the filter. Both tests call start() before they touch the
// window.
struct MenuEntry {
    std::string menu;  // "Вид/Панели инструментов" for a submenu, "" for shortcut-only commands
    std::string name;
    std::string caption;
    std::string shortcut;  // portable text
};

// The design's table, in its order.
const std::vector<MenuEntry>& designedMenus() {
    // Built on the first call and kept for the whole run, so callers may hold the reference. A
    // row's place counts: the list is compared as one text, so a command moved within its menu
    // fails like a missing one.
    static const std::vector<MenuEntry> entries = {
        {"Файл", "acFileImportOrder", "Импорт заказа...", "Ctrl+O"},
        {"Файл", "acFileExport", "Экспорт...", "Ctrl+S"},
        {"Файл", "acFileUpdateDirFromService", "Обновить каталог", ""},
        {"Файл", "acFilePrint", "Печать", "Ctrl+P"},
        {"Файл", "acFileExit", "Выход", ""},
        {"Правка", "acEditInsert", "Добавить", "Ins"},
        {"Правка", "acEditEdit", "Редактировать", "F2"},
        {"Правка", "acEditDelete", "Удалить", "Del"},
        {"Правка", "acEditDeleteAll", "Удалить все", ""},
        {"Правка", "acEditRebuild", "Перестроить", ""},
        {"Правка", "acEditFind", "Поиск", "Ctrl+F"},
        {"Правка", "acEditIncSearch", "Быстрый поиск", "Ctrl+Alt+S"},
        {"Вид/Предстравление", "acViewDBSuppliers", "Поставщики", ""},
        {"Вид/Предстравление", "acViewDBPublishers", "Издательства", ""},
        {"Вид/Предстравление", "acViewDBSynonyms", "Синонимы", ""},
        {"Вид/Предстравление", "acViewDBDiscounts", "Скидки", ""},
        {"Вид/Предстравление", "acViewDBItems", "Каталог", ""},
        {"Вид/Предстравление", "acViewDBPreorders", "Поиск", ""},
        {"Вид/Предстравление", "acViewDBOrders", "Итог", ""},
        {"Вид/Панели инструментов", "acViewToolbarData", "Главная", ""},
        {"Вид/Панели инструментов", "acViewToolbarMain", "Представления", ""},
        {"Вид", "acViewStatusBar", "Строка состояния", ""},
        {"Вид", "acViewFilterApply", "Применить фильтр", "Ctrl+I"},
        {"Вид", "acViewFilterEdit", "Изменить фильтр...", "Ctrl+Alt+I"},
        {"Вид", "acViewFilterBySelected", "Фильтр по выделенному", ""},
        {"Сервис", "acFileParams", "Параметры...", ""},
        {"Сервис", "acServiceOpenLog", "Открыть протокол", ""},
        {"Сервис", "acServiceBackup", "Оптимизация базы данных", ""},
        {"Справка", "acHelpFeedback", "Обратная связь", ""},
        {"Справка", "acHelpCheckNewVer", "Проверить наличие обновлений", ""},
        {"Справка", "acHelpAbout", "О программе...", ""},
    };
    return entries;
}

std::string text(const QString& s) { return s.toStdString(); }

// Every command of a menu and its submenus, in the order the user sees them.
void walk(QMenu& menu, const std::string& path, std::vector<MenuEntry>& out) {
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        // A submenu gives no row of its own; its title only lengthens the path, so "Вид" becomes
        // "Вид/Панели инструментов" for the commands inside. A submenu without commands therefore
        // leaves no trace in the list.
        if (a->menu()) {
            walk(*a->menu(), path + "/" + text(a->text()), out);
            continue;
        }
        // The portable form does not depend on the platform or the language of the interface, so
        // it can be compared with "Ctrl+O" or "Del". A command without a shortcut gives an empty
        // text, as in the table.
        out.push_back({path, text(a->objectName()), text(a->text()),
                       text(a->shortcut().toString(QKeySequence::PortableText))});
    }
}

// One line per command, such as "Файл | acFilePrint | Печать | Ctrl+P", so that a mismatch is
// printed readably and the struct needs no comparison of its own.
std::string describe(const std::vector<MenuEntry>& entries) {
    std::string s;
    for (const auto& e : entries) s += e.menu + " | " + e.name + " | " + e.caption + " | " + e.shortcut + "\n";
    return s;
}

class MenusTest : public ViewsTest {};

TEST_F(MenusTest, TheMenuBarHoldsTheDesignedCommandsInOrderWithTheirShortcuts) {
    start();
    std::vector<MenuEntry> seen;
    std::vector<std::string> titles;
    for (QAction* top : window_->menuBar()->actions()) {
        // A command placed straight on the bar has no menu to walk, so the test stops here before
        // the pointer is used.
        ASSERT_NE(top->menu(), nullptr);
        titles.push_back(text(top->text()));
        walk(*top->menu(), text(top->text()), seen);
    }
    // Titles are compared apart from the rows because a menu with no commands would add nothing to
    // the rows and go unnoticed there.
    EXPECT_EQ(titles, (std::vector<std::string>{"Файл", "Правка", "Вид", "Сервис", "Справка"}));
    EXPECT_EQ(describe(seen), describe(designedMenus()));

    // The shortcut-only commands reach the window, each with its hint equal to its caption.
    const std::vector<MenuEntry> hidden = {{"", "acDataRefresh", "Обновить", "Ctrl+R"},
                                           {"", "acViewCountRec", "Кол-во записей", "Ctrl+N"},
                                           {"", "acDataCancelQuery", "", "Ctrl+Alt+T"}};
    // These commands have an empty menu path and are not in the table, so the window is asked for
    // them by name.
    for (const auto& e : hidden) {
        QAction* a = window_->command(e.name.c_str());
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(text(a->text()), e.caption);
        EXPECT_EQ(text(a->shortcut().toString(QKeySequence::PortableText)), e.shortcut);
    }
    // For acFilePrint the status tip must be "Печать" and the tool tip "Печать (Ctrl+P)"; for
    // acFileExit, without a shortcut, both are "Выход".
    for (const auto& e : designedMenus()) {
        QAction* a = window_->findChild<QAction*>(QString::fromStdString(e.name));
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(text(a->statusTip()), e.caption) << e.name;
        // The pop-up hint of a command with a shortcut names it.
        EXPECT_EQ(text(a->toolTip()), e.shortcut.empty() ? e.caption : e.caption + " (" + e.shortcut + ")") << e.name;
    }
    for (QAction* a : window_->findChild<QToolBar*>("tbDataToolbar")->actions()) {
        // The toolbar's commands are taken as they come, without a table to compare with, so only
        // the closing bracket after the shortcut is checked.
        if (!a->shortcut().isEmpty()) {
            EXPECT_TRUE(a->toolTip().endsWith(")")) << text(a->objectName());
        }
    }

    // The tray: show or hide, the data update (the same command as in "Файл") and exit.
    QMenu* tray = nullptr;
    // The emptiness check must come first: front() on an empty list is undefined.
    for (QMenu* m : window_->findChildren<QMenu*>())
        if (!m->actions().isEmpty() && m->actions().front()->objectName() == "acTrayShowHide") tray = m;
    ASSERT_NE(tray, nullptr);
    std::vector<std::string> trayItems;
    for (QAction* a : tray->actions())
        if (!a->isSeparator()) trayItems.push_back(text(a->text()));
    EXPECT_EQ(trayItems, (std::vector<std::string>{"Скрыть окно приложения", "Обновить каталог", "Выход"}));
    // This index counts separators, unlike trayItems, so none may stand between the first two
    // commands. Comparing pointers proves that tray and menu share one action, not two with equal
    // captions.
    EXPECT_EQ(tray->actions()[1], window_->command("acFileUpdateDirFromService"));
}

TEST_F(MenusTest, F2EditsTheCurrentRecordAndFilterBySelectionTakesTheClickedCell) {
    start();
    show(vkPublishers);
    QTableView* grid = window_->grid();
    TableModel& model = window_->gridModel();
    // Row 1 is clicked but row 0 is read at the end, so a filter that dropped nothing is caught as
    // long as the two names differ.
    const QModelIndex cell = model.index(1, model.columnOf("NAME"));
    // Kept as a string because the index must not be relied on once the filter has reloaded the
    // model.
    const std::string name = text(model.data(cell, Qt::DisplayRole).toString());
    grid->setFocus();
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the grid around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    EXPECT_EQ(grid->currentIndex(), cell);

    // F2 opens the record's editor, not a cell editor.
    std::string edited;
    // The handler is set before the key press that brings up the dialog. If no dialog with an
    // edName field appears, edited stays empty and the comparison with the name fails.
    expectDialog([&](QDialog& d) {
        if (auto* e = d.findChild<QLineEdit*>("edName")) edited = text(e->text());
        return static_cast<int>(QDialog::Rejected);
    });
    // Brings the commands' enabled state up to date with the clicked cell; Qt ignores the shortcut
    // of a disabled action.
    window_->updateCommands();
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(edited, name);
    // In-place editors of a Qt item view are children of its viewport, so a visible line edit
    // there would mean the grid had taken F2 for itself.
    for (auto* editor : grid->viewport()->findChildren<QLineEdit*>()) EXPECT_FALSE(editor->isVisible());

    // The clicked cell alone enables the filter by its value.
    window_->updateCommands();
    // Checked before trigger(), which does nothing on a disabled action and would make the later
    // failures misleading.
    EXPECT_TRUE(window_->command("acViewFilterBySelected")->isEnabled());
    window_->command("acViewFilterBySelected")->trigger();
    waitIdle();
    THxViewMngr* publishers = window_->getViewMngr(vkPublishers);
    EXPECT_TRUE(publishers->Filtered);
    EXPECT_NE(publishers->FilterCriteras.find("PUBLISHERS.NAME"), std::string::npos) << publishers->FilterCriteras;
    ASSERT_GE(model.rowCount(), 1);
    EXPECT_EQ(text(model.data(model.index(0, model.columnOf("NAME")), Qt::DisplayRole).toString()), name);
}

}  // namespace
}  // namespace corvane::testing
