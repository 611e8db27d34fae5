/*
 * Builds the main window with its menus, two toolbars, status bar and tray icon, and carries it
 * from start to exit. Most commands are named actions made by addCommand(), whose handlers run
 * through guarded(); choosing a view leads to switchView(), which deactivates the old view's
 * manager before it activates the next. The application module is attached after construction, and
 * its settings hold the placement, the bars and the current view between runs. showEvent() reads
 * the bars from there and sets barsRead_, which the writing methods test so that a window not yet
 * shown keeps the stored values. Ways out meet in closeEvent() or endSession(), which save the
 * settings before quitting.
 */
#include "corvane/app/main_window.h"

#include "corvane/app/about_dialog.h"
#include "corvane/app/action_icons.h"
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/password_cipher.h"
#include "corvane/app/core/settings_defaults.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/order_commands.h"
#include "corvane/app/program_icon.h"
#include "corvane/app/settings_dialog.h"
#include "corvane/app/thread_simple_dialog.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/thread_data_set.h"
#include "corvane/updater/service_client.h"
#include "corvane/app/views/view_mngr.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <fstream>
#include <tuple>

namespace corvane {

namespace {

constexpr const char* kTitle = "Корвейн.Велмар©";
constexpr const char* kCountHint = "Кол-во записей: (кликнуть для извлечения)";
// The designed default of the database password; a setting may replace it.
constexpr const char* kDefaultDatabasePassword = "quartzfig";

// The index is the view number that switchView() takes and that the settings keep as CurrentView,
// so both arrays must stay in the same order: 4 is "Каталог" and acViewDBItems. Moving an entry
// would change the meaning of numbers already stored.
const char* const kViewCaptions[7] = {"Поставщики", "Издательства", "Синонимы", "Скидки", "Каталог", "Поиск", "Итог"};
const char* const kViewActionNames[7] = {"acViewDBSuppliers", "acViewDBPublishers", "acViewDBSynonyms", "acViewDBDiscounts",
                                         "acViewDBItems",     "acViewDBPreorders",  "acViewDBOrders"};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

const char* MainWindow::exitQuestion() {
    return "Мы рекомендуем не закрывать приложение.\n"
           "Ваши обновления сохраняются на сервере в течении трех суток.\n"
           "Если текущие обновления не будут загружены в этот период времени,\n"
           "программа будет скачивать базу данных целиком (полное обновление).\n"
           "В отличие от текущего обновления, процесс полного обновления может\n"
           "занимать продолжительное время и потреблять большой объем трафика.\n"
           "Вы действительно хотите выйти?";
}

// No module is attached yet while this runs, so nothing here may read the settings; the stored
// placement and bars are applied later.
MainWindow::MainWindow(const UserMessages& messages, std::string programFolder)
    : messages_(messages), programFolder_(std::move(programFolder)) {
    setObjectName("THxMainView");
    setWindowTitle(kTitle);
    setWindowIcon(programIcon());
    resize(765, 536);
    useFallbackIconTheme();
    buildGrid();
    buildActions();
    buildStatusBar();
    // The tray menu takes over the action acFileUpdateDirFromService, looked up by name, so the
    // actions must have been built before.
    buildTray();
    applyCommandIcons(*this);
    // The SQL log lies beside the day's log; every statement of the connection reaches it.
    sqlLogFile_ = sqlLogFileName();
    storage_.setSqlLog([this](const std::string& what, const std::string& sql) { logSql(what, sql); });
}

MainWindow::~MainWindow() {
    // The connection closes after the log's members are gone.
    storage_.setSqlLog({});
    // The worker ends before the datasets it may be opening, and those before the connection.
    worker_.reset();
    // The model and bound_ let go first, so that neither keeps a pointer into a view manager that
    // clear() removes.
    if (model_) model_->bind(nullptr, nullptr);
    bound_ = nullptr;
    viewMngrs_.clear();
}

// The folder and the name are joined without a separator, so logsFolder() has to return the folder
// with its closing one. The date is that of the call; the constructor keeps the result in
// sqlLogFile_, so a run past midnight goes on under the same name.
std::string MainWindow::sqlLogFileName() const {
    const std::string folder = LogFile::logsFolder(programFolder_, messages_);
    return folder + "sql" + formatDateKey(nowLocal()) + ".log";
}

// The window owns the action and lists it among its own, which is where command() finds it by
// name. A null menu gives a command reachable by shortcut alone. An empty handler leaves the
// action unconnected, for the caller or another owner to connect.
QAction* MainWindow::addCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                               std::function<void()> handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    // Each command's hint is its caption, shown in the status bar as the mouse passes;
    // the pop-up hint of its button adds the shortcut, as " (Ctrl+S)".
    action->setStatusTip(caption);
    action->setToolTip(shortcut.isEmpty() ? QString(caption)
                                          : QString(caption) + " (" + shortcut.toString(QKeySequence::PortableText) + ")");
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (menu) menu->addAction(action);
    addAction(action);  // shortcut-only commands work too
    // The handler is copied into the connection, so the caller's function object need not outlive
    // this call.
    if (handler) connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
    return action;
}

// Searches only the actions added to the window itself. The seven view actions are kept in
// viewActions_ and are not added there by buildActions(). An unknown name gives null, and
// showEvent() uses the result directly, so the names must match those in buildActions().
QAction* MainWindow::command(const char* name) const {
    for (QAction* a : actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

void MainWindow::buildActions() {
    // Created before the commands whose handlers call it.
    orderCommands_ = std::make_unique<OrderCommands>(*this);
    mainToolbar_ = new QToolBar("Представления", this);
    mainToolbar_->setObjectName("tbMainToolbar");
    mainToolbar_->setFloatable(false);
    mainToolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dataToolbar_ = new QToolBar("Данные", this);
    dataToolbar_->setObjectName("tbDataToolbar");
    dataToolbar_->setFloatable(false);
    dataToolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(dataToolbar_);
    // The seven views with image and text take a row of their own, so none hides behind ">>".
    addToolBarBreak();
    addToolBar(mainToolbar_);

    // The menus as the design lays them out; commands whose work lies elsewhere
    // (the data update, the optimisation, the version check) get their handlers
    // from their owners, found by the action's name.
    // The menu bar is the design's first toolbar; its title names it to assistive tools.
    menuBar()->setWindowTitle("Главное меню");
    menuBar()->setAccessibleName("Главное меню");
    auto* fileMenu = menuBar()->addMenu("Файл");
    auto* importOrder = addCommand(fileMenu, "acFileImportOrder", "Импорт заказа...", QKeySequence(Qt::CTRL | Qt::Key_O),
                                   [this] { orderCommands_->importOrderCommand(); });
    auto* exportAction = addCommand(fileMenu, "acFileExport", "Экспорт...", QKeySequence(Qt::CTRL | Qt::Key_S),
                                    [this] { exportCommand(); });
    addCommand(fileMenu, "acFileUpdateDirFromService", "Обновить каталог", {}, {});
    addCommand(fileMenu, "acFilePrint", "Печать", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { printCommand(); });
    fileMenu->addSeparator();
    // Connected apart from addCommand(), so this handler does not run through guarded(). The
    // placement is saved before the exit question is asked, so it is kept even when the user
    // answers no.
    auto* exitAction = addCommand(fileMenu, "acFileExit", "Выход", {}, {});
    connect(exitAction, &QAction::triggered, this, [this] {
        saveFormPlacement();
        exitRequested();
    });

    auto* editMenu = menuBar()->addMenu("Правка");
    auto* insert = addCommand(editMenu, "acEditInsert", "Добавить", QKeySequence(Qt::Key_Insert), [this] { insertNew(); });
    auto* edit = addCommand(editMenu, "acEditEdit", "Редактировать", QKeySequence(Qt::Key_F2), [this] { editCurrent(); });
    auto* del = addCommand(editMenu, "acEditDelete", "Удалить", QKeySequence(Qt::Key_Delete), [this] { deleteCommand(); });
    addCommand(editMenu, "acEditDeleteAll", "Удалить все", {}, [this] { deleteAllCommand(); });
    editMenu->addSeparator();
    addCommand(editMenu, "acEditRebuild", "Перестроить", {}, [this] { orderCommands_->rebuildCommand(); });
    editMenu->addSeparator();
    auto* find = addCommand(editMenu, "acEditFind", "Поиск", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { findCommand(); });
    auto* incSearch = addCommand(editMenu, "acEditIncSearch", "Быстрый поиск", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), {});
    incSearch->setCheckable(true);
    // Listens to toggled, not triggered, so that the setChecked() in showEvent() also brings the
    // stored setting into incSearch_.
    connect(incSearch, &QAction::toggled, this, [this](bool on) { incSearch_ = on; });

    auto* viewMenu = menuBar()->addMenu("Вид");
    auto* viewsMenu = viewMenu->addMenu("Предстравление");
    auto* barsMenu = viewMenu->addMenu("Панели инструментов");
    auto* dataBar = addCommand(barsMenu, "acViewToolbarData", "Главная", {}, {});
    auto* mainBar = addCommand(barsMenu, "acViewToolbarMain", "Представления", {}, {});
    statusBarAction_ = addCommand(viewMenu, "acViewStatusBar", "Строка состояния", {}, {});
    // Ties each tick to the visibility of its bar. As toggled also fires for setChecked(), a tick
    // changed by code moves the bar too, but setting the same value again does nothing.
    for (auto [action, bar] : {std::pair<QAction*, QWidget*>{dataBar, dataToolbar_}, {mainBar, mainToolbar_},
                               {statusBarAction_, statusBar()}}) {
        action->setCheckable(true);
        connect(action, &QAction::toggled, bar, [w = bar](bool on) { w->setVisible(on); });
    }
    viewMenu->addSeparator();
    auto* filterApply = addCommand(viewMenu, "acViewFilterApply", "Применить фильтр", QKeySequence(Qt::CTRL | Qt::Key_I), {});
    filterApply->setCheckable(true);
    // Triggered fires for the user's click or shortcut but not for setChecked(), so code can
    // correct the tick without applying or removing the filter.
    connect(filterApply, &QAction::triggered, this, [this](bool on) { guarded([this, on] { filterApplyCommand(on); }); });
    auto* filterEdit = addCommand(viewMenu, "acViewFilterEdit", "Изменить фильтр...",
                                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), [this] { filterEditCommand(); });
    auto* filterBySel = addCommand(viewMenu, "acViewFilterBySelected", "Фильтр по выделенному", {},
                                   [this] { filterBySelectedCommand(); });

    // The group is exclusive by default: a click ticks the new view and unticks the old one before
    // the triggered handler runs.
    auto* group = new QActionGroup(this);
    for (int kind = 0; kind < 7; ++kind) {
        auto* action = new QAction(kViewCaptions[kind], this);
        action->setObjectName(kViewActionNames[kind]);
        action->setCheckable(true);
        action->setToolTip(kViewCaptions[kind]);
        action->setStatusTip(kViewCaptions[kind]);
        action->setData(kind);
        group->addAction(action);
        viewsMenu->addAction(action);
        mainToolbar_->addAction(action);
        // The tick has already moved, so the module's current view decides whether there is
        // anything to do. Choosing view 4 while 4 is current only returns the focus to the grid.
        connect(action, &QAction::triggered, this, [this, kind] {
            grid_->setFocus();
            if (!module_ || module_->currentView() != kind) switchView(kind, false);
        });
        viewActions_[kind] = action;
    }
    for (QAction* a : {importOrder, exportAction, insert, edit, del, filterApply, filterEdit, filterBySel, find})
        dataToolbar_->addAction(a);

    auto* serviceMenu = menuBar()->addMenu("Сервис");
    addCommand(serviceMenu, "acFileParams", "Параметры...", {}, [this] { ShowSettingsDialog(false); });
    addCommand(serviceMenu, "acServiceOpenLog", "Открыть протокол", {}, [this] { openLogCommand(); });
    addCommand(serviceMenu, "acServiceBackup", "Оптимизация базы данных", {}, {});
    auto* helpMenu = menuBar()->addMenu("Справка");
    addCommand(helpMenu, "acHelpFeedback", "Обратная связь", {}, [this] { feedbackCommand(); });
    addCommand(helpMenu, "acHelpCheckNewVer", "Проверить наличие обновлений", {}, {});
    addCommand(helpMenu, "acHelpAbout", "О программе...", {}, [this] { showAbout(); });

    addCommand(nullptr, "acDataRefresh", "Обновить", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { refreshCommand(); });
    addCommand(nullptr, "acViewCountRec", "Кол-во записей", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { countCommand(); });
    addCommand(nullptr, "acDataCancelQuery", "", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
               [this] { cancelQueryCommand(); });

    // The enabling rules run whenever the program is idle: the menus, the
    // toolbar and the shortcuts then always find them current.
    for (QMenu* menu : {fileMenu, editMenu, viewMenu, serviceMenu, helpMenu})
        connect(menu, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    // Five runs a second keep the enabled states fresh for shortcuts and toolbar buttons, which
    // open no menu and so get no aboutToShow. updateCommands() must therefore stay cheap.
    commandTimer_ = new QTimer(this);
    commandTimer_->setInterval(200);
    connect(commandTimer_, &QTimer::timeout, this, [this] { updateCommands(); });
    commandTimer_->start();
}

void MainWindow::buildStatusBar() {
    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName("StatusPanel0");
    // The status texts take what the other panels leave, so a narrow window never cuts the count.
    statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    countPanel_ = new QLabel(kCountHint, this);
    countPanel_->setObjectName("StatusPanel1");
    progress_ = new QProgressBar(this);
    progress_->setMaximum(0);  // a running bar while a dataset opens
    progress_->setFixedWidth(185);
    progress_->hide();
    statusBar()->addWidget(statusPanel_, 1);
    statusBar()->addPermanentWidget(countPanel_);
    statusBar()->addPermanentWidget(progress_);
    // A mouse or help event goes to the widget under the pointer, so the panels need the filter as
    // well as the bar that holds them.
    countPanel_->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{statusBar(), statusPanel_, progress_}) w->installEventFilter(this);
}

// Expects a help event, as the cast is not checked. It returns true whether a hint was shown or
// hidden, so the event counts as handled and no other hint replaces this one.
bool MainWindow::statusBarToolTip(QEvent* event) {
    // The hint of the status bar: the panel under the mouse, with the count's shortcut.
    const QPoint at = statusBar()->mapFromGlobal(static_cast<QHelpEvent*>(event)->globalPos());
    for (QWidget* panel : std::initializer_list<QWidget*>{statusPanel_, countPanel_, progress_}) {
        if (!panel->isVisible() || !panel->geometry().contains(at)) continue;
        // The progress bar is not a QLabel and has no hint. Its empty text leaves the loop, and
        // any hint still showing is hidden.
        const QString text = panel == progress_ ? QString() : static_cast<QLabel*>(panel)->text();
        if (text.isEmpty()) break;
        // The hint stays while the mouse is inside this rectangle, which is 3 pixels larger on
        // each side: a panel of 100 by 20 gives 106 by 26.
        const QRect rect = panel->geometry().adjusted(-3, -3, 3, 3);
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text + " (Ctrl+N)", statusBar(), rect);
        return true;
    }
    QToolTip::hideText();
    return true;
}

