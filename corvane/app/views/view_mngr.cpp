/*
 * Holds the behaviour the views share: composing the SELECT from base, filter and sort order,
 * putting the dataset under the main window's grid, and writing changes back. Activate leaves the
 * opening of a closed dataset to the main window, while ApplyFilter and reopenBound close and open
 * it in place, taking the grid off first and putting it back only if it showed this view. The
 * current record survives a reopening as savedKey_, the text of its key fields, which
 * SaveCurrentRecord fills and GotoSavedRecord looks up. Writes pass through inWriteTransaction,
 * which commits or rolls back.
 */
#include "corvane/app/views/view_mngr.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/view_mngr_dlg.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/user_messages.h"

#include <QDialog>

#include <algorithm>
#include <QTableView>

namespace corvane {

// The clauses are appended as plain text, so base must end where a WHERE may follow. With where
// empty and order "ITEMS.TITLE" the result is base + " ORDER BY ITEMS.TITLE".
std::string buildSelectSql(const std::string& base, const std::string& where, const std::string& order) {
    std::string sql = base;
    if (!where.empty()) sql += " WHERE " + where;
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

// NULL and an empty string give the same text, so a saved key cannot tell them apart.
std::string valueText(const fbapi::Value& v) { return v.isNull() ? std::string() : v.asText(); }

fbapi::Value textOrNull(const std::string& text) {
    std::string t = trimmed(text);
    return t.empty() ? fbapi::Value::null() : fbapi::Value::text(std::move(t));
}

THxViewMngr::THxViewMngr(MainWindow& main) : main_(main), dataSet_(main.storage()) {
}

// Calls the pure virtual GetCaption, so it has to run on a finished object and not from this
// class's constructor.
void THxViewMngr::loadStoredState() {
    IniFile& ini = module().settings();
    Inserting = false;
    Filtered = ini.readBool(GetCaption() + "_Params", "Filtered");
    FilterCriteras = ini.readString(GetCaption() + "_Params", "FilterCriteras");
    orderString_.clear();
    // Texts of the settings file reach the SELECT only when they read as a filter or a sort
    // order of this view's fields; anything else is refused and the view opens without it.
    FilterFields all;
    // Every field with an origin is allowed here, hidden ones included, unlike filterFields, which
    // offers just the visible ones.
    for (const auto& origin : fieldOrigins()) all.push_back({origin, origin, true});
    try {
        (void)parseFilterText(FilterCriteras, all);
    } catch (const FilterError& e) {
        // Both are reset, so workerSelectSql adds no WHERE and Deactivate later stores Filtered as
        // false.
        FilterCriteras.clear();
        Filtered = false;
        module().writeLog("Фильтр представления \"" + GetCaption() + "\" из файла настроек не принят: " + e.what(), LogError);
        module().messages().show("Фильтр представления \"" + GetCaption() + "\" из файла настроек не принят: " + e.what(),
                                 MessageIcon::Warning);
    }
    // A view left sorted opens sorted; only the whole catalogue, whose sort is slow, starts in natural order.
    if (Filtered || GetViewKind() != vkItems) {
        try {
            // A refused order throws before the assignment, which leaves orderString_ empty as
            // cleared above.
            orderString_ = checkedOrderString(ini.readString(GetCaption() + "_SortOrder", "OrderString"), fieldOrigins());
        } catch (const FilterError& e) {
            module().writeLog(e.what(), LogError);
        }
    }
}

THxViewMngr::~THxViewMngr() = default;

AppModule& THxViewMngr::module() { return main_.module(); }
StorageDatabase& THxViewMngr::storage() { return main_.storage(); }

// Switching Filtered off drops the WHERE but keeps the text in FilterCriteras, so the same filter
// can be switched on again.
std::string THxViewMngr::workerSelectSql() const {
    return buildSelectSql(GetSelectSQL(), Filtered && !FilterCriteras.empty() ? FilterCriteras : std::string(),
                          orderString_);
}

void THxViewMngr::AfterInsert() { main_.showRecordCount(GetTableName()); }

void THxViewMngr::Activate() {
    main_.setWindowTitle(QString::fromUtf8("Корвейн.Велмар© - [") + QString::fromStdString(GetCaption()) + "]");
    // A dataset that is still open is only bound again, with no query. Deactivate leaves vkItems
    // open, so returning to that view takes this path.
    if (dataSet_.isOpen()) {
        main_.bindGrid(this);
        main_.restoreGridLayout(GetTableName(), true);
        SetColumnHints();
        UpdateStatus();
        return;
    }
    // SetOrderString also forgets the saved record, so the view then opens on its first row.
    if (module().limitedBuffer() && GetViewKind() == vkItems && orderString_.empty()) SetOrderString("ITEMS.TITLE");
    main_.openViewAsync(this);
}

void THxViewMngr::Deactivate() {
    // Must come before the close below, since the key is read from the dataset's current row.
    SaveCurrentRecord(false);
    module().settings().writeBool(GetCaption() + "_Params", "Filtered", Filtered);
    if (main_.boundViewMngr() == this) main_.saveGridLayout(GetTableName());
    if (GetViewKind() != vkItems) {
        if (main_.boundViewMngr() == this) main_.bindGrid(nullptr);
        dataSet_.close();
    }
}

void THxViewMngr::Refresh() { reopenBound(); }

// Uses the text passed in and leaves Filtered and FilterCriteras alone; a caller that wants the
// filter to last sets them itself. The query runs on the calling thread.
void THxViewMngr::ApplyFilter(const std::string& filterText) {
    SaveCurrentRecord(false);
    const bool bound = main_.boundViewMngr() == this;
    if (bound) main_.bindGrid(nullptr);
    dataSet_.close();
    dataSet_.setSelectSql(buildSelectSql(GetSelectSQL(), filterText, orderString_));
    dataSet_.open();
    if (bound) main_.bindGrid(this);
    if (!orderString_.empty()) {
        // Sort markers of the grid's columns in their order, each with its stored index.
        IniFile& ini = module().settings();
        const std::string section = GetCaption() + "_SortOrder";
        std::vector<SortMarker> markers;
        for (const auto& f : fields_) {
            if (!f.visible || f.origin.empty()) continue;
            // The settings hold two numbers per sorted column: for "ITEMS.TITLE" the marker is
            // under that name and its place in the sort under "ITEMS.TITLE_Indx". Columns with a
            // marker other than 1 or 2 are left out.
            const auto marker = ini.readInteger(section, f.origin);
            if (marker != 1 && marker != 2) continue;
            markers.push_back({f.origin, static_cast<int>(marker),
                               static_cast<int>(ini.readInteger(section, f.origin + "_Indx"))});
        }
        if (bound) main_.gridHeader()->setMarkers(markers);
    }
    GotoSavedRecord();
    UpdateStatus();  // a count shown before counted other rows
}

void THxViewMngr::UpdateStatus() { main_.showRecordCount({}); }

void THxViewMngr::GotoSavedRecord() {
    // The tests run from cheap to costly, and locate is reached only with a usable key and an open
    // dataset. A record that is gone or filtered out falls through to row 0.
    if (!keyFields_.empty() && keyUsable(savedKey_) && dataSet_.isOpen() && dataSet_.locate(keyFields_, savedKey_)) {
        showGridUpdate();
        return;
    }
    if (storage().connected() && dataSet_.isOpen()) dataSet_.setCurrent(0);
    showGridUpdate();
}

void THxViewMngr::SaveCurrentRecord(bool forget) {
    if (keyFields_.empty()) return;
    // Cleared before the tests, so with forget set, no current row or an unusable key nothing old
    // remains and the next GotoSavedRecord goes to the first row.
    savedKey_.clear();
    if (forget || !dataSet_.hasCurrent()) return;
    std::vector<std::string> key;
    for (const auto& f : keyFields_) key.push_back(valueText(dataSet_.field(f)));
    if (keyUsable(key)) savedKey_ = std::move(key);
}

void THxViewMngr::showGridUpdate() {
    if (main_.boundViewMngr() == this) main_.syncGridToCurrent();
}

bool THxViewMngr::CanDelete(int, std::string&) { return true; }

void THxViewMngr::EditCurrent() {
    if (CanEdit) EditRecord();
}

void THxViewMngr::InsertNew() {
    if (!CanInsert) return;
    Inserting = true;
    // The destructor resets the flag even when AfterInsert throws, so Inserting cannot stay set
    // after a failed insertion.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{Inserting};
    AfterInsert();
}

// Builds one parameterised DELETE from the key fields and runs it once per row. For table T with
// key origins T.A and T.B the condition is "A = ? AND B = ?", and each key's values are collected
// in that same order.
void THxViewMngr::DeleteRows(const std::vector<int>& rows) {
    std::string table = GetTableName();
    std::string where;
    std::vector<int> keyColumns;
    for (const auto& key : keyFields_) {
        const auto it = std::find_if(fields_.begin(), fields_.end(), [&](const FieldDef& f) { return f.name == key; });
        const std::string origin = it != fields_.end() ? it->origin : std::string();
        const auto dot = origin.find('.');
        // A key field without a "table.column" origin, or one from another table, cannot identify
        // a row of this table, so the deletion is refused before anything is written.
        if (dot == std::string::npos || origin.substr(0, dot) != table)
            throw Error("Удаление записей представления \"" + GetCaption() + "\" не предусмотрено");
        if (!where.empty()) where += " AND ";
        where += origin.substr(dot + 1) + " = ?";
        keyColumns.push_back(dataSet_.fieldIndex(key));
    }
    // With no key fields the loop above adds nothing, and a DELETE with an empty condition must
    // not be run.
    if (where.empty()) throw Error("Удаление записей представления \"" + GetCaption() + "\" не предусмотрено");
    // All key values are read from the dataset before the first write.
    std::vector<std::vector<fbapi::Value>> keys;
    for (int row : rows) {
        std::vector<fbapi::Value> key;
        for (int c : keyColumns) key.push_back(dataSet_.value(row, c));
        keys.push_back(std::move(key));
    }
    // Stand on the row after the last one deleted, when there is one.
    const int after = rows.empty() ? -1 : rows.back() + 1;
    rememberKey({});
    if (after >= 0 && after < dataSet_.fetchedCount()) {
        dataSet_.setCurrent(after);
        SaveCurrentRecord(false);
    }
    const std::string sql = "DELETE FROM " + table + " WHERE " + where;
    // Each call commits by itself, so a failure part way leaves the earlier rows deleted and
    // passes the exception on.
    for (const auto& key : keys) executeWrite(sql, key);
    reloadAt();
}

FilterFields THxViewMngr::filterFields() {
    FilterFields out;
    for (const FieldDef& f : fields_) {
        if (!f.visible || f.origin.empty()) continue;
        // While the dataset is closed the column type is unknown; -1 makes the field count as
        // text.
        const int i = dataSet_.isOpen() ? dataSet_.fieldIndex(f.name) : -1;
        out.push_back({f.origin, f.label.empty() ? f.name : f.label, i < 0 || dataSet_.column(i).isText()});
    }
    return out;
}

std::vector<std::string> THxViewMngr::fieldOrigins() const {
    std::vector<std::string> out;
    for (const FieldDef& f : fields_)
        if (!f.origin.empty()) out.push_back(f.origin);
    return out;
}

bool THxViewMngr::ChooseRecord(const std::string& keyField, const std::string& keyValue) {
    THxViewMngrDlg dlg(main_, &main_);
    dlg.setWindowTitle(QString::fromStdString(GetCaption()));
    dlg.setKey(keyField, keyValue);
    dlg.setViewKind(GetViewKind());
    if (main_.boundViewMngr() == this) main_.bindGrid(nullptr);
    dataSet_.close();
    dataSet_.open();
    dlg.setViewMngr(this);
    // Accepting the dialog is not enough: over an empty dataset there is no current row and the
    // result is false.
    return runEditor(dlg) == QDialog::Accepted && dataSet_.hasCurrent();
}

// Does not reopen anything. The new order takes effect when workerSelectSql or ApplyFilter next
// composes the SELECT, and the old record is forgotten, so that opening starts at the first row.
void THxViewMngr::SetOrderString(const std::string& text) {
    orderString_ = text;
    SaveCurrentRecord(true);
}

void THxViewMngr::SetColumnHints() {
    main_.gridHeader()->setToolTip(QString::fromUtf8(
        "Используйте Ctrl для быстрой смены\r\nнаправления и/или активации\r\nмногоколоночной сортировки"));
}

int THxViewMngr::runEditor(QDialog& editor) { return main_.runDialog(editor); }

// The returned function keeps a pointer to this manager, which must outlive the editor that calls
// it.
std::function<bool()> THxViewMngr::saveWith(std::function<void()> write) {
    return [this, write = std::move(write)] {
        try {
            write();
            return true;
        } catch (const std::exception& e) {
            main_.showException(e);
            return false;
        }
    };
}

void THxViewMngr::inWriteTransaction(const std::function<void(fbapi::Transaction&)>& fn) {
    fbapi::Transaction& tr = storage().writeTransaction();
    try {
        fn(tr);
        // Inside the try, so a failing commit is rolled back like a failing fn, and the caller
        // gets the original exception.
        storage().commit(tr);
    } catch (...) {
        storage().rollback(tr);
        throw;
    }
}

void THxViewMngr::executeWrite(const std::string& sql, const std::vector<fbapi::Value>& params) {
    inWriteTransaction([&](fbapi::Transaction& tr) {
        fbapi::Statement st = storage().statement(tr, sql);
        // Parameters are numbered from 0, in the order of the question marks in sql.
        for (std::size_t i = 0; i < params.size(); ++i) st.set(static_cast<int>(i), params[i]);
        st.execute(tr);
        // Closed here so that the statement is finished before inWriteTransaction commits.
        st.close();
    });
}

fbapi::Value THxViewMngr::readValue(const std::string& sql) {
    fbapi::Statement st = storage().statement(storage().readTransaction(), sql, "Select");
    st.execute(storage().readTransaction());
    // A missing row and a NULL in the first column give the same result; a caller that must tell
    // them apart needs another query.
    fbapi::Value v = st.fetch() ? st.value(0) : fbapi::Value::null();
    st.close();
    return v;
}

// Relies on the key already remembered: the caller sets it by rememberKey or SaveCurrentRecord
// before this, because the reopening loses the current row.
void THxViewMngr::reloadAt() {
    reopenBound();
    GotoSavedRecord();
}

// Runs the SELECT last given to the dataset; a changed filter or sort order is not picked up here.
void THxViewMngr::reopenBound() {
    const bool bound = main_.boundViewMngr() == this;
    // The same rows in the same order: the grid keeps its sort markers.
    std::vector<SortMarker> markers;
    // Copied before the grid is unbound and put back after it is bound again.
    if (bound) markers = main_.gridHeader()->markers();
    if (bound) main_.bindGrid(nullptr);
    dataSet_.close();
    dataSet_.open();
    if (bound) {
        main_.bindGrid(this);
        main_.gridHeader()->setMarkers(markers);
    }
}

}  // namespace corvane
