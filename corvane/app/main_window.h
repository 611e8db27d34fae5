#pragma once
// The program's main window: the shell the views fill. It owns the database
// connection, the view actions, the status bar and the tray icon, and takes
// the program's exit paths: the exit commands (with the exit question), the
// close box (hides into the tray) and the end of the session (no question).
#include "corvane/app/core/startup_host.h"
#include "corvane/app/core/storage_database.h"

#include <QMainWindow>

#include <array>
#include <string>

class QAction;
class QLabel;
class QProgressBar;
class QSystemTrayIcon;
class QTableView;
class QToolBar;

namespace corvane {

class AppModule;
class UserMessages;

class MainWindow : public QMainWindow, public StartupHost {
    Q_OBJECT
public:
    MainWindow(const UserMessages& messages, std::string programFolder);
    ~MainWindow() override;

    void attachModule(AppModule& module) { module_ = &module; }
    StorageDatabase& storage() { return storage_; }

    // StartupHost
    void showSettingsDialog(bool firstRun) override;
    void restoreFormPlacement() override;
    void updateTrayHint(const std::string& text) override;
    void setFormStorageFile(const std::string& settingsFile) override;
    bool openDatabase() override;

    void saveFormPlacement();
    void setSqlLogging(bool on);
    void showAtStart(bool hidden);
    void switchView(int kind, bool reopen);

    // The session asks whether it may end, and then ends.
    void queryEndSession();
    void endSession();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildStatusBar();
    void buildTray();
    void writeViewSettings();
    void exitRequested();
    void toggleVisible();
    std::string sqlLogFileName() const;

    const UserMessages& messages_;
    std::string programFolder_;
    AppModule* module_ = nullptr;
    StorageDatabase storage_;
    std::string formStorageFile_;
    std::string sqlLogFile_;
    bool sqlLogging_ = false;
    bool exitRequested_ = false;
    int restoreState_ = 0;  // Qt::WindowStates from the stored placement

    std::array<QAction*, 7> viewActions_{};
    QAction* statusBarAction_ = nullptr;
    QAction* trayShowHide_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QToolBar* dataToolbar_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QLabel* countPanel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace corvane
