// The export and print commands: each format read back by an independent
// reader (Python's csv, xlrd, html.parser; LibreOffice for RTF; pdftotext for
// the printout) gives exactly the grid's texts.
#include "views_fixture.h"

#include "corvane/app/error_dialog.h"
#include "corvane/app/export/export_dialog.h"
#include "corvane/app/export/grid_export.h"
#include "corvane/app/views/table_model.h"

#include <QAction>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <csignal>
#include <sys/resource.h>

namespace corvane::testing {
namespace {

// Returns only what the shell command prints to its standard output; the exit status is dropped
// with the result of pclose. A failing tool therefore shows as empty or unexpected text, so
// callers that want its complaints in the result add 2>&1 to the command.
std::string run(const std::string& command) {
    std::string out;
    // The deleter runs on a non-null pointer alone, so a popen that failed is never passed to
    // pclose, and the caller gets an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

// Binary mode keeps the byte order mark and the line ends as they are on disk. A file that cannot
// be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using Rows = std::vector<std::vector<std::string>>;

Rows jsonRows(const QJsonArray& rows) {
    Rows out;
    for (const auto& r : rows) {
        std::vector<std::string> row;
        for (const auto& c : r.toArray())
            row.push_back(c.isDouble() ? QString::number(c.toDouble(), 'g', 15).toStdString() : c.toString().toStdString());
        out.push_back(row);
    }
    return out;
}

// The script answers in one of two shapes: an object with "sheet" and "rows", or a bare array of
// rows. For the bare array *sheet is left as it was. Output that is not JSON parses to a null
// document and so to no rows, which expectSameCells then reports as a wrong row count. The path
// goes to the shell in single quotes, so it must not hold an apostrophe.
Rows pythonRows(const std::string& kind, const std::string& file, std::string* sheet = nullptr) {
    const std::string out =
        run("/usr/bin/python3 " CORVANE_VIEWS_TESTS_DIR "/export_cells.py " + kind + " '" + file + "'");
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    if (doc.isObject()) {
        if (sheet) *sheet = doc.object()["sheet"].toString().toStdString();
        return jsonRows(doc.object()["rows"].toArray());
    }
    return jsonRows(doc.array());
}

class ExportTest : public ViewsTest {
protected:
    // The catalogue narrowed to the offers made for the test: Cyrillic, apostrophes, quotes,
    // markup characters, dates and numbers.
    THxViewMngr& catalogue() {
        // Doubled apostrophes are SQL quoting: the title is stored as Д'Артаньян with one
        // apostrophe. The second item gives no PUBLISHER, RYEAR, COVER, ISBN or CODE, a zero NUM
        // and a midnight time, so the exports also meet sparse rows and a zero.
        query("INSERT INTO ITEMS(ID, SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, "
              "ACTUAL_TIME) VALUES (900001, 1, 990001, 'Д''Артаньян и \"мушкетёры\"; <b>&amp;', 'Дюма, А.', "
              "'O''Reilly', 1999, 'твёрдая', 123.45, '978-5-00', 'A,1', 7, '2026-12-13 09:31:00');\n"
              "INSERT INTO ITEMS(ID, SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PRICE, NUM, ACTUAL_TIME) VALUES (900002, 1, "
              "990002, 'Ёлка', 'Чуковский', 0.5, 0, '2025-01-02 00:00:00');\nCOMMIT;");
        start();
        THxViewMngr& m = show(vkItems);
        // Both items were inserted with an ALT_ID of 990001 or more, so the filter brings the
        // catalogue down to them; waitIdle() comes before the return because the callers read the
        // grid at once.
        window_->ApplyFilterText("ITEMS.ALT_ID >= 990001");
        waitIdle();
        return m;
    }
    // What the grid shows: the titles, then each row, in the shown column order.
    Rows gridTexts() {
        // Gives the expected result for the format tests. The model's rowCount() covers the rows
        // fetched so far, so everything is fetched before the rows are walked.
        TableModel& model = window_->gridModel();
        model.fetchAllRows();
        // The loop runs over visual positions and maps each to its model column, so moved columns
        // come in the order on screen and hidden ones drop out. Titles and rows use the same list
        // and stay aligned.
        QHeaderView* h = window_->grid()->horizontalHeader();
        std::vector<int> cols;
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) cols.push_back(h->logicalIndex(v));
        Rows out;
        std::vector<std::string> titles;
        for (int c : cols) titles.push_back(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
        out.push_back(titles);
        for (int r = 0; r < model.rowCount(); ++r) {
            std::vector<std::string> row;
            for (int c : cols) row.push_back(model.data(model.index(r, c), Qt::DisplayRole).toString().toStdString());
            out.push_back(row);
        }
        return out;
    }
    std::string file(const std::string& name) { return folder_.file(name); }
    // The export's progress window, run as the program runs it.
    void expectExportWindow() {
        // Has to be called before the command is triggered, as the handler must be waiting when
        // the window opens. The cast is to a reference, so a dialog of another type throws
        // std::bad_cast instead of passing unnoticed.
        expectDialog([](QDialog& d) {
            auto& progress = dynamic_cast<THxExportDialog&>(d);
            progress.setStartDelay(0);
            return progress.exec();
        });
    }
    // The print command with a PDF file for its printer; the file's path.
    std::string printToPdf(const std::string& name) {
        const std::string pdf = file(name);
        // The path is captured by value because the runner stays in window_ after this method has
        // returned. Format and file name are set before paint(), since a printer's output cannot
        // be redirected once painting on it has begun.
        window_->previewRunner = [pdf](QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            paint(printer);
        };
        window_->updateCommands();
        window_->command("acFilePrint")->trigger();
        return pdf;
    }
};

// Numbers are read back as numbers: compare them by value.
void expectSameCells(const Rows& got, const Rows& want, const std::string& what) {
    // The size checks protect the indexing below. An ASSERT leaves this function alone, not the
    // calling test, so a format with the wrong number of rows is reported and the next format is
    // still tried.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size()) << what << " row " << r;
        for (std::size_t c = 0; c < want[r].size(); ++c) {
            bool a = false, b = false;
            const double x = QString::fromStdString(got[r][c]).toDouble(&a);
            const double y = QString::fromStdString(want[r][c]).toDouble(&b);
            // Two cells are compared by value when both parse whole as numbers, so "0.50" matches
            // "0.5". An empty cell does not parse, so it stays different from "0". Row 0 holds the
            // titles, which have to match as text even where they look like numbers.
            if (a && b && r > 0)
                EXPECT_DOUBLE_EQ(x, y) << what << " " << r << "," << c;
            else
                EXPECT_EQ(got[r][c], want[r][c]) << what << " " << r << "," << c;
        }
    }
}

TEST_F(ExportTest, EveryFormatReadsBackAsTheGridsTexts) {
    catalogue();
    const Rows want = gridTexts();
    // One row of titles and the two items made by catalogue().
    ASSERT_EQ(want.size(), 3u);
    bool seen = false;
    // Makes sure the difficult title really is in the grid, unescaped. Without this check, all the
    // formats could agree with a grid that holds nothing hard to quote.
    for (const auto& cell : want[1]) seen = seen || cell.find("Д'Артаньян и \"мушкетёры\"; <b>&amp;") != std::string::npos;
    EXPECT_TRUE(seen);

    window_->exportGrid(efText, file("list.txt"));
    Rows txt;
    std::string text = readFile(file("list.txt"));
    // With a start position of 0, rfind matches at the very beginning of the text or not at all.
    // It is an ASSERT because the next step cuts off these three bytes, and substr(3) throws on a
    // shorter text.
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    std::istringstream lines(text.substr(3));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::size_t from = 0;
        // Splits at every tab, and the rest of the line is added after the loop, so empty cells
        // count: "a<tab><tab>" gives "a", "" and "". getline removes the line feed alone; a
        // carriage return would stay in the last cell and fail the comparison.
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            row.push_back(line.substr(from, tab - from));
        row.push_back(line.substr(from));
        txt.push_back(row);
    }
    expectSameCells(txt, want, "txt");

