// The main window's side of the views: the grid and its model, the view
// manager cache, the busy state, the record count and the error helper.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/firebird_error_text.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/error_dialog.h"
#include "corvane/app/main_window.h"
#include "corvane/app/message_boxes.h"
#include "corvane/app/order_commands.h"
#include "corvane/app/views/column_fit.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/thread_data_set.h"
#include "corvane/app/views/view_mngr.h"

#include "fbapi/error.h"
#include "fbapi/statement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <fstream>
#include <set>

namespace corvane {

namespace {
// Connects the view managers to the single grid that shows them, and provides the window's helpers
// for status text, dialogs and errors. getViewMngr creates managers on demand, openViewAsync posts
// one to the worker, and bindGrid makes an open one bound_, which the layout, selection and count
// code relies on. A layout has to be saved while bound_ is still set and restored after the
// binding. Click and key handlers run inside guarded, which hands exceptions to
// applicationException, and that reports them through runDialog or messages_.
constexpr const char* kCountHint = "Кол-во записей: (кликнуть для извлечения)";
}

// The order matters: setModel gives the grid a new selection model, so the currentRowChanged
// connection has to come after it or it would listen to an object no longer in use.
void MainWindow::buildGrid() {
    grid_ = new QTableView(this);
    grid_->setObjectName("Grid");
    header_ = new MultiSortHeader(grid_);
    grid_->setHorizontalHeader(header_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    model_ = new TableModel(this);
    model_->setReadErrorHandler([this](const std::exception& e) {
        if (module_) module_->logException(e);
    });
    grid_->setModel(model_);
    setCentralWidget(grid_);
    grid_->installEventFilter(this);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Keeps the data set's current record on the grid's current row, which is what
                // editCurrent relies on.
                if (bound_ && current.isValid()) bound_->GetDataSet().setCurrent(current.row());
            });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        guarded([&] {
            if (!index.isValid()) return;
            // A handler set through setGridDblClick replaces editing until restoreGridDblClick
            // clears it.
            if (dblClick_)
                dblClick_(index.row());
            else
                editCurrent();
        });
    });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        guarded([&] {
            const FieldDef* f = model_->fieldAt(index.column());
            if (cellClick_ && index.isValid() && f) cellClick_(index.row(), f->name);
        });
    });
    // Pressed comes before the click changes the markers.
    connect(header_, &QHeaderView::sectionPressed, this, [this] { guarded([this] { titleClicked(); }); });
    connect(header_, &MultiSortHeader::sortChanged, this, [this] { guarded([this] { applySort(); }); });
}

void MainWindow::editCurrent() {
    if (THxViewMngr* m = currentViewMngr(); m && m->GetDataSet().hasCurrent()) m->EditCurrent();
}

void MainWindow::insertNew() {
    if (THxViewMngr* m = currentViewMngr()) m->InsertNew();
}

// Returns the cached manager of a kind or creates it on first use; null means that CreateViewMngr
// knows no such kind. viewMngrs_ owns the managers, so callers keep plain pointers and must not
// delete them. Kinds are compared by their low byte.
THxViewMngr* MainWindow::getViewMngr(int kind) {
    for (const auto& m : viewMngrs_)
        if (static_cast<unsigned char>(m->GetViewKind()) == static_cast<unsigned char>(kind)) return m.get();
    auto created = CreateViewMngr(kind, *this);
    if (!created) return nullptr;
    viewMngrs_.push_back(std::move(created));
    return viewMngrs_.back().get();
}

// Null without a module or with a view number outside 0 to 6, so callers have to test the result.
// The first call for a view may create its manager.
THxViewMngr* MainWindow::currentViewMngr() {
    if (!module_) return nullptr;
    const int kind = module_->currentView();
    return kind >= 0 && kind <= 6 ? getViewMngr(kind) : nullptr;
}

