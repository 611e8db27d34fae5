// Catalogue in limited-buffer mode on 1,000,000 offers: the time from the
// switch to the catalogue view until its first screen is painted, beside the
// time to fetch 20,000 rows of the same SELECT; then the memory held by the
// rows while the user scrolls 100 screens, beside what the first screen held.
//
//   catalogue_bench [work folder] [offers]
// The database is made once in the work folder (default /tmp/corvane-catalogue-bench)
// and kept for later runs.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/data_set.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/thread_data_set.h"
#include "corvane/app/views/view_mngr.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace corvane;

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Offers of four suppliers with made-up titles; the triggers that keep the
// word index are off while the rows go in, the title index is built after.
void makeDatabase(const std::string& file, int offers) {
    const std::string dir = std::filesystem::path(file).parent_path();
    std::filesystem::create_directories(dir);
    const std::string loader = dir + "/load.sql";
    std::ofstream(loader) << "ALTER TRIGGER ITEMS_BIU INACTIVE;\nALTER TRIGGER ITEMS_AIU INACTIVE;\n"
                             "ALTER INDEX ITEMS_IDX3 INACTIVE;\nCOMMIT;\n"
                             "INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, STATUS, SUPPLIER_TYPE) VALUES (1, 1, 'Первый', 1, 2);\n"
                             "INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, STATUS, SUPPLIER_TYPE) VALUES (2, 2, 'Второй', 1, 2);\n"
                             "INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, STATUS, SUPPLIER_TYPE) VALUES (3, 3, 'Третий', 1, 2);\n"
                             "INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, STATUS, SUPPLIER_TYPE) VALUES (4, 4, 'Четвертый', 1, 2);\n"
                             "COMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS\nDECLARE I INTEGER = 0;\nDECLARE X BIGINT = 7;\nBEGIN\n"
                             "  WHILE (I < "
                          << offers
                          << ") DO BEGIN\n"
                             "    I = I + 1;\n"
                             "    X = MOD(X * 1103515245 + 12345, 2147483648);\n"
                             "    INSERT INTO ITEMS (ID, SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)\n"
                             "      VALUES (:I, MOD(:I, 4) + 1, :I, 'Книга ' || :X || ' о том, как ' || MOD(:X, 997), 'Автор ' || MOD(:X, 5003),\n"
                             "              'Издательство ' || MOD(:X, 50), 1990 + MOD(:X, 35), 'твердая', MOD(:X, 200000) / 100.0,\n"
                             "              '978-5-' || :I, 'C-' || :I, MOD(:X, 40), CURRENT_TIMESTAMP);\n"
                             "  END\nEND^\nSET TERM ; ^\nCOMMIT;\n"
                             "ALTER INDEX ITEMS_IDX3 ACTIVE;\nALTER TRIGGER ITEMS_BIU ACTIVE;\nALTER TRIGGER ITEMS_AIU ACTIVE;\n"
                             "SET GENERATOR GEN_ITEMS_ID TO "
                          << offers << ";\nCOMMIT;\n";
    const std::string make = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + file + "'";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("make-storage-db failed");
    const std::string load = "isql-fb -q -b -ch UTF8 -user SYSDBA '" + file + "' -i '" + loader + "'";
    if (std::system(load.c_str()) != 0) throw std::runtime_error("loading the offers failed");
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = argc > 1 ? argv[1] : "/tmp/corvane-catalogue-bench";
    const int offers = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const std::string folder = work + "/" + std::to_string(offers);
    const std::string file = folder + "/db/STORAGE.FDB";
    if (!std::filesystem::exists(file)) {
        std::printf("making the database of %d offers in %s ...\n", offers, file.c_str());
        std::fflush(stdout);
        const double t0 = nowMs();
        makeDatabase(file, offers);
        std::printf("made in %.1f s\n", (nowMs() - t0) / 1000);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("CORVANE_NONINTERACTIVE", "1", 1);
    QApplication app(argc, argv);
    UserMessages messages;
    std::filesystem::remove(folder + "/Corvane.ini");
    MainWindow window(messages, folder);
    AppModule module(folder + "/Corvane", messages);
    window.attachModule(module);
    if (!module.start(window)) return 1;
    module.setLimitedBufferMode(true);
    window.resize(1000, 600);
    window.show();
    settle(300);
    window.switchView(1, false);  // a small view first, as after start
    while (!window.dataSetWorker()->idle() || window.busyState() != bsIdle) settle(5);

    // Ours: the switch to the catalogue until its first screen is painted.
    THxViewMngr* items = window.getViewMngr(vkItems);
    bool opened = false;
    QObject::connect(window.dataSetWorker(), &TThreadDataSet::opened, [&](THxViewMngr* m, bool) {
        if (m == items) opened = true;
    });
    const double t0 = nowMs();
    window.switchView(vkItems, false);
    while (!opened) QApplication::processEvents(QEventLoop::AllEvents, 1);
    window.grid()->viewport()->repaint();
    const double firstScreen = nowMs() - t0;
    DataSet& ds = items->GetDataSet();
    const std::size_t firstBytes = ds.bufferBytes();
    const long firstRss = rssKb();
    const int firstRows = ds.fetchedCount();

    // Reference: fetching 20,000 rows of the same SELECT, in the same run.
    const std::string sql = items->workerSelectSql();
    const double r0 = nowMs();
    {
        StorageDatabase& storage = window.storage();
        fbapi::Statement st(storage.readTransaction(), sql);
        st.execute(storage.readTransaction());
        int n = 0;
        while (n < 20000 && st.fetch()) {
            for (int c = 0; c < static_cast<int>(st.columns().size()); ++c) (void)st.value(c);
            ++n;
        }
        st.close();
        if (n < 20000) std::printf("only %d rows\n", n);
    }
    const double reference = nowMs() - r0;

    // Scrolling 100 screens down.
    QScrollBar* bar = window.grid()->verticalScrollBar();
    std::size_t maxBytes = firstBytes;
    long maxRss = firstRss;
    for (int screen = 0; screen < 100; ++screen) {
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        window.grid()->viewport()->repaint();
        maxBytes = std::max(maxBytes, ds.bufferBytes());
        maxRss = std::max(maxRss, rssKb());
    }
    const int scrolledRows = window.grid()->rowAt(0);

    std::printf("catalogue of %d offers, limited-buffer mode, sorted by %s\n", offers, items->OrderString().c_str());
    std::printf("first screen after switching:   %9.1f ms  (%d rows read)\n", firstScreen, firstRows);
    std::printf("reference, fetching 20,000 rows: %9.1f ms\n", reference);
    std::printf("ratio first screen / reference:  %9.3f  (goal < 1)\n", firstScreen / reference);
    std::printf("rows held after the first screen:  %8zu bytes\n", firstBytes);
    std::printf("rows held at most over 100 screens: %7zu bytes (top row now %d, %d rows read, %d chunks read again)\n",
                maxBytes, scrolledRows, ds.fetchedCount(), ds.rereads());
    std::printf("ratio scrolled / first screen:   %9.3f  (goal < 3)\n",
                static_cast<double>(maxBytes) / static_cast<double>(firstBytes));
    std::printf("process memory: %ld kB after the first screen, %ld kB at most while scrolling (ratio %.3f)\n",
                firstRss, maxRss, static_cast<double>(maxRss) / static_cast<double>(firstRss));
    const bool ok = firstScreen < reference && maxBytes < 3 * firstBytes;
    std::printf("%s\n", ok ? "goals met" : "goals NOT met");
    return ok ? 0 : 2;
}
