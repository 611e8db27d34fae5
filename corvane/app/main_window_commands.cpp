// The main window's commands on the current view: their enabling rules,
// deleting, finding, refreshing, counting, cancelling a query, the log and the
// feedback page.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/message_boxes.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QUrl>

namespace corvane {

namespace {

// The maker's feedback page; the host is ours to choose.
constexpr const char* kFeedbackUrl = "https://www.velmar-soft.ru/feedback.x?product=Velmar";

bool kindIn(int kind, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

// The hourglass for the length of a scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

bool MainWindow::askQuestion(const std::string& text) {
    if (questionRunner) return questionRunner(text) == QMessageBox::Yes;
    if (!messages_.interactive()) return messages_.ask(text);
    auto box = makeMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

void MainWindow::updateCommands() {
    THxViewMngr* m = module_ ? currentViewMngr() : nullptr;
    const int kind = m ? m->GetViewKind() : -1;
    const bool open = bound_ && bound_ == m && bound_->GetDataSet().isOpen();
    const bool rows = open && !bound_->GetDataSet().isEmpty();
    const bool selected = rows && !grid_->selectionModel()->selectedRows().isEmpty();
    const bool idle = busy_ == bsIdle;
    auto set = [this](const char* name, bool on) {
        if (QAction* a = command(name)) a->setEnabled(on);
    };
    set("acEditInsert", m && m->CanInsert);
    set("acEditEdit", selected && m->CanEdit);
    set("acEditDelete", selected && kindIn(kind, {vkPublishers, vkSynonyms, vkDiscounts, vkOrders, vkPreorder}));
    set("acEditDeleteAll", rows && kindIn(kind, {vkPublishers, vkSynonyms, vkDiscounts, vkOrders}));
    set("acEditRebuild", kind == vkPreorder && idle);
    set("acFileExport", rows);
    set("acFilePrint", rows);
    set("acEditFind", rows);
    set("acDataRefresh", rows);
    bool bySelection = false;
    if (rows) {
        const QModelIndex at = grid_->currentIndex();
        const FieldDef* f = at.isValid() ? model_->fieldAt(at.column()) : nullptr;
        bySelection = f && f->filterable && !model_->data(at, Qt::DisplayRole).toString().isEmpty();
    }
    set("acViewFilterBySelected", bySelection);
    // While a dataset opens the data update waits, and the tray's exit with it; nor does the
    // tray's exit end a running update.
    set("acFileUpdateDirFromService", busy_ != bsOpening);
    if (auto* trayExit = findChild<QAction*>("acTrayExit")) trayExit->setEnabled(busy_ != bsOpening && !updateRunning_);
    if (QAction* apply = command("acViewFilterApply")) apply->setChecked(m && m->Filtered);
    // The ticks follow the bars (a bar hidden with the window stays ticked).
    command("acViewToolbarData")->setChecked(!dataToolbar_->isHidden());
    command("acViewToolbarMain")->setChecked(!mainToolbar_->isHidden());
    statusBarAction_->setChecked(!statusBar()->isHidden());
}

void MainWindow::deleteCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m || m != bound_) return;
    std::string message;
    if (!m->CanDelete(2, message)) {
        messages_.show(message, MessageIcon::Warning);
        return;
    }
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    if (!askQuestion(rows.size() == 1 ? "Удалить запись?" : "Удалить все выделенные записи?")) return;
    m->DeleteRows(rows);
    showRecordCount(m->GetTableName());
    if (m->GetViewKind() == vkOrders) module_->orderChanged = true;
    if (m->GetViewKind() == vkPublishers) {
        // The synonyms and discounts show publishers' names: read them again when next shown.
        for (int kind : {vkSynonyms, vkDiscounts})
            if (THxViewMngr* other = getViewMngr(kind)) other->GetDataSet().close();
    }
}

void MainWindow::deleteAllCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m) return;
    const std::string sql = m->GetDeleteAllSQL();
    if (sql.empty()) {
        messages_.show("Данная операция для текущего представления не доступна.", MessageIcon::Warning);
        return;
    }
    if (!askQuestion("Удалить все записи текущего предствления?")) return;
    WaitCursor wait;
    showRecordCount({});
    if (!storage_.connected()) return;
    fbapi::Transaction& tr = storage_.writeTransaction();
    try {
        fbapi::Statement st = storage_.statement(tr, sql);
        st.execute(tr);
        st.close();
        if (m->GetViewKind() == vkOrders) module_->orderChanged = true;
        storage_.commit(tr);
        showRecordCount(m->GetTableName());
        m->Refresh();
    } catch (const std::exception& e) {
        storage_.rollback(tr);
        showException(e);
    }
}