void MainWindow::buildTray() {
    tray_ = new QSystemTrayIcon(this);
    tray_->setIcon(programIcon());
    auto* menu = new QMenu(this);
    trayShowHide_ = menu->addAction("Скрыть окно приложения", this, [this] { toggleVisible(); });
    trayShowHide_->setObjectName("acTrayShowHide");
    // This is the same action object as in the file menu, so its enabled state and its handlers
    // are shared between the two places.
    menu->addAction(command("acFileUpdateDirFromService"));
    menu->addSeparator();
    auto* exitAction = menu->addAction("Выход");
    exitAction->setObjectName("acTrayExit");
    connect(exitAction, &QAction::triggered, this, [this] {
        // A hidden window had its placement saved when it was hidden, by toggleVisible() or
        // hideToTray(), so only a visible one is saved here.
        if (isVisible()) saveFormPlacement();
        exitRequested();
    });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        // Read before the toggle, because afterwards isVisible() gives the new state. The wait
        // dialog and the signal both follow the old one.
        const bool wasHidden = !isVisible();
        toggleVisible();
        // The import's and the rebuild's wait dialog goes and comes with the program.
        if ((busy_ == bsImport || busy_ == bsRebuild) && orderCommands_ && orderCommands_->waitDialog()) {
            QDialog* wait = orderCommands_->waitDialog();
            if (wasHidden) {
                wait->show();
                wait->raise();
                wait->activateWindow();
            } else {
                wait->hide();
            }
        }
        emit trayClicked(wasHidden);
    });
}

