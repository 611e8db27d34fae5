#pragma once
// The program's main window: the shell the views fill. It owns the database
// connection, the view actions, the status bar and the tray icon, and takes
// the program's exit paths: the exit commands (with the exit question), the
// close box (hides into the tray) and the end of the session (no question).
#include "corvane/app/core/startup_host.h"
#include "corvane/app/core/storage_database.h"

#include <QMainWindow>

#include <array>
#include <atomic>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QPrinter;
class QDialog;
class QTimer;
class QLabel;
class QProgressBar;
class QSystemTrayIcon;
class QTableView;
class QToolBar;

namespace corvane {

class AppModule;
class UserMessages;
class THxViewMngr;
class TableModel;
class MultiSortHeader;
struct SortMarker;
class TThreadDataSet;
class OrderCommands;

// What the main window is doing: idle, import, rebuild or opening a dataset.
enum BusyState { bsIdle = 0, bsImport = 1, bsRebuild = 3, bsOpening = 4 };

class MainWindow : public QMainWindow, public StartupHost {
    Q_OBJECT
public:
    MainWindow(const UserMessages& messages, std::string programFolder);
    ~MainWindow() override;

    void attachModule(AppModule& module) { module_ = &module; }
    StorageDatabase& storage() { return storage_; }
    AppModule& module() { return *module_; }

    // StartupHost
    void showSettingsDialog(bool firstRun) override;
    void restoreFormPlacement() override;
    void updateTrayHint(const std::string& text) override;
    void setFormStorageFile(const std::string& settingsFile) override;
    bool openDatabase() override;

    // The question the exit commands ask.
    static const char* exitQuestion();
    void saveFormPlacement();
    void setSqlLogging(bool on);
    bool sqlLogging() const { return sqlLogging_; }
    // With SQL logging on: the statement goes to the day's log (level 1) and to the SQL log. Any thread.
    void logSql(const std::string& what, const std::string& sql);
    // True when the database holds no supplier (a data update must then be full).
    bool isCatalogueEmpty();
    void showAtStart(bool hidden);
    void switchView(int kind, bool reopen);

    // The session asks whether it may end, and then ends.
    void queryEndSession();
    void endSession();

    // Views: the manager cache, the grid and what the views ask of the window.
    THxViewMngr* getViewMngr(int kind);
    THxViewMngr* currentViewMngr();
    THxViewMngr* boundViewMngr() const { return bound_; }
    QTableView* grid() const { return grid_; }
    TableModel& gridModel() { return *model_; }
    MultiSortHeader* gridHeader() const { return header_; }
    TThreadDataSet* dataSetWorker() const { return worker_.get(); }
    void bindGrid(THxViewMngr* mngr);  // nullptr unbinds
    // Unbinds the grid and closes every view's data, so nothing reads them while
    // the connection changes under them (a data update); a view reopens when shown.
    void closeViewData();
    // Closes every view's data and keeps it closed while it lives: a view shown
    // meanwhile (the window back from the tray) opens nothing, because the update
    // closes and reopens the connection on its own thread.
    class ViewDataHold {
    public:
        explicit ViewDataHold(MainWindow& window);
        ~ViewDataHold();
        ViewDataHold(const ViewDataHold&) = delete;
        ViewDataHold& operator=(const ViewDataHold&) = delete;

    private:
        MainWindow& window_;
    };
    bool viewDataHeld() const { return viewDataHolds_ > 0; }
    void saveGridLayout(const std::string& table);
    void restoreGridLayout(const std::string& table, bool withSort);
    void syncGridToCurrent();
    std::vector<int> selectedRows() const;  // dataset rows, ascending
    void setGridDblClick(std::function<void(int row)> handler);
    void restoreGridDblClick();
    void setGridCellClick(std::function<void(int row, const std::string& field)> handler);
    void setControlsEnabled(bool enabled);
    BusyState busyState() const { return busy_; }
    // A data update runs (the tray's "Выход" waits for its end).
    void setUpdateRunning(bool on);
    bool updateRunning() const { return updateRunning_; }
    void setBusyState(BusyState state) { busy_ = state; }
    OrderCommands& orderCommands() { return *orderCommands_; }
    void setStatusText(const std::string& text);
    std::string statusText() const;
    std::string recordCountText() const;
    void showRecordCount(const std::string& table);
    long long getRecordCount(const std::string& table);
    void openViewAsync(THxViewMngr* mngr);
    // A failure a command, a save or the dataset worker reports: the error dialog, as for
    // an exception nobody handled.
    void showException(const std::exception& e);
    // An exception nobody handled: logged with its stack trace and shown in the error dialog.
    void applicationException(const std::exception& e);
    // Ends the program at once, without the exit question (the error dialog's Ctrl+Alt+T).
    void terminateProgram();
    // The settings dialog; true when it was closed with OK (its values are then written).
    bool ShowSettingsDialog(bool firstRun);
    void showAbout();
    // The update-service host shown in the settings dialog: KWService/DMode, else the built-in host.
    std::string serviceHost() const;
    // Runs fn; an exception it does not handle itself is logged and shown in the error dialog, never passed on.
    void guarded(const std::function<void()>& fn);
    // A dialog shown before the window: in the middle of the screen.
    void centreWhileHidden(QDialog& dialog) const;
    int runDialog(QDialog& dialog);
    int askYesNoCancel(const std::string& text);  // QMessageBox::Yes, No or Cancel
    void startRebuildResult();
    void editCurrent();
    void insertNew();

