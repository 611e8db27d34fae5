#pragma once
// The grid's model: the visible fields of one view's dataset, rows read as the
// grid asks for them (canFetchMore/fetchMore), values shown as the views show
// them (date-times "dd.mm.yyyy hh:mm", decimals with their places), check box
// fields and the row colours a view gives.
#include "corvane/app/views/field_def.h"
#include "fbapi/value.h"

#include <QAbstractTableModel>
#include <QColor>

#include <exception>
#include <functional>
#include <optional>

namespace corvane {

class DataSet;

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int OriginRole = Qt::UserRole + 1;     // header: the field's origin
    static constexpr int FieldNameRole = Qt::UserRole + 2;  // header: the field's name
    static constexpr int SortRole = Qt::UserRole + 3;       // cell: the value to sort by (numbers as numbers)

    using RowColour = std::function<std::optional<QColor>(DataSet&, int row)>;

    explicit TableModel(QObject* parent = nullptr);

    // Binds the model to a dataset (nullptr unbinds). The dataset outlives the binding.
    void bind(DataSet* dataSet, const FieldDefs* fields, RowColour colour = {});
    DataSet* dataSet() const { return dataSet_; }
    // Told once per binding when a row cannot be read while the grid paints; the
    // cell then shows nothing, since no exception may leave a paint event.
    void setReadErrorHandler(std::function<void(const std::exception&)> handler) { readError_ = std::move(handler); }
    // Rows read on each fetchMore.
    void setFetchRows(int rows) { fetchRows_ = rows; }

    const FieldDef* fieldAt(int column) const;
    int columnOf(const std::string& fieldName) const;  // -1 when not shown

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads the rest of the rows (Ctrl+End goes to the very last row).
    void fetchAllRows();

    // The dataset changed under the model (a record written, a reopen).
    void reload();
    // Shows the rows the dataset has read since (an export reads them all), keeping the grid's
    // selection and current row; rows that went make it a reload.
    void showFetchedRows();

    static QString displayText(const fbapi::Value& v);

private:
    QVariant cellData(const QModelIndex& index, int role) const;

    DataSet* dataSet_ = nullptr;
    const FieldDefs* fields_ = nullptr;
    std::vector<int> visible_;    // field position per grid column
    std::vector<int> dataIndex_;  // dataset column per grid column
    RowColour colour_;
    std::function<void(const std::exception&)> readError_;
    mutable bool readErrorTold_ = false;
    int fetchRows_ = 256;
    int rows_ = 0;
};

}  // namespace corvane
