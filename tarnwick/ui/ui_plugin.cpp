// libtarnwick-ui.so: the message boxes and input dialogs of blocks, with Qt Widgets.
//
// Windows live on the GUI thread of a Qt application the host already runs, else on a thread of
// the plugin's own that starts a QApplication once. A display is probed before Qt starts: Qt ends
// the process when it cannot reach one. TARNWICK_UI=1 without a reachable display runs Qt offscreen.
//
// Tests answer windows in turn from the file TARNWICK_UI_ANSWERS names, one line a window:
// "button NAME" presses a button (Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll,
// YesToAll, Help), "input TEXT" confirms an input dialog with the text, "close" dismisses the
// window as Escape does. TARNWICK_UI_SHOTS names a folder that gets a PNG of each window. With an
// answers file, a window left unanswered is dismissed after 10 s and reported on stderr.
#include "tarnwick/ui/tarnwick_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

struct Button {
    const char* name;
    const char* text;
    int modalResult;
    QMessageBox::ButtonRole role;
};

constexpr Button kButtons[] = {
    {"Yes", "&Yes", 6, QMessageBox::YesRole},          {"No", "&No", 7, QMessageBox::NoRole},
    {"OK", "OK", 1, QMessageBox::AcceptRole},          {"Cancel", "Cancel", 2, QMessageBox::RejectRole},
    {"Abort", "&Abort", 3, QMessageBox::RejectRole},   {"Retry", "&Retry", 4, QMessageBox::AcceptRole},
    {"Ignore", "&Ignore", 5, QMessageBox::AcceptRole}, {"All", "&All", 8, QMessageBox::AcceptRole},
    {"NoToAll", "N&o to All", 9, QMessageBox::NoRole}, {"YesToAll", "Yes to &All", 10, QMessageBox::YesRole},
    {"Help", "&Help", 0, QMessageBox::HelpRole},
};

int EscapeAnswer(int buttons) {
    if (buttons & 8) return 2;
    if (buttons & 2) return 7;
    if (buttons & 4) return 1;
    return 2;
}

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

// The platform to start Qt with: "" for Qt's own choice, nullopt when none can work.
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

// Answers and pictures for tests; touched only on the GUI thread.
class Automation {
public:
    Automation() {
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

    // Called once the window shows: keeps its picture and applies the next answer, if any.
    void Answer(QWidget* window, const std::function<bool(const QString& verb, const QString& rest)>& apply) {
        if (!shots_.isEmpty()) {
            QDir().mkpath(shots_);
            window->grab().save(QDir(shots_).filePath(QString::asprintf("%03d.png", ++shot_)));
        }
        if (!scripted_) return;
        if (next_ < answers_.size()) {
            const QString line = answers_[next_++];
            const qsizetype blank = line.indexOf(' ');
            const QString verb = blank < 0 ? line : line.left(blank);
            const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
            if (apply(verb, rest)) return;
            std::fprintf(stderr, "tarnwick-ui: the answer \"%s\" does not fit the window \"%s\"\n",
                         line.toUtf8().constData(), window->windowTitle().toUtf8().constData());
        }
        QTimer::singleShot(10000, window, [window] {
            std::fprintf(stderr, "tarnwick-ui: the window \"%s\" was not answered in 10 s and is dismissed\n",
                         window->windowTitle().toUtf8().constData());
            window->close();
        });
    }

private:
    bool scripted_ = false;
    QStringList answers_;
    qsizetype next_ = 0;
    QString shots_;
    int shot_ = 0;
};

// The GUI thread and its automation.
class Gui {
public:
    static Gui* Start() {
        static Gui* const gui = [] () -> Gui* {
            std::string platform;
            if (!QCoreApplication::instance() && !ChoosePlatform(platform)) return nullptr;
            return new Gui(platform);  // kept for the process: its thread may run until exit
        }();
        return gui;
    }

    // Runs fn on the GUI thread and waits for it.
    void Run(const std::function<void()>& fn) {
        QCoreApplication* app = QCoreApplication::instance();
        if (QThread::currentThread() == app->thread()) fn();
        else QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
    }

