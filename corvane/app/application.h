#pragma once
// The program's QApplication: every exception that a slot or an event handler
// lets go is caught here and handed to the exception handler (log and error
// dialog), so none ever escapes through the event loop.
#include <QApplication>

#include <exception>
#include <functional>

namespace corvane {

class CorvaneApplication : public QApplication {
public:
    CorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    std::function<void(const std::exception&)> exceptionHandler;

private:
    void report(const std::exception& e) noexcept;
};

}  // namespace corvane
