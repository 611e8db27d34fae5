/*
 * Reads rows in batches on a second thread and hands them out one at a time. Full batches pass
 * through full_ and used ones return through spare_, both guarded by mutex_; changed_ wakes either
 * side. current_ and at_ belong to the thread calling next().
 */
#include "tarnwick/export/prefetch_rows.h"

#include <utility>

namespace tarnwick::exporting {

// Zero is raised to 1: with no batches allowed, the reader would wait forever for room in full_.
PrefetchRows::PrefetchRows(RowSource& inner, std::size_t batchRows, std::size_t batches)
    : inner_(inner), batchRows_(batchRows ? batchRows : 1), batches_(batches ? batches : 1) {}

PrefetchRows::~PrefetchRows() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // A batch being read is finished first, as stop_ is only checked between batches.
    if (reader_.joinable()) reader_.join();
}

void PrefetchRows::Read() {
    for (;;) {
        Batch rows;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || full_.size() < batches_; });
            if (stop_) return;
            if (!spare_.empty()) {
                rows = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // A row's vector and its texts keep their room from the rows read into them before.
        rows.resize(batchRows_);
        std::size_t n = 0;
        std::exception_ptr error;
        bool last = false;
        try {
            while (n < batchRows_ && !last) {
                if (inner_.next(rows[n])) ++n;
                else last = true;
            }
        } catch (...) {
            error = std::current_exception();
            last = true;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Rows read before an error are queued too. With 256 to a batch, 600 rows give 256,
            // 256 and 88; an empty last batch is not queued.
            if (n) full_.push_back({std::move(rows), n});
            if (last) {
                done_ = true;
                error_ = error;
            }
        }
        changed_.notify_all();
        if (last) return;
    }
}

bool PrefetchRows::next(std::vector<ExportValue>& row) {
    // The thread starts with the first call and stays joinable until the destructor, so it is
    // started only once.
    if (!reader_.joinable() && !done_) reader_ = std::thread([this] { Read(); });
    while (at_ >= current_.count) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (current_.count) spare_.push_back(std::move(current_.rows));
        current_ = {};
        at_ = 0;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !full_.empty() || done_; });
        if (full_.empty()) {
            // The error is thrown once, after the queued rows are used up; later calls return
            // false.
            if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
            return false;
        }
        current_ = std::move(full_.front());
        full_.pop_front();
    }
    // Swapped, not copied: the row given back keeps its room for the reader's next use.
    std::swap(row, current_.rows[at_++]);
    ++recNo_;
    return true;
}

}  // namespace tarnwick::exporting
