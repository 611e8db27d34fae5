// A Qt Widgets host of libtarnwick for tests: its QApplication runs on main()'s thread, as a desktop
// program's does, and a script runs on a worker thread while the event loop goes on; the block's
// windows then live on this GUI thread. Prints the progress and errors as tarnwick-run does.
//     tarnwick-qt-host SCRIPT-FILE
#include "tarnwick.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMetaObject>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::atomic<int> failures{0};

int32_t OnError(const char*, const char* message) {
    ++failures;
    std::fprintf(stderr, "error: %s\n", message);
    return 0;
}
int32_t OnBefore(const char*, const char*) { return 0; }
int32_t OnAfter(const char*, int32_t succeeded) {
    if (!succeeded) ++failures;
    return 0;
}
void OnProgress(const char* message) { std::fprintf(stderr, "progress: %s\n", message); }

std::string BesideExecutable(const char* name) {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return name;
    const std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-qt-host SCRIPT-FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts in Russian, as the desktop program has them.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    void* lib = dlopen(BesideExecutable("libtarnwick.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "tarnwick-qt-host: %s\n", dlerror());
        return 2;
    }
    auto exec = reinterpret_cast<decltype(&::ExecScriptFile2)>(dlsym(lib, "ExecScriptFile2"));
    if (!exec) return 2;
    const std::string file = argv[1];
    std::thread worker([&] {
        exec(file.c_str(), OnError, OnBefore, OnAfter, OnProgress);
        QMetaObject::invokeMethod(&app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    const int rc = QApplication::exec();
    worker.join();
    std::fflush(stderr);
    return rc != 0 || failures > 0 ? 1 : 0;
}
