/*
 * Runs the order import and the result rebuild as background tasks, one at a time. Both go through
 * start(), which resets the shared state, shows the wait dialog and launches the worker; the
 * worker posts finished() to the GUI thread, which joins it, reports an error and runs the task's
 * closing step. A joinable worker_ is what counts as running, so the join in finished() is also
 * what frees the way for the next task. Cancelling sets cancelled_, and for a rebuild also stops
 * the statement in the storage.
 */
#include "corvane/app/order_commands.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/order_tasks.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/thread_simple_dialog.h"
#include "corvane/app/views/file_dialog_fit.h"
#include "corvane/app/views/view_mngr.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace corvane {

namespace {
constexpr int kWantedList = 5;
constexpr int kResult = 6;
}  // namespace

OrderCommands::OrderCommands(MainWindow& main)
    : main_(main), dialog_(new ThreadSimpleDialog(&main)), cancelRetry_(new QTimer(this)) {
    connect(dialog_, &ThreadSimpleDialog::cancelPressed, this, &OrderCommands::pressCancel);
    cancelRetry_->setInterval(200);
    // A cancel that came before the procedure started finds nothing to stop: try again while the task runs.
    connect(cancelRetry_, &QTimer::timeout, this, [this] {
        try {
            // The retries end as soon as a statement was stopped or the task is over. An exception
            // ends them too, or the same message would return every 200 ms.
            if (!running() || cancelRunningStatement(main_.storage())) cancelRetry_->stop();
        } catch (const std::exception& e) {
            cancelRetry_->stop();
            main_.module().messages().show(*e.what() ? e.what() : "Ошибка при отмене перестройки результата!",
                                           MessageIcon::Error);
        }
    });
}

// The flag is set before the statement is stopped, so the task can already see it when the
// statement fails. The worker uses this object and must be joined before the members go.
OrderCommands::~OrderCommands() {
    if (worker_.joinable()) {
        cancelled_ = true;
        try {
            cancelRunningStatement(main_.storage());
        } catch (const std::exception&) {
            // The task ends by itself; the window is going.
        }
        worker_.join();
    }
}

// The text is copied into the queued call, and the call holds the window and not this object,
// because it may run after the worker has moved on.
void OrderCommands::setStatusAnyThread(const std::string& text) {
    QMetaObject::invokeMethod(&main_, [main = &main_, text] { main->setStatusText(text); }, Qt::QueuedConnection);
}

void OrderCommands::importOrderCommand() {
    if (running()) return;
    QFileDialog dialog(&main_, "Открыть заказ...");
    dialog.setNameFilter("Excel файлы (*.xls)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    fitFileDialog(dialog);
    if (main_.runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    importOrder(dialog.selectedFiles().front().toStdString());
}

void OrderCommands::importOrder(const std::string& path) {
    // Checked again because this method can be called without the command, and the file dialog ran
    // an event loop in between.
    if (running()) return;
    main_.setBusyState(bsImport);
    dialog_->setCancelVisible(true);
    start(
        "Импорт заказа", "Ошибка при импорте!",
        [this, path] {
            // Built on the worker thread, so the status callback goes through the queued call and
            // does not touch the window directly.
            const OrderTaskContext ctx{main_.module(), main_.storage(),
                                       [this](const std::string& s) { setStatusAnyThread(s); }, cancelled_};
            corvane::importOrder(ctx, path);
        },
        [this] { main_.switchView(kWantedList, true); });
}

void OrderCommands::rebuildCommand() {
    if (running()) return;
    if (main_.module().messages().ask(
            "Перестроение результата может занять длительное время.\r\nВы уверены что хотите перестроить?"))
        startRebuildResult();
}

void OrderCommands::startRebuildResult() {
    if (running()) return;
    main_.setBusyState(bsRebuild);
    dialog_->setCancelVisible(true);
    start(
        "Идет поиск данных...", "Ошибка при перестройке результата!",
        [this] {
            const OrderTaskContext ctx{main_.module(), main_.storage(),
                                       [this](const std::string& s) { setStatusAnyThread(s); }, cancelled_};
            // Written by the worker and read in finished() after the join, so it needs no lock.
            resultText_ = rebuildResult(ctx).resultText;
        },
        [this] {
            // The result view may not exist, and then there is nothing to refresh.
            if (THxViewMngr* result = main_.getViewMngr(kResult)) main_.guarded([result] { result->Refresh(); });
        });
}

void OrderCommands::pressCancel() {
    // A second press does nothing once a cancel was accepted; start() clears the flag for the next
    // task.
    if (!running() || cancelled_) return;
    if (main_.busyState() == bsRebuild) {
        if (!main_.module().messages().ask("Остановить поиск данных?")) return;
        cancelled_ = true;
        try {
            // False means that no statement was found to stop. If the rebuild reaches its
            // statement 300 ms later, the retry at 400 ms can stop it.
            if (!cancelRunningStatement(main_.storage())) cancelRetry_->start();
        } catch (const std::exception& e) {
            main_.module().messages().show(*e.what() ? e.what() : "Ошибка при отмене перестройки результата!",
                                           MessageIcon::Error);
        }
        return;
    }
    // An import is stopped by the flag alone, with no question.
    cancelled_ = true;
}

// All shared fields are set before the thread starts, since the body may use them at once. The
// body moves into the thread; finish waits in finish_ for the GUI thread.
void OrderCommands::start(const QString& info, std::string failureText, std::function<void()> body,
                          std::function<void()> finish) {
    cancelled_ = false;
    resultText_.clear();
    failureText_ = std::move(failureText);
    finish_ = std::move(finish);
    main_.setStatusText("");
    dialog_->setInfo(info);
    dialog_->show();
    worker_ = std::thread([this, body = std::move(body)] {
        // The exception itself crosses to the GUI thread, so that the error dialog finds the
        // engine's failure (and its Russian headline) and not only its English text.
        std::exception_ptr error;
        try {
            body();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, error] { finished(error); }, Qt::QueuedConnection);
    });
}

// Runs on the GUI thread after failures as well as successes, and so does the closing step: a
// cancelled or failed import still switches to the wanted list.
void OrderCommands::finished(const std::exception_ptr& error) {
    worker_.join();
    cancelRetry_->stop();
    dialog_->hide();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // An exception with an empty text is replaced by the failure text given to start().
            if (*e.what())
                main_.showException(e);
            else
                main_.showException(Error(failureText_));
        } catch (...) {
            main_.showException(Error("Неизвестная ошибка"));
        }
    }
    if (finish_) finish_();
    finish_ = nullptr;
    // Set after the closing step, so a status text written by that step does not hide the summary.
    if (!resultText_.empty()) main_.setStatusText(resultText_);
    main_.setBusyState(bsIdle);
}

}  // namespace corvane