// bound_ is set just for a manager whose data set is open; null or a closed one empties the grid
// and clears the sort markers. Code that reads rows through the grid tests bound_ first.
void MainWindow::bindGrid(THxViewMngr* mngr) {
    bound_ = mngr && mngr->GetDataSet().isOpen() ? mngr : nullptr;
    if (!bound_) {
        model_->bind(nullptr, nullptr);
        header_->setMarkers({});
        return;
    }
    // Set before the binding, so that the first rows are already read in portions of this size.
    model_->setFetchRows(bound_->GetDataSet().limitedBuffer() ? 100 : 256);
    model_->bind(&bound_->GetDataSet(), &bound_->fields(), bound_->rowColour());
    // A stored layout (restored after the binding) overrides these.
    fitColumnsToContent(*grid_);
    syncGridToCurrent();
}

// The order is essential: saveGridLayout does nothing once bound_ is null, and the model has to
// let go of the data set before it is closed.
void MainWindow::closeViewData() {
    if (bound_) saveGridLayout(bound_->GetTableName());  // the view reopens with it
    bindGrid(nullptr);
    for (const auto& m : viewMngrs_) m->GetDataSet().close();
}

// While a hold lives the views stay closed, since openViewAsync drops requests when the data is
// held. It is a counter, so holds may nest. Ending the last one reopens nothing; that is left to
// the code that took it.
MainWindow::ViewDataHold::ViewDataHold(MainWindow& window) : window_(window) {
    ++window_.viewDataHolds_;
    window_.closeViewData();
}

MainWindow::ViewDataHold::~ViewDataHold() { --window_.viewDataHolds_; }

// Moves the grid to the data set's current record, the opposite direction to the currentRowChanged
// handler. The model is reloaded first if its row count differs from what was fetched, as the
// index might otherwise lie beyond its rows.
void MainWindow::syncGridToCurrent() {
    if (!bound_) return;
    DataSet& ds = bound_->GetDataSet();
    if (model_->rowCount() != ds.fetchedCount()) model_->reload();
    if (!ds.hasCurrent()) return;
    // Keeps the user's column; with no current cell the column is -1 and becomes 0.
    const QModelIndex at = model_->index(ds.current(), std::max(0, grid_->currentIndex().column()));
    grid_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(at);
}

// Layout keys: "Columns" lists field names in shown order with widths, a
// hidden column marked ("NAME:120,CODE:80:h,..."), "Sort" the markers
// ("ORIGIN:marker:index;...").
void MainWindow::saveGridLayout(const std::string& table) {
    if (!module_ || table.empty() || !bound_) return;
    writeGridLayout(table + "_ColumnsLayout");
}

// Takes the full section name, so that titleClicked can store a second copy beside the normal
// layout. It walks the columns in shown order, and that order alone records their positions.
void MainWindow::writeGridLayout(const std::string& section) {
    IniFile& ini = module_->settings();
    QHeaderView* h = grid_->horizontalHeader();
    // Widths of a grid without rows fit only its titles: kept as 0, so the
    // columns fit the data when rows arrive (order and hidden columns are kept).
    const bool withWidths = model_->rowCount() > 0;
    std::string columns;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        const FieldDef* f = model_->fieldAt(logical);
        if (!f) continue;
        if (!columns.empty()) columns += ",";
        // NAME 120 wide followed by a hidden CODE gives "NAME:120,CODE:0:h"; without rows it is
        // "NAME:0,CODE:0:h".
        columns += f->name + ":" + std::to_string(withWidths ? h->sectionSize(logical) : 0);
        if (h->isSectionHidden(logical)) columns += ":h";
    }
    ini.write(section, "Columns", columns);
    std::string sort;
    for (const auto& m : header_->markers()) {
        if (!sort.empty()) sort += ";";
        sort += m.origin + ":" + std::to_string(m.marker) + ":" + std::to_string(m.index);
    }
    ini.write(section, "Sort", sort);
}

// Has to run after bindGrid, as names are matched against the bound model's columns. With withSort
// false the markers are cleared, not left as they were.
void MainWindow::restoreGridLayout(const std::string& table, bool withSort) {
    if (!module_ || table.empty() || !bound_) return;
    IniFile& ini = module_->settings();
    const std::string section = table + "_ColumnsLayout";
    QHeaderView* h = grid_->horizontalHeader();
    const QString columns = QString::fromStdString(ini.readString(section, "Columns"));
    int visual = 0;
    for (const QString& item : columns.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(':');
        const int logical = model_->columnOf(parts[0].toStdString());
        if (logical < 0) continue;
        // visual advances just for names the model knows, so a column that has since gone leaves
        // no gap, and columns absent from the list end up behind the listed ones. With columns
        // NAME, CODE and a stored "OLD:50,CODE:80", OLD is skipped and CODE moves to position 0.
        h->moveSection(h->visualIndex(logical), visual++);
        const int width = parts.size() > 1 ? parts[1].toInt() : 0;
        const bool hidden = parts.size() > 2 && parts[2] == "h";
        // A hidden section reports size 0; its width before hiding is kept by the header.
        if (width > 0) h->resizeSection(logical, width);
        h->setSectionHidden(logical, hidden);
    }
    header_->setMarkers(withSort ? readSortMarkers(section) : std::vector<SortMarker>{});
}

// Entries that do not fit are dropped one by one and the rest are kept. With ITEMS.TITLE among the
// origins, "ITEMS.TITLE:2:1;OTHER:1:2" yields one marker with value 2 and index 1.
std::vector<SortMarker> MainWindow::readSortMarkers(const std::string& section) {
    // Only markers of the grid's own columns: a hand-edited origin never reaches an ORDER BY.
    std::set<std::string> origins;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (const FieldDef* f = model_->fieldAt(c); f && !f->origin.empty()) origins.insert(f->origin);
    std::vector<SortMarker> markers;
    const QString text = QString::fromStdString(module_->settings().readString(section, "Sort"));
    for (const QString& item : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(':');
        if (parts.size() != 3 || !origins.count(parts[0].toStdString())) continue;
        const int marker = parts[1].toInt();
        // toInt gives 0 for text that is no number, so a garbled marker fails this test, while a
        // garbled index is taken as 0.
        if (marker == 1 || marker == 2) markers.push_back({parts[0].toStdString(), marker, parts[2].toInt()});
    }
    return markers;
}

void MainWindow::deactivateShownView() {
    if (shownView_ < 0) return;
    const int kind = shownView_;
    // Cleared before Deactivate, so a second call returns at once even if the first one failed.
    shownView_ = -1;
    // The program is ending: a failure here must not stop it.
    try {
        if (THxViewMngr* m = getViewMngr(kind)) m->Deactivate();
    } catch (const std::exception& e) {
        if (module_) module_->logException(e);
    }
}

// The set gives row numbers in ascending order without repeats, whatever order the user selected
// them in. Without a bound view the result is empty.
std::vector<int> MainWindow::selectedRows() const {
    std::set<int> rows;
    if (bound_)
        for (const QModelIndex& i : grid_->selectionModel()->selectedRows()) rows.insert(i.row());
    return {rows.begin(), rows.end()};
}

void MainWindow::setGridDblClick(std::function<void(int)> handler) { dblClick_ = std::move(handler); }
void MainWindow::restoreGridDblClick() { dblClick_ = nullptr; }
void MainWindow::setGridCellClick(std::function<void(int, const std::string&)> handler) {
    cellClick_ = std::move(handler);
}

// Called with false when an open starts and with true when it ends. Menu, toolbars, grid, busy_
// and the progress bar change together, so a path that skips the second call would leave the
// window locked.
void MainWindow::setControlsEnabled(bool enabled) {
    menuBar()->setEnabled(enabled);
    mainToolbar_->setEnabled(enabled);
    dataToolbar_->setEnabled(enabled);
    grid_->setEnabled(enabled);
    busy_ = enabled ? bsIdle : bsOpening;
    progress_->setVisible(!enabled);
    if (sqlLogging_ && module_)
        module_->writeLog(enabled ? "****** Stop open dataset" : "****** Start open dataset", LogError);
}

// While a tip is showing the text is just stored; event() puts it on the panel when the tip goes
// away. statusText() returns this stored text, not the tip.
void MainWindow::setStatusText(const std::string& text) {
    statusText_ = QString::fromStdString(text);
    if (statusTip_.isEmpty()) statusPanel_->setText(statusText_);
}
std::string MainWindow::statusText() const { return statusText_.toStdString(); }