    window_->exportGrid(efCsv, file("list.csv"));
    expectSameCells(pythonRows("csv", file("list.csv")), want, "csv");

    window_->exportGrid(efHtml, file("list.htm"));
    // xmllint is silent about a document it accepts. With the error stream joined in, a complaint
    // from the parser or a missing tool makes the string non-empty.
    EXPECT_EQ(run("xmllint --html --noout '" + file("list.htm") + "' 2>&1"), "");
    expectSameCells(pythonRows("html", file("list.htm")), want, "html");

    window_->exportGrid(efXls, file("list.xls"));
    std::string sheet;
    expectSameCells(pythonRows("xls", file("list.xls"), &sheet), want, "xls");
    EXPECT_EQ(sheet, "Каталог");

    // LibreOffice reads the RTF table (Calc's RTF import): saved as CSV it holds the same cells.
    window_->exportGrid(efRtf, file("list.rtf"));
    // A profile inside the test's folder keeps this LibreOffice run apart from the user's own
    // profile and from an instance that may already be running.
    const std::string profile = "file://" + file("lo-profile");
    run("soffice -env:UserInstallation=" + profile + " --headless --infilter='Rich Text Format (StarCalc)' "
        "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + file("lo") + "' '" + file("list.rtf") +
        "' 2>&1");
    expectSameCells(pythonRows("csv", file("lo/list.csv")), want, "rtf");
}

// A file that cannot be made, or not written (a link to /dev/full: the disk is full at the
// first write), is named with the system's reason in Russian, whatever the format.
TEST_F(ExportTest, AFileThatCannotBeMadeOrWrittenIsNamedWithTheReason) {
    // A source of a given number of equal rows; inside this test the name hides the Rows alias
    // above. next() tests the counter before lowering it, so Rows(1) gives one row and then false.
    // The first cell is left at its defaults, so an empty cell is written too.
    struct Rows : ExportSource {
        explicit Rows(int count) : left(count) {}
        int left;
        std::vector<std::string> titles() override { return {"A", "Б"}; }
        bool next(std::vector<ExportCell>& cells) override {
            if (left-- <= 0) return false;
            cells = {ExportCell{}, ExportCell{.text = "строка с текстом в несколько слов"}};
            return true;
        }
    };
    // A folder stands where the file should be, so opening it for writing already fails. The link
    // to /dev/full opens normally and refuses the data, which separates the "create" message from
    // the "write" message.
    const std::string folder = file("папка.out");
    std::filesystem::create_directories(folder);
    const std::string full = file("полный.out");
    std::filesystem::create_symlink("/dev/full", full);
    const struct {
        std::string name;
        int rows;
        std::string message;
    } cases[] = {
        {folder, 1, "Невозможно создать файл \"" + folder + "\": это каталог"},
        {full, 1, "Ошибка записи файла \"" + full + "\": нет места на диске"},
        // Enough rows that the text formats write before their end.
        {full, 5000, "Ошибка записи файла \"" + full + "\": нет места на диске"},
    };
    for (const auto& c : cases) {
        for (int format : {efText, efCsv, efHtml, efRtf, efXls}) {
            // A source is used up by one export, so each format gets a new one.
            Rows source(c.rows);
            try {
                // The line after this call is reached only if no exception came, and then it fails
                // the test. Catching by Error lets any other exception type through, which gtest
                // reports as a failure as well.
                exportRows(format, c.name, "Список", source);
                ADD_FAILURE() << format << " " << c.name;
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), c.message) << format << " " << c.rows;
            }
        }
    }
}

