#pragma once
// The filter editor: a tree of conditions on the current view's fields (AND/OR
// groups, each item with NOT; a condition is a field, an operator and a value),
// the case option, filter files, the SQL text and applying without closing.
// It keeps its settings through callbacks and knows nothing of their owner.
#include "corvane/app/core/filter_condition.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace corvane {

class THxViewMngr;

class TFrmDbFilter : public QDialog {
    Q_OBJECT
public:
    TFrmDbFilter(QWidget* owner, std::string settingsFile);

    // The view's filterable fields: the visible ones that have an origin, titled by their labels.
    void SetDataSet(THxViewMngr& view);
    void setFields(FilterFields fields);
    const FilterFields& fields() const { return fields_; }

    std::string GetFilterText();
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);
    void SetCaseSensitive(bool on);
    bool caseSensitive() const;
    void FilterBySelection(bool caseSensitive, const std::string& label, const std::string& value);

    // The conditions as the editor shows them, and replacing them.
    Filter filter() const;
    void setFilter(const Filter& filter);

    std::function<void(TFrmDbFilter&, const std::string& text)> OnApply;
    std::function<void(const std::string& section, const std::string& key, const std::string& value)> OnWriteSetting;
    // Answers false when the key is missing.
    std::function<bool(const std::string& section, const std::string& key, std::string& value)> OnReadSetting;
    std::string MessageCaption;
    // A filter file the user opens or saves that cannot be read or written: the file and the reason.
    std::function<void(const std::string& text)> OnFileError;
    // Stand-ins for the file dialogs and the SQL text box (tests); empty file name: cancelled.
    std::function<std::string(bool save, const std::string& initialDir)> fileRunner;
    std::function<void(const std::string& text)> clauseRunner;

    // The buttons' work, callable without a click.
    void applyClicked();
    void showClauseClicked();
    // The box that shows the SQL text: several lines, to read and copy.
    std::unique_ptr<QDialog> makeClauseDialog(const std::string& text);
    void openFilterClicked();
    void saveFilterClicked();
    QPushButton* applyButton() const { return btnApply_; }
    QTreeWidget* tree() const { return tree_; }
    // Adds a condition (or a group) under the selected group, else under the root.
    QTreeWidgetItem* addCondition();
    QTreeWidgetItem* addGroup();
    void removeSelected();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* newItem(QTreeWidgetItem* parent, const FilterNode& node);
    FilterNode nodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* targetGroup() const;
    std::string initialDir() const;
    void rememberDir(const std::string& fileName);

    std::string settingsFile_;
    bool placed_ = false;  // the stored placement was applied
    FilterFields fields_;
    QTreeWidget* tree_ = nullptr;
    QCheckBox* cbCaseSens_ = nullptr;
    QToolButton* btnOpenFilter_ = nullptr;
    QToolButton* btnSaveFilter_ = nullptr;
    QToolButton* btnShowClause_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnApply_ = nullptr;
};

}  // namespace corvane
