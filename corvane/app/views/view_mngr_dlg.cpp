#include "corvane/app/views/view_mngr_dlg.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/column_fit.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSizeGrip>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr const char* kSection = "THxViewMngrDlg";
}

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
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->setTextElideMode(Qt::ElideRight);
    model_ = new TableModel(this);
    Grid->setModel(model_);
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
    if (w > 100 && h > 100) resize(static_cast<int>(w), static_cast<int>(h));
    if (ini.read(kSection, "Left")) move(static_cast<int>(ini.readInteger(kSection, "Left")),
                                         static_cast<int>(ini.readInteger(kSection, "Top")));
    connect(this, &QDialog::finished, this, [this] { savePlacement(); });
}

THxViewMngrDlg::~THxViewMngrDlg() {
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
        if (!ds.locate({keyField_}, {keyValue_})) ds.setCurrent(0);
    }
    model_->reload();
    fitColumnsToContent(*Grid);
    if (ds.hasCurrent()) {
        const QModelIndex at = model_->index(ds.current(), 0);
        Grid->setCurrentIndex(at);
        Grid->selectRow(ds.current());
        Grid->scrollTo(at);
    }
    acFind->setEnabled(ds.isOpen() && !ds.isEmpty());
}

void THxViewMngrDlg::accept() {
    if (mngr_) {
        const QModelIndex at = Grid->currentIndex();
        if (at.isValid()) mngr_->GetDataSet().setCurrent(at.row());
    }
    QDialog::accept();
}

bool THxViewMngrDlg::findText(const QString& text) {
    if (!mngr_ || text.isEmpty()) return false;
    const int column = Grid->currentIndex().isValid() ? Grid->currentIndex().column() : 0;
    const int start = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0;
    for (int row = start;; ++row) {
        if (row >= model_->rowCount()) {
            if (!model_->canFetchMore({})) return false;
            model_->fetchMore({});
            if (row >= model_->rowCount()) return false;
        }
        const QModelIndex at = model_->index(row, column);
        if (model_->data(at, Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) {
            Grid->setCurrentIndex(at);
            Grid->scrollTo(at);
            return true;
        }
    }
}

void THxViewMngrDlg::acFindExecute() {
    if (!acFind->isEnabled()) return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QString::fromUtf8("Поиск..."), QString::fromUtf8("Найти:"),
                                               QLineEdit::Normal, {}, &ok);
    if (ok) findText(text);
}

}  // namespace corvane