// The tray's exit is off while an update runs or a dataset opens. Its action belongs to the tray
// menu and not to the window's own actions, so findChild() looks for it among the descendants
// where command() would miss it.
void MainWindow::setUpdateRunning(bool on) {
    updateRunning_ = on;
    if (auto* trayExit = findChild<QAction*>("acTrayExit")) trayExit->setEnabled(!on && busy_ != bsOpening);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Minimised, the program goes into the notification area, as the close box sends it; it comes
    // back in the state it had before.
    const auto before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // The window was minimised already, so another part of its state changed and there is nothing
    // to send away.
    if (before & Qt::WindowMinimized) return;
    // Put off until control is back in the event loop, as the state is still changing here. By
    // then the window may have been restored or hidden, so both are tested again.
    QTimer::singleShot(0, this, [this, before] {
        if (!isMinimized() || !isVisible()) return;
        // Restored before hiding, so that saveFormPlacement() in hideToTray() records the earlier
        // state: a maximised window that is minimised is stored with ShowCmd 3, not 2.
        setWindowState(before);
        hideToTray();
    });
}

void MainWindow::toggleVisible() {
    if (isVisible()) {
        saveFormPlacement();  // as the close box does: an end while hidden keeps it
        hide();
        trayShowHide_->setText("Показать");
    } else {
        // Back in the state it was hidden in (maximised stays maximised), never minimised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        trayShowHide_->setText("Скрыть");
    }
}

