// Rows read ahead on their own thread come as the source gives them, an error after the rows before
// it, and an export that stops early does not wait for the rest.
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/prefetch_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

namespace tarnwick::exporting {
namespace {

// Row n holds n and its text; throws at row `failAt` (0: never), ends after `count`.
class CountingRows final : public RowSource {
public:
    CountingRows(std::int64_t count, std::int64_t failAt) : count_(count), failAt_(failAt) {
        fields_.push_back({"N", FieldKind::LargeInt});
        fields_.push_back({"T", FieldKind::String, 20});
    }
    const std::vector<ExportField>& fields() const override { return fields_; }
    bool next(std::vector<ExportValue>& row) override {
        if (n_ == count_) return false;
        ++n_;
        read_ = n_;
        if (n_ == failAt_) throw ExportError("row " + std::to_string(n_) + " cannot be read");
        row.resize(2);
        row[0] = ExportValue::ofInt(n_);
        row[1] = ExportValue::ofText("row " + std::to_string(n_));
        return true;
    }
    std::int64_t recNo() const override { return n_; }
    std::atomic<std::int64_t> read_{0};

private:
    std::vector<ExportField> fields_;
    std::int64_t count_, failAt_, n_ = 0;
};

TEST(PrefetchRows, EveryRowInOrderThenTheEnd) {
    for (const std::int64_t count : {0, 1, 7, 8, 1000}) {
        CountingRows source(count, 0);
        PrefetchRows ahead(source, 7, 2);
        EXPECT_EQ(ahead.fields().size(), 2u);
        std::vector<ExportValue> row;
        for (std::int64_t n = 1; n <= count; ++n) {
            ASSERT_TRUE(ahead.next(row)) << count << " rows, at " << n;
            EXPECT_EQ(row[0].integer, n);
            EXPECT_EQ(row[1].text, "row " + std::to_string(n));
            EXPECT_EQ(ahead.recNo(), n);
        }
        EXPECT_FALSE(ahead.next(row)) << count;
        EXPECT_FALSE(ahead.next(row)) << count;
    }
}

TEST(PrefetchRows, AnErrorComesAfterTheRowsReadBeforeIt) {
    CountingRows source(100, 10);
    PrefetchRows ahead(source, 4, 3);
    std::vector<ExportValue> row;
    for (int n = 1; n < 10; ++n) ASSERT_TRUE(ahead.next(row)) << n;
    try {
        ahead.next(row);
        FAIL() << "no error";
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(), "row 10 cannot be read");
    }
    EXPECT_FALSE(ahead.next(row));
}

TEST(PrefetchRows, AnExportThatStopsReadsNoFurther) {
    CountingRows source(std::numeric_limits<std::int64_t>::max(), 0);
    {
        PrefetchRows ahead(source, 16, 2);
        std::vector<ExportValue> row;
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(ahead.next(row));
    }
    // The batch taken, those waiting and the one being read at most.
    EXPECT_LE(source.read_.load(), 16 * 4);
}

}  // namespace
}  // namespace tarnwick::exporting
