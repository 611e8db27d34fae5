// The order import and the result rebuild on the demo database: what they store,
// and that a cancellation or a failure leaves the database as it was.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/order_tasks.h"
#include "corvane/app/core/startup_host.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/workbook/ms_excel.h"
#include "storage_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace corvane;
using corvane::testing::Rows;
using corvane::testing::StorageFixture;
using corvane::testing::TempFolder;

namespace {

// Stands in for the program's window while the module starts: the form calls do nothing, and
// openDatabase reports success without opening anything, since the tests work through their own
// connection.
struct NoHost : StartupHost {
    void showSettingsDialog(bool) override {}
    void restoreFormPlacement() override {}
    void updateTrayHint(const std::string&) override {}
    void setFormStorageFile(const std::string&) override {}
    bool openDatabase() override { return true; }
};

// The row checks index by this column list: [1] is NUM, [3] AUTHOR, [4] PUBLISHER, [5] RYEAR, [6]
// CNT, [8] COVER and [9] ISBN. The fixed order by ID lets two snapshots be compared with a plain
// ==.
const std::string kOrders = "select ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN from ORDERS order by ID";

// One demo database serves the whole suite, while the module, folder, connection, flag and status
// list are new for each test. What a test leaves in ORDERS or PREORDER is therefore still there
// for the next one, so each test imports its own list first.
class OrderTasks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { storage_ = new StorageFixture(true); }
    static void TearDownTestSuite() {
        delete storage_;
        storage_ = nullptr;
    }
    // context() dereferences the module and log() asks it for the file name, so it has to be
    // started before the test body; a failed ASSERT here keeps gtest from running that body. The
    // tasks write through db_, while the checks read the same database through storage_.
    void SetUp() override {
        module_ = std::make_unique<AppModule>(folder_.file("Corvane"), messages_);
        NoHost host;
        ASSERT_TRUE(module_->start(host));
        db_.open(storage_->path(), "SYSDBA", "masterkey");
    }
    void TearDown() override { db_.close(); }

    // The lambda appends to this fixture's list, so a test sees the status texts in the order they
    // were sent. It holds this, so a context must not outlive the test object.
    OrderTaskContext context() {
        return OrderTaskContext{*module_, db_, [this](const std::string& s) { statuses_.push_back(s); }, cancelled_};
    }
    static std::string testdata(const std::string& name) { return std::string(TESTDATA_DIR) + "/" + name; }
    // Reads the whole file again on each call, so a check covers what has been logged up to that
    // moment.
    std::string log() { return corvane::testing::readFile(module_->log().fileName()); }

    static StorageFixture* storage_;
    // Declared first and so destroyed last, after the connection and the module, whose path lies
    // in this folder.
    TempFolder folder_;
    UserMessages messages_;
    std::unique_ptr<AppModule> module_;
    StorageDatabase db_;
    // Atomic because the last test sets it from its own thread while a worker is rebuilding.
    std::atomic<bool> cancelled_{false};
    std::vector<std::string> statuses_;
};
StorageFixture* OrderTasks::storage_ = nullptr;

// A text longer than its column is cut and the row still imported; a year or count that is
// negative, fractional or not a number is stored as null without losing the row.
TEST_F(OrderTasks, ImportCutsTextsAndRefusesWhatIsNotAWholeNumber) {
    const ImportResult r = importOrder(context(), testdata("corvane_order_edges.xls"));
    EXPECT_EQ(r.outcome, OrderTaskOutcome::Done);
    EXPECT_EQ(r.rows, 10);
    EXPECT_TRUE(module_->orderChanged);
    // The closing empty text clears the status again after the import.
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Импорт заказа...", ""}));
    const Rows rows = storage_->rows(kOrders);
    ASSERT_EQ(rows.size(), 10u);
    // Built in a loop because the Cyrillic letter takes two bytes in UTF-8, which std::string(512,
    // c) cannot repeat. The limit counts characters: the 512 letters kept are 1024 bytes.
    const std::string title512 = [] {
        std::string t;
        for (int i = 0; i < 512; ++i) t += "Т";
        return t;
    }();
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "1", title512, "Толстой", "Эксмо", "1999", "2", "запрос",
                                                  "твердая", "978-5-699-12014-7"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "2", "Мастер и Маргарита", "Булгаков", "АСТ", "<null>", "0",
                                                  "<null>", "<null>", "<null>"}));
    EXPECT_EQ(rows[2][1], "3");
    EXPECT_EQ(rows[2][3], "Пушкин");
    // The other limits seen in this row are 128 characters for PUBLISHER, 64 for COVER and 32 for
    // ISBN.
    EXPECT_EQ(rows[2][4], std::string(128, 'A'));
    EXPECT_EQ(rows[2][5], "2021");
    EXPECT_EQ(rows[2][6], "<null>");  // 3.5
    EXPECT_EQ(rows[2][8], [] { std::string t; for (int i = 0; i < 64; ++i) t += "м"; return t; }());
    EXPECT_EQ(rows[2][9], std::string(32, '9'));
    // A line break inside a cell is kept and stored as CR LF.
    EXPECT_EQ(rows[3][2], "Анна Каренина\r\nТом 2");
    EXPECT_EQ(rows[3][5], "<null>");  // -5
    EXPECT_EQ(rows[3][6], "<null>");  // true
    // Zero is a whole number, so it stays 0 in both number columns and does not turn into null.
    EXPECT_EQ(rows[9], (std::vector<std::string>{"10", "10", "Книга 10", "<null>", "<null>", "0", "0", "<null>",
                                                  "<null>", "<null>"}));
    EXPECT_NE(log().find("Импорт заказа завершен успешно. Импортировано строк: 10"), std::string::npos);
}

TEST_F(OrderTasks, CancelledOrFailedImportLeavesTheWantedListAsItWas) {
    ASSERT_EQ(importOrder(context(), testdata("corvane_order.xls")).rows, 7);
    const Rows before = storage_->rows(kOrders);

    // The first test imports this same workbook with success, so the outcome here comes from the
    // flag and not from the file.
    cancelled_ = true;
    EXPECT_EQ(importOrder(context(), testdata("corvane_order_edges.xls")).outcome, OrderTaskOutcome::Cancelled);
    EXPECT_EQ(storage_->rows(kOrders), before);
    EXPECT_NE(log().find("Прекращено пользователем"), std::string::npos);
    // Left set, the flag could end the next imports as cancelled before they fail on their files.
    cancelled_ = false;

    const std::string broken = folder_.file("broken.xls");
    corvane::testing::writeFile(broken, "not a workbook at all");
    EXPECT_THROW(importOrder(context(), broken), corvane::Error);
    EXPECT_EQ(storage_->rows(kOrders), before);

    const std::string newer = folder_.file("order.xlsx");
    // These four bytes are the signature of a zip archive, the container of an .xlsx workbook.
    corvane::testing::writeFile(newer, "PK\3\4");
    try {
        importOrder(context(), newer);
        FAIL() << "an .xlsx workbook was imported";
    } catch (const corvane::Error& e) {
        EXPECT_NE(std::string(e.what()).find("не поддерживаются"), std::string::npos) << e.what();
    }
    EXPECT_EQ(storage_->rows(kOrders), before);
}

// Standard error of the process, caught into a file for the length of a scope.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so output a C library writes is caught as well as that of C++
    // streams. The flush comes first so that text already buffered still goes to the old target,
    // whose duplicate is kept in saved_.
    explicit StderrCapture(const std::string& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, because the flush in restore() is what brings the last
    // buffered text into the file. Whatever is written after the first call is no longer caught.
    std::string text() {
        restore();
        return corvane::testing::readFile(file_);
    }

private:
    // Called by both text() and the destructor; saved_ at -1 marks the work as done, so the second
    // call neither switches nor closes again. The flush must precede the switch, or buffered text
    // would land on the terminal.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::string file_;
    int saved_ = -1;
};