void MainWindow::showSettingsDialog(bool firstRun) {
    // Without a user to answer (tests, scripts) the first run goes on with the defaults.
    if (!dialogRunner && !messages_.interactive()) return;
    ShowSettingsDialog(firstRun);
}

// Returns true only if the user accepted and writeSettings() has run. Without a module, or after a
// cancel, it returns false and writes nothing itself. The callbacks are handed over before the
// dialog runs, since it may need them while open.
bool MainWindow::ShowSettingsDialog(bool firstRun) {
    if (!module_) return false;
    THxAppParamsDlg dialog(this, *module_, serviceHost(), module_->programFile());
    dialog.testService = serviceTest;
    dialog.cancelServiceTest = cancelServiceTest;
    dialog.setAutoUpdateTime = setAutoUpdateTime;
    if (firstRun) dialog.setFirstRun();
    if (runDialog(dialog) != QDialog::Accepted) return false;
    dialog.writeSettings();
    return true;
}

// Without a module, or with an empty setting, the updater's built-in host is used, so the result
// does not depend on the module being attached.
std::string MainWindow::serviceHost() const {
    const std::string host = module_ ? module_->settings().readString("KWService", "DMode") : std::string();
    return host.empty() ? updater::kDefaultServiceHost : host;
}

void MainWindow::showAbout() {
    THxAbout about(this);
    runDialog(about);
}

