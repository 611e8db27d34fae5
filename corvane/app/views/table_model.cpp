/*
 * Presents a DataSet to Qt views as a flat table. bind chooses the visible fields and maps each
 * grid column to a field definition and a dataset column; data and headerData then work through
 * those maps. Rows arrive in batches: the dataset fetches first, then the model announces the new
 * rows and raises rows_. Change rows_ only within a model reset or row insertion, or the views
 * lose track of the count.
 */
#include "corvane/app/views/table_model.h"

#include "corvane/app/views/data_set.h"

#include <cstdio>

namespace corvane {

// The first match wins. The pointer leads into the caller's vector and is valid as long as that
// vector is unchanged.
const FieldDef* findByOrigin(const FieldDefs& fields, const std::string& origin) {
    for (const auto& f : fields)
        if (f.origin == origin) return &f;
    return nullptr;
}

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Both pointers are kept, not copied, so the dataset and the field list must outlive the binding.
// A null for either gives a table without columns.
void TableModel::bind(DataSet* dataSet, const FieldDefs* fields, RowColour colour) {
    beginResetModel();
    dataSet_ = dataSet;
    fields_ = fields;
    colour_ = std::move(colour);
    visible_.clear();
    dataIndex_.clear();
    if (dataSet_ && fields_) {
        for (std::size_t i = 0; i < fields_->size(); ++i) {
            const FieldDef& f = (*fields_)[i];
            if (!f.visible) continue;
            // visible_ and dataIndex_ grow together and share the grid column as index. If the
            // first of three fields is hidden, visible_ is {1, 2} and grid column 0 shows field 1.
            visible_.push_back(static_cast<int>(i));
            dataIndex_.push_back(dataSet_->fieldIndex(f.name));
        }
    }
    rows_ = dataSet_ && dataSet_->isOpen() ? dataSet_->fetchedCount() : 0;
    // Each binding or reload may report one read error anew.
    readErrorTold_ = false;
    endResetModel();
}

// colour_ is copied into the by-value parameter, so bind can clear its state and move the copy
// back.
void TableModel::reload() { bind(dataSet_, fields_, colour_); }

// Catches up with rows fetched directly on the dataset. Going from 50 to 80 inserts rows 50 to 79
// and keeps the view's state; a smaller count means other contents and forces a full reset.
void TableModel::showFetchedRows() {
    const int after = dataSet_ && dataSet_->isOpen() ? dataSet_->fetchedCount() : 0;
    if (after < rows_) {
        reload();
    } else if (after > rows_) {
        beginInsertRows({}, rows_, after - 1);
        rows_ = after;
        endInsertRows();
    }
}

const FieldDef* TableModel::fieldAt(int column) const {
    if (!fields_ || column < 0 || column >= static_cast<int>(visible_.size())) return nullptr;
    return &(*fields_)[static_cast<std::size_t>(visible_[static_cast<std::size_t>(column)])];
}

int TableModel::columnOf(const std::string& fieldName) const {
    // visible_ is filled only while fields_ is set, so fieldAt cannot return null for these
    // columns.
    for (int c = 0; c < static_cast<int>(visible_.size()); ++c)
        if (fieldAt(c)->name == fieldName) return c;
    return -1;
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

QString TableModel::displayText(const fbapi::Value& v) {
    using K = fbapi::Value::Kind;
    switch (v.kind()) {
        case K::Null: return {};
        case K::Timestamp: {
            const auto ts = v.asTimestamp();
            // The remainders hold each part to its printed width, so the text is 16 characters and
            // fits the buffer. Seconds are left out.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d", ts.date.day % 100, ts.date.month % 100,
                          ts.date.year % 10000, ts.time.hour % 100, ts.time.minute % 100);
            return QString::fromLatin1(buf);
        }
        case K::Date: {
            const auto d = v.asDate();
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day % 100, d.month % 100, d.year % 10000);
            return QString::fromLatin1(buf);
        }
        case K::Time: {
            const auto t = v.asTime();
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
            return QString::fromLatin1(buf);
        }
        default: return QString::fromStdString(v.asText());
    }
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // A dataset closed under a bound grid has no rows to show.
    if (!dataSet_ || !dataSet_->isOpen() || !index.isValid() || index.row() >= rows_ ||
        index.row() >= dataSet_->fetchedCount())
        return {};
    // A failed read must not throw into the view's painting code, so the cell is shown empty
    // instead.
    try {
        return cellData(index, role);
    } catch (const std::exception& e) {
        if (!readErrorTold_ && readError_) {
            // Set before the handler runs: if the handler causes a repaint, the failing cells do
            // not report again.
            readErrorTold_ = true;
            readError_(e);
        }
        return {};
    }
}

QVariant TableModel::cellData(const QModelIndex& index, int role) const {
    const int field = dataIndex_[static_cast<std::size_t>(index.column())];
    const FieldDef* def = fieldAt(index.column());
    // The colour belongs to the row and is answered before the field check, so a column missing
    // from the dataset is still coloured.
    if (role == Qt::BackgroundRole) {
        if (!colour_) return {};
        const auto c = colour_(*dataSet_, index.row());
        return c ? QVariant(*c) : QVariant();
    }
    if (field < 0) return {};
    const fbapi::Value& v = dataSet_->value(index.row(), field);
    // Numbers are returned as doubles so that 9 sorts before 10; as text, "10" would come first.
    if (role == SortRole) {
        if (v.isNull()) return {};
        if (v.kind() == fbapi::Value::Kind::Int || v.kind() == fbapi::Value::Kind::Double) return v.asDouble();
        return QString::fromStdString(v.asText());
    }
    // A check box column gives its state and no text, so "1" or "0" is not drawn beside the box.
    if (def->checkBox) {
        if (role == Qt::CheckStateRole) return v.asText() == "1" ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return displayText(v);
    if (role == Qt::TextAlignmentRole) {
        const auto k = v.kind();
        if (k == fbapi::Value::Kind::Int || k == fbapi::Value::Kind::Double)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    const FieldDef* def = fieldAt(section);
    if (!def) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(def->label.empty() ? def->name : def->label);
    // MultiSortHeader reads this role to learn which column a section sorts by.
    if (role == OriginRole) return QString::fromStdString(def->origin);
    if (role == FieldNameRole) return QString::fromStdString(def->name);
    return {};
}

// The table is flat, so a valid parent has no rows to fetch.
bool TableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataSet_ && dataSet_->isOpen() && !dataSet_->allFetched();
}

// Loads the remaining rows in one step and announces them as a single insertion.
void TableModel::fetchAllRows() {
    if (!canFetchMore({})) return;
    const int before = dataSet_->fetchedCount();
    dataSet_->fetchAll();
    const int after = dataSet_->fetchedCount();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        rows_ = after;
        endInsertRows();
    }
}

void TableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const int before = dataSet_->fetchedCount();
    // Until rows_ is raised below, data still answers for the old count, so the fetched rows stay
    // out of sight until they are announced.
    dataSet_->fetchMore(fetchRows_);
    const int after = dataSet_->fetchedCount();
    // A fetch may bring nothing, and beginInsertRows must not be given an empty range.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        rows_ = after;
        endInsertRows();
    }
}

}  // namespace corvane
