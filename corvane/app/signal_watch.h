#pragma once
// Turns SIGTERM and SIGHUP into a Qt signal on the main thread, so that the
// program ends through its session-end path (settings written, no question).
#include <QObject>

class QSocketNotifier;

namespace corvane {

class SignalWatch : public QObject {
    Q_OBJECT
public:
    explicit SignalWatch(QObject* parent = nullptr);
    ~SignalWatch() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvane
