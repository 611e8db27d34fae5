/*
 * Lets the user pick one record from a view manager's dataset, with sorting by titles and a text
 * search. Rows pass from the dataset through a table model and a sorting proxy to the grid, so a
 * grid row and a dataset row are different numbers and must be mapped in both directions. setKey
 * has to come before setViewMngr, which binds the dataset and stands on the key. Accepting writes
 * the grid's row back as the dataset's current one.
 */
#include "corvane/app/views/view_mngr_dlg.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/column_fit.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSizeGrip>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr const char* kSection = "THxViewMngrDlg";

// The rows in the order of the title markers: each marked column in its place, NULL first,
// numbers as numbers; rows alike keep the dataset's order.
class MarkerOrder : public QSortFilterProxyModel {
public:
    MarkerOrder(const MultiSortHeader& header, QObject* parent) : QSortFilterProxyModel(parent), header_(header) {}

protected:
    // The direction is settled here for each marker, so the proxy itself is always sorted
    // ascending. The first marker whose values differ decides, and later ones only break ties.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QAbstractItemModel* source = sourceModel();
        for (const auto& marker : header_.markers()) {
            int column = -1;
            for (int c = 0; c < source->columnCount() && column < 0; ++c)
                if (source->headerData(c, Qt::Horizontal, TableModel::OriginRole).toString().toStdString() ==
                    marker.origin)
                    column = c;
            // A marker whose origin matches no column of the model is skipped and the next one
            // decides.
            if (column < 0) continue;
            const QVariant a = source->index(left.row(), column).data(TableModel::SortRole);
            const QVariant b = source->index(right.row(), column).data(TableModel::SortRole);
            const int order = compare(a, b);
            // Marker 2 means descending: for 300 against 200 compare gives 1, so 300 goes first.
            // The reversal covers NULL too, which then comes last.
            if (order != 0) return marker.marker == 2 ? order > 0 : order < 0;
        }
        return left.row() < right.row();
    }

private:
    static int compare(const QVariant& a, const QVariant& b) {
        // An invalid value stands for NULL. NULL against a value gives 0 - 1 = -1, and two NULLs
        // give 0 and leave the decision to the next marker.
        if (!a.isValid() || !b.isValid()) return a.isValid() - b.isValid();
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return QString::localeAwareCompare(a.toString(), b.toString());
    }
    // Held by reference, so each comparison sees the current markers; the header must exist before
    // this model is built.
    const MultiSortHeader& header_;
};
}  // namespace

THxViewMngrDlg::THxViewMngrDlg(MainWindow& main, QWidget* owner) : QDialog(owner), main_(main) {
    setObjectName("THxViewMngrDlg");
    resize(668, 451);
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QToolBar(this);
    acFind = new QAction(QString::fromUtf8("Поиск..."), this);
    acFind->setToolTip(QString::fromUtf8("Поиск..."));
    acFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(acFind);
    toolbar->addAction(acFind);
    connect(acFind, &QAction::triggered, this, [this] { main_.guarded([this] { acFindExecute(); }); });
    layout->addWidget(toolbar);
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    header_ = new MultiSortHeader(Grid);
    header_->setSectionsMovable(false);
    Grid->setHorizontalHeader(header_);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->setTextElideMode(Qt::ElideRight);
    model_ = new TableModel(this);
    sorted_ = new MarkerOrder(*header_, this);
    sorted_->setSourceModel(model_);
    Grid->setModel(sorted_);
    connect(header_, &MultiSortHeader::sortChanged, this, [this] { main_.guarded([this] { sortRows(); }); });
    layout->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QString::fromUtf8("ОК"), this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click anywhere, titles included, takes the current row.
    connect(Grid, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &QDialog::accept);
    IniFile& ini = main_.module().settings();
    const auto w = ini.readInteger(kSection, "Width");
    const auto h = ini.readInteger(kSection, "Height");
    // A stored size counts only when both sides exceed 100; otherwise the default size set above
    // stays.
    if (w > 100 && h > 100) resize(static_cast<int>(w), static_cast<int>(h));
    if (ini.read(kSection, "Left")) move(static_cast<int>(ini.readInteger(kSection, "Left")),
                                         static_cast<int>(ini.readInteger(kSection, "Top")));
    // The finished signal comes after OK and Cancel alike, so the placement is kept either way.
    connect(this, &QDialog::finished, this, [this] { savePlacement(); });
}

