// libtarnwick-ui.so: the message boxes, input dialogs and HTML forms of blocks, with Qt Widgets
// and Qt WebEngine, on the GUI thread of gui_thread.h. TARNWICK_UI=1 without a reachable display
// runs Qt offscreen.
//
// Tests answer windows in turn from the file TARNWICK_UI_ANSWERS names, one line a window:
// "button NAME" presses a button (Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll,
// YesToAll, Help), "input TEXT" confirms an input dialog with the text, "close" dismisses the
// window as Escape does; a form shown modally takes "type ID TEXT" lines, then "click ID-or-href"
// or "close N" (a modeless form takes none); a click that prints is followed by the print dialog's
// answer ("print FILE" prints into a PDF file) and then the form's further answers.
// TARNWICK_UI_SHOTS names a folder that gets a PNG of each window. With an answers file, a window
// left unanswered is dismissed after 10 s and reported on stderr. Beside each PNG a text file holds
// the window's title, a message box's text, an input dialog's prompt and text.
#include "tarnwick/ui/form_window.h"
#include "tarnwick/ui/gui_thread.h"
#include "tarnwick/ui/tarnwick_ui.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Qt's standard buttons, whose texts Qt's translations give in the application's language; "All"
// has none and keeps its text.
struct Button {
    const char* name;
    QMessageBox::StandardButton standard;
    int modalResult;
};

constexpr Button kButtons[] = {
    {"Yes", QMessageBox::Yes, 6},         {"No", QMessageBox::No, 7},         {"OK", QMessageBox::Ok, 1},
    {"Cancel", QMessageBox::Cancel, 2},   {"Abort", QMessageBox::Abort, 3},   {"Retry", QMessageBox::Retry, 4},
    {"Ignore", QMessageBox::Ignore, 5},   {"All", QMessageBox::NoButton, 8},  {"NoToAll", QMessageBox::NoToAll, 9},
    {"YesToAll", QMessageBox::YesToAll, 10}, {"Help", QMessageBox::Help, 0},
};

QAbstractButton* AddButton(QMessageBox& box, const Button& b) {
    if (b.standard == QMessageBox::NoButton) return box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole);
    return box.addButton(b.standard);
}

// A box is at least as wide as its title with the window manager's icon and buttons beside it (Qt
// leaves them 50 pixels, and the title was cut).
void FitTitle(QMessageBox& box) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(metrics.horizontalAdvance(box.windowTitle()) + 7 * metrics.height(), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),  // owned by the grid
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int EscapeAnswer(int buttons) {
    if (buttons & 8) return 2;
    if (buttons & 2) return 7;
    if (buttons & 4) return 1;
    return 2;
}

using tarnwick::ui::Gui;

// Marks the windows the plugin shows, among a host's own.
constexpr const char* kOurs = "tarnwickWindow";
// Set while the run is aborted: no window opens.
std::atomic<bool> refusing{false};