// Sets the geometry at once but only notes the window state in restoreState_. The window is not
// shown here; showAtStart() acts on the state, so this has to run before it.
void MainWindow::restoreFormPlacement() {
    if (!module_) return;
    IniFile& ini = module_->settings();
    const char* s = kMainWindowPlacementSection;
    // A missing or unreadable key takes its designed value.
    auto read = [&](const char* key) { return ini.readInteger(s, key, placementDefault(key)); };
    const auto left = read("NormalPositionL");
    const auto top = read("NormalPositionT");
    const auto right = read("NormalPositionR");
    const auto bottom = read("NormalPositionB");
    // Stored pixels count only at the same logical DPI; otherwise the size from the constructor
    // stays. Right and bottom are edges, not sizes: left 100, top 50, right 900 and bottom 650
    // give a window of 800 by 600.
    if (read("Pixels") == logicalDpiX() && left < right)
        setGeometry(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top));
    // saveFormPlacement() writes only 1, 2 or 3; 6 and 7 are also accepted as minimised, and any
    // other number means the normal state.
    switch (read("ShowCmd")) {
        case 2: case 6: case 7: restoreState_ = Qt::WindowMinimized; break;
        case 3: restoreState_ = Qt::WindowMaximized; break;
        default: restoreState_ = Qt::WindowNoState; break;
    }
}

void MainWindow::saveFormPlacement() {
    if (!module_) return;
    IniFile& ini = module_->settings();
    const char* s = kMainWindowPlacementSection;
    // For a maximised or minimised window this is the rectangle it returns to, not the one it
    // covers now. The current geometry serves where Qt knows no normal one.
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const int showCmd = isMinimized() ? 2 : isMaximized() ? 3 : 1;
    // Flags and the Min and Max positions get fixed values; restoreFormPlacement() does not read
    // them back.
    ini.writeInteger(s, "Flags", 0);
    ini.writeInteger(s, "ShowCmd", showCmd);
    ini.writeInteger(s, "Pixels", logicalDpiX());
    ini.writeInteger(s, "MinPositionX", -1);
    ini.writeInteger(s, "MinPositionY", -1);
    ini.writeInteger(s, "MaxPositionX", -1);
    ini.writeInteger(s, "MaxPositionY", -1);
    ini.writeInteger(s, "NormalPositionL", r.left());
    ini.writeInteger(s, "NormalPositionT", r.top());
    // Left plus width, not QRect::right(), which is one less. With left 100 and width 800 this
    // stores 900, and the restore gets 800 back; 899 would shrink the window by a pixel on every
    // start.
    ini.writeInteger(s, "NormalPositionR", r.left() + r.width());
    ini.writeInteger(s, "NormalPositionB", r.top() + r.height());
}

