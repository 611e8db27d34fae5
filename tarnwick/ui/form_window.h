#pragma once
// An HTML user form: a QWebEngineView window on the GUI thread whose page is served from memory
// (a scheme of our own: setHtml fails above 2 MB). Followed links never navigate: a script injected
// at document creation reports clicked links, other navigations are refused, and each becomes the
// form's link text, ending a modal show with 1.
#include <QEventLoop>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWebEngineView>

#include <optional>

namespace tarnwick::ui {

// Before the QApplication starts.
void RegisterFormScheme();

class FormWindow : public QWebEngineView {
public:
    FormWindow();
    ~FormWindow() override;

    // Replaces the page and waits until it is loaded.
    void SetHtml(const QString& html);
    const QByteArray& Html() const { return html_; }
    // What the browser is served: the page behind the default style of the form's colours and font.
    QByteArray Page() const;
    struct Handlers {
        void (*onLink)(void* context, const char* text) = nullptr;
        void (*onClose)(void* context, int result) = nullptr;
        void* context = nullptr;
    };
    // Where a form stands before Show sets any of Left, Top, Width, Height: half the screen in each
    // direction, centred (512 x 384 at 256, 192 on a 1024 x 768 screen).
    static QRect DefaultGeometry(const QRect& screen);
    // Without handlers a modal show returns the modal result when the form closes; else -1 at once.
    int Show(const QString& caption, int left, int top, int width, int height, bool modal, Handlers handlers);
    void ClearHandlers() { handlers_ = {}; }
    const std::optional<QString>& Link() const { return link_; }
    void CloseWith(int modalResult);
    // nullopt when no element matched; a null QString for an attribute the element lacks.
    std::optional<QString> Attribute(const QString& element, const QString& name);
    void SetAttribute(const QString& element, const QString& name, const QString& value);
    void ExecScript(const QString& script);

    // From the page: a followed link or navigation.
    void Followed(const QString& target);
    // From the page: a frame whose address could not be loaded. Shown in a message box; those of
    // the page being written are shown when it has loaded.
    void NavigateError(const QString& address);
    // Asks for a printer and prints the page with the form's header and footer on every page.
    void Print();
    // While one of the form's own event loops is on the stack it may only be freed later.
    bool InNestedLoop() const { return nestedLoops_ > 0; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class NestedLoop;
    QVariant RunScript(const QString& script);
    void Automate();
    void AnswerOn();
    QByteArray PrintedPdf(const QPageLayout& layout);
    void EndHandledModal(int result);
    void ShowNavigateError(const QString& address);

    QByteArray html_;
    int id_;
    std::optional<QString> link_;
    QEventLoop* modalLoop_ = nullptr;
    Handlers handlers_;
    bool handledModal_ = false;  // shown modal with handlers: its end goes to onClose
    int nestedLoops_ = 0;
    bool loading_ = false;
    QStringList navigateErrors_;  // met while the page loads
    bool resumeAnswers_ = false;  // a test's click may print: the form's answers go on after it
    bool clicking_ = false;       // a test's click runs: a print it starts is answered within it
    bool printedInClick_ = false;
};

}  // namespace tarnwick::ui