    // The commands of the action list (each a QAction named as the command).
    QAction* command(const char* name) const;
    void updateCommands();  // the enabling rules
    void deleteCommand();
    void deleteAllCommand();
    void findCommand();
    void refreshCommand();
    void countCommand();
    void cancelQueryCommand();
    void openLogCommand();
    void feedbackCommand();
    void exportCommand();
    void printCommand();
    bool incSearch() const { return incSearch_; }
    // Finds the text in the current column from the row below the current one; true when found.
    bool findNext(const std::string& text);
    // Writes the grid's rows (all of them) to a file in one of the export formats (1 TXT ... 5 XLS).
    void exportGrid(int format, const std::string& fileName);
    // Prints the grid (only the selected rows when asked) to a printer.
    void printGrid(QPrinter& printer, bool selectedOnly);

    // Filters and sorting.
    void filterApplyCommand(bool checked);
    void filterEditCommand();
    void filterBySelectedCommand();
    bool EditFilter(std::string& text);
    void ApplyFilterText(const std::string& text);
    bool ConfirmCatalogueSort();
    // The filter files of a view: caption + ".vf" and caption + "_old.vf" in the database folder.
    std::string filterFile(THxViewMngr& view, bool old);
    // Writes a view's filter file; a failure is logged and the command goes on.
    void saveViewFilterFile(class TFrmDbFilter& dialog, const std::string& file);
    // A Yes/No question with No the default; true for Yes.
    bool askQuestion(const std::string& text);

    // Stand-ins for modal dialogs and the result rebuild; tests and the rebuild command set them.
    std::function<int(QDialog&)> dialogRunner;
    std::function<int(const std::string&)> questionRunner;
    std::function<void()> rebuildResult;
    // The account test of the update service and the re-arming of its daily alarm (the updater sets them).
    std::function<bool(const std::string& host, const std::string& user, const std::string& password,
                       std::string& answer, std::string& value, std::string& reason)>
        serviceTest;
    std::function<void()> cancelServiceTest;  // any thread: stops the running account test
    std::function<void(const std::string& time)> setAutoUpdateTime;
    // Stand-ins for the file-save dialog (answers the file name, empty for Cancel, and may change the
    // filter index), the print preview (given the printer and the painting) and the opening of a
    // file or address in the desktop's program (tests set them).
    std::function<std::string(const std::string& title, const std::string& filter, int& filterIndex,
                              const std::string& proposed)>
        saveFileRunner;
    std::function<void(QPrinter& printer, const std::function<void(QPrinter&)>& paint)> previewRunner;
    std::function<void(const std::string& url)> urlOpener;

    // Hides the program into the notification area as the close box does (where no
    // notification area exists it minimises), and shows it from there.
    void hideToTray();
    void showFromTray();

signals:
    // A click on the tray icon, after the window has been shown or hidden by it.
    void trayClicked(bool wasHidden);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildActions();
    QAction* addCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                        std::function<void()> handler);
    void setupFilterDialog(class TFrmDbFilter& dialog, THxViewMngr& view);
    void reopenView(THxViewMngr& view);
    void buildStatusBar();
    void buildTray();
    void buildGrid();
    void applySort();
    void titleClicked();
    void writeGridLayout(const std::string& section);
    std::vector<SortMarker> readSortMarkers(const std::string& section);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Commands' status tips are shown in status panel 0 in place of its text, never over it.
    bool event(QEvent* event) override;
    void writeViewSettings();
    void writeBars();
    // The dock side, row, left and top of the menu bar and the two toolbars (twelve values).
    void writeToolbarDocks();
    void restoreToolbarDocks();
    bool statusBarToolTip(QEvent* event);
    // Leaves the view on screen (its filter flag and column layout are stored) as the program ends.
    void deactivateShownView();
    void exitRequested();
    void toggleVisible();
    std::string sqlLogFileName() const;

    const UserMessages& messages_;
    std::string programFolder_;
    AppModule* module_ = nullptr;
    StorageDatabase storage_;
    std::string formStorageFile_;
    std::string sqlLogFile_;
    std::atomic<bool> sqlLogging_{false};
    std::mutex sqlLogMutex_;
    bool exitRequested_ = false;
    int restoreState_ = 0;  // Qt::WindowStates from the stored placement
    int shownView_ = -1;    // the view activated last, -1 before the first
    bool barsRead_ = false;  // the bars took their stored state (the window was shown)

    std::array<QAction*, 7> viewActions_{};
    QAction* statusBarAction_ = nullptr;
    QAction* trayShowHide_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QToolBar* dataToolbar_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QString statusText_;  // panel 0's own text, shown again when a status tip ends
    QString statusTip_;
    QLabel* countPanel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QTimer* commandTimer_ = nullptr;
    bool incSearch_ = false;  // as the unchecked command
    TableModel* model_ = nullptr;
    MultiSortHeader* header_ = nullptr;
    BusyState busy_ = bsIdle;
    THxViewMngr* bound_ = nullptr;
    int viewDataHolds_ = 0;
    bool updateRunning_ = false;
    std::function<void(int)> dblClick_;
    std::function<void(int, const std::string&)> cellClick_;
    // Destroyed before the storage: the worker first, then the managers and their datasets.
    std::vector<std::unique_ptr<THxViewMngr>> viewMngrs_;
    std::unique_ptr<TThreadDataSet> worker_;
    // The import and rebuild: their worker ends before the storage goes.
    std::unique_ptr<OrderCommands> orderCommands_;
};

}  // namespace corvane
