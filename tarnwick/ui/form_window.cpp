#include "tarnwick/ui/form_window.h"

#include "tarnwick/ui/form_print.h"
#include "tarnwick/ui/gui_thread.h"
#include "tarnwick/ui/host_style.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace tarnwick::ui {

namespace {

constexpr const char* kScheme = "tarnwick-form";
constexpr const char* kLinkPrefix = "tarnwick-link:";
constexpr const char* kNavigateErrorPrefix = "tarnwick-navigate-error:";
// A guard against a page that never answers, not a measure: the browser's first start on a busy
// machine takes tens of seconds, and a guard hit reads as an empty answer.
constexpr int kPageWaitMs = 120000;

// A frame that could not be loaded shows the browser's error page, whose data names the address.
// Runs in every frame.
constexpr const char* kErrorPageReporter = R"(
if (location.protocol === 'chrome-error:' && window.loadTimeData && loadTimeData.data_) {
  var d = loadTimeData.data_;
  var u = (d.summary && d.summary.failedUrl) || (d.reloadButton && d.reloadButton.reloadUrl) || '';
  console.log('tarnwick-navigate-error:' + u);
}
)";

// Links the user clicks are reported, not followed.
// Injected at document creation and run again once the page has loaded, in case the injection
// missed it: an uncaught about:blank link would replace the form's page. Installed once.
constexpr const char* kClickCatcher = R"(
if (!window.twClicks) {
  window.twClicks = true;
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a) return;
    e.preventDefault();
    console.log('tarnwick-link:' + a.getAttribute('href'));
  }, true);
}
)";

// The matches of an element text: by id, else by name, in document order.
constexpr const char* kFind = R"(
function twFind(id) {
  var all = document.getElementsByTagName('*'), m = [], i;
  for (i = 0; i < all.length; i++) if (all[i].id === id) m.push(all[i]);
  if (!m.length) for (i = 0; i < all.length; i++) if (all[i].getAttribute('name') === id) m.push(all[i]);
  return m;
}
function twProp(n) { return n === 'value' || n === 'checked' || n === 'selected' || n === 'disabled'; }
)";

QMap<int, FormWindow*>& Forms() {
    static QMap<int, FormWindow*> forms;  // GUI thread only
    return forms;
}

// The call's arguments as a JavaScript array literal: texts never become script syntax.
QString Args(const QStringList& args) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact));
}

class FormSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        FormWindow* form = Forms().value(job->requestUrl().path().mid(1).toInt());
        if (!form) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(form->Page());
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
    }
};

class FormPage : public QWebEnginePage {
public:
    FormPage(FormWindow* form) : QWebEnginePage(form), form_(form) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (url.scheme() == QLatin1String(kScheme) && type == NavigationTypeTyped) return true;
        if (!isMainFrame) return true;
        form_->Followed(url.toString());
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
        if (message.startsWith(QLatin1String(kLinkPrefix))) form_->Followed(message.mid(int(std::strlen(kLinkPrefix))));
        else if (message.startsWith(QLatin1String(kNavigateErrorPrefix)))
            form_->NavigateError(message.mid(int(std::strlen(kNavigateErrorPrefix))));
    }

private:
    FormWindow* form_;
};