    Automation& automation() { return *automation_; }

private:
    explicit Gui(const std::string& platform) {
        if (QCoreApplication::instance()) {
            Run([this] { automation_ = std::make_unique<Automation>(); });
            return;
        }
        std::mutex m;
        std::condition_variable ready;
        bool started = false;
        std::thread([this, platform, &m, &ready, &started] {
            static int argc = platform.empty() ? 1 : 3;
            static std::string p = platform;
            static char name[] = "tarnwick", flag[] = "-platform";
            static char* argv[] = {name, flag, p.data(), nullptr};
            QApplication app(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
            automation_ = std::make_unique<Automation>();
            {
                std::lock_guard lock(m);
                started = true;
            }
            ready.notify_all();
            app.exec();
        }).detach();
        std::unique_lock lock(m);
        ready.wait(lock, [&] { return started; });
    }

    std::unique_ptr<Automation> automation_;
};

int Message(const char* caption, const char* text, int type, int buttons) {
    Gui* gui = Gui::Start();
    if (!gui) return EscapeAnswer(buttons);
    int result = EscapeAnswer(buttons);
    gui->Run([&] {
        QMessageBox box;
        box.setWindowTitle(QString::fromUtf8(caption));
        box.setText(QString::fromUtf8(text));
        static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                       QMessageBox::Information, QMessageBox::Question,
                                                       QMessageBox::NoIcon};
        box.setIcon(type >= 0 && type <= 4 ? kIcons[type] : QMessageBox::NoIcon);
        std::vector<std::pair<QAbstractButton*, const Button*>> made;
        for (int i = 0; i < 11; ++i)
            if (buttons & (1 << i)) made.emplace_back(box.addButton(QString::fromUtf8(kButtons[i].text), kButtons[i].role), &kButtons[i]);
        if (made.empty()) made.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), &kButtons[2]);
        const int escape = EscapeAnswer(buttons);
        for (auto& [b, def] : made)
            if (def->modalResult == escape) box.setEscapeButton(b);
        QTimer::singleShot(0, &box, [&] {
            gui->automation().Answer(&box, [&](const QString& verb, const QString& rest) {
                if (verb == QLatin1String("close")) {
                    box.reject();
                    return true;
                }
                if (verb != QLatin1String("button")) return false;
                for (auto& [b, def] : made)
                    if (rest.trimmed().compare(QString::fromUtf8(def->name), Qt::CaseInsensitive) == 0) {
                        b->click();
                        return true;
                    }
                return false;
            });
        });
        box.exec();
        result = escape;
        for (auto& [b, def] : made)
            if (box.clickedButton() == b) result = def->modalResult;
    });
    return result;
}

int Input(const char* caption, const char* prompt, const char* initial, char** edited) {
    *edited = nullptr;
    Gui* gui = Gui::Start();
    if (!gui) return 0;
    bool ok = false;
    QString text;
    gui->Run([&] {
        QInputDialog dialog;
        dialog.setWindowTitle(QString::fromUtf8(caption));
        dialog.setLabelText(QString::fromUtf8(prompt));
        dialog.setTextValue(QString::fromUtf8(initial));
        QTimer::singleShot(0, &dialog, [&] {
            gui->automation().Answer(&dialog, [&](const QString& verb, const QString& rest) {
                if (verb == QLatin1String("input")) {
                    dialog.setTextValue(rest);
                    dialog.accept();
                } else if (verb == QLatin1String("close") || (verb == QLatin1String("button") && rest.trimmed() == QLatin1String("Cancel"))) {
                    dialog.reject();
                } else if (verb == QLatin1String("button") && rest.trimmed() == QLatin1String("OK")) {
                    dialog.accept();
                } else {
                    return false;
                }
                return true;
            });
        });
        ok = dialog.exec() == QDialog::Accepted;
        text = dialog.textValue();
    });
    if (!ok) return 0;
    *edited = strdup(text.toUtf8().constData());
    return 1;
}

void FreeText(char* text) { std::free(text); }

const TarnwickUi kUi = {TARNWICK_UI_VERSION, Message, Input, FreeText};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TarnwickUi* tarnwick_ui_open(void) {
    return Gui::Start() ? &kUi : nullptr;
}