// buildTray() leaves the icon unshown; it appears with the first hint set here while a module is
// attached and the desktop has a notification area.
void MainWindow::updateTrayHint(const std::string& text) {
    if (!module_) return;
    tray_->setToolTip(q(module_->trayHint(text)));
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

void MainWindow::setFormStorageFile(const std::string& settingsFile) { formStorageFile_ = settingsFile; }

// Needs an attached module, for the settings as well as for reporting a failure. A failure is
// logged, shown to the user and answered with false, so no exception derived from std::exception
// reaches the caller.
bool MainWindow::openDatabase() {
    try {
        const auto found = StorageDatabase::findDatabaseFile(programFolder_);
        const std::string path = found ? *found : StorageDatabase::databaseFile(programFolder_);
        IniFile& ini = module_->settings();
        const std::string user = ini.readString("Database", "DatabaseUser", "sysdba");
        const std::string password =
            module_->storedPassword("Database", "DatabasePassword").value_or(kDefaultDatabasePassword);
        storage_.open(path, user, password);
        // Created only once the connection is open. The destructor ends the worker in the reverse
        // order, before the connection goes.
        worker_ = std::make_unique<TThreadDataSet>(*this);
        return true;
    } catch (const std::exception& e) {
        module_->writeLog("Ошибка при открытии файла базы данных", LogError);
        module_->writeLog(e.what(), LogError);
        messages_.show(e.what(), MessageIcon::Error);
        return false;
    }
}

// The flag is set even without a module, but the opening line is written only with one. The file
// is opened for appending, so earlier entries of the same day stay.
void MainWindow::setSqlLogging(bool on) {
    sqlLogging_ = on;
    if (!module_ || !on) return;
    module_->writeLog("SQL log " + sqlLogFile_, LogInfo);
    std::ofstream sqlLog(sqlLogFile_, std::ios::app);
    sqlLog << formatDateTime(nowLocal()) << " CORVANE SQL log on\n";
}

// Leaves the shown view and activates view kind, which may be the same one. With reopen the
// dataset is closed first, so that Activate() starts from a closed one.
void MainWindow::switchView(int kind, bool reopen) {
    guarded([&] {
        // A hand-edited view number beyond the seven counts as the first view.
        if (kind < 0 || kind > 6) kind = 0;
        // The exclusive action group ticks the new action before its handler runs,
        // so the view left is the one activated last, not the ticked action.
        const int previous = shownView_;
        shownView_ = kind;
        // setChecked() does not emit triggered, so the view handlers that call switchView() are
        // not entered again from here.
        for (auto* action : viewActions_) action->setChecked(false);
        viewActions_[static_cast<std::size_t>(kind)]->setChecked(true);
        if (module_) module_->setCurrentView(kind);
        THxViewMngr* next = getViewMngr(kind);
        // A negative shownView_ means that no view was shown before, so there is nothing to
        // deactivate.
        THxViewMngr* old = previous >= 0 ? getViewMngr(previous) : nullptr;
        // Also for the same view, so that showing the window again reopens it.
        if (old) old->Deactivate();
        if (next) {
            if (reopen) {
                // The grid lets go of the view before its dataset closes, so that it does not go
                // on reading from a closed one. A grid bound to another view is left alone.
                if (bound_ == next) bindGrid(nullptr);
                next->GetDataSet().close();
            }
            next->Activate();
        }
    });
}

// With hidden set and a notification area present the window is not shown at all. showEvent() has
// then not run, barsRead_ is still false, and the bars' stored settings survive an exit from the
// tray.
void MainWindow::showAtStart(bool hidden) {
    if (hidden) {
        // Without a notification area the program starts minimised instead.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) showMinimized();
        return;
    }
    if (restoreState_ == Qt::WindowMinimized) {
        showMinimized();
    } else if (restoreState_ == Qt::WindowMaximized) {
        showMaximized();
    } else {
        show();
    }
}

// Runs on every showing, also on the return from the tray, and reads the bars' visibility again
// each time. The toolbar positions are restored only the first time.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!module_) return;
    IniFile& ini = module_->settings();
    // Comes before the visibility is set, because taking a toolbar out of the layout also hides
    // it; the setVisible() calls below bring it back.
    if (!barsRead_) restoreToolbarDocks();
    // Shown unless the user hid them: a missing or damaged key counts as shown.
    const bool statusOn = ini.readBool("View", "StatusBar", true);
    statusBar()->setVisible(statusOn);
    statusBarAction_->setChecked(statusOn);
    mainToolbar_->setVisible(ini.readBool("View", "ToolbarMain", true));
    dataToolbar_->setVisible(ini.readBool("View", "ToolbarData", true));
    command("acViewToolbarMain")->setChecked(mainToolbar_->isVisible());
    command("acViewToolbarData")->setChecked(dataToolbar_->isVisible());
    // From here on the bars hold the stored state, and writeBars() and writeToolbarDocks() may
    // save what the window shows.
    barsRead_ = true;
    command("acEditIncSearch")->setChecked(ini.readBool("AppSettings", "IncSearch"));
    // Runs after the show event is finished, so the window is up before a view opens. The view
    // number is read then, not now.
    QTimer::singleShot(0, this, [this] { switchView(module_->currentView(), false); });
}

