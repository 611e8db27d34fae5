#pragma once
// Turns SIGTERM and SIGHUP into a Qt signal on the main thread, so that the
// program ends through its session-end path (settings written, no question).
// The signals are blocked in every thread and taken by one thread of ours
// with sigwait, so no other handler (the database engine installs one that
// shuts the engine down) ever runs while the program is still using it.
#include <QObject>

#include <atomic>
#include <thread>

class QSocketNotifier;

namespace corvane {

class SignalWatch : public QObject {
    Q_OBJECT
public:
    // Call first in main, before any thread starts, so that every thread inherits the mask.
    static void blockTerminationSignals();
    // The default again, for the process's own end (its leak check runs with that mask).
    static void unblockTerminationSignals();

    explicit SignalWatch(QObject* parent = nullptr);
    ~SignalWatch() override;

signals:
    void terminationRequested();

private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread waiter_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvane
