/*
 * Wraps Qt's event delivery so that whatever is thrown ends in one report() call, with standard
 * error as the last resort.
 */
#include "corvane/app/application.h"

#include "corvane/app/core/error.h"

#include <cstdio>

namespace corvane {

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CorvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(Error("Неизвестная ошибка"));
    }
    return false;
}

void CorvaneApplication::report(const std::exception& e) noexcept {
    try {
        if (exceptionHandler) {
            exceptionHandler(e);
            return;
        }
    } catch (const std::exception& nested) {
        std::fprintf(stderr, "%s\n", nested.what());
    } catch (...) {
    }
    // Reached when no handler is set or the handler itself threw, so the original error is still
    // printed.
    std::fprintf(stderr, "%s\n", e.what());
}

}  // namespace corvane
