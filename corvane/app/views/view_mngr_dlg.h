#pragma once
// The record chooser: the rows of one view over that view manager's own
// dataset; OK (or a double click) leaves the chosen row current.
#include <QDialog>

#include <string>

class QAction;
class QSortFilterProxyModel;
class QTableView;

namespace corvane {

class MainWindow;
class MultiSortHeader;
class TableModel;
class THxViewMngr;

class THxViewMngrDlg : public QDialog {
    Q_OBJECT
public:
    THxViewMngrDlg(MainWindow& main, QWidget* owner);
    ~THxViewMngrDlg() override;

    void setKey(const std::string& field, const std::string& value);
    void setViewKind(int kind) { viewKind_ = kind; }
    // Binds the grid to the manager's (open) dataset and stands on the key.
    void setViewMngr(THxViewMngr* mngr);

    QTableView* Grid;
    QAction* acFind;

    void acFindExecute();
    // Searches the current column for a text from the current row on; true when found.
    bool findText(const QString& text);

    // Takes the grid's current row as the dataset's current record.
    void accept() override;
    // The rows in the dataset's order (the grid shows them through the titles' sort).
    TableModel& rows() { return *model_; }

private:
    void savePlacement();

    MainWindow& main_;
    TableModel* model_;
    // The titles sort the rows shown here (Ctrl adds columns); the view's own order stays.
    MultiSortHeader* header_;
    QSortFilterProxyModel* sorted_;
    void sortRows();
    THxViewMngr* mngr_ = nullptr;
    std::string keyField_;
    std::string keyValue_;
    int viewKind_ = 0;
};

}  // namespace corvane
