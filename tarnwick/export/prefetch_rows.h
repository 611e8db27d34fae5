#pragma once
// Rows read ahead on a thread of their own: the next rows are fetched (and their values made) while
// the export writes those before them, so an export takes about as long as the slower of the two
// instead of both together. A source that throws hands its error over after the rows read before it.
#include "tarnwick/export/row_source.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick::exporting {

class PrefetchRows final : public RowSource {
public:
    // `inner` is read from the reading thread only, from the first next() until the last row, an
    // error, or this object's end; it is not touched otherwise meanwhile.
    explicit PrefetchRows(RowSource& inner, std::size_t batchRows = 256, std::size_t batches = 4);
    ~PrefetchRows() override;
    PrefetchRows(const PrefetchRows&) = delete;
    PrefetchRows& operator=(const PrefetchRows&) = delete;

    const std::vector<ExportField>& fields() const override { return inner_.fields(); }
    bool next(std::vector<ExportValue>& row) override;
    std::int64_t recNo() const override { return recNo_; }

private:
    using Batch = std::vector<std::vector<ExportValue>>;
    struct Filled {
        Batch rows;
        std::size_t count = 0;
    };
    void Read();

    RowSource& inner_;
    const std::size_t batchRows_, batches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Filled> full_;   // read, not yet taken
    std::vector<Batch> spare_;  // taken, their buffers kept for the next rows
    bool done_ = false, stop_ = false;
    std::exception_ptr error_;
    Filled current_;
    std::size_t at_ = 0;
    std::int64_t recNo_ = 0;
    std::thread reader_;  // last: joined before the members above go
};

}  // namespace tarnwick::exporting