TEST_F(OrderTasks, UnreadableWorkbooksAreToldInRussianWithTheReasonInTheLog) {
    // The first 3000 bytes are enough for the file to be recognised as a workbook, so the cut case
    // fails later, on its block table, and gets a different message from plain text.
    std::string workbook = corvane::testing::readFile(testdata("corvane_order.xls"));
    struct Case {
        const char* file;
        std::string bytes;
        const char* shown;   // part of the user's text
        const char* logged;  // part of the reader's reason in the log
    } cases[] = {
        {"text.xls", "Название;Автор\nВойна и мир;Толстой\n", "не является книгой Excel", "File is not an Excel file"},
        {"empty.xls", "", "не является книгой Excel", "File is not an Excel file"},
        {"cut.xls", workbook.substr(0, 3000), "поврежден", "Inconsistent block allocation table"},
        {"order.xlsx", "PK\3\4 not really a package", "не поддерживаются", ".xlsx"},
        {"missing.xls", "", "Не удалось открыть файл заказа", "File does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder_.file(c.file);
        // Both empty.xls and missing.xls have no bytes, but only the first is created, which
        // separates an empty file from an absent one.
        if (std::string(c.file) != "missing.xls") corvane::testing::writeFile(path, c.bytes);
        StderrCapture err(folder_.file("stderr.txt"));
        // Stays empty if the import does not throw, and the searches for the expected text then
        // fail the case.
        std::string shown;
        try {
            importOrder(context(), path);
        } catch (const corvane::Error& e) {
            shown = e.what();
        }
        const std::string terminal = err.text();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string("\"") + c.file + "\""), std::string::npos) << shown;
        // No English words reach the user, no library line the terminal.
        for (const char* english : {"File", "file", "compound", "Excel file", "cannot"})
            EXPECT_EQ(shown.find(english), std::string::npos) << shown;
        EXPECT_EQ(terminal.find("CRITICAL"), std::string::npos) << terminal;
        EXPECT_EQ(terminal.find("libgsf"), std::string::npos) << terminal;
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
    // The library's own complaint about the cut file is kept in the log.
    EXPECT_NE(log().find("libgsf:msole"), std::string::npos) << log();
}

TEST_F(OrderTasks, RebuildFillsTheResultAndSaysHowLongItTook) {
    ASSERT_EQ(importOrder(context(), testdata("corvane_order.xls")).rows, 7);
    // Emptied so that the rows counted below come from this rebuild alone.
    storage_->exec("delete from PREORDER");
    const RebuildResult r = rebuildResult(context());
    ASSERT_EQ(r.outcome, OrderTaskOutcome::Done);
    EXPECT_EQ(r.orders, 7);
    EXPECT_GT(r.found, 0);
    EXPECT_EQ(storage_->rows("select count(*) from PREORDER")[0][0], std::to_string(r.found));
    EXPECT_EQ(r.resultText, "Время поиска данных " + r.elapsed + ".\r\nКол-во записей в заказе 7.\r\nНайдено позиций в каталоге " +
                                std::to_string(r.found) + ".");
    EXPECT_EQ(r.elapsed.size(), 8u);
    EXPECT_NE(log().find("Кол-во записей в таблице PREORDER " + std::to_string(r.found)), std::string::npos);
    // 3723 is 1 * 3600 + 2 * 60 + 3. Hours do not roll over into days: 90061 is 25 * 3600 + 60 + 1
    // and gives 25 hours.
    EXPECT_EQ(elapsedText(3723), "01:02:03");
    EXPECT_EQ(elapsedText(90061), "25:01:01");
}

