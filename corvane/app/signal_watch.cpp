/*
 * A waiting thread turns each SIGTERM or SIGHUP into one byte on a socket pair, and a notifier at
 * the other end emits terminationRequested from the event loop. Both signals must already be
 * blocked when the constructor starts that thread, because sigwait requires it. The destructor
 * wakes the thread with a signal of its own.
 */
#include "corvane/app/signal_watch.h"

#include <QSocketNotifier>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void SignalWatch::blockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SignalWatch::unblockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

SignalWatch::SignalWatch(QObject* parent) : QObject(parent) {
    // On failure no thread starts, so the destructor finds nothing to join and both descriptors
    // still -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char c;
        if (::read(fds_[0], &c, 1) == 1) emit terminationRequested();
    });
    waiter_ = std::thread([this] {
        const sigset_t set = terminationSignals();
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            // Tested after waking, so the destructor's own SIGTERM ends the loop without being
            // reported.
            if (stopping_) return;
            const char c = static_cast<char>(sig);
            [[maybe_unused]] const ssize_t n = ::write(fds_[1], &c, 1);
        }
    });
}

SignalWatch::~SignalWatch() {
    if (waiter_.joinable()) {
        // Set before the signal is sent, or the thread could wake, see false and wait again,
        // leaving join blocked.
        stopping_ = true;
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
    }
    // The notifier goes before the descriptor it watches is closed.
    delete notifier_;
    notifier_ = nullptr;
    for (int& fd : fds_)
        if (fd >= 0) ::close(fd);
}

}  // namespace corvane