THxViewMngrDlg::~THxViewMngrDlg() {
    // The dataset belongs to the view manager, so the model lets go of it before the base
    // destructor deletes the grid and the model as children.
    model_->bind(nullptr, nullptr);
}

void THxViewMngrDlg::savePlacement() {
    IniFile& ini = main_.module().settings();
    ini.writeInteger(kSection, "Left", x());
    ini.writeInteger(kSection, "Top", y());
    ini.writeInteger(kSection, "Width", width());
    ini.writeInteger(kSection, "Height", height());
}

void THxViewMngrDlg::setKey(const std::string& field, const std::string& value) {
    keyField_ = field;
    keyValue_ = value;
}

void THxViewMngrDlg::setViewMngr(THxViewMngr* mngr) {
    mngr_ = mngr;
    DataSet& ds = mngr->GetDataSet();
    // The suppliers' status shows as check boxes here too: the field list says so for every grid.
    model_->bind(&ds, &mngr->fields());
    if (ds.isOpen() && !ds.isEmpty() && !keyField_.empty()) {
        // When the key is not found, the first row becomes current, so a dataset with rows opens
        // with a selection.
        if (!ds.locate({keyField_}, {keyValue_})) ds.setCurrent(0);
    }
    model_->reload();
    fitColumnsToContent(*Grid);
    if (ds.hasCurrent()) {
        // The current number is a dataset row. Under a sort, dataset row 5 may stand at grid row
        // 0, hence the mapping before selecting and scrolling.
        const QModelIndex at = sorted_->mapFromSource(model_->index(ds.current(), 0));
        Grid->setCurrentIndex(at);
        Grid->selectRow(at.row());
        Grid->scrollTo(at);
    }
    acFind->setEnabled(ds.isOpen() && !ds.isEmpty());
}

// The buttons and double clicks reach this override although they are connected to
// QDialog::accept, because that slot is virtual. With no current cell the dataset's position is
// left alone.
void THxViewMngrDlg::accept() {
    if (mngr_) {
        const QModelIndex at = sorted_->mapToSource(Grid->currentIndex());
        if (at.isValid()) mngr_->GetDataSet().setCurrent(at.row());
    }
    QDialog::accept();
}

void THxViewMngrDlg::sortRows() {
    // The current cell is remembered as a model index, since its grid row changes with the sort;
    // it is mapped back afterwards.
    const QModelIndex current = sorted_->mapToSource(Grid->currentIndex());
    // Every row takes its place, not only those read so far.
    model_->fetchAllRows();
    // The proxy is always asked for column 0 ascending, and a repeated identical sort request may
    // do nothing. Invalidating makes it compare again under the new markers. Column -1 brings back
    // the dataset's order when no marker is left.
    sorted_->invalidate();
    sorted_->sort(header_->markers().empty() ? -1 : 0);
    if (current.isValid()) {
        const QModelIndex at = sorted_->mapFromSource(current);
        Grid->setCurrentIndex(at);
        Grid->scrollTo(at);
    }
}

bool THxViewMngrDlg::findText(const QString& text) {
    if (!mngr_ || text.isEmpty()) return false;
    const int column = Grid->currentIndex().isValid() ? Grid->currentIndex().column() : 0;
    const int start = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0;
    for (int row = start;; ++row) {
        // Rows are read on demand: with 100 loaded, reaching row 100 asks for more. The second
        // count check ends the search when the fetch adds nothing, and the search does not wrap to
        // the top.
        if (row >= sorted_->rowCount()) {
            if (!sorted_->canFetchMore({})) return false;
            sorted_->fetchMore({});
            if (row >= sorted_->rowCount()) return false;
        }
        const QModelIndex at = sorted_->index(row, column);
        if (sorted_->data(at, Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) {
            Grid->setCurrentIndex(at);
            Grid->scrollTo(at);
            return true;
        }
    }
}

void THxViewMngrDlg::acFindExecute() {
    // The method is public, so it can be called directly while the action is disabled for an empty
    // dataset.
    if (!acFind->isEnabled()) return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QString::fromUtf8("Поиск..."), QString::fromUtf8("Найти:"),
                                               QLineEdit::Normal, {}, &ok);
    if (ok) findText(text);
}

}  // namespace corvane
