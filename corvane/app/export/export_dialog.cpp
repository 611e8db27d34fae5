/*
 * Runs a piece of work while showing a small window with a busy bar. The first show starts a
 * timer, the timer runs the work on the same thread, and the dialog then closes itself, keeping
 * any exception in failure_.
 */
#include "corvane/app/export/export_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

THxExportDialog::THxExportDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("THxExportDialog");
    setFixedSize(287, 61);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 6, 11, 6);
    layout->addWidget(new QLabel("Экспорт данных...", this));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setFixedWidth(265);
    progressBar_->setRange(0, 0);  // a running bar: the length of an export is not known
    progressBar_->setTextVisible(false);
    layout->addWidget(progressBar_);
}

void THxExportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the dialog again must not start the work a second time.
    if (started_) return;
    started_ = true;
    // Running from the timer lets showEvent() return first. With this as the context, the call is
    // dropped if the dialog is destroyed before then.
    QTimer::singleShot(delayMs_, this, [this] { run(); });
}

void THxExportDialog::keepAlive() {
    // Lets the window repaint during the work; user input is held back, so a click cannot start
    // something else halfway through.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void THxExportDialog::run() {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        if (work_) work_();
    } catch (...) {
        // The exception is stored, not passed through Qt's event loop. The dialog is accepted in
        // either case, so acceptance does not mean success.
        failure_ = std::current_exception();
    }
    QApplication::restoreOverrideCursor();
    accept();
}

}  // namespace corvane
