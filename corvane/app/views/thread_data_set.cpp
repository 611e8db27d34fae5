/*
 * Opens views' datasets on a worker thread and passes every step that touches the window back to
 * the main thread. A request goes from PostOpen through queue_ to run, and openOne then takes it
 * through prepare, the query itself and finish, with fail as the branch for an error in any of the
 * three. The queue and the flags are guarded by mutex_, while each hand-over made by onMain has a
 * lock and condition of its own. Once Terminate has run, no further request is taken and a wait
 * for the main thread is given up.
 */
#include "corvane/app/views/thread_data_set.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/view_mngr.h"

#include <QApplication>
#include <QCursor>
#include <QTableView>

#include <memory>

namespace corvane {

TThreadDataSet::TThreadDataSet(MainWindow& main) : main_(main) {
    // Started in the constructor body, when the mutex, queue and flags that run uses at once are
    // already initialised.
    thread_ = std::thread([this] { run(); });
}

TThreadDataSet::~TThreadDataSet() {
    Terminate();
    if (thread_.joinable()) thread_.join();
}

void TThreadDataSet::Terminate() {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    // openOne sets opening_ under this same lock after testing terminated_, so the worker either
    // sees the end before it starts a query or is found here and sent a cancel.
    if (opening_) {
        try {
            main_.storage().database().cancelOperation();
        } catch (...) {
            // Nothing was running any more; the worker ends at its next step anyway.
        }
    }
    cv_.notify_all();
}

void TThreadDataSet::PostOpen(THxViewMngr* mngr) {
    std::lock_guard lock(mutex_);
    queue_.push_back(mngr);
    cv_.notify_all();
}

bool TThreadDataSet::idle() const {
    std::lock_guard lock(mutex_);
    return !busy_ && queue_.empty();
}

void TThreadDataSet::run() {
    for (;;) {
        THxViewMngr* mngr = nullptr;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return terminated_ || !queue_.empty(); });
            // Tested before the queue is touched, so requests still waiting at the end are
            // dropped.
            if (terminated_) return;
            mngr = queue_.front();
            queue_.pop_front();
            // Set under the same lock as the pop, so idle cannot return true between taking a
            // request and opening it.
            busy_ = true;
        }
        openOne(mngr);
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
}

bool TThreadDataSet::onMain(std::function<void()> fn, std::exception_ptr& error) {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr error;
    };
    // The queued step may run after this wait has given up, so both sides own the lock, the
    // condition and the result.
    auto shared = std::make_shared<Shared>();
    // Queued, not blocking: the main thread may be waiting for the database
    // lock or for this thread's end, and must never wait for us in turn.
    QMetaObject::invokeMethod(
        &main_,
        [shared, fn = std::move(fn)] {
            std::exception_ptr e;
            try {
                fn();
            } catch (...) {
                e = std::current_exception();
            }
            std::lock_guard lock(shared->m);
            shared->error = e;
            shared->done = true;
            shared->cv.notify_all();
        },
        Qt::QueuedConnection);
    for (;;) {
        {
            std::unique_lock lock(shared->m);
            // Terminate signals cv_, not this condition, hence the wake-up every 50 ms to look at
            // terminated_. A step that threw still returns true; the caller has to test error.
            if (shared->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return shared->done; })) {
                error = shared->error;
                return true;
            }
        }
        std::lock_guard lock(mutex_);
        if (terminated_) return false;
    }
}

void TThreadDataSet::openOne(THxViewMngr* mngr) {
    std::exception_ptr error;
    // A request posted before a data update took the views' data is dropped: the update reopens the view.
    // Shared: a step left queued when the worker ends runs after this frame is gone.
    auto held = std::make_shared<bool>(false);
    if (!onMain(
            [this, mngr, held] {
                *held = main_.viewDataHeld();
                if (!*held) prepare(mngr);
            },
            error))
        return;
    if (*held) return;
    // An exception from prepare skips the query and goes on to fail.
    if (!error) {
        try {
            {
                std::lock_guard lock(mutex_);
                if (terminated_) return;
                opening_ = true;
            }
            // Runs without mutex_, so PostOpen, idle and Terminate need not wait for the query.
            mngr->GetDataSet().open();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        opening_ = false;
    }
    if (!error) {
        if (!onMain([this, mngr] { finish(mngr); }, error)) return;
    }
    // Reached also when finish threw. Whatever fail itself throws ends in ignored.
    if (error) {
        std::exception_ptr ignored;
        onMain([this, mngr, error] { fail(mngr, error); }, ignored);
    }
}

void TThreadDataSet::prepare(THxViewMngr* mngr) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DataSet& ds = mngr->GetDataSet();
    // The layout is saved while the grid still shows this view; otherwise another view's columns
    // would be stored under this table name.
    if (ds.isOpen() && main_.boundViewMngr() == mngr) main_.saveGridLayout(mngr->GetTableName());
    main_.bindGrid(nullptr);
    ds.close();
    ds.setSelectSql(mngr->workerSelectSql());
    main_.setControlsEnabled(false);
    main_.setStatusText(mngr->OrderString().empty() ? "Подготовка данных..." : "Сортировка данных...");
}

void TThreadDataSet::finish(THxViewMngr* mngr) {
    // Binding comes first because GotoSavedRecord moves the grid only when it is bound to this
    // manager.
    main_.bindGrid(mngr);
    main_.restoreGridLayout(mngr->GetTableName(), !mngr->OrderString().empty());
    QApplication::restoreOverrideCursor();
    if (mngr->GetViewKind() != vkItems) mngr->GotoSavedRecord();
    mngr->SetColumnHints();
    mngr->UpdateStatus();
    main_.setControlsEnabled(true);
    main_.setStatusText({});
    main_.grid()->setFocus();
    emit opened(mngr, true);
}

// The error may come before or after finish restored the cursor, so overrides are removed until
// none is left rather than exactly once.
void TThreadDataSet::fail(THxViewMngr* mngr, std::exception_ptr error) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    main_.setControlsEnabled(true);
    main_.setStatusText({});
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        main_.showException(e);
    } catch (...) {
        main_.showException(std::runtime_error("Ошибка при открытии набора данных"));
    }
    emit opened(mngr, false);
}

}  // namespace corvane
