#pragma once
// The new-version check of the program: the query runs on a thread of its
// own; the third panel of the status bar says " проверка обновления..."
// meanwhile, and a check the user asked for shows a progress dialog whose
// Cancel stops the query. Its end (on the main thread) reports the result:
// the new-version dialog, or in an interactive check a message box.
#include <QObject>

#include <memory>
#include <string>
#include <thread>

class QLabel;
class QProgressDialog;
class QTimer;

namespace corvane {

class AppModule;
class AppUpdaterHost;
class MainWindow;
class UpdateScheduler;

namespace updater {
class ServiceLink;
class VersionCheck;
}  // namespace updater

class NewVersionCheck : public QObject {
    Q_OBJECT
public:
    NewVersionCheck(MainWindow& window, AppModule& module, updater::ServiceLink& link, UpdateScheduler& scheduler,
                    QObject* parent);
    ~NewVersionCheck() override;  // waits for a running query

    // Starts a check; while one runs another is not started (an interactive
    // request brings the progress dialog forward).
    void start(bool interactive);
    bool running() const { return running_; }
    // The progress dialog while an interactive check runs, else nullptr.
    QProgressDialog* progressDialog() const { return progress_; }

    // The new-version dialog (message and version, either may be empty); modal.
    void showNewVersionDialog(const std::string& message, const std::string& version);

private:
    void done(bool interactive, bool succeeded, bool newer, const std::string& message, const std::string& version);
    void showProgressDialog();
    void closeProgressDialog();
    QLabel& statusPanel();

    MainWindow& window_;
    AppModule& module_;
    updater::ServiceLink& link_;
    UpdateScheduler& scheduler_;
    std::unique_ptr<AppUpdaterHost> host_;
    std::unique_ptr<updater::VersionCheck> check_;  // used by the thread; cancelled from here
    std::thread thread_;
    bool running_ = false;
    QProgressDialog* progress_ = nullptr;
    QTimer* tick_ = nullptr;
    QLabel* statusPanel_ = nullptr;
};

}  // namespace corvane