int Message(const char* caption, const char* text, int type, int buttons) {
    Gui* gui = Gui::Start();
    if (!gui) return EscapeAnswer(buttons);
    int result = EscapeAnswer(buttons);
    gui->Run([&] {
        if (refusing) return;
        QMessageBox box;
        box.setProperty(kOurs, true);
        box.setWindowTitle(QString::fromUtf8(caption));
        box.setText(QString::fromUtf8(text));
        static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                       QMessageBox::Information, QMessageBox::Question,
                                                       QMessageBox::NoIcon};
        box.setIcon(type >= 0 && type <= 4 ? kIcons[type] : QMessageBox::NoIcon);
        std::vector<std::pair<QAbstractButton*, const Button*>> made;
        for (int i = 0; i < 11; ++i)
            if (buttons & (1 << i)) made.emplace_back(AddButton(box, kButtons[i]), &kButtons[i]);
        if (made.empty()) made.emplace_back(AddButton(box, kButtons[2]), &kButtons[2]);
        FitTitle(box);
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
        if (refusing) return;
        QInputDialog dialog;
        dialog.setProperty(kOurs, true);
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

char* Copy(const QString& text) { return strdup(text.toUtf8().constData()); }

using tarnwick::ui::FormWindow;

FormWindow* FormOf(void* form) { return static_cast<FormWindow*>(form); }

void* FormCreate() {
    Gui* gui = Gui::Start();
    if (!gui) return nullptr;
    FormWindow* form = nullptr;
    gui->Run([&] {
        form = new FormWindow;  // freed by FormFree
        form->setProperty(kOurs, true);
    });
    return form;
}

void FormSetHtml(void* form, const char* html) {
    Gui::Start()->Run([&] { FormOf(form)->SetHtml(QString::fromUtf8(html)); });
}

int FormShow(void* form, const char* caption, int left, int top, int width, int height, int modal,
             void (*onLink)(void*, const char*), void (*onClose)(void*, int), void* context) {
    int result = -1;
    Gui::Start()->Run([&] {
        if (refusing) {
            if (modal && onLink && onClose) onClose(context, 2);
            else if (modal) result = 2;
            return;
        }
        result = FormOf(form)->Show(caption ? QString::fromUtf8(caption) : QString(), left, top, width, height,
                                    modal != 0, {onLink, onClose, context});
    });
    return result;
}

char* FormLink(void* form) {
    char* link = nullptr;
    Gui::Start()->Run([&] {
        if (FormOf(form)->Link()) link = Copy(*FormOf(form)->Link());
    });
    return link;
}

void FormClose(void* form, int modalResult) {
    Gui::Start()->Run([&] { FormOf(form)->CloseWith(modalResult); });
}

// Freed at once where possible: a deletion left pending could still run while the process exits
// and tears Qt down.
void FormFree(void* form) {
    Gui::Start()->Run([&] {
        FormWindow* window = FormOf(form);
        window->ClearHandlers();
        if (window->InNestedLoop()) {
            window->deleteLater();
        } else {
            {
                const std::unique_ptr<FormWindow> freed(window);
            }
            // The browser view hands its own parts to deleteLater: finish them now too.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    });
}

int FormGetAttribute(void* form, const char* element, const char* attribute, char** value) {
    *value = nullptr;
    int found = 0;
    Gui::Start()->Run([&] {
        const std::optional<QString> v = FormOf(form)->Attribute(QString::fromUtf8(element), QString::fromUtf8(attribute));
        found = v.has_value();
        if (v && !v->isNull()) *value = Copy(*v);
    });
    return found;
}

void FormSetAttribute(void* form, const char* element, const char* attribute, const char* value) {
    Gui::Start()->Run([&] {
        FormOf(form)->SetAttribute(QString::fromUtf8(element), QString::fromUtf8(attribute), QString::fromUtf8(value));
    });
}

void FormExecScript(void* form, const char* script) {
    Gui::Start()->Run([&] { FormOf(form)->ExecScript(QString::fromUtf8(script)); });
}

void AbortWindows(int aborting) {
    refusing = aborting != 0;
    QCoreApplication* app = QCoreApplication::instance();
    if (!aborting || !app) return;
    const auto closeAll = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->property(kOurs).toBool() || !window->isVisible()) continue;
            if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
            else window->close();
        }
    };
    if (QThread::currentThread() == app->thread()) closeAll();
    else QMetaObject::invokeMethod(app, closeAll, Qt::QueuedConnection);
}

const TarnwickUi kUi = {TARNWICK_UI_VERSION, Message,          Input,         FreeText,         FormCreate,
                        FormSetHtml,         FormShow,         FormLink,      FormClose,        FormFree,
                        FormGetAttribute,    FormSetAttribute, FormExecScript, AbortWindows};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TarnwickUi* tarnwick_ui_open(void) {
    return Gui::Start() ? &kUi : nullptr;
}

extern "C" __attribute__((visibility("default"))) void tarnwick_ui_serve(void (*started)(void* context, int running),
                                                                      void* context) {
    Gui::Serve([&](bool running) { started(context, running ? 1 : 0); });
}

extern "C" __attribute__((visibility("default"))) void tarnwick_ui_quit(void) { Gui::Quit(); }
