/*
 * Fills ORDERS from a workbook and has the database work out the matches, reporting to the log and
 * the status bar on the way. importOrder deletes the old rows, reads the sheet and inserts its
 * cells through bindInteger or bindText, all in one write transaction, so the commit at the end is
 * the moment the new list replaces the old. rebuildResult runs one long procedure in the same kind
 * of transaction and counts rows after the commit. The shared cancelled flag is polled between
 * steps, while cancelRunningStatement, called from another thread, breaks into a statement that is
 * already running.
 */
#include "corvane/app/core/order_tasks.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/text_checks.h"
#include "corvane/app/core/text_util.h"
#include "corvane/workbook/library_messages.h"
#include "corvane/workbook/ms_excel.h"
#include "corvane/workbook/workbook_error.h"
#include "fbapi/error.h"
#include "fbapi/statement.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace corvane {

namespace {

using workbook::CellValue;

// The workbook's columns A to I: ORDERS' field, and for a text its kept length (0: an integer).
struct OrderColumn {
    const char* field;
    std::size_t length;
};
// The position matters: entry c is read from cell column c and bound to parameter c + 1, so this
// order must match the column list of the insert text in importOrder.
constexpr OrderColumn kColumns[9] = {{"NUM", 0},   {"TITLE", 512}, {"AUTHOR", 256}, {"PUBLISHER", 128}, {"RYEAR", 0},
                                     {"CNT", 0},   {"QUERY", 512}, {"COVER", 64},   {"ISBN", 32}};

// The cell as the text the digits test reads: whole non-negative numbers in digits, an
// unassigned cell empty (so it passes and gives 0), anything else as it reads.
std::string integerText(const CellValue& v) {
    if (workbook::isUnassigned(v)) return "";
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        // The upper bound keeps the cast within long long and the value exact. 12.0 gives "12",
        // while 12.5 and NaN fail the test and fall through to "-".
        if (*d >= 0 && *d < 1e15 && std::floor(*d) == *d) return std::to_string(static_cast<long long>(*d));
    }
    return "-";  // dates, fractions, negatives, booleans: not digits
}

// A null cell or text that is not digits stores NULL, empty text stores 0, and a number too large
// for 32 bits raises, which ends the whole import with a rollback.
void bindInteger(fbapi::Statement& st, int param, const CellValue& v) {
    if (workbook::isNull(v)) return st.setNull(param);
    const std::string text = integerText(v);
    if (!isDigits(text)) return st.setNull(param);
    if (text.empty()) return st.setInt64(param, 0);
    // Leading zeros go first, so that the length test below counts significant digits: "0012"
    // becomes "12". For "000" nothing but zeros is found, and the min keeps the last one, giving
    // "0".
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    // The length is tested before the number is parsed, so stoll gets at most ten digits and
    // cannot overflow. 2147483647 passes, 2147483648 raises.
    if (digits.size() > 10 || std::stoll(digits) > INT32_MAX)
        throw Error("Значение \"" + text + "\" не является целым числом");
    st.setInt64(param, std::stoll(digits));
}

// A cell that holds no string, a number for instance, is stored as NULL in a text column. Trimming
// comes before the cut, so outer blanks do not use up the kept length, which is counted in code
// points and not in bytes.
void bindText(fbapi::Statement& st, int param, const CellValue& v, std::size_t length) {
    const auto* s = std::get_if<std::string>(&v);
    if (!s) return st.setNull(param);
    st.setText(param, leftCodePoints(trimmed(*s), length));
}

// A task's start in the log and the status bar; the status is emptied however the task ends.
struct TaskStatus {
    // A reference, so the context must outlive this object.
    const OrderTaskContext& ctx;
    TaskStatus(const OrderTaskContext& c, const std::string& logLine, const std::string& text) : ctx(c) {
        ctx.module.writeLog(logLine, LogStart);
        ctx.setStatus(text);
    }
    // Runs on each return and also while an exception unwinds; setStatus must not throw here,
    // since an exception leaving a destructor ends the program.
    ~TaskStatus() { ctx.setStatus(""); }
};

