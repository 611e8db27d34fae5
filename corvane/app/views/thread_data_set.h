#pragma once
// The dataset worker: a thread of its own that opens the views' datasets so
// that the main window keeps painting while a large query runs. Requests are
// taken one at a time in the order posted. The preparation and the finishing
// of an opening run on the main thread; the worker waits for them without
// holding the database lock, and stops waiting when it is told to end.
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {

class MainWindow;
class THxViewMngr;

class TThreadDataSet : public QObject {
    Q_OBJECT
public:
    explicit TThreadDataSet(MainWindow& main);
    ~TThreadDataSet() override;  // terminates and joins; a running query is cancelled

    // Queues an open request and returns at once.
    void PostOpen(THxViewMngr* mngr);
    void Terminate();
    bool idle() const;

signals:
    // After the finishing step (or the failure step) of each request, on the main thread.
    void opened(corvane::THxViewMngr* mngr, bool ok);

private:
    void run();
    void openOne(THxViewMngr* mngr);
    // Runs fn on the main thread and waits; false when terminated meanwhile.
    bool onMain(std::function<void()> fn, std::exception_ptr& error);
    void prepare(THxViewMngr* mngr);
    void finish(THxViewMngr* mngr);
    void fail(THxViewMngr* mngr, std::exception_ptr error);

    MainWindow& main_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<THxViewMngr*> queue_;
    bool terminated_ = false;
    bool busy_ = false;
    bool opening_ = false;
    std::thread thread_;
};

}  // namespace corvane