bool MainWindow::event(QEvent* event) {
    // Qt's own way paints the tip as the status bar's message and hides panel 0, which a later
    // showing of the bar brings back under the tip (a rebuild's result text ending with the mouse
    // on a button): one label shows one text.
    if (event->type() == QEvent::StatusTip) {
        statusTip_ = static_cast<QStatusTipEvent*>(event)->tip();
        statusPanel_->setText(statusTip_.isEmpty() ? statusText_ : statusTip_);
        return true;
    }
    return QMainWindow::event(event);
}
std::string MainWindow::recordCountText() const { return countPanel_->text().toStdString(); }

// Gives -1 when nothing can be counted, which showRecordCount turns into the error text. The table
// name is merely tested for being empty; what is counted is the current view's own query.
long long MainWindow::getRecordCount(const std::string& table) {
    THxViewMngr* m = currentViewMngr();
    if (table.empty() || !m || !storage_.connected() || !bound_) return -1;
    std::string sql = "SELECT COUNT(*) FROM(" + m->GetSelectSQL();
    // The condition is added while the filter is on, so the number matches the shown rows: the
    // statement becomes SELECT COUNT(*) FROM(query where condition).
    if (m->Filtered && !m->FilterCriteras.empty()) sql += " where " + m->FilterCriteras;
    sql += ")";
    fbapi::Statement st = storage_.statement(storage_.readTransaction(), sql, "Count");
    st.execute(storage_.readTransaction());
    const long long n = st.fetch() ? st.getInt64(0) : -1;
    st.close();
    return n;
}

// An empty name runs no query and puts the clickable hint back, which is how other code discards
// an outdated count. Any other name starts the count and blocks until it is done.
void MainWindow::showRecordCount(const std::string& table) {
    if (table.empty()) {
        countPanel_->setText(kCountHint);
        return;
    }
    if (!currentViewMngr()) {
        countPanel_->setText("Кол-во записей: ошибка!");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    long long n = -1;
    try {
        n = getRecordCount(table);
    } catch (...) {
        // Override cursors stack, so each one set needs its restore; without this the wait cursor
        // would stay after a failed query.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    countPanel_->setText(n < 0 ? QString("Кол-во записей: ошибка!") : "Кол-во записей: " + QString::number(n));
}

// Tooltips are handled first, because countPanel_ is watched for clicks as well. Returning true
// stops the event there, false lets the watched widget handle it.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip &&
        (watched == statusBar() || watched == statusPanel_ || watched == countPanel_ || watched == progress_))
        return statusBarToolTip(event);
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The grid's own Ctrl+End stops at the last row read so far.
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier))
            guarded([this] { model_->fetchAllRows(); });
        // With incremental search off, typing does not look up the column's values.
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        return typing && !incSearch_;
    }
    if (watched == countPanel_ && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] {
            THxViewMngr* m = currentViewMngr();
            // Without a current view the "-" stands in for a table name: being non-empty, it gets
            // past the hint and leads to the error text.
            showRecordCount(m ? m->GetTableName() : std::string("-"));
        });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::logSql(const std::string& what, const std::string& sql) {
    if (!sqlLogging_ || !module_) return;
    const std::string text = what + ": " + sql;
    module_->writeLogLines(text);
    // The lock keeps lines from different threads from mixing in the file, which is opened for
    // appending and closed again with each statement.
    std::lock_guard lock(sqlLogMutex_);
    std::ofstream(sqlLogFile_, std::ios::app) << formatDateTime(nowLocal()) << " CORVANE " << text << "\n";
}

// Judges the catalogue by its SUPPLIERS rows. Without a connection it answers false, so an
// unreachable database is not taken for an empty one.
bool MainWindow::isCatalogueEmpty() {
    module_->writeLog("Проверка базы на наличие данных", LogStart);
    if (!storage_.connected()) return false;
    fbapi::Statement st = storage_.statement(storage_.readTransaction(), "select count(id) from SUPPLIERS", "Select");
    st.execute(storage_.readTransaction());
    const long long n = st.fetch() ? st.getInt64(0) : 0;
    st.close();
    module_->writeLog("Кол-во записей в таблице поставщиков " + std::to_string(n), LogInfo);
    return n <= 0;
}

