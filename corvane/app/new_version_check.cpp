/*
 * Runs one version query at a time on a worker thread and reports its outcome on the GUI thread.
 * start() builds a host and a check, hands the check to the thread and returns; the thread posts
 * done() back through the event loop with copies of the results. done() joins the thread before it
 * frees what the thread used, and only then shows dialogs. The GUI side touches the running check
 * only to cancel it.
 */
#include "corvane/app/new_version_check.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/new_version_dialog.h"
#include "corvane/app/update_host.h"
#include "corvane/app/update_scheduler.h"
#include "corvane/updater/version_check.h"

#include <QLabel>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {
// A floor for the progress dialog's width: a caption of 120 pixels gives 120 + 200 = 320, so 360
// is used, while one of 250 gives 450.
constexpr int kMinimumProgressWidth = 360;
}  // namespace

NewVersionCheck::NewVersionCheck(MainWindow& window, AppModule& module, updater::ServiceLink& link,
                                 UpdateScheduler& scheduler, QObject* parent)
    : QObject(parent), window_(window), module_(module), link_(link), scheduler_(scheduler) {}

// Cancelling first keeps the join short. The thread uses check_ and host_, so it must have ended
// before the members are destroyed; a done() still queued by then is dropped together with this
// object.
NewVersionCheck::~NewVersionCheck() {
    if (check_) check_->cancel();
    if (thread_.joinable()) thread_.join();
}

// The label is made at the first use and belongs to the window, so nothing here deletes it.
QLabel& NewVersionCheck::statusPanel() {
    if (!statusPanel_) {
        statusPanel_ = new QLabel(&window_);
        statusPanel_->setObjectName("StatusPanel2");
        window_.statusBar()->addPermanentWidget(statusPanel_);
    }
    return *statusPanel_;
}

void NewVersionCheck::start(bool interactive) {
    if (running_) {
        if (interactive && progress_) progress_->raise();
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (thread_.joinable()) thread_.join();
    statusPanel().setText(QString::fromUtf8(" проверка обновления..."));
    running_ = true;
    // The check is built on the host, so the host comes first here and goes last in done().
    host_ = std::make_unique<AppUpdaterHost>(module_, window_, scheduler_);
    check_ = std::make_unique<updater::VersionCheck>(link_, *host_);
    // The thread gets the plain pointer and never reads the check_ member, which belongs to the
    // GUI thread.
    updater::VersionCheck* check = check_.get();
    thread_ = std::thread([this, check, interactive] {
        const bool ok = check->query();
        const bool newer = check->newVersionFound();
        const std::string message = check->serverMessage(), version = check->serverVersion();
        // Queued, so done() cannot run before start() has returned to the event loop; by then
        // progress_ is already set for an interactive check.
        QMetaObject::invokeMethod(
            this, [=, this] { done(interactive, ok, newer, message, version); }, Qt::QueuedConnection);
    });
    if (interactive) showProgressDialog();
}

void NewVersionCheck::showProgressDialog() {
    progress_ = new QProgressDialog(QString::fromUtf8("Проверка обновления..."), QString::fromUtf8("Отмена"), 0, 100,
                                    &window_);
    progress_->setObjectName("ProgressDialog");
    progress_->setWindowTitle(QString::fromUtf8(kProductTitle));
    progress_->setWindowModality(Qt::NonModal);
    // The bar shows activity, not real progress, and may reach 100 many times; without these two
    // settings the dialog would reset and close itself there.
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setMinimumDuration(0);
    // Wide enough for the window manager to show the whole caption beside its buttons: Qt's
    // own size (about 200 pixels for this short text) leaves it cut.
    progress_->setMinimumWidth(std::max(kMinimumProgressWidth,
                                        progress_->fontMetrics().horizontalAdvance(progress_->windowTitle()) + 200));
    // This only asks the query to stop. The dialog's pointers are cleared when done() arrives.
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        if (check_) check_->cancel();
    });
    // The dialog's tick: a random step, back to 0 past the end.
    tick_ = new QTimer(progress_);
    tick_->setInterval(100);
    connect(tick_, &QTimer::timeout, progress_, [bar = progress_] {
        // The step is 0 to 9: 90 + 7 gives 97, and 97 + 5 gives 102, which is past 100 and starts
        // again at 0.
        const int next = bar->value() + static_cast<int>(QRandomGenerator::global()->bounded(10));
        bar->setValue(next > bar->maximum() ? 0 : next);
    });
    progress_->setValue(0);
    progress_->show();
    tick_->start();
}

// The pointers are cleared at once although the dialog is deleted later, so progressDialog() is
// null straight away. The timer is the dialog's child and goes with it.
void NewVersionCheck::closeProgressDialog() {
    if (!progress_) return;
    tick_->stop();
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
    tick_ = nullptr;
}

void NewVersionCheck::done(bool interactive, bool succeeded, bool newer, const std::string& message,
                           const std::string& version) {
    // The join comes first because the thread may still be leaving its lambda. running_ falls
    // before the modal dialogs below, whose event loops can deliver another request.
    if (thread_.joinable()) thread_.join();
    check_.reset();
    host_.reset();
    running_ = false;
    closeProgressDialog();
    statusPanel().clear();
    module_.writeLog("*Завершение поиска обновления программы", LogStart);
    if (interactive && !succeeded) {
        module_.messages().show("Не удалось проверить наличие обновления.", MessageIcon::Error);
        return;
    }
    if (newer) {
        if (!interactive) module_.writeLog("*****Доступна новая версия программы", LogInfo);
        showNewVersionDialog(message, version);
    } else if (interactive) {
        module_.messages().show("Обновления отсутствуют.", MessageIcon::Information);
    }
    scheduler_.versionCheckEnded();
}

void NewVersionCheck::showNewVersionDialog(const std::string& message, const std::string& version) {
    THxAppNewVerDlg dialog;
    dialog.urlOpener = window_.urlOpener;
    dialog.setContents(message, version);
    window_.runDialog(dialog);
}

}  // namespace corvane