QWebEngineProfile* Profile() {
    static QWebEngineProfile* profile = [] {
        QWebEngineProfile* p = QWebEngineProfile::defaultProfile();
        p->installUrlSchemeHandler(kScheme, new FormSchemeHandler(p));
        QWebEngineScript script;
        script.setName(QStringLiteral("tarnwick-clicks"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setSourceCode(QString::fromUtf8(kClickCatcher));
        p->scripts()->insert(script);
        QWebEngineScript errors;
        errors.setName(QStringLiteral("tarnwick-navigate-errors"));
        errors.setInjectionPoint(QWebEngineScript::DocumentReady);
        errors.setWorldId(QWebEngineScript::MainWorld);
        errors.setRunsOnSubFrames(true);
        errors.setSourceCode(QString::fromUtf8(kErrorPageReporter));
        p->scripts()->insert(errors);
        return p;
    }();
    return profile;
}

}  // namespace

// Counts a nested event loop of the form; the form may be gone when it returns.
class NestedLoop {
public:
    explicit NestedLoop(FormWindow* form) : form_(form) { ++form->nestedLoops_; }
    ~NestedLoop() {
        if (form_) --form_->nestedLoops_;
    }
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

private:
    QPointer<FormWindow> form_;
};

void RegisterFormScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

FormWindow::FormWindow() {
    static int next = 0;
    id_ = ++next;
    Forms().insert(id_, this);
    Profile();
    setPage(new FormPage(this));
    // window.print(): Qt hands it over from the event loop, after the page's call has returned.
    connect(this, &QWebEngineView::printRequested, this, &FormWindow::Print);
    // The form's font; its colour is that of button faces.
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setGeometry(DefaultGeometry(QGuiApplication::primaryScreen()->geometry()));
}

QRect FormWindow::DefaultGeometry(const QRect& screen) {
    const int h = screen.height() / 2, w = screen.width() / 2;
    return QRect(screen.left() + w / 2, screen.top() + h / 2, w, h);
}

FormWindow::~FormWindow() {
    handlers_ = {};
    Forms().remove(id_);
    if (modalLoop_) modalLoop_->exit(2);
}

QByteArray FormWindow::Page() const {
    const QPalette& p = palette();
    const HostLook look{p.color(QPalette::Button), p.color(QPalette::WindowText), font().family(), font().pointSize(),
                        p.color(QPalette::Mid)};
    return WithHostStyle(html_, HostStyleSheet(look));
}

void FormWindow::SetHtml(const QString& html) {
    html_ = html.toUtf8();
    QEventLoop loop;
    QObject::connect(page(), &QWebEnginePage::loadFinished, &loop, [&loop] { loop.quit(); });
    page()->load(QUrl(QString::fromLatin1("%1:/%2").arg(QLatin1String(kScheme)).arg(id_)));
    QTimer::singleShot(kPageWaitMs, &loop, &QEventLoop::quit);
    const QPointer<FormWindow> self(this);
    loading_ = true;
    {
        const NestedLoop nested(this);
        loop.exec();
    }
    if (!self) return;
    loading_ = false;
    RunScript(QString::fromUtf8(kClickCatcher));
    // The frames of the page have loaded (or failed) before the page itself.
    const QStringList errors = std::exchange(navigateErrors_, {});
    for (const QString& address : errors) {
        if (!self) return;
        ShowNavigateError(address);
    }
}

void FormWindow::NavigateError(const QString& address) {
    if (loading_) {
        navigateErrors_ << address;
        return;
    }
    QTimer::singleShot(0, this, [this, address] { ShowNavigateError(address); });
}

void FormWindow::ShowNavigateError(const QString& address) {
    // Without the form as parent: that would make the (perhaps never shown) browser window native early.
    QMessageBox box(QMessageBox::Warning, windowTitle(), address, QMessageBox::Ok);
    QTimer::singleShot(0, &box, [&box] {
        Gui::Start()->automation().Answer(&box, [&box](const QString& verb, const QString& rest) {
            if (verb == QLatin1String("close") ||
                (verb == QLatin1String("button") && rest.trimmed().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)) {
                box.accept();
                return true;
            }
            return false;
        });
    });
    const NestedLoop nested(this);
    box.exec();
}

int FormWindow::Show(const QString& caption, int left, int top, int width, int height, bool modal,
                     Handlers handlers) {
    handlers_ = handlers;
    handledModal_ = false;
    if (!caption.isNull()) setWindowTitle(caption);
    const QRect g = geometry();
    setGeometry(left >= 0 ? left : g.x(), top >= 0 ? top : g.y(), width >= 0 ? width : g.width(),
                height >= 0 ? height : g.height());
    show();
    // Time for the page to be painted before its picture is taken.
    QTimer::singleShot(1000, this, [this] { Automate(); });
    if (!modal) return -1;
    if (handlers_.onLink) {
        setWindowModality(Qt::ApplicationModal);
        handledModal_ = true;
        return -1;
    }
    const QPointer<FormWindow> self(this);
    QEventLoop loop;
    modalLoop_ = &loop;
    const int result = [&] {
        const NestedLoop nested(this);
        return loop.exec();
    }();
    if (!self) return result;
    modalLoop_ = nullptr;
    hide();
    return result;
}

void FormWindow::Followed(const QString& target) {
    const QString full = target.contains(QLatin1Char(':')) ? target : QStringLiteral("about:blank") + target;
    const QString text = full.toUpper().startsWith(QLatin1String("ABOUT:BLANK")) ? full.mid(11) : full.toUpper();
    if (handlers_.onLink) {
        handlers_.onLink(handlers_.context, text.toUtf8().constData());
        return;
    }
    link_ = text;
    if (modalLoop_) modalLoop_->exit(1);
}

void FormWindow::CloseWith(int modalResult) {
    if (modalResult >= 0 && modalLoop_) {
        modalLoop_->exit(modalResult);
    } else if (modalResult >= 0 && handledModal_) {
        EndHandledModal(modalResult);
        hide();
    } else {
        close();
    }
}

void FormWindow::EndHandledModal(int result) {
    handledModal_ = false;
    setWindowModality(Qt::NonModal);
    if (handlers_.onClose) handlers_.onClose(handlers_.context, result);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    if (modalLoop_) modalLoop_->exit(2);
    if (handledModal_) EndHandledModal(2);
    QWebEngineView::closeEvent(event);
}

// Waits in a nested loop for what the page answers on this thread later; a late answer (after the
// time ran out) finds its state alive.
namespace {
template <class T>
T Await(FormWindow* form, const std::function<void(std::function<void(const T&)>)>& start) {
    struct State {
        T result{};
        QPointer<QEventLoop> loop;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    start([state](const T& v) {
        state->result = v;
        state->done = true;
        if (state->loop) state->loop->quit();
    });
    if (!state->done) {
        QTimer::singleShot(kPageWaitMs, &loop, &QEventLoop::quit);
        const NestedLoop nested(form);
        loop.exec();
    }
    state->loop = nullptr;
    return state->result;
}
}  // namespace

QVariant FormWindow::RunScript(const QString& script) {
    return Await<QVariant>(this, [this, &script](std::function<void(const QVariant&)> done) {
        page()->runJavaScript(script, done);
    });
}

QByteArray FormWindow::PrintedPdf(const QPageLayout& layout) {
    return Await<QByteArray>(this, [this, &layout](std::function<void(const QByteArray&)> done) {
        page()->printToPdf(done, layout);
    });
}

void FormWindow::Print() {
    const QPointer<FormWindow> self(this);
    {
        const NestedLoop nested(this);
        QPrinter printer(QPrinter::HighResolution);
        if (ChoosePrinter(printer, windowTitle()) && self) {
            PagePrinter pages(printer, font());
            const QByteArray pdf = PrintedPdf(pages.ContentLayout());
            // The page is served from memory: its address is that of a page written into a blank one.
            const QUrl url = self ? page()->url() : QUrl();
            const QString address = url.scheme() == QLatin1String(kScheme) ? QStringLiteral("about:blank") : url.toString();
            if (self && !pdf.isEmpty()) pages.Print(pdf, {windowTitle(), address, QDate::currentDate()});
        }
    }
    // The browser's printing leaves widgets to be deleted later; left pending, their deletion could
    // race the process's exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!self) return;
    // Within the click's own script loop the click goes on with the answers: a form freed from a
    // nested loop is only deleted later, which could race the process's exit.
    if (clicking_) printedInClick_ = true;
    else if (std::exchange(resumeAnswers_, false) && isVisible()) QTimer::singleShot(0, this, [this] { AnswerOn(); });
}

std::optional<QString> FormWindow::Attribute(const QString& element, const QString& name) {
    const QVariant v = RunScript(QString::fromUtf8(kFind) + QStringLiteral(
        "(function (a) { var m = twFind(a[0]); if (!m.length) return [false];"
        " var e = m[m.length - 1], n = a[1].toLowerCase();"
        " var v = twProp(n) ? e[n] : e.getAttribute(n);"
        " return [true, v === undefined || v === null ? null : String(v)]; })(%1)").arg(Args({element, name})));
    const QVariantList r = v.toList();
    if (r.isEmpty() || !r[0].toBool()) return std::nullopt;
    return r.size() > 1 && !r[1].isNull() ? r[1].toString() : QString();
}

void FormWindow::SetAttribute(const QString& element, const QString& name, const QString& value) {
    RunScript(QString::fromUtf8(kFind) + QStringLiteral(
        "(function (a) { var m = twFind(a[0]), n = a[1].toLowerCase(), i;"
        " for (i = 0; i < m.length; i++) {"
        "  if (twProp(n)) m[i][n] = (n === 'value') ? a[2] : (a[2] !== '' && a[2] !== '0' && a[2].toLowerCase() !== 'false');"
        "  else m[i].setAttribute(n, a[2]); } })(%1)").arg(Args({element, name, value})));
}

void FormWindow::ExecScript(const QString& script) {
    RunScript(QStringLiteral("try { eval(%1[0]); } catch (e) {}").arg(Args({script})));
}

// Answers for tests: "type ID TEXT" lines, then "click ID-or-href" or "close N"; after a click
// that prints, the print dialog's answer and then the form's further answers.
void FormWindow::Automate() {
    if (!isVisible()) return;  // closed by its block meanwhile
    Gui* gui = Gui::Start();
    Automation& a = gui->automation();
    a.Shot(this);
    // Only a show the block waits for takes answers: a modeless one would race the block's next
    // window for them.
    if (a.Scripted() && (modalLoop_ || handledModal_)) AnswerOn();
}

void FormWindow::AnswerOn() {
    Automation& a = Gui::Start()->automation();
    // Scripts run in a nested event loop, where the block may free this form (a click ends its show).
    const QPointer<FormWindow> self(this);
    QString verb, rest;
    while (a.Next(verb, rest)) {
        if (verb == QLatin1String("type")) {
            const qsizetype blank = rest.indexOf(QLatin1Char(' '));
            SetAttribute(rest.left(blank), QStringLiteral("value"), blank < 0 ? QString() : rest.mid(blank + 1));
            if (!self) return;
            continue;
        }
        if (verb == QLatin1String("click")) {
            resumeAnswers_ = true;
            clicking_ = true;
            printedInClick_ = false;
            const QVariant clicked = RunScript(QString::fromUtf8(kFind) + QStringLiteral(
                "(function (a) { var m = twFind(a[0]); if (!m.length) return false; m[0].click(); return true; })(%1)")
                .arg(Args({rest})));
            if (!self) return;
            clicking_ = false;
            if (!clicked.toBool()) Followed(rest);
            else if (std::exchange(printedInClick_, false) && isVisible()) {
                resumeAnswers_ = false;
                continue;
            }
            return;
        }
        if (verb == QLatin1String("close")) {
            CloseWith(rest.trimmed().toInt());
            return;
        }
        break;
    }
    a.ReportUnanswered(this);
}

}  // namespace tarnwick::ui