// A request is silently dropped without a connection, manager or worker, or while a ViewDataHold
// is alive. The caller gets no sign of it and must not count on the view opening.
void MainWindow::openViewAsync(THxViewMngr* mngr) {
    if (storage_.connected() && mngr && worker_ && !viewDataHeld()) worker_->PostOpen(mngr);
}

namespace {
// Only the engine's failures get a Russian headline: an export's "No such file or directory"
// is no missing database. A procedure's own exception (the database's text, in Russian) is
// its headline.
std::string engineHeadline(const std::exception& e) {
    const auto* engine = dynamic_cast<const fbapi::Error*>(&e);
    if (!engine) return {};
    // The exception's own text is the third line, so fewer than three lines fall through to the
    // general headline. A leading dash goes: "-Нет остатка" becomes "Нет остатка".
    if (engine->gdscode() == isc_except && engine->lines().size() >= 3) {
        std::string text = engine->lines()[2];
        if (!text.empty() && text.front() == '-') text.erase(0, 1);
        if (!text.empty()) return text;
    }
    return firebirdHeadline(e.what());
}
}  // namespace

void MainWindow::showException(const std::exception& e) { applicationException(e); }

// An empty headline means that the error is not the engine's, and its own text is used instead.
// With no module, or nobody to answer a dialog, the error goes to messages_ with headline and
// details in one text; otherwise the details are logged before the dialog opens.
void MainWindow::applicationException(const std::exception& e) {
    const std::string headline = engineHeadline(e);
    if (!module_ || (!dialogRunner && !messages_.interactive())) {
        if (module_) module_->logException(e);
        messages_.show(headline.empty() ? std::string(e.what()) : headline + "\r\n\r\n" + e.what(),
                       MessageIcon::Error);
        return;
    }
    const auto lines = LogFile::exceptionLines(e);
    module_->log().logExceptionDetails(exceptionClassName(e), lines);
    TShowErrorDlg dialog(this, module_->log().fileName(), module_->settingsFileName(), [this] { terminateProgram(); });
    dialog.setDetails(lines);
    // Firebird's English stays in the details, below the Russian headline.
    dialog.setErrorText(headline.empty() ? std::string(e.what()) : headline);
    runDialog(dialog);
}

void MainWindow::terminateProgram() {
    // Set before close(), so that runDialog already refuses any dialog the closing might ask for.
    if (module_) module_->closing = true;
    close();
    QApplication::quit();
}

// Wraps code called from Qt's signals and events, since an exception must not travel through Qt's
// event loop. What is not a std::exception is reported as an unknown error.
void MainWindow::guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        applicationException(e);
    } catch (...) {
        applicationException(Error("Неизвестная ошибка"));
    }
}

void MainWindow::centreWhileHidden(QDialog& dialog) const {
    // Before the window is shown (the first start's settings, the optimisation at start) a
    // dialog stands in the middle of the screen, not over the hidden window's place; one that
    // placed itself stays where it is.
    if (isVisible() || dialog.testAttribute(Qt::WA_Moved)) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // A dialog not yet shown may have no final size, so its size hint is used unless it was
    // resized explicitly. On an available area of 1000 by 800, a 400 by 200 dialog goes to about
    // 300, 300.
    QRect frame(QPoint(), dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint());
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

// Dialogs go through here so that dialogRunner can answer in the user's place. It is asked before
// the closing test, so it still gets dialogs after the session has ended.
int MainWindow::runDialog(QDialog& dialog) {
    centreWhileHidden(dialog);
    if (dialogRunner) return dialogRunner(dialog);
    // Once the session ends no dialog opens: its loop would outlive the program's.
    if (module_ && module_->closing) return QDialog::Rejected;
    return dialog.exec();
}

// questionRunner comes first; with nobody to ask the answer is No, so callers have to make No the
// choice that suits an unattended run.
int MainWindow::askYesNoCancel(const std::string& text) {
    if (questionRunner) return questionRunner(text);
    if (!messages_.interactive()) return QMessageBox::No;
    return makeMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        ->exec();
}

// A handler set in rebuildResult takes the place of the order command's own start; the two do not
// both run.
void MainWindow::startRebuildResult() {
    if (rebuildResult) {
        rebuildResult();
        return;
    }
    orderCommands_->startRebuildResult();
}

}  // namespace corvane
