// A Qt Widgets host of libtarnwick for tests: its QApplication runs on main()'s thread, as a desktop
// program's does, and a script runs on a worker thread while the event loop goes on; the block's
// windows then live on this GUI thread. Prints the progress and errors as tarnwick-run does.
//     tarnwick-qt-host [-a FILE] SCRIPT-FILE
// -a: AbortScript once FILE exists (test_host.h); the application runs on until standard input ends.
#include "test_host.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const std::string abortWhen = test_host::AbortOption(argc, argv);
    if (argc != 2 && abortWhen.empty()) {
        std::fprintf(stderr, "usage: tarnwick-qt-host [-a FILE] SCRIPT-FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts in Russian, as the desktop program has them.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    auto exec = test_host::LoadExec("tarnwick-qt-host");
    if (!exec) return 2;
    const std::string file = argv[argc - 1];
    std::thread worker([&] {
        test_host::AbortWhen aborter(abortWhen);
        exec(file.c_str(), test_host::OnError, test_host::OnBefore, test_host::OnAfter, test_host::OnProgress);
        aborter.Returned();
        QMetaObject::invokeMethod(&app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    const int rc = QApplication::exec();
    worker.join();
    std::fflush(stderr);
    return rc != 0 || test_host::failures > 0 ? 1 : 0;
}