namespace {

constexpr const char* kDockSection = "THxMainView";

// These numbers go into the settings file, so dockArea() must stay the exact reverse: left is
// written as 2 and read back as left.
int dockPosition(Qt::ToolBarArea area) {
    switch (area) {
        case Qt::BottomToolBarArea: return 1;
        case Qt::LeftToolBarArea: return 2;
        case Qt::RightToolBarArea: return 3;
        default: return 0;
    }
}

// A number outside 1 to 3, such as 9 in an edited file, puts the bar at the top.
Qt::ToolBarArea dockArea(std::int64_t position) {
    switch (position) {
        case 1: return Qt::BottomToolBarArea;
        case 2: return Qt::LeftToolBarArea;
        case 3: return Qt::RightToolBarArea;
        default: return Qt::TopToolBarArea;
    }
}

}  // namespace

void MainWindow::writeToolbarDocks() {
    if (!barsRead_) return;  // nothing placed yet: the file keeps what it holds
    IniFile& ini = module_->settings();
    const auto write = [&](const std::string& bar, int position, int row, int left, int top) {
        ini.writeInteger(kDockSection, bar + "_DockPos", position);
        ini.writeInteger(kDockSection, bar + "_DockRow", row);
        ini.writeInteger(kDockSection, bar + "_Left", left);
        ini.writeInteger(kDockSection, bar + "_Top", top);
    };
    // The menu bar has its own place above the toolbars.
    write("tbMainMenu", 0, 0, 0, 0);
    const std::array<QToolBar*, 2> bars{mainToolbar_, dataToolbar_};
    for (QToolBar* bar : bars) {
        const Qt::ToolBarArea area = toolBarArea(bar);
        const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        // Bars in one row share this coordinate: y in the top and bottom areas, x at the sides.
        const auto line = [across](const QToolBar* b) { return across ? b->y() : b->x(); };
        // The row is the number of other bars in the same area on an earlier line. With one bar at
        // y 25 and the other at y 60 the rows are 0 and 1; side by side both get 0, and the stored
        // Left tells their order.
        int row = 0;
        for (QToolBar* other : bars)
            if (other != bar && toolBarArea(other) == area && line(other) < line(bar)) ++row;
        write(bar->objectName().toStdString(), dockPosition(area), row, bar->x(), bar->y());
    }
}

// Works in two passes: it reads the places of both bars, then rebuilds the layout. The early
// return for a missing key lies in the first pass, so the bars are either both moved or both left
// as built.
void MainWindow::restoreToolbarDocks() {
    IniFile& ini = module_->settings();
    struct Place {
        QToolBar* bar;
        Qt::ToolBarArea area;
        std::int64_t row, along;
    };
    std::vector<Place> places;
    for (QToolBar* bar : {dataToolbar_, mainToolbar_}) {
        const std::string name = bar->objectName().toStdString();
        for (const char* key : {"_DockPos", "_DockRow", "_Left", "_Top"})
            if (!ini.read(kDockSection, name + key)) return;  // none stored yet: the built-in layout stays
        const Qt::ToolBarArea area = dockArea(ini.readInteger(kDockSection, name + "_DockPos"));
        const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        places.push_back({bar, area, ini.readInteger(kDockSection, name + "_DockRow"),
                          ini.readInteger(kDockSection, name + (across ? "_Left" : "_Top"))});
    }
    // addToolBar() appends to the end of an area, so the bars have to be added in the order of
    // area, row and position along the row.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(a.area, a.row, a.along) < std::tie(b.area, b.row, b.along);
    });
    for (const Place& p : places) {
        // The break belongs to a bar's place in the layout, so it is looked up and removed while
        // the bar is still there.
        if (toolBarBreak(p.bar)) removeToolBarBreak(p.bar);
        removeToolBar(p.bar);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        // Only a change of row matters, not its size: rows 0 and 1 give one break, and so do 0 and
        // 3. Bars with equal rows end up side by side.
        if (i > 0 && places[i - 1].area == p.area && places[i - 1].row != p.row) addToolBarBreak(p.area);
        addToolBar(p.area, p.bar);
    }
}

