// Times the program's list export: a view-like dataset of N rows (default
// 100,000: texts in Cyrillic, numbers, dates) written to each of the five
// formats through the same dataset and exporters the main window uses, beside
// only fetching the same rows through that dataset, in the same run.
//   list_export_bench [rows]
#include "corvane/app/core/storage_database.h"
#include "corvane/app/export/data_set_source.h"
#include "corvane/app/export/grid_export.h"
#include "corvane/app/views/data_set.h"
#include "corvane/app/views/table_model.h"

#include "fbapi/testing/temp_database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <filesystem>

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
    // Line buffering shows each result as soon as it is ready, even when the output goes to a pipe
    // or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        fbapi::TempDatabase temp;
        temp.execute("CREATE TABLE ITEMS (ID INTEGER, TITLE VARCHAR(200), AUTHOR VARCHAR(100), PRICE NUMERIC(15,2), "
                     "RYEAR SMALLINT, NUM INTEGER, ACTUAL_TIME TIMESTAMP)");
        // Row 5 gets the title Война и мир, том 5 "O'Reilly": its comma and double quotes are
        // characters a CSV writer has to quote. Years run from 1900 to 2019, and the times spread
        // over a little more than six days.
        temp.execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
                     ") DO BEGIN INSERT INTO ITEMS VALUES (:I, 'Война и мир, том ' || :I || ' \"O''Reilly\"', "
                     "'Толстой Л. Н.', :I / 7.0, 1900 + MOD(:I, 120), MOD(:I, 50), "
                     "DATEADD(MOD(:I, 9000) MINUTE TO TIMESTAMP '2026-01-01 08:00:00')); I = I + 1; END END");
        StorageDatabase storage;
        storage.open(temp.path(), "SYSDBA", "masterkey");
        const std::pair<const char*, const char*> columns[] = {
            {"ID", "Код"},   {"TITLE", "Название"}, {"AUTHOR", "Автор"},         {"PRICE", "Цена"},
            {"RYEAR", "Год"}, {"NUM", "Склад"},       {"ACTUAL_TIME", "Изменение"}};
        FieldDefs fields;
        for (const auto& [name, label] : columns) {
            FieldDef f;
            f.name = name;
            f.label = label;
            fields.push_back(f);
        }
        // The pointers refer to elements of fields, so they are collected only once it is
        // complete. Adding a field later could move the elements and leave them dangling.
        std::vector<const FieldDef*> shown;
        for (const auto& f : fields) shown.push_back(&f);
        DataSet ds(storage);
        ds.setSelectSql("SELECT ID, TITLE, AUTHOR, PRICE, RYEAR, NUM, ACTUAL_TIME FROM ITEMS");
        std::printf("list export bench: %d rows of 7 columns\n", rows);

        // The reference: the same rows fetched through the dataset, each value read, nothing written.
        double fetch = 1e9;
        for (int run = 0; run < 3; ++run) {
            // Closing first makes open run the query again, so no run profits from rows already
            // held by the dataset.
            ds.close();
            const auto t0 = Clock::now();
            ds.open();
            ds.fetchAll();
            long long n = 0;
            // Every value is read, as an export would have to. The count of non-null values gives
            // the loop a result and shows when the table was empty.
            for (int r = 0; r < ds.fetchedCount(); ++r)
                for (int c = 0; c < 7; ++c) n += ds.value(r, c).isNull() ? 0 : 1;
            fetch = std::min(fetch, seconds(t0));
            if (n == 0) std::printf("no rows\n");
        }
        std::printf("%-5s %8.3f s  %9.0f rows/s\n", "fetch", fetch, rows / fetch);
        const std::string folder = temp.folder();
        // The loop relies on the format constants being consecutive from efText to efXls.
        for (int format = efText; format <= efXls; ++format) {
            const std::string file = folder + "/list." + exportExtension(format);
            double best = 1e9;
            for (int run = 0; run < 2; ++run) {
                ds.close();
                // Opening the dataset is timed here as in the reference. There is no fetchAll, so
                // rows fetched while the export runs count in its time.
                const auto t0 = Clock::now();
                ds.open();
                // The source is made anew for each run, on the dataset just opened.
                DataSetSource source(ds, shown);
                exportRows(format, file, "Каталог", source);
                best = std::min(best, seconds(t0));
            }
            // A ratio of 1 would mean that writing cost nothing beyond the fetch: 0.30 s against a
            // fetch of 0.20 s prints 1.50. Only CSV and XLS have a goal.
            std::printf("%-5s %8.3f s  %9.0f rows/s  %6.1f MB  ratio to fetch %.2f%s\n", exportExtension(format), best,
                        rows / best, static_cast<double>(std::filesystem::file_size(file)) / 1e6, best / fetch,
                        format == efCsv || format == efXls ? " (goal <= 2)" : "");
        }
        // The dataset is closed while the storage and the temporary database under it still exist.
        ds.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
