/*
 * Runs four threads on one shared attachment, each with its own transaction and statements, mixing
 * inserts with counting queries. Errors are collected per worker and checked after the join, then
 * a new transaction counts the committed rows.
 */
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace fbapi;

TEST(Threads, OneAttachmentServesSeveralThreadsAtOnce) {
    TempDatabase temp;
    temp.execute("create table t (worker integer, n integer, s varchar(20))");
    constexpr int kWorkers = 4, kRows = 300;
    std::vector<std::thread> workers;
    // Sized before the threads start, and each worker writes only its own slot, so no lock is
    // needed.
    std::vector<std::string> failures(kWorkers);
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            // An exception leaving a thread function would end the whole process.
            try {
                Transaction tr(temp.db());
                Statement ins(tr, "insert into t values (:w, :n, :s)");
                Statement sum(tr, "select count(*), sum(n) from t where worker = :w");
                for (int i = 0; i < kRows; ++i) {
                    ins.setInt64(0, w);
                    ins.setInt64(1, i);
                    ins.setText(2, "row " + std::to_string(i));
                    ins.execute(tr);
                    if (i % 50 == 0) {
                        sum.setInt64(0, w);
                        sum.execute(tr);
                        // Sees the worker's own uncommitted rows: at i = 50 it must count 51.
                        if (!sum.fetch() || sum.getInt64(0) != i + 1) failures[w] = "count mismatch";
                        // Ends the cursor so that sum can be executed again.
                        sum.close();
                    }
                }
                tr.commit();
            } catch (const std::exception& e) {
                failures[w] = e.what();
            }
        });
    }
    for (auto& t : workers) t.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");
    Transaction tr(temp.db());
    Statement total(tr, "select count(*), count(distinct worker) from t");
    total.execute(tr);
    ASSERT_TRUE(total.fetch());
    EXPECT_EQ(total.getInt64(0), kWorkers * kRows);
    EXPECT_EQ(total.getInt64(1), kWorkers);
}

}  // namespace
