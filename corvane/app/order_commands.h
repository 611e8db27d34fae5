#pragma once
// The import and rebuild commands of the main window: each runs its task (see
// core/order_tasks.h) on a worker thread of its own while the wait dialog blocks
// the window, one task at a time, and finishes on the GUI thread: the import
// shows the wanted list, the rebuild reopens the result and shows its summary.
#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QTimer;

namespace corvane {

class MainWindow;
class ThreadSimpleDialog;

class OrderCommands : public QObject {
    Q_OBJECT
public:
    explicit OrderCommands(MainWindow& main);
    ~OrderCommands() override;

    // "Импорт заказа...": the file dialog, then the import.
    void importOrderCommand();
    void importOrder(const std::string& path);
    // "Перестроить": the question, then the rebuild.
    void rebuildCommand();
    void startRebuildResult();
    bool running() const { return worker_.joinable(); }
    ThreadSimpleDialog* waitDialog() const { return dialog_; }
    // The wait dialog's Cancel (the rebuild asks first).
    void pressCancel();

private:
    // failureText is shown for a failure without a message of its own.
    void start(const QString& info, std::string failureText, std::function<void()> body, std::function<void()> finish);
    void finished(const std::exception_ptr& error);
    void setStatusAnyThread(const std::string& text);

    MainWindow& main_;
    ThreadSimpleDialog* dialog_;
    QTimer* cancelRetry_;
    std::thread worker_;
    std::atomic<bool> cancelled_{false};
    std::function<void()> finish_;
    std::string failureText_;
    std::string resultText_;
};

}  // namespace corvane
