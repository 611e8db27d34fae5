#pragma once
// The small window shown while a list is exported: it starts the export about
// a second after it opens, keeps a running bar moving, and closes itself when
// the export ends. A failure is kept for the caller, who reports it.
#include <QDialog>

#include <exception>
#include <functional>

class QProgressBar;

namespace corvane {

class THxExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit THxExportDialog(QWidget* owner);

    // The export itself; it may call keepAlive() now and then to let the window paint.
    void setExport(std::function<void()> work) { work_ = std::move(work); }
    void keepAlive();
    // What the export raised, if anything (after the window closed).
    std::exception_ptr failure() const { return failure_; }
    void setStartDelay(int ms) { delayMs_ = ms; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run();

    std::function<void()> work_;
    std::exception_ptr failure_;
    QProgressBar* progressBar_ = nullptr;
    int delayMs_ = 1000;
    bool started_ = false;
};

}  // namespace corvane