// Needs a module; writeViewSettings() and queryEndSession() test for one before they call it.
void MainWindow::writeBars() {
    IniFile& ini = module_->settings();
    // Always written, so the next start knows them even from an empty file. The
    // bars' own state counts, also while the window is hidden in the tray; before
    // the window was ever shown the bars hold nothing read yet, so the file's values stay.
    const auto write = [&](const char* key, const QWidget* bar) {
        ini.writeBool("View", key, barsRead_ ? bar->isVisibleTo(this) : ini.readBool("View", key, true));
    };
    write("StatusBar", statusBar());
    write("ToolbarMain", mainToolbar_);
    write("ToolbarData", dataToolbar_);
    writeToolbarDocks();
}

// The last save before the program quits, reached from closeEvent() and endSession(). It does not
// write the placement, which is saved when the window is hidden or an exit is asked for.
void MainWindow::writeViewSettings() {
    if (!module_) return;
    IniFile& ini = module_->settings();
    // The last view shown even when it is hidden in the tray.
    const bool visible = isVisible();
    writeBars();
    // Until the window has been shown, incSearch_ has not been loaded, so the file's own value is
    // written back.
    ini.writeBool("AppSettings", "IncSearch", barsRead_ ? incSearch_ : ini.readBool("AppSettings", "IncSearch"));
    ini.writeInteger("ViewDB", "CurrentView", module_->currentView());
    // Read at the next start as the wish to begin hidden: an exit from the tray with the window
    // hidden stores true.
    ini.writeBool("View", "HideAppOnStart", !visible);
    deactivateShownView();
}

// The flag lets closeEvent() tell a wanted exit from the close box, as both arrive there as the
// same event.
void MainWindow::exitRequested() {
    exitRequested_ = true;
    close();
}

// Tells three cases apart: a session that is ending saves and quits without asking, a wanted exit
// asks first, and the close box only hides the window. Quitting is explicit because main() turned
// off quitting on the last closed window.
void MainWindow::closeEvent(QCloseEvent* event) {
    const bool exiting = exitRequested_;
    // Cleared at once, so that after a refused exit the next click on the close box hides the
    // window and does not ask again.
    exitRequested_ = false;
    if (module_ && module_->closing) {
        writeViewSettings();
        event->accept();
        QApplication::quit();
        return;
    }
    if (exiting) {
        if (messages_.ask(exitQuestion())) {
            writeViewSettings();
            event->accept();
            QApplication::quit();
        } else {
            event->ignore();
        }
        return;
    }
    // The close box only hides the program into the notification area.
    event->ignore();
    hideToTray();
}

void MainWindow::hideToTray() {
    if (!isVisible()) return;
    saveFormPlacement();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        trayShowHide_->setText("Показать");
    } else {
        // Stays minimised: changeEvent() sends a window on to the tray only when there is a
        // notification area.
        showMinimized();
    }
}

// Qt counts a minimised window as visible, so it is handled apart; toggleVisible() would hide it
// instead.
void MainWindow::showFromTray() {
    if (!isVisible()) {
        toggleVisible();
    } else if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

// The first half of a session's end: it marks the module as closing and saves the state without
// closing the window. main() calls endSession() right after it. A hidden window's placement was
// saved when it was hidden.
void MainWindow::queryEndSession() {
    if (!module_) return;
    module_->writeLog("Запрос на завершение сеанса Windows: WMQueryEndSession", LogStart);
    module_->closing = true;
    IniFile& ini = module_->settings();
    ini.writeInteger("ViewDB", "CurrentView", module_->currentView());
    if (isVisible()) {
        writeBars();
        // Placement too: a session end or SIGTERM passes no close box.
        saveFormPlacement();
    }
    // writeViewSettings() calls this again when endSession() follows, so a second call must do no
    // harm.
    deactivateShownView();
}

void MainWindow::endSession() {
    if (module_) {
        module_->writeLog("Завершение сеанса Windows: WMEndSession", LogStart);
        module_->closing = true;
    }
    // Before the main loop runs, quit() does nothing: a start-up dialog is closed here, and the
    // start sees the session's end when it returns.
    for (int i = 0; i < 16; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) break;
        dialog->reject();
    }
    // A visible window goes through closeEvent(), which sees closing set, saves and quits without
    // a question. For a hidden one the same two steps are done here directly.
    if (isVisible()) {
        close();
    } else {
        writeViewSettings();
        QApplication::quit();
    }
}

}  // namespace corvane