// A write that fails half way (the file grown to its size limit: a full disk for this
// process alone) leaves no partial list: a file the export made is gone, a file it
// overwrote stays empty, as its opening left it.
TEST_F(ExportTest, AnExportFailingHalfWayLeavesNoPartialList) {
    // Yields 20,000 rows. The counter is already lowered when the cells are built, so the values
    // run from 19999 down to 0, and the number at the end makes every second text different. The
    // total is far above the size limit set below.
    struct Rows : ExportSource {
        int left = 20000;
        std::vector<std::string> titles() override { return {"A", "Б"}; }
        bool next(std::vector<ExportCell>& cells) override {
            if (left-- <= 0) return false;
            cells = {ExportCell{.text = "строка", .number = true, .value = static_cast<double>(left)},
                     ExportCell{.text = "строка с текстом в несколько слов " + std::to_string(left)}};
            return true;
        }
    };
    // Holds a file size limit for as long as the object lives. The limit and the signal handler
    // belong to the whole process, so the destructor has to put both back or later tests would
    // meet them. Only the soft limit is lowered, which lets an unprivileged process raise it
    // again.
    struct SizeLimit {
        rlimit saved{};
        void (*handler)(int) = SIG_DFL;
        explicit SizeLimit(rlim_t bytes) {
            ::getrlimit(RLIMIT_FSIZE, &saved);
            // Ignored before the limit goes down, because the default action of SIGXFSZ ends the
            // process. The destructor goes the other way round: limit first, handler second.
            handler = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
            rlimit limit = saved;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~SizeLimit() {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    };
    for (int format : {efText, efCsv, efHtml, efRtf, efXls}) {
        for (const bool existed : {false, true}) {
            const std::string name = file("часть" + std::to_string(format) + (existed ? "-old" : "-new"));
            // The old content, 50,000 bytes, is larger than the limit of 30,000, so it must be
            // written before the limit is set. It also makes a leftover of the old file visible in
            // the size check.
            if (existed) writeFile(name, std::string(50000, 'x'));
            Rows source;
            std::string message;
            {
                // The inner block lifts the limit before the checks run. The message is declared
                // outside it, and stays empty if nothing was thrown, which fails the comparison.
                const SizeLimit limit(30000);
                try {
                    exportRows(format, name, "Список", source);
                } catch (const Error& e) {
                    message = e.what();
                }
            }
            EXPECT_EQ(message, "Ошибка записи файла \"" + name + "\": превышен допустимый размер файла")
                << format << " " << existed;
            // One check for both cases: a new file must be gone again, an old one must still be
            // there.
            EXPECT_EQ(std::filesystem::exists(name), existed) << format;
            if (existed) {
                EXPECT_EQ(std::filesystem::file_size(name), 0u) << format;
            }
        }
    }
}

TEST_F(ExportTest, CommandAsksForTheFileAddsTheExtensionAndReportsTheEnd) {
    catalogue();
    std::vector<std::string> shown;
    messages_->setBoxes([&](const std::string& text, MessageIcon) { shown.push_back(text); }, {});
    messages_->setInteractive(true);
    window_->questionRunner = [](const std::string&) { return static_cast<int>(QMessageBox::Yes); };
    int offered = 0;
    // Stands in for the file dialog. The index is passed by reference and works both ways: it
    // comes in as the format offered and goes out as the one chosen. It counts from 1, and 5 is
    // the workbook.
    window_->saveFileRunner = [&](const std::string& title, const std::string&, int& index, const std::string& proposed) {
        EXPECT_EQ(title, "Экспорт данных");
        EXPECT_EQ(proposed, "Каталог");
        offered = index;
        index = 5;
        return file("Список.xlsx");
    };
    expectExportWindow();
    window_->updateCommands();
    window_->command("acFileExport")->trigger();
    EXPECT_EQ(offered, 1);  // nothing stored yet: the first format
    // The chosen format is stored, and the second export below is offered 5 because of it.
    EXPECT_EQ(module_->settings().readInteger("AppSettings", "ExportParams"), 5);
    // "Список.xlsx" does not end in ".xls", so the extension is added after the whole name rather
    // than replacing a part of it.
    EXPECT_TRUE(std::filesystem::exists(file("Список.xlsx.xls")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Экспорт данных завершен");

    // A name already ending in the extension (any case) stays; a folder that is not there fails
    // and the window closes with the error shown in the error dialog.
    window_->saveFileRunner = [&](const std::string&, const std::string&, int& index, const std::string&) {
        EXPECT_EQ(index, 5);
        return file("no/such/folder/list.XLS");
    };
    // Two dialogs are expected, in this order: the progress window, then the error dialog its
    // failure leads to.
    expectExportWindow();
    std::string error;
    expectDialog([&](QDialog& d) {
        EXPECT_NE(dynamic_cast<TShowErrorDlg*>(&d), nullptr);
        d.show();  // the message is filled in as the dialog is shown
        // The text is copied out while the dialog is at hand, and checked after the command has
        // returned.
        if (auto* text = d.findChild<QPlainTextEdit*>("edError")) error = text->toPlainText().toStdString();
        d.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    window_->command("acFileExport")->trigger();
    // The count is still 1 from the first export, so the failed one did not announce that it had
    // finished.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_NE(error.find("no/such/folder/list.XLS"), std::string::npos) << error;
}

// The export reads every row of the view, and the grid shows them without losing the user's
// selection and current row: Edit and Delete stay offered.
TEST_F(ExportTest, TheGridKeepsItsSelectionAndCurrentRowAfterAnExport) {
    // Adds 600 orders, ID 1000 to 1599, so that the view does not fetch them all when it opens.
    // The block contains semicolons, so the statement terminator is changed around it.
    query("SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1000; BEGIN WHILE (I < 1600) DO BEGIN "
          "INSERT INTO ORDERS (ID, NUM, TITLE, CNT) VALUES (:I, :I, 'Книга ' || :I, 1); I = I + 1; END END^\n"
          "SET TERM ;^\nCOMMIT;");
    start();
    show(vkOrders);
    TableModel& model = window_->gridModel();
    // Taken before the export, to prove further down that more rows were fetched while the
    // selection stood.
    const int firstRows = model.rowCount();
    QItemSelectionModel& selection = *window_->grid()->selectionModel();
    // Makes row 2 current and selected; the next call adds row 1 to the selection without moving
    // the current row. The two can then be checked apart: current row 2, selected rows 1 and 2.
    selection.setCurrentIndex(model.index(2, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.select(model.index(1, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window_->updateCommands();
    ASSERT_TRUE(window_->command("acEditEdit")->isEnabled());
    window_->saveFileRunner = [&](const std::string&, const std::string&, int& index, const std::string&) {
        index = 2;
        return file("list.csv");
    };
    expectExportWindow();
    window_->command("acFileExport")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file("list.csv")));
    EXPECT_GT(model.rowCount(), firstRows);  // the export read the rest
    EXPECT_EQ(window_->grid()->currentIndex().row(), 2);
    std::vector<int> selected;
    for (const QModelIndex& i : selection.selectedRows()) selected.push_back(i.row());
    // selectedRows() promises no order by row, so the numbers are sorted before they are compared.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{1, 2}));
    EXPECT_TRUE(window_->command("acEditEdit")->isEnabled());
    EXPECT_TRUE(window_->command("acEditDelete")->isEnabled());
}

// A workbook holds the title and 65,535 rows: the question comes above that many, names the
// rows that fit, and exactly those arrive (xlrd reads them).
TEST_F(ExportTest, AWorkbookAsksAboveTheRowsItHoldsAndWritesThemAll) {
    // The table is emptied first so that the count is exact: 65,536 orders, one more than fit
    // under the title row.
    query("delete from ORDERS; commit;\n"
          "set term ^;\nexecute block as declare i integer = 1; begin\n"
          "while (i <= 65536) do begin insert into ORDERS (ID, NUM, TITLE) values (:i, :i, 'T' || :i); i = i + 1; end\n"
          "end^\nset term ;^\ncommit;");
    start();
    show(vkOrders);
    std::vector<std::string> asked;
    window_->questionRunner = [&](const std::string& text) {
        asked.push_back(text);
        return static_cast<int>(QMessageBox::Yes);
    };
    messages_->setBoxes([](const std::string&, MessageIcon) {}, {});
    messages_->setInteractive(true);
    const auto exportTo = [&](const std::string& name) {
        // The name is captured by value, as the runner remains in window_ after exportTo has
        // returned and its parameter is gone.
        window_->saveFileRunner = [&, name](const std::string&, const std::string&, int& index, const std::string&) {
            index = 5;
            return file(name);
        };
        expectExportWindow();
        window_->updateCommands();
        window_->command("acFileExport")->trigger();
    };
    // The sheet's rows, and whether the first and the 65,535th title are among them.
    const auto sheet = [&](const std::string& name) {
        // Prints one line such as "65536 True True": the number of rows with the title row
        // included, then whether T1 and T65535 occur in any cell.
        return run("/usr/bin/python3 -c \"import xlrd,sys; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                   "t=set(str(v) for r in range(s.nrows) for v in s.row_values(r)); "
                   "print(s.nrows, 'T1' in t, 'T65535' in t)\" '" + file(name) + "'");
    };
    exportTo("all.xls");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "В формат XLS можно сохранить только 65535 записей! Продолжить?");
    // The first 11 characters are "65536 True ", the row count and T1. The answer for T65535 is
    // not compared here, because one of the 65,536 orders has to stay out; the second export,
    // where all fit, checks it.
    EXPECT_EQ(sheet("all.xls").substr(0, 11), "65536 True ");

    stop();
    // Leaves 65,535 orders, which together with the title fill the 65,536 rows exactly: the
    // largest list that needs no question.
    query("delete from ORDERS where ID = 65536; commit;");
    start();
    show(vkOrders);
    window_->questionRunner = [&](const std::string& text) {
        asked.push_back(text);
        return static_cast<int>(QMessageBox::Yes);
    };
    messages_->setBoxes([](const std::string&, MessageIcon) {}, {});
    messages_->setInteractive(true);
    exportTo("fits.xls");
    // The list of questions is shared by both exports, so a size of 1 means the second added none.
    EXPECT_EQ(asked.size(), 1u);  // no question
    EXPECT_EQ(sheet("fits.xls"), "65536 True True\n");
}

TEST_F(ExportTest, PrintToPdfHoldsTheHeaderTheCaptionTheRowsAndTheDate) {
    catalogue();
    // Read before printing, for a column title to look for; it also fetches the rows that
    // selectAll() then selects.
    const Rows want = gridTexts();
    window_->grid()->selectAll();
    // With rows selected the command asks whether to print those alone. The answer is No, so both
    // authors must be found in the printout below.
    window_->questionRunner = [](const std::string& text) {
        EXPECT_EQ(text, "Печатать только выделенные строки?");
        return static_cast<int>(QMessageBox::No);
    };
    const std::string pdf = printToPdf("list.pdf");
    // No: every row printed, the selection cleared.
    EXPECT_LE(window_->grid()->selectionModel()->selectedRows().size(), 1);
    const std::string text = run("pdftotext -layout '" + pdf + "' - 2>&1");
    EXPECT_NE(text.find("Страница. 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Каталог"), std::string::npos);
    EXPECT_NE(text.find("Корвейн.Велмар©"), std::string::npos);
    EXPECT_NE(text.find("Чуковский"), std::string::npos);
    EXPECT_NE(text.find("Дюма"), std::string::npos);
    EXPECT_NE(text.find(want[0][1]), std::string::npos);  // a title
    EXPECT_NE(text.find(QDate::currentDate().toString("dd.MM.yyyy").toStdString()), std::string::npos);
}

TEST_F(ExportTest, PrintedResultHoldsWholeValuesAndTheRowColoursOfTheScreen) {
    start();
    show(vkPreorder);
    TableModel& model = window_->gridModel();
    ASSERT_GT(model.rowCount(), 0);
    // The values that narrow columns used to cut, and the colours the screen shows.
    std::set<std::string> values;
    std::set<QRgb> colours;
    for (int r = 0; r < model.rowCount(); ++r) {
        for (const char* field : {"RYEAR", "SUP_ISBN", "SUP_PUB", "PUBLISHER"}) {
            const std::string v = model.data(model.index(r, model.columnOf(field)), Qt::DisplayRole).toString().toStdString();
            // Empty values are left out because a search for an empty string succeeds in any text
            // and would prove nothing.
            if (!v.empty()) values.insert(v);
        }
        // Column 0 stands for its row's colour. A row without a background adds nothing, and the
        // check after the loop makes sure at least one colour was found.
        const QVariant c = model.data(model.index(r, 0), Qt::BackgroundRole);
        if (c.canConvert<QColor>()) colours.insert(c.value<QColor>().rgb());
    }
    ASSERT_TRUE(values.count("2019"));
    ASSERT_FALSE(colours.empty());
    const std::string pdf = printToPdf("result.pdf");
    const std::string text = run("pdftotext -raw '" + pdf + "' - 2>&1");
    for (const auto& v : values) EXPECT_NE(text.find(v), std::string::npos) << v << "\n" << text;
    // Each colour of the screen's rows is on paper, a patch of it, not a stray pixel.
    run("pdftoppm -r 60 -png -f 1 -l 1 '" + pdf + "' '" + file("page") + "'");
    QImage page;
    // pdftoppm adds the page number and the extension to the name it is given, with padding that
    // depends on the page count, so the image is found by its extension. Only page 1 is rendered.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        if (entry.path().extension() == ".png") page.load(QString::fromStdString(entry.path().string()));
    ASSERT_FALSE(page.isNull());
    // Keeps a copy of the printout for viewing when the variable names a folder; unset or empty,
    // the step is skipped.
    if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"); dir && *dir)
        std::filesystem::copy_file(pdf, std::string(dir) + "/printed-result.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    for (QRgb colour : colours) {
        int pixels = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                // Allows a small shift of colour from rendering: the differences of the three
                // channels may add up to 6. Off by 2 in each passes, off by 3, 2 and 2 does not.
                if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                        std::abs(qBlue(p) - qBlue(colour)) <= 6)
                    ++pixels;
            }
        // At 60 dots per inch, 100 pixels are a patch of about 10 by 10, a sixth of an inch each
        // way, more than the edge of a letter would give.
        EXPECT_GT(pixels, 100) << QColor(colour).name().toStdString();
    }
}

}  // namespace
}  // namespace corvane::testing
