/*
 * Gives each test a running main window on a database of its own. SetUp() copies a cached demo
 * database into the test's folder; the test then calls start(), which builds the messages, the
 * window and the module on that folder, and stop() takes them down in reverse. Work done by the
 * data worker is awaited by pumping events in waitIdle(), which start(), show() and stop() rely
 * on. Dialogs the window runs are answered from a queue the test fills, and TearDown() checks that
 * queue and dialogs matched.
 */
#include "views_fixture.h"

#include <QGuiApplication>
#include <QScreen>

#include "corvane/app/tests/application_environment.h"

#include "corvane/app/views/table_model.h"
#include "fbapi/testing/temp_database.h"

#include <QTableView>

#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace corvane::testing {

namespace {

// The exit status is not passed on, so callers judge success by the returned text.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("popen failed");
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

const char* const kWantedList = R"(
INSERT INTO ORDERS (ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN)
  VALUES (1, 1, 'Война и мир. Том 1', 'Толстой', 'Эксмо', 2019, 2, NULL, NULL, '978-5-699-12014-7');
INSERT INTO ORDERS (ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN)
  VALUES (2, 2, 'Несуществующая книга о чем-то', 'Никто', NULL, NULL, 1, NULL, NULL, NULL);
COMMIT;
EXECUTE PROCEDURE ORDERBOOKS(100);
EXECUTE PROCEDURE ORDER_ITEM(3, 1, 1);
COMMIT;
)";

}  // namespace

std::string isql(const std::string& dbFile, const std::string& sql) {
    TempFolder tmp;
    const std::string script = tmp.file("q.sql");
    writeFile(script, sql + "\n");
    // Error output is merged in, because demoDatabase() searches the result for "Statement
    // failed".
    return run("isql-fb -q -ch UTF8 -user SYSDBA '" + dbFile + "' -i '" + script + "' 2>&1");
}

const std::string& demoDatabase() {
    // Made once for all test processes, named after the scripts it comes from.
    static std::string file;
    if (!file.empty()) return file;
    // The cache name hashes all three texts, so an edit to any of them, kWantedList included,
    // leads to a new file and a rebuild.
    const std::string scripts = readFile(std::string(CORVANE_DB_DIR) + "/storage.sql") +
                                readFile(std::string(CORVANE_DB_DIR) + "/demo.sql") + kWantedList;
    const std::string cached =
        std::string(VIEWS_CACHE_DIR) + "/views-demo-" + std::to_string(std::hash<std::string>{}(scripts)) + ".fdb";
    if (!std::filesystem::exists(cached)) {
        TempFolder tmp;
        const std::string target = tmp.file("DEMO.FDB");
        const std::string cmd = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + target + "' '" + CORVANE_DB_DIR +
                                "/demo.sql'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make-storage-db failed");
        const std::string out = isql(target, kWantedList);
        if (out.find("Statement failed") != std::string::npos) throw std::runtime_error(out);
        // Test processes may build at the same time: each copies to its own name (process 4711 to
        // "….fdb.4711"), and the rename within one folder then puts a whole file in place. The
        // temporary folder may lie on another file system, which a rename cannot cross.
        const std::string part = cached + "." + std::to_string(::getpid());
        std::filesystem::copy_file(target, part);
        std::filesystem::rename(part, cached);
    }
    file = cached;
    return file;
}

namespace {

ApplicationEnvironment<CorvaneApplication>& environment = ApplicationEnvironment<CorvaneApplication>::add();

}  // namespace

CorvaneApplication& app() {
    ::setenv("QT_NO_GLIB", "1", 1);
    return environment.get();
}

void ViewsTest::SetUp() {
    ::setenv("CORVANE_NONINTERACTIVE", "1", 1);
    fbapi::endEngineAtExit();
    app();
    // copy_file() creates no folders, so "db" must exist first.
    std::filesystem::create_directories(folder_.file("db"));
    std::filesystem::copy_file(demoDatabase(), dbFile());
}

void ViewsTest::TearDown() {
    // Stopped before the checks, since the events it still processes may run dialogs.
    stop();
    EXPECT_TRUE(dialogs_.empty()) << "dialogs the program did not run";
    EXPECT_EQ(unexpectedDialogs_, 0);
}

void ViewsTest::start(bool limitedBuffer) {
    messages_ = std::make_unique<UserMessages>();
    window_ = std::make_unique<MainWindow>(*messages_, folder_.path());
    module_ = std::make_unique<AppModule>(folder_.file("Corvane"), *messages_);
    window_->attachModule(*module_);
    if (beforeStart_) beforeStart_();
    // A failure here leaves start() only; the calling test's body goes on.
    ASSERT_TRUE(module_->start(*window_));
    if (limitedBuffer) module_->setLimitedBufferMode(true);
    driveDialogs();
    window_->resize(1000, 500);
    window_->show();
    waitIdle();  // the deferred start has shown the stored view
}

void ViewsTest::driveDialogs() {
    window_->dialogRunner = [this](QDialog& d) {
        // With no driver queued the dialog is rejected at once instead of waiting for input, and
        // counted for TearDown().
        if (dialogs_.empty()) {
            ++unexpectedDialogs_;
            return static_cast<int>(QDialog::Rejected);
        }
        // Taken off the queue before it runs, because a driver may queue a nested dialog at the
        // front. From [A, B], A runs and adds N, giving [N, B]: the nested dialog gets N, the next
        // one B.
        auto driver = std::move(dialogs_.front());
        dialogs_.pop_front();
        return driver(d);
    };
}

void ViewsTest::stop() {
    // Lets TearDown() follow a test that never started or has already stopped.
    if (!window_) return;
    waitIdle();
    window_.reset();
    module_.reset();
    messages_.reset();
}

// Needs a window. A worker that does not exist yet counts as busy. After 30 seconds the wait ends
// without reporting a failure, so the caller's own checks must notice.
void ViewsTest::waitIdle() {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while ((!window_->dataSetWorker() || !window_->dataSetWorker()->idle() || window_->busyState() != bsIdle) &&
             timer.elapsed() < 30000);
    QApplication::processEvents();
}

THxViewMngr& ViewsTest::show(int kind) {
    window_->switchView(kind, false);
    waitIdle();
    THxViewMngr* m = window_->getViewMngr(kind);
    // Thrown because ASSERT macros work only in functions returning void.
    if (!m) throw std::runtime_error("no view manager");
    return *m;
}

std::vector<std::string> ViewsTest::headers() {
    std::vector<std::string> out;
    TableModel& model = window_->gridModel();
    for (int c = 0; c < model.columnCount(); ++c)
        out.push_back(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    return out;
}

void ViewsTest::screenshot(const std::string& name) {
    const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    QApplication::processEvents();
    window_->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

void ViewsTest::screenShot(const std::string& name) {
    const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

}  // namespace corvane::testing

// The embedded engine is unloaded when its last attachment ends, leaving
// thread-local blocks behind that the leak checker cannot read at exit.
// What is then seen only through thread-local blocks is the loader's own;
// OpenSSL (under the update service's fake) keeps its per-thread state there too.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// The leak checker finds this hook by its C name; each line of the string is one suppression,
// matched against the frames of a leak's stack.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_map_object_deps\nleak:_dl_new_object\nleak:libglib-2.0.so\nleak:libcups.so\nleak:libcrypto.so\n"; }