bool MainWindow::findNext(const std::string& text) {
    if (!bound_ || text.empty()) return false;
    const QString needle = QString::fromStdString(text);
    const int column = std::max(0, grid_->currentIndex().column());
    model_->fetchAllRows();
    const int rows = model_->rowCount();
    const int from = grid_->currentIndex().isValid() ? grid_->currentIndex().row() + 1 : 0;
    for (int i = 0; i < rows; ++i) {
        const int row = (from + i) % rows;
        const QModelIndex at = model_->index(row, column);
        if (!model_->data(at, Qt::DisplayRole).toString().contains(needle, Qt::CaseInsensitive)) continue;
        grid_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid_->scrollTo(at);
        return true;
    }
    return false;
}

void MainWindow::findCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m || m != bound_) return;
    const FieldDef* f = model_->fieldAt(std::max(0, grid_->currentIndex().column()));
    const std::string key = m->GetCaption() + "_" + (f ? f->name : std::string());
    IniFile& ini = module_->settings();

    QDialog dialog(this);
    dialog.setObjectName("FindDialog");
    dialog.setWindowTitle("Поиск");
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(new QLabel("Найти:", &dialog));
    auto* edit = new QLineEdit(QString::fromStdString(ini.readString("LastFindText", key)), &dialog);
    edit->setObjectName("FindText");
    edit->setMinimumWidth(220);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* next = buttons->addButton("Найти далее", QDialogButtonBox::ActionRole);
    next->setDefault(true);
    buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(next, &QPushButton::clicked, &dialog, [this, edit] {
        guarded([&] {
            if (!findNext(edit->text().toStdString()))
                messages_.show("Текст \"" + edit->text().toStdString() + "\" не найден", MessageIcon::Information);
        });
    });
    runDialog(dialog);
    ini.write("LastFindText", key, edit->text().toStdString());
}

void MainWindow::refreshCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m || !storage_.connected() || !m->GetDataSet().isOpen()) return;
    m->SaveCurrentRecord(false);
    if (bound_ == m) bindGrid(nullptr);
    m->GetDataSet().close();
    openViewAsync(m);
}

void MainWindow::countCommand() {
    THxViewMngr* m = currentViewMngr();
    showRecordCount(m ? m->GetTableName() : std::string("-"));
}

void MainWindow::cancelQueryCommand() {
    // Firebird 3 stops the statement running on the attachment at once (from any thread).
    if (!storage_.connected()) {
        messages_.show("Невозможно отменить отперацию!", MessageIcon::Error);
        return;
    }
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    try {
        storage_.database().cancelOperation();
    } catch (const std::exception& e) {
        // Nothing was running: the server says so, and there is nothing to tell the user.
        module_->writeLog(e.what(), LogInfo);
    }
}

void MainWindow::openLogCommand() {
    // The desktop's program for text files; a failure is not reported.
    const std::string file = module_->log().fileName();
    if (urlOpener)
        urlOpener(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void MainWindow::feedbackCommand() {
    if (urlOpener)
        urlOpener(kFeedbackUrl);
    else
        QDesktopServices::openUrl(QUrl(kFeedbackUrl));
}

}  // namespace corvane
