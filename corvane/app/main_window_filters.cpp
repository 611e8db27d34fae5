// The main window's filters and sorting: the three filter commands, the
// filter files of each view, the sort markers turned into the view's ORDER BY
// and the warning before the whole catalogue is sorted.
#include "aside/aside_file.h"
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/filter_dialog.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/multi_sort_header.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QTableView>

#include <filesystem>

namespace corvane {

namespace {

// Turns the user's filter and sort choices into the condition and order held by a view manager,
// stores them and reopens the view so that they take effect. FilterCriteras holds the condition
// and Filtered says whether it is in force; the checked state of acViewFilterApply has to agree
// with Filtered. The filter commands act on currentViewMngr(), sorting on bound_, the view shown
// in the grid. Sorting the unfiltered catalogue from its titles, or unticking the filter of a
// sorted one, goes through ConfirmCatalogueSort. titleClicked has to run before applySort, which
// takes back a declined sort from the markers saved there.
bool filterableType(fbapi::FieldType t) {
    using T = fbapi::FieldType;
    return t != T::Date && t != T::Time && t != T::Timestamp && t != T::Boolean && t != T::Array && t != T::Null;
}

}  // namespace

// The name comes from the view's caption, so each caption has its own pair: folder "/data" and
// caption "Items" give "/data/Items.vf", or "/data/Items_old.vf" with old set. An empty folder
// gets no slash, which leaves a relative name.
std::string MainWindow::filterFile(THxViewMngr& view, bool old) {
    std::string folder = module_->getAppFolder(0);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + view.GetCaption() + (old ? "_old.vf" : ".vf");
}

void MainWindow::saveViewFilterFile(TFrmDbFilter& dialog, const std::string& file) {
    // The filter itself lives in the settings file: a folder the user cannot write only loses the file.
    try {
        dialog.SaveToFile(file);
    } catch (const FilterError& e) {
        module_->writeLog(e.what(), LogError);
    }
}

// Every dialog in this file that builds a filter gets its data set and callbacks here before it is
// used. The callbacks capture this and not the dialog, and the dialogs are locals of the calling
// command.
void MainWindow::setupFilterDialog(TFrmDbFilter& dialog, THxViewMngr& view) {
    dialog.SetDataSet(view);
    // Apply works while the dialog is still open, so FilterCriteras may already have changed by
    // the time runDialog returns. The callers therefore compare the dialog's text with the member
    // again afterwards.
    dialog.OnApply = [this](TFrmDbFilter&, const std::string& text) { guarded([&] { ApplyFilterText(text); }); };
    dialog.OnWriteSetting = [this](const std::string& section, const std::string& key, const std::string& value) {
        module_->settings().write(section, key, value);
    };
    // A missing key leaves value as the caller set it and returns false, so a default put there
    // beforehand survives.
    dialog.OnReadSetting = [this](const std::string& section, const std::string& key, std::string& value) {
        const auto v = module_->settings().read(section, key);
        if (v) value = *v;
        return v.has_value();
    };
    dialog.MessageCaption = kProductTitle;
    dialog.OnFileError = [this](const std::string& text) {
        module_->writeLog(text, LogError);
        messages_.show(text, MessageIcon::Warning);
    };
}

// The shown count belongs to the old condition, so it goes back to the hint first. The open is
// posted to the worker: the new rows are not there yet when this returns.
void MainWindow::reopenView(THxViewMngr& view) {
    showRecordCount({});
    view.SaveCurrentRecord(false);
    openViewAsync(&view);
}

// Three cases: ticking with a stored condition reuses it without a dialog, ticking without one
// asks for it, and unticking drops Filtered but keeps FilterCriteras for the next tick.
void MainWindow::filterApplyCommand(bool checked) {
    THxViewMngr* m = currentViewMngr();
    QAction* apply = command("acViewFilterApply");
    if (!m) {
        apply->setChecked(false);
        return;
    }
    IniFile& ini = module_->settings();
    if (checked && !m->FilterCriteras.empty()) {
        m->Filtered = true;
        reopenView(*m);
        return;
    }
    if (checked) {
        TFrmDbFilter dialog(this, module_->settingsFileName());
        setupFilterDialog(dialog, *m);
        if (runDialog(dialog) != QDialog::Accepted) {
            apply->setChecked(false);
            m->Filtered = false;
            showRecordCount({});
            return;
        }
        const std::string text = dialog.GetFilterText();
        // The criteria were empty on the way in, so an equal text means either that nothing was
        // entered, and the tick is taken back, or that Apply has already put this text in force
        // and no second reopening is needed.
        if (text != m->FilterCriteras) {
            m->FilterCriteras = text;
            m->Filtered = true;
            saveViewFilterFile(dialog, filterFile(*m, false));
            ini.write(m->GetCaption() + "_Params", "FilterCriteras", text);
            reopenView(*m);
        } else if (text.empty()) {
            apply->setChecked(false);
        }
        return;
    }
    // Without its filter a sorted catalogue would be read and ordered whole. On a refusal the tick
    // returns and Filtered is still true, so view and command agree.
    if (m->GetViewKind() == vkItems && !m->OrderString().empty() && !ConfirmCatalogueSort()) {
        apply->setChecked(true);
        return;
    }
    m->Filtered = false;
    reopenView(*m);
}

// Returns true with the new condition in text once the user accepts; on false text is untouched.
// It writes the settings and the files but leaves FilterCriteras and the reopening to the caller.
bool MainWindow::EditFilter(std::string& text) {
    THxViewMngr* m = currentViewMngr();
    if (!m) return false;
    IniFile& ini = module_->settings();
    TFrmDbFilter dialog(this, module_->settingsFileName());
    setupFilterDialog(dialog, *m);
    // The destructor puts the count hint back on each way out from here, whether by cancel,
    // success or an exception.
    struct PanelHint {
        MainWindow& w;
        ~PanelHint() { w.showRecordCount({}); }
    } hint{*this};
    const std::string current = filterFile(*m, false);
    if (std::filesystem::exists(current)) {
        // A stored condition containing UPPER, such as UPPER(TITLE) = 'ABC', was built to ignore
        // case, so the dialog's switch is set to match before the file is loaded.
        if (ini.readString(m->GetCaption() + "_Params", "FilterCriteras").find("UPPER") != std::string::npos)
            dialog.SetCaseSensitive(false);
        try {
            dialog.LoadFromFile(current);
        } catch (const FilterError& e) {
            // A damaged or foreign file is refused; the dialog starts empty.
            std::string text = e.what();
            if (text.find(current) == std::string::npos) text += ": " + current;
            module_->writeLog(text, LogError);
            messages_.show(text, MessageIcon::Warning);
        }
    }
    // Saved before the user can change anything, so the "_old" file holds the dialog's starting
    // state, which filterEditCommand falls back on.
    saveViewFilterFile(dialog, filterFile(*m, true));
    if (runDialog(dialog) != QDialog::Accepted) return false;
    text = dialog.GetFilterText();
    ini.write(m->GetCaption() + "_Params", "FilterCriteras", text);
    saveViewFilterFile(dialog, current);
    return true;
}

void MainWindow::filterEditCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m) return;
    // Taken before the dialog opens, because its Apply button can replace FilterCriteras while
    // EditFilter is still running.
    const std::string old = m->FilterCriteras;
    std::string text;
    if (!EditFilter(text) || text == m->FilterCriteras) return;
    m->FilterCriteras = text;
    QAction* apply = command("acViewFilterApply");
    if (!m->Filtered) return;  // stored, applied when the user ticks the command
    if (!text.empty()) {
        reopenView(*m);
        return;
    }
    // The text is empty here, so the view is about to lose its filter. The question comes up just
    // for a sorted catalogue; other views and an unsorted one go straight on.
    if (m->GetViewKind() != vkItems || m->OrderString().empty() || ConfirmCatalogueSort()) {
        apply->setChecked(false);
        m->Filtered = false;
        reopenView(*m);
        return;
    }
    // The user keeps the sorted catalogue: the filter before the edit stays, file and all.
    apply->setChecked(true);
    m->FilterCriteras = old;
    try {
        aside::PlaceFile(filterFile(*m, true), filterFile(*m, false));
    } catch (const aside::FileError& e) {
        messages_.show(e.what(), MessageIcon::Error);
    }
}

// Serves the dialog's Apply button and touches neither settings nor files; the commands write
// those once the dialog is accepted. A changed text also decides the tick: an empty one switches
// the filter off. The same text with the filter already on does nothing.
void MainWindow::ApplyFilterText(const std::string& text) {
    THxViewMngr* m = currentViewMngr();
    if (!m) return;
    QAction* apply = command("acViewFilterApply");
    if (text != m->FilterCriteras) {
        apply->setChecked(!text.empty());
        m->Filtered = !text.empty();
        m->FilterCriteras = text;
        m->ApplyFilter(text);
    } else if (!m->Filtered) {
        m->ApplyFilter(text);
        apply->setChecked(true);
        m->Filtered = true;
    }
}

void MainWindow::filterBySelectedCommand() {
    THxViewMngr* m = currentViewMngr();
    // The cell is read from the grid, so the current view has to be the one bound to it; otherwise
    // the value would come from another view's rows.
    if (!m || m != bound_) return;
    const QModelIndex at = grid_->currentIndex();
    const FieldDef* f = at.isValid() ? model_->fieldAt(at.column()) : nullptr;
    if (!f) return;
    // The column is looked up again by name, since a position in the grid's model need not be the
    // position in the data set.
    const int column = m->GetDataSet().fieldIndex(f->name);
    if (f->origin.empty() || column < 0 || !filterableType(m->GetDataSet().column(column).type)) {
        messages_.show("По выбранному полю фильтрация не возможна!", MessageIcon::Warning);
        return;
    }
    TFrmDbFilter dialog(this, module_->settingsFileName());
    setupFilterDialog(dialog, *m);
    IniFile& ini = module_->settings();
    const bool caseSensitive = ini.readBool("FilterDlgParams", "CaseSens", false);
    // The condition is built from the text the cell displays and the column's label, or its name
    // where the label is empty.
    dialog.FilterBySelection(caseSensitive, f->label.empty() ? f->name : f->label,
                             model_->data(at, Qt::DisplayRole).toString().toStdString());
    const std::string text = dialog.GetFilterText();
    if (text.empty()) {
        showRecordCount({});
        return;
    }
    saveViewFilterFile(dialog, filterFile(*m, false));
    m->FilterCriteras = text;
    m->Filtered = true;
    command("acViewFilterApply")->setChecked(true);
    ini.write(m->GetCaption() + "_Params", "FilterCriteras", text);
    reopenView(*m);
}

// True means go ahead. Without a user to ask and without a dialogRunner the answer is no, unless
// the setting already says not to ask.
bool MainWindow::ConfirmCatalogueSort() {
    IniFile& ini = module_->settings();
    if (ini.readBool("AppSettings", "DontShowMessageBeforeSorting")) return true;
    if (!dialogRunner && !messages_.interactive()) return false;
    QMessageBox box(QMessageBox::Question, kProductTitle,
                    "Сортировка полного каталога может занять продолжительное время. Продолжить?",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName("SortWarning");
    box.button(QMessageBox::Yes)->setText("Да");
    box.button(QMessageBox::No)->setText("Нет");
    auto* dontShow = new QCheckBox("Больше не показывать предупреждение", &box);
    box.setCheckBox(dontShow);
    const int answer = runDialog(box);
    // The tick is stored with either answer; once set, later calls return true without showing the
    // box.
    ini.writeBool("AppSettings", "DontShowMessageBeforeSorting", dontShow->isChecked());
    return answer == QMessageBox::Yes;
}

void MainWindow::applySort() {
    THxViewMngr* m = bound_;
    if (!m) return;
    IniFile& ini = module_->settings();
    const std::string table = m->GetTableName();
    // A filtered catalogue, other views and a cleared sort need no question. On a refusal the
    // header gets back the markers from before the click, and neither the order nor the stored
    // sort changes.
    if (m->GetViewKind() == vkItems && !m->Filtered && !header_->markers().empty() && !ConfirmCatalogueSort()) {
        header_->setMarkers(readSortMarkers(table + "_ColumnsLayoutClick"));
        return;
    }
    const std::string section = m->GetCaption() + "_SortOrder";
    const std::string order = header_->orderString();
    // Erased first, because markers are written under their own origins and a column no longer
    // sorted would otherwise keep its old entries.
    ini.eraseSection(section);
    for (const auto& marker : header_->markers()) {
        ini.writeInteger(section, marker.origin, marker.marker);
        ini.writeInteger(section, marker.origin + "_Indx", marker.index);
    }
    m->SetOrderString(order);
    // A catalogue read through a limited buffer does not go without an order: with no markers it
    // is sorted by title. The settings still receive the empty order, so this fallback is not
    // stored as the user's choice.
    if (module_->limitedBuffer() && m->GetViewKind() == vkItems && order.empty()) m->SetOrderString("ITEMS.TITLE");
    ini.write(section, "OrderString", order);
    saveGridLayout(table);
    reopenView(*m);
}

void MainWindow::titleClicked() {
    // The catalogue's markers as they were, for a sort the user then declines.
    if (bound_ && bound_->GetViewKind() == vkItems) {
        module_->settings().eraseSection(bound_->GetTableName() + "_ColumnsLayoutClick");
        writeGridLayout(bound_->GetTableName() + "_ColumnsLayoutClick");
    }
}

}  // namespace corvane
