// The program's start: one copy per folder, the database file required, the
// main window and then the application module, the command-line switches,
// and the message loop.
#include "corvane/app/application.h"
#include "corvane/app/core/app_folders.h"
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/command_line.h"
#include "corvane/app/core/single_instance.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/user_messages.h"
#include "fbapi/utf8_file_names.h"
#include "corvane/app/main_window.h"
#include "corvane/app/message_boxes.h"
#include "corvane/app/program_icon.h"
#include "corvane/app/signal_watch.h"
#include "corvane/app/update_controller.h"

#include <QApplication>
#include <QSessionManager>

#include <string>
#include <vector>

using namespace corvane;

namespace {

int programMain(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    SignalWatch::blockTerminationSignals();
    const int rc = programMain(argc, argv);
    SignalWatch::unblockTerminationSignals();
    return rc;
}

namespace {

int programMain(int argc, char** argv) {
    CorvaneApplication app(argc, argv);  // first, so that even the guard's message can be shown
    fbapi::useUtf8FileNames();  // after the application set the locale from the environment
    QApplication::setApplicationName("Corvane");
    QApplication::setDesktopFileName("corvane");
    QApplication::setWindowIcon(programIcon());
    installQtTranslations();
    QApplication::setQuitOnLastWindowClosed(false);
    UserMessages messages;
    installMessageBoxes(messages);

    const std::string folder = programFolder();
    const SingleInstance guard(folder);
    if (!guard.acquired()) {
        messages.show(guard.refusalMessage(folder), MessageIcon::Stop);
        return 1;
    }
    if (!StorageDatabase::findDatabaseFile(folder)) {
        messages.show("Файл базы данных не найден!\n" + StorageDatabase::databaseFile(folder), MessageIcon::Stop);
        return 1;
    }

    // No application display name: the desktop would add it to every window title,
    // which already begins with the product title.
    SignalWatch signalWatch;
    MainWindow window(messages, folder);
    QObject::connect(&signalWatch, &SignalWatch::terminationRequested, &window, [&window] {
        window.queryEndSession();
        window.endSession();
    });
    AppModule module(programFile(), messages);
    window.attachModule(module);
    app.exceptionHandler = [&window](const std::exception& e) { window.applicationException(e); };
    // Before the start: the settings dialog of the first run tests the service account through it.
    UpdateController updates(window, module);
    if (!module.start(window)) return 1;
    // A session that ended (SIGTERM) inside a start-up dialog: quit() left only that dialog's loop,
    // and a new main loop would never end.
    if (module.closing) return 0;

    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        window.queryEndSession();
        window.endSession();
    });

    const bool hidden = module.settings().readBool("View", "HideAppOnStart");
    std::vector<std::string> args;
    const QStringList list = QApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list[i].toStdString());
    const CommandLine commandLine = CommandLine::parse(args);
    if (commandLine.sqlLog) window.setSqlLogging(true);
    if (commandLine.limitedBuffer) module.setLimitedBufferMode(true);
    for (const auto& arg : commandLine.unknown) messages.show(CommandLine::unknownMessage(arg), MessageIcon::Stop);

    window.showAtStart(hidden);
    updates.start();
    if (module.closing) return 0;  // ended behind the start's optimisation dialog
    return QApplication::exec();
}

}  // namespace
