#pragma once
// The plugin's GUI thread: that of a Qt application already running in the process (a Qt host's,
// or the plugin's own on a main thread the host lends), else one of the plugin's own that starts a
// QApplication once (after probing for a display: Qt ends the process when it cannot reach one).
// And the automation that answers windows for tests.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace tarnwick::ui {

// Answers and pictures for tests; touched only on the GUI thread.
class Automation {
public:
    Automation();
    // Called once the window shows: keeps its picture and hands the next answer to apply, which
    // says whether it fitted. A scripted window left without an answer is closed after 10 s.
    void Answer(QWidget* window, const std::function<bool(const QString& verb, const QString& rest)>& apply);
    // A further answer for the same window (forms take several): nullptr when none is left.
    bool Next(QString& verb, QString& rest);
    bool Scripted() const { return scripted_; }
    void Shot(QWidget* window);
    void ReportUnanswered(QWidget* window);

private:
    bool scripted_ = false;
    QStringList answers_;
    qsizetype next_ = 0;
    QString shots_;
    int shot_ = 0;
};

class Gui {
public:
    // nullptr when no window can be shown.
    static Gui* Start();
    // On a thread the host lends (its main()'s): makes the plugin's application there, tells
    // started whether it runs (not when no window can be shown or Qt already runs) and runs it
    // until Quit.
    static void Serve(const std::function<void(bool running)>& started);
    // Any thread: ends the application Serve runs.
    static void Quit();
    // Runs fn on the GUI thread and waits for it; nothing once the served application has ended.
    void Run(const std::function<void()>& fn);
    Automation& automation() { return *automation_; }

private:
    explicit Gui(const std::string& platform);
    std::unique_ptr<Automation> automation_;
};

}  // namespace tarnwick::ui
