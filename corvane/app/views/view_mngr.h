#pragma once
// The base of the seven view managers: each owns one view's dataset and field
// list, knows its caption, table and base SELECT, keeps its filter and sort
// order (stored per caption in the settings file) and carries its editor.
#include "corvane/app/core/filter_condition.h"
#include "corvane/app/views/data_set.h"
#include "corvane/app/views/field_def.h"
#include "corvane/app/views/table_model.h"

#include "fbapi/value.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace fbapi {
class Transaction;
}

namespace corvane {

class MainWindow;
class AppModule;
class StorageDatabase;
class THxObjectEditor;

// View kinds: the Tag of the main window's view actions.
enum ViewKind { vkSuppliers = 0, vkPublishers, vkSynonyms, vkDiscounts, vkItems, vkOrders, vkPreorder };

// GetSelectSQL, then " WHERE " + where when it is not empty, then " ORDER BY " + order when it is not empty.
std::string buildSelectSql(const std::string& base, const std::string& where, const std::string& order);

class THxViewMngr : public QObject {
    Q_OBJECT
public:
    explicit THxViewMngr(MainWindow& main);
    ~THxViewMngr() override;

    std::string FilterCriteras;
    bool Filtered = false;
    bool CanInsert = false;
    bool CanEdit = false;
    bool Inserting = false;
    const std::string& OrderString() const { return orderString_; }

    virtual std::string GetCaption() const = 0;
    virtual int GetViewKind() const = 0;
    virtual void EditRecord() {}
    virtual void AfterInsert();
    virtual std::string GetTableName() const { return {}; }
    virtual void Activate();
    virtual void Deactivate();
    virtual void Refresh();
    virtual DataSet& GetDataSet() { return dataSet_; }
    virtual std::string GetSelectSQL() const = 0;
    virtual void ApplyFilter(const std::string& filterText);
    virtual std::string GetDeleteAllSQL() const { return {}; }
    virtual void UpdateStatus();
    virtual void GotoSavedRecord();
    virtual void SaveCurrentRecord(bool forget);
    virtual bool CanDelete(int operation, std::string& message);
    // Row colours of the grid; none by default.
    virtual TableModel::RowColour rowColour() { return {}; }

    // Reads Filtered, FilterCriteras and (for a filtered view) OrderString; the factory calls it.
    void loadStoredState();
    void EditCurrent();
    void InsertNew();
    // Deletes the dataset's rows by their key fields, each deletion committed at once, and reads
    // the dataset again on the row after them.
    void DeleteRows(const std::vector<int>& rows);
    // What the filter may name: the visible fields with an origin (text unless the open dataset says otherwise).
    FilterFields filterFields();
    std::vector<std::string> fieldOrigins() const;
    // Opens the record chooser over this view's dataset; true when OK chose a record.
    bool ChooseRecord(const std::string& keyField, const std::string& keyValue);
    void SetOrderString(const std::string& text);
    void SetColumnHints();

    // The worker's SELECT: filtered when Filtered is set and FilterCriteras is not empty.
    std::string workerSelectSql() const;
    const FieldDefs& fields() const { return fields_; }
    MainWindow& main() { return main_; }
    AppModule& module();
    StorageDatabase& storage();

protected:
    // Runs an editor modally through the main window (tests drive it there).
    int runEditor(QDialog& editor);
    // An editor's save: runs write when OK is accepted; a failure is reported and keeps the editor open.
    std::function<bool()> saveWith(std::function<void()> write);
    // Runs fn on the write transaction (started when needed) and commits; rolls back and raises on failure.
    void inWriteTransaction(const std::function<void(fbapi::Transaction&)>& fn);
    // Executes one statement on the write transaction and commits; rolls back and raises on failure.
    void executeWrite(const std::string& sql, const std::vector<fbapi::Value>& params);
    // Reads the first column of the first row on the read transaction (NULL when no row).
    fbapi::Value readValue(const std::string& sql);
    // After a write: read the dataset again and stand on the remembered record.
    void reloadAt();
    // Reads the dataset again under the grid, which keeps its sort markers.
    void reopenBound();
    void showGridUpdate();
    // The remembered record: the key fields' values as text, empty when none.
    virtual bool keyUsable(const std::vector<std::string>& key) const { return !key.empty(); }
    void rememberKey(std::vector<std::string> key) { savedKey_ = std::move(key); }
    const std::vector<std::string>& savedKey() const { return savedKey_; }
    std::vector<std::string> keyFields_;

    MainWindow& main_;
    DataSet dataSet_;
    FieldDefs fields_;

private:
    std::string orderString_;
    std::vector<std::string> savedKey_;
};

// The factory: kinds 0 to 6, nullptr for any other.
std::unique_ptr<THxViewMngr> CreateViewMngr(int kind, MainWindow& main);

// Values of editors and records.
std::string valueText(const fbapi::Value& v);
fbapi::Value textOrNull(const std::string& text);  // trimmed; empty gives NULL

}  // namespace corvane