// What the user reads when the workbook cannot be read; the reader's own reason goes to the log.
std::string workbookFailureText(workbook::WorkbookFailure kind, const std::string& path) {
    // The message names just the file; the full path goes to the log in loadWorkbook.
    const std::string name = "\"" + std::filesystem::path(path).filename().string() + "\"";
    using workbook::WorkbookFailure;
    switch (kind) {
        case WorkbookFailure::CannotOpen: return "Не удалось открыть файл заказа " + name + ".";
        case WorkbookFailure::NotWorkbook: return "Файл заказа " + name + " не является книгой Excel 97-2003 (.xls).";
        case WorkbookFailure::Encrypted:
            return "Книга Excel " + name + " защищена паролем. Снимите пароль в Excel и сохраните книгу заново.";
        case WorkbookFailure::Unsupported:
            return "Книги Excel в формате .xlsx не поддерживаются: сохраните " + name +
                   " в формате \"Книга Excel 97-2003\" (.xls).";
        // Shares the default branch, so a failure kind added later without its own case reads as a
        // damaged file.
        case WorkbookFailure::Damaged:
        default: return "Файл заказа " + name + " поврежден: книгу Excel не удалось прочитать.";
    }
}

// Loads the workbook; a failure reaches the user in words of the program, its reason the log.
void loadWorkbook(const OrderTaskContext& ctx, workbook::CustomMSExcel& book, const std::string& path) {
    // Declared outside the try block so that it is still alive in the handler, which copies its
    // lines to the log.
    workbook::LibraryMessages libraryMessages;
    try {
        book.loadFromFile(path);
    } catch (const workbook::WorkbookError& e) {
        ctx.module.writeLog("Ошибка чтения файла заказа " + path + ": " + e.what(), LogError);
        for (const std::string& line : libraryMessages.lines()) ctx.module.writeLog(line, LogError);
        throw Error(workbookFailureText(e.kind(), path));
    }
}

void rollback(StorageDatabase& storage) {
    // Asks the storage for the transaction again, so handlers can call this where the local
    // reference is out of scope.
    storage.rollback(storage.writeTransaction());
}

}  // namespace

ImportResult importOrder(const OrderTaskContext& ctx, const std::string& path) {
    ImportResult result;
    const TaskStatus status(ctx, "Импорт заказа из файла " + path, "Импорт заказа...");
    // Tested before the try block, so that no rollback is attempted without a connection.
    if (!ctx.storage.connected()) {
        result.outcome = OrderTaskOutcome::NotConnected;
        return result;
    }
    try {
        fbapi::Transaction& tr = ctx.storage.writeTransaction();
        ctx.module.writeLog("Удаление записей из таблицы ORDERS", LogStart);
        // The old rows go before the workbook has been read. This relies on the shared
        // transaction: if the file turns out unreadable, the rollback brings them back.
        ctx.storage.executeImmediate(tr, "delete from ORDERS");

        ctx.module.writeLog("Чтение файла заказа", LogStart);
        // Takes the last five characters: "list.xlsx" gives ".XLSX". "a.xls" gives "A.XLS", which
        // does not match and goes to MSExcel, as does a path too short to have five.
        std::string ext = path.size() >= 5 ? upperCase(path.substr(path.size() - 5)) : "";
        std::unique_ptr<workbook::CustomMSExcel> book;
        if (ext == ".XLSX") book = std::make_unique<workbook::MSExcelX>();
        else book = std::make_unique<workbook::MSExcel>();
        book->sheetsWanted = 1;  // the list is the first sheet
        loadWorkbook(ctx, *book, path);
        if (book->sheets().count() == 0) {
            ctx.module.writeLog("Кол-во страниц в книге " + std::to_string(book->sheets().count()), LogError);
            rollback(ctx.storage);
            result.outcome = OrderTaskOutcome::NoSheet;
            return result;
        }
        const workbook::SpreadSheetCells& cells = book->sheets().getSheet(0).cells;
        const std::string insertSql =
            "insert into orders (ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN) "
            "VALUES (:ID, :NUM, :TITLE, :AUTHOR, :PUBLISHER, :RYEAR, :CNT, :QUERY, :COVER, :ISBN)";
        // Prepared once and executed for each row. All ten parameters are bound anew in each pass,
        // so no value is carried over from the row before.
        fbapi::Statement insert = ctx.storage.statement(tr, insertSql, "Prepare");
        for (int r = 0; r < cells.rowCount; ++r) {
            // Polled before each row. A cancel that comes during the last insert is no longer
            // seen, and the import is committed.
            if (ctx.cancelled) {
                ctx.module.writeLog("Прекращено пользователем", LogCancel);
                rollback(ctx.storage);
                result.outcome = OrderTaskOutcome::Cancelled;
                return result;
            }
            // IDs are row numbers from 1. Row 0 is imported like the others; no heading row is
            // skipped.
            insert.setInt64(0, r + 1);
            for (int c = 0; c < 9; ++c) {
                const CellValue v = cells.getCellValue(c, r);
                if (kColumns[c].length == 0) bindInteger(insert, c + 1, v);
                else bindText(insert, c + 1, v, kColumns[c].length);
            }
            ctx.storage.logSql("Execute", insertSql);
            insert.execute(tr);
            ++result.rows;
        }
        insert.close();
        ctx.storage.commit(tr);
    } catch (...) {
        // Catches exceptions of all types, then passes the original on, so the caller still sees
        // why the import failed.
        rollback(ctx.storage);
        throw;
    }
    // Set after the commit, so a cancelled or failed import leaves the flag as it was.
    ctx.module.orderChanged = true;
    ctx.module.writeLog("Импорт заказа завершен успешно. Импортировано строк: " + std::to_string(result.rows),
                        LogStart);
    return result;
}