// The SQL log sees the import's and the rebuild's statements and transaction steps, and the
// name tests of the editors: everything passes through the connection's one place.
TEST_F(OrderTasks, TheSqlLogHasEveryStatementAndTransactionStep) {
    std::mutex mutex;  // the rebuild's procedure runs on a thread of its own
    std::vector<std::string> logged;
    db_.setSqlLog([&](const std::string& what, const std::string& sql) {
        std::lock_guard lock(mutex);
        logged.push_back(what + ": " + sql);
    });
    ASSERT_EQ(importOrder(context(), testdata("corvane_order.xls")).rows, 7);
    rebuildResult(context());
    db_.supplierExists("Книжный двор");
    // Counts the lines that begin with the given text, as rfind with position 0 can match only at
    // the start. The counts run over the whole test, so they include earlier steps.
    const auto has = [&](const std::string& start) {
        std::lock_guard lock(mutex);
        return std::count_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    // One write transaction belongs to the import and one to the rebuild.
    EXPECT_EQ(has("Start transaction: write"), 2);
    EXPECT_EQ(has("Execute: delete from ORDERS"), 1);
    // The insert is prepared once and then executed for each of the seven rows.
    EXPECT_EQ(has("Prepare: insert into orders"), 1);
    EXPECT_EQ(has("Execute: insert into orders"), 7);
    EXPECT_EQ(has("Commit: write"), 2);
    EXPECT_EQ(has("Execute: EXECUTE PROCEDURE ORDERBOOKS("), 1);
    EXPECT_EQ(has("Select: select count(id) from orders"), 1);
    EXPECT_EQ(has("Select: select count(id) from preorder"), 1);
    EXPECT_EQ(has("Select: select id from SUPPLIERS where UPPER(NAME) = UPPER(?)"), 1);
    // A refused import rolls back, and says so.
    const std::string broken = folder_.file("broken.xls");
    corvane::testing::writeFile(broken, "not a workbook at all");
    EXPECT_THROW(importOrder(context(), broken), corvane::Error);
    EXPECT_EQ(has("Rollback: write"), 1);
    db_.setSqlLog({});  // the connection outlives the log's lines
}

TEST_F(OrderTasks, CancelledRebuildLeavesTheResultAsItWas) {
    ASSERT_EQ(importOrder(context(), testdata("corvane_order.xls")).rows, 7);
    // A long wanted list keeps the procedure busy long enough to be stopped while it runs.
    storage_->exec("execute block as declare i integer = 8; begin while (i < 3000) do begin "
                   "insert into ORDERS (ID, TITLE, AUTHOR) values (:i, 'Несуществующая книга ' || :i, 'Автор'); "
                   "i = i + 1; end end");
    storage_->exec("delete from PREORDER");
    // One recognisable row plays the earlier result; a rebuild that got as far as committing would
    // replace it.
    storage_->exec("insert into PREORDER (SEQ, ID, TITLE) values (1, 1, 'до перестройки')");
    const Rows before = storage_->rows("select * from PREORDER");

    RebuildResult result;
    std::atomic<bool> done{false};
    // rebuildResult blocks its caller, so it runs on a worker while this thread does the
    // cancelling. The plain result variable may be read only after join().
    std::thread worker([&] {
        result = rebuildResult(context());
        done = true;
    });
    // Gives the procedure time to get going before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The flag alone does not interrupt a statement already running in the server. The loop asks
    // again every 20 ms until a statement has been cancelled, and done ends it if the rebuild
    // finishes first.
    cancelled_ = true;
    while (!done && !cancelRunningStatement(db_)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.join();
    EXPECT_EQ(result.outcome, OrderTaskOutcome::Cancelled);
    EXPECT_EQ(storage_->rows("select * from PREORDER"), before);
    EXPECT_NE(log().find("Перестройка результата прервана пользователем"), std::string::npos);
    // The block added IDs 8 to 2999 to the shared database; removing them leaves the seven
    // imported rows.
    storage_->exec("delete from ORDERS where ID >= 8");
}

}  // namespace
