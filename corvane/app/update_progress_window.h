#pragma once
// The progress window of a data update: the task list (time and message),
// the status text, a progress bar, the transfer figures and the Cancel
// button. The update's worker thread reaches it only through
// UpdateProgressBridge, whose signals are queued to the window's thread.
#include "corvane/updater/updater_host.h"

#include "corvane/app/views/form_placement.h"

#include <QDialog>
#include <QObject>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTimer;

namespace corvane {

class UpdateProgressBridge : public QObject, public updater::ProgressSink {
    Q_OBJECT
public:
    void setStatusText(const std::string& text) override { emit statusText(QString::fromStdString(text)); }
    void addTaskLine(const std::string& text) override { emit taskLine(QString::fromStdString(text)); }
    void setProgress(std::int64_t position, std::int64_t max) override;
    void setCancelEnabled(bool enabled) override { emit cancelEnabled(enabled); }
    void setMarquee(bool on) override { emit marquee(on); }
    void setTransfer(std::int64_t totalBytes, double bytesPerSecond) override {
        emit transfer(static_cast<qint64>(totalBytes), bytesPerSecond);
    }

signals:
    void statusText(const QString& text);
    void taskLine(const QString& text);
    void progress(int percent);  // -1 hides the bar
    void cancelEnabled(bool enabled);
    void marquee(bool on);
    void transfer(qint64 totalBytes, double bytesPerSecond);

private:
    int lastPercent_ = -2;
};

class UpdateProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit UpdateProgressWindow(QWidget* parent);
    void connectBridge(UpdateProgressBridge& bridge);

    // The Cancel button (after the window's own question, if any); true when the run was told to
    // stop. Its text, shown meanwhile, then stays: a step's text still on its way does not replace it.
    std::function<bool()> onCancel;
    // The program into the notification area and back (the window's minimise and restore).
    std::function<void()> hideProgram;
    std::function<void()> restoreProgram;
    // Where the window's placement and size are kept (read as it is shown, written as it ends).
    PlacementRead placementRead;
    PlacementWrite placementWrite;

    // Shows the window modally over its parent until finish(); it hides and comes
    // back with its parent (the program in the notification area) meanwhile.
    int run();
    // Brings the window forward (the tray icon's click while the program was hidden).
    void showProgressWindow();

    static QString speedText(double bytesPerSecond);
    QString statusText() const;
    int taskCount() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addTask(const QString& text);
    // Widens the window when a status text or a transfer figure needs more room.
    void fitTexts();
    // Widens the message column, and the window as far as the screen allows, for a step's line.
    void fitTaskLines();
    void showProgress(int percent);

    QTreeWidget* tasks_;
    QLabel* message_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QLabel* speed_;
    QLabel* bytes_;
    QStatusBar* status_;
    bool closable_ = false;
    bool cancelled_ = false;  // the status line keeps the cancel's text
    bool running_ = false;  // between run() and finish(): follows the program

public:
    // Closes for good (the run ended); the user cannot close it otherwise.
    void finish();
};

}  // namespace corvane