std::string elapsedText(long long seconds) {
    char buf[32];
    // 3725 seconds give "01:02:05". The width of two is a minimum, so 360000 seconds give
    // "100:00:00".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

bool cancelRunningStatement(StorageDatabase& storage) {
    try {
        storage.database().cancelOperation();
        return true;
    } catch (const fbapi::Error& e) {
        // Nothing running yet (or any more); any other failure is the cancel's own.
        if (e.gdscode() == isc_nothing_to_cancel || !storage.connected()) return false;
        throw;
    }
}

RebuildResult rebuildResult(const OrderTaskContext& ctx) {
    RebuildResult result;
    const TaskStatus status(ctx, "Перестройка результата...", "Идет поиск данных...");
    if (!ctx.storage.connected()) {
        result.outcome = OrderTaskOutcome::NotConnected;
        return result;
    }
    const long long maxErrors = ctx.module.settings().readInteger("AppSettings", "MinNumberErrorInWord", 2);
    // A cancel that reaches a statement other than the procedure (the user pressed Cancel just as it
    // ended) stops that one instead: such a statement is run once more.
    const auto again = [&](const auto& fn) {
        try {
            return fn();
        } catch (const fbapi::Error&) {
            if (!ctx.cancelled) throw;
            return fn();
        }
    };
    const auto cancelled = [&] {
        again([&] {
            rollback(ctx.storage);
            return 0;
        });
        ctx.module.writeLog("Перестройка результата прервана пользователем", LogCancel);
        result.outcome = OrderTaskOutcome::Cancelled;
        return result;
    };
    const auto started = std::chrono::steady_clock::now();
    try {
        fbapi::Transaction& tr = ctx.storage.writeTransaction();
        // A cancel made before the procedure starts has no statement to stop, so the flag is
        // tested here.
        if (ctx.cancelled) return cancelled();
        ctx.storage.executeImmediate(tr, "EXECUTE PROCEDURE ORDERBOOKS(" + std::to_string(maxErrors) + ")");
        // The procedure may finish just as the user cancels; its result is then dropped and not
        // committed.
        if (ctx.cancelled) return cancelled();
        ctx.storage.commit(tr);
    } catch (const std::exception&) {
        // An interrupted procedure fails like a broken one. The flag tells them apart: when it is
        // set, the failure is reported as a cancel and not raised.
        if (ctx.cancelled) return cancelled();
        rollback(ctx.storage);
        throw;
    }
    // Taken before the counts, so the time covers the procedure and its commit, cut to whole
    // seconds.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    const auto count = [&](const char* sql) -> long long {
        fbapi::Statement st = ctx.storage.statement(ctx.storage.readTransaction(), sql, "Select");
        st.execute(ctx.storage.readTransaction());
        return st.fetch() && !st.isNull(0) ? st.getInt64(0) : 0;
    };
    // The commit is already done: a count that fails here raises, but the rebuilt data stays.
    result.orders = again([&] { return count("select count(id) from orders"); });
    result.found = again([&] { return count("select count(id) from preorder"); });
    result.elapsed = elapsedText(seconds);
    result.resultText = "Время поиска данных " + result.elapsed + ".\r\nКол-во записей в заказе " +
                        std::to_string(result.orders) + ".\r\nНайдено позиций в каталоге " +
                        std::to_string(result.found) + ".";
    ctx.module.writeLog("Перестройка результата завершена успешно", LogStart);
    ctx.module.writeLog("Время перестройки " + result.elapsed, LogInfo);
    ctx.module.writeLog("Кол-во записей в таблице ORDERS " + std::to_string(result.orders), LogInfo);
    ctx.module.writeLog("Кол-во записей в таблице PREORDER " + std::to_string(result.found), LogInfo);
    return result;
}

}  // namespace corvane
