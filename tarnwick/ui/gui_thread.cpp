#include "tarnwick/ui/gui_thread.h"

#include "tarnwick/ui/form_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Qt WebEngine's own start-up routine (exported by libQt6WebEngineCore; its header is private).
namespace QtWebEngineCore {
void initialize();
}

namespace tarnwick::ui {

namespace {

// X11 reached through libxcb, loaded only for the probe.
bool X11Reachable() {
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool ok = false;
    if (connect && hasError && disconnect) {
        void* c = connect(nullptr, nullptr);
        ok = c && hasError(c) == 0;
        if (c) disconnect(c);
    }
    dlclose(xcb);
    return ok;
}

bool WaylandReachable() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// False when no platform can work; platform "" leaves the choice to Qt.
bool ChoosePlatform(std::string& platform) {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && (std::strncmp(qpa, "offscreen", 9) == 0 || std::strncmp(qpa, "minimal", 7) == 0)) return true;
    const char* display = std::getenv("DISPLAY");
    if (display && *display && X11Reachable()) return true;
    if (WaylandReachable()) return true;
    const char* forced = std::getenv("TARNWICK_UI");
    if (forced && std::string(forced) == "1") {
        platform = "offscreen";
        return true;
    }
    return false;
}

// Stands in as the event dispatcher of Qt's main thread when that is not the plugin's GUI thread
// (the host touched Qt there first): Qt's X11 reader wakes only the main thread's dispatcher, so
// without it the GUI thread would sleep through keys and clicks until its next timer.
class WakeForwarder final : public QAbstractEventDispatcher {
public:
    explicit WakeForwarder(QAbstractEventDispatcher* gui) : gui_(gui) {}
    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier*) override {}
    void unregisterSocketNotifier(QSocketNotifier*) override {}
    void registerTimer(int, qint64, Qt::TimerType, QObject*) override {}
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject*) override { return false; }
    QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
    int remainingTime(int) override { return -1; }
    // Any thread; the GUI thread's dispatcher lives as long as the process.
    void wakeUp() override { gui_->wakeUp(); }
    void interrupt() override {}

private:
    QAbstractEventDispatcher* const gui_;
};

// On the GUI thread once its QApplication runs: makes X events wake this thread's event loop.
void WakeOnWindowEvents(QApplication& app) {
    QAbstractEventDispatcher* mine = QAbstractEventDispatcher::instance();
    QAbstractEventDispatcher* woken = QCoreApplication::eventDispatcher();
    if (!mine || woken == mine) return;
    if (!woken) {
        QCoreApplication::setEventDispatcher(new WakeForwarder(mine));  // owned by the main thread
        return;
    }
    // The main thread runs a dispatcher of its own: look for events often instead.
    auto* poll = new QTimer(&app);
    poll->start(20);
}

// The browser's sandbox refuses to start as root.
void AllowBrowserAsRoot() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The plugin's own application on the calling thread, made once a process: started is called once
// it can take work, and it runs until it quits.
void RunApplication(const std::string& platform, const std::function<void()>& started) {
    AllowBrowserAsRoot();
    // Qt keeps argc and argv for the application's life.
    static std::string p;
    static char name[] = "tarnwick", flag[] = "-platform";
    static char* argv[] = {name, flag, nullptr, nullptr};
    static int argc = 1;
    p = platform;
    argv[2] = p.data();
    argc = p.empty() ? 1 : 3;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterFormScheme();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    WakeOnWindowEvents(app);
    // Qt's own dialogs (printing, input) speak the forms' language; a host's application keeps its own.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
    started();
    app.exec();
}

// The pixmap cache is a global QObject whose flush timer runs on the thread that filled it; at exit
// the process's main thread destroys it, and Qt warns that it cannot stop a timer of another
// thread. On the plugin's own GUI thread the cache is emptied (its timer stopped) there first.
void EmptyPixmapCacheAtExit() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) QPixmapCache::clear();
    else QMetaObject::invokeMethod(app, [] { QPixmapCache::clear(); }, Qt::BlockingQueuedConnection);
}

// On the plugin's own GUI thread: the cache is made now, so that the handler, registered after it,
// runs before the cache's destructor.
void EmptyPixmapCacheBeforeItEnds() {
    QPixmap none;
    QPixmapCache::find(QStringLiteral("tarnwick"), &none);
    std::atexit(EmptyPixmapCacheAtExit);
}

}  // namespace

Automation::Automation() {
    if (const char* file = std::getenv("TARNWICK_UI_ANSWERS"); file && *file) {
        scripted_ = true;
        QFile f(QString::fromUtf8(file));
        if (f.open(QIODevice::ReadOnly)) {
            QTextStream in(&f);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (!line.trimmed().isEmpty()) answers_ << line;
            }
        }
    }
    if (const char* shots = std::getenv("TARNWICK_UI_SHOTS"); shots && *shots) shots_ = QString::fromUtf8(shots);
}

void Automation::Shot(QWidget* window) {
    if (shots_.isEmpty()) return;
    QDir().mkpath(shots_);
    window->grab().save(QDir(shots_).filePath(QString::asprintf("%03d.png", ++shot_)));
    // Beside the picture, the window's title, a message box's text, an input dialog's prompt and text,
    // for tests to read.
    QFile text(QDir(shots_).filePath(QString::asprintf("%03d.txt", shot_)));
    if (text.open(QIODevice::WriteOnly)) {
        QString what = window->windowTitle() + QLatin1Char('\n');
        if (auto* box = qobject_cast<QMessageBox*>(window)) what += box->text() + QLatin1Char('\n');
        if (auto* input = qobject_cast<QInputDialog*>(window))
            what += input->labelText() + QLatin1Char('\n') + input->textValue() + QLatin1Char('\n');
        text.write(what.toUtf8());
    }
}

bool Automation::Next(QString& verb, QString& rest) {
    if (!scripted_ || next_ >= answers_.size()) return false;
    const QString line = answers_[next_++];
    const qsizetype blank = line.indexOf(' ');
    verb = blank < 0 ? line : line.left(blank);
    rest = blank < 0 ? QString() : line.mid(blank + 1);
    return true;
}

void Automation::ReportUnanswered(QWidget* window) {
    QTimer::singleShot(10000, window, [window] {
        std::fprintf(stderr, "tarnwick-ui: the window \"%s\" was not answered in 10 s and is dismissed\n",
                     window->windowTitle().toUtf8().constData());
        window->close();
    });
}

void Automation::Answer(QWidget* window, const std::function<bool(const QString& verb, const QString& rest)>& apply) {
    Shot(window);
    if (!scripted_) return;
    QString verb, rest;
    if (Next(verb, rest)) {
        if (apply(verb, rest)) return;
        std::fprintf(stderr, "tarnwick-ui: the answer \"%s %s\" does not fit the window \"%s\"\n",
                     verb.toUtf8().constData(), rest.toUtf8().constData(), window->windowTitle().toUtf8().constData());
    }
    ReportUnanswered(window);
}

Gui* Gui::Start() {
    static Gui* const gui = []() -> Gui* {
        std::string platform;
        if (!QCoreApplication::instance() && !ChoosePlatform(platform)) return nullptr;
        return new Gui(platform);  // kept for the process: its thread may run until exit
    }();
    return gui;
}

void Gui::Run(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // the host ended the application it lent its thread to
    if (QThread::currentThread() == app->thread()) fn();
    else QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

void Gui::Serve(const std::function<void(bool running)>& started) {
    std::string platform;
    if (QCoreApplication::instance() || !ChoosePlatform(platform)) {
        started(false);
        return;
    }
    // Start() then finds this application, as a Qt host's.
    RunApplication(platform, [&] { started(true); });
}

void Gui::Quit() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

Gui::Gui(const std::string& platform) {
    AllowBrowserAsRoot();
    if (QCoreApplication::instance()) {
        Run([this] {
            // Qt WebEngine, loaded after the host made its application, wants the OpenGL context
            // shared between threads that its start-up routine makes only before the application
            // (else a form's browser crashes): made now, on the GUI thread, unless the host did.
            if (!QOpenGLContext::globalShareContext()) QtWebEngineCore::initialize();
            automation_ = std::make_unique<Automation>();
        });
        return;
    }
    // No host lent its main thread: the application gets a thread of ours.
    std::mutex m;
    std::condition_variable ready;
    bool started = false;
    std::thread([this, platform, &m, &ready, &started] {
        RunApplication(platform, [&] {
            EmptyPixmapCacheBeforeItEnds();
            automation_ = std::make_unique<Automation>();
            std::lock_guard lock(m);
            started = true;
            ready.notify_all();  // under the lock: the waiter's condition goes once it wakes
        });
    }).detach();
    std::unique_lock lock(m);
    ready.wait(lock, [&] { return started; });
}

}  // namespace tarnwick::ui
