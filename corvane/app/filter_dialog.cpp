/*
 * Edits a database filter as a tree of groups and conditions and turns it into an SQL condition or
 * a filter file. The tree itself holds the state: newItem builds an item with its editors from a
 * FilterNode, nodeOf reads it back, and setFilter and filter do this for the whole filter. Actions
 * that need the text or a file start from filter(), so they see what is on the screen. Fields have
 * to be set before a condition can be added or a file loaded. Settings, Apply and file errors go
 * through callbacks that may be empty.
 */
#include "corvane/app/filter_dialog.h"

#include "corvane/app/views/file_dialog_fit.h"
#include "corvane/app/views/form_placement.h"
#include "corvane/app/views/view_mngr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>
#include <filesystem>
#include <memory>
#include <utility>

namespace corvane {

namespace {

constexpr const char* kSection = "FilterDlgParams";
constexpr const char* kPlacementSection = "TFrmDbFilter";  // the window's placement and size
constexpr const char* kFileTypes = "Фильтры (*.flt)";
// Holds the node's kind in column ColNot. newItem writes it, and nodeOf and targetGroup rely on it
// to tell groups from conditions.
constexpr int kKindRole = Qt::UserRole + 1;
// The order must match the header labels set in the constructor. The loops that fit columns to
// their contents stop before ColValue, which stretches instead.
enum Column { ColNot = 0, ColWhat, ColOp, ColValue };

QString q(const std::string& s) { return QString::fromStdString(s); }

// What the operator list shows: the comparisons as signs, the SQL words in Russian.
QString operatorCaption(const std::string& op) {
    // Only the caption is translated; the list keeps the SQL word as item data, and nodeOf reads
    // that. An operator not in the table, such as "=", is shown as it is.
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"LIKE", "похоже на"},         {"NOT LIKE", "не похоже на"}, {"CONTAINING", "содержит"},
        {"STARTING WITH", "начинается с"}, {"IS NULL", "пусто"},       {"IS NOT NULL", "не пусто"}};
    for (const auto& [sql, caption] : kCaptions)
        if (op == sql) return QString::fromUtf8(caption);
    return q(op);
}

}  // namespace

// Builds the window and connects its buttons. No callback is called here, so the owner can assign
// them after construction, before the window is shown.
TFrmDbFilter::TFrmDbFilter(QWidget* owner, std::string settingsFile)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settingsFile_(std::move(settingsFile)) {
    setObjectName("TFrmDbFilter");
    setWindowTitle("Редактор фильтров");
    setMinimumSize(375, 305);
    resize(560, 360);
    auto* layout = new QVBoxLayout(this);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("DBFilter");
    tree_->setColumnCount(4);
    tree_->setHeaderLabels({"НЕ", "Поле / группа", "Операция", "Значение"});
    tree_->header()->setSectionResizeMode(ColValue, QHeaderView::Stretch);
    // Lets eventFilter see Enter and Escape while the tree has the focus; each value editor gets
    // the same filter in newItem.
    tree_->installEventFilter(this);
    layout->addWidget(tree_, 1);

    auto* editRow = new QHBoxLayout;
    auto* addCond = new QPushButton("Условие", this);
    addCond->setToolTip("Добавить условие");
    auto* addGrp = new QPushButton("Группа", this);
    addGrp->setToolTip("Добавить группу условий");
    auto* remove = new QPushButton("Удалить", this);
    remove->setToolTip("Удалить выделенное");
    connect(addCond, &QPushButton::clicked, this, [this] { addCondition(); });
    connect(addGrp, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    editRow->addWidget(addCond);
    editRow->addWidget(addGrp);
    editRow->addWidget(remove);
    editRow->addStretch(1);
    layout->addLayout(editRow);

    auto* bottom = new QHBoxLayout;
    cbCaseSens_ = new QCheckBox("С учетом регистра", this);
    cbCaseSens_->setObjectName("cbCaseSens");
    cbCaseSens_->setChecked(true);
    auto tool = [this](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    btnOpenFilter_ = tool("btnOpenFilter", "Открыть", "Открыть фильтр из файла");
    btnSaveFilter_ = tool("btnSaveFilter", "Сохранить", "Сохранить фильтр в файл");
    btnShowClause_ = tool("btnShowClause", "...", "Условие SQL");
    btnOk_ = new QPushButton("OK", this);
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton("Отмена", this);
    btnApply_ = new QPushButton("Применить", this);
    // The option and the file buttons on one line, the closing buttons below:
    // each keeps its whole caption at the dialog's smallest size.
    bottom->addWidget(cbCaseSens_);
    bottom->addWidget(btnOpenFilter_);
    bottom->addWidget(btnSaveFilter_);
    bottom->addWidget(btnShowClause_);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(btnOk_);
    closing->addWidget(btnCancel_);
    closing->addWidget(btnApply_);
    closing->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(closing);

    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply_, &QPushButton::clicked, this, [this] { applyClicked(); });
    connect(btnShowClause_, &QToolButton::clicked, this, [this] { showClauseClicked(); });
    connect(btnOpenFilter_, &QToolButton::clicked, this, [this] { openFilterClicked(); });
    connect(btnSaveFilter_, &QToolButton::clicked, this, [this] { saveFilterClicked(); });
    // Creates the root group at once, so addCondition and addGroup have an item to attach to. This
    // also sets the case box to the default of an empty Filter.
    setFilter({});
    // Each dimension takes the larger of the layout's need and the fixed minimum: a layout needing
    // 420 by 280 gives 420 by 305.
    setMinimumSize(layout->minimumSize().expandedTo(QSize(375, 305)));
}

void TFrmDbFilter::SetDataSet(THxViewMngr& view) { setFields(view.filterFields()); }

void TFrmDbFilter::setFields(FilterFields fields) {
    fields_ = std::move(fields);
    // Reads the tree into a Filter and rebuilds it, so the lists of existing conditions offer the
    // new fields. A condition whose origin is not among them then shows the first field.
    setFilter(filter());
}

// Builds the item for a node and, for a group, its children by recursion, in their order. A null
// parent makes a top-level item. setItemWidget hands the editors to the tree, which deletes them
// along with the item.
QTreeWidgetItem* TFrmDbFilter::newItem(QTreeWidgetItem* parent, const FilterNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setData(ColNot, kKindRole, static_cast<int>(node.kind));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ColNot, node.negated ? Qt::Checked : Qt::Unchecked);
    auto* what = new QComboBox(tree_);
    if (node.kind == FilterNode::Group) {
        what->addItems({"И (все условия)", "ИЛИ (любое условие)"});
        // Index 0 means all conditions and 1 means any of them; nodeOf reads the index, so the
        // order of the two captions matters.
        what->setCurrentIndex(node.all ? 0 : 1);
        tree_->setItemWidget(item, ColWhat, what);
        for (const auto& child : node.children) newItem(item, child);
        item->setExpanded(true);
        return item;
    }
    // The label is what the user sees, the origin is what the filter stores; nodeOf takes the
    // origin from the item data.
    for (const auto& f : fields_) what->addItem(q(f.label), q(f.origin));
    const int at = what->findData(q(node.origin));
    // An origin that is not in the list falls back to the first field. With no fields the list
    // stays empty and nodeOf reads an empty origin.
    what->setCurrentIndex(at >= 0 ? at : 0);
    tree_->setItemWidget(item, ColWhat, what);
    auto* op = new QComboBox(tree_);
    for (const auto& o : filterOperators()) op->addItem(operatorCaption(o), q(o));
    const int opAt = op->findData(q(node.op));
    op->setCurrentIndex(opAt >= 0 ? opAt : 0);
    tree_->setItemWidget(item, ColOp, op);
    auto* value = new QLineEdit(q(node.value), tree_);
    // Key presses go to the editor that has the focus and not to the tree, so the editor needs the
    // filter as well.
    value->installEventFilter(this);
    tree_->setItemWidget(item, ColValue, value);
    return item;
}

// The reverse of newItem: it reads the check box, lists and value of one item and recurses into a
// group. A checked group with the second caption and two conditions below it becomes a negated
// "any" group with two children. A missing editor gives an empty string, or "all" for a group.
FilterNode TFrmDbFilter::nodeOf(QTreeWidgetItem* item) const {
    const bool negated = item->checkState(ColNot) == Qt::Checked;
    auto* what = qobject_cast<QComboBox*>(tree_->itemWidget(item, ColWhat));
    if (item->data(ColNot, kKindRole).toInt() == FilterNode::Group) {
        FilterNode g = FilterNode::group(!what || what->currentIndex() == 0, {}, negated);
        for (int i = 0; i < item->childCount(); ++i) g.children.push_back(nodeOf(item->child(i)));
        return g;
    }
    auto* op = qobject_cast<QComboBox*>(tree_->itemWidget(item, ColOp));
    auto* value = qobject_cast<QLineEdit*>(tree_->itemWidget(item, ColValue));
    return FilterNode::condition(what ? what->currentData().toString().toStdString() : std::string(),
                                 op ? op->currentData().toString().toStdString() : std::string(),
                                 value ? value->text().toStdString() : std::string(), negated);
}

Filter TFrmDbFilter::filter() const {
    Filter f;
    f.caseSensitive = cbCaseSens_->isChecked();
    // Only the first top-level item counts, as setFilter creates a single root and everything else
    // is added below it.
    if (tree_->topLevelItemCount() > 0) f.root = nodeOf(tree_->topLevelItem(0));
    return f;
}

// Replaces the whole tree. clear() destroys the old items and their editors, so item pointers
// obtained before this call must not be used after it.
void TFrmDbFilter::setFilter(const Filter& filter) {
    tree_->clear();
    cbCaseSens_->setChecked(filter.caseSensitive);
    FilterNode root = filter.root;
    // The root must be a group, since new conditions are added below it and removeSelected never
    // deletes it. A single condition X is wrapped as an "all" group holding X, which keeps its
    // meaning.
    if (root.kind != FilterNode::Group) root = FilterNode::group(true, {root});
    // The root becomes the current item, so the next condition added goes directly below it.
    tree_->setCurrentItem(newItem(nullptr, root));
    for (int c = 0; c < 3; ++c) tree_->resizeColumnToContents(c);
}

// Finds the group that receives a new item: the current item if it is a group, the parent if it is
// a condition, the root if nothing is current.
QTreeWidgetItem* TFrmDbFilter::targetGroup() const {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return tree_->topLevelItem(0);
    if (item->data(ColNot, kKindRole).toInt() != FilterNode::Group) item = item->parent();
    return item ? item : tree_->topLevelItem(0);
}

QTreeWidgetItem* TFrmDbFilter::addCondition() {
    // A condition needs a field to start with, and front() must not be called on an empty list.
    // Callers get null in that case.
    if (fields_.empty()) return nullptr;
    QTreeWidgetItem* group = targetGroup();
    QTreeWidgetItem* item = newItem(group, FilterNode::condition(fields_.front().origin, "=", ""));
    group->setExpanded(true);
    tree_->setCurrentItem(item);
    // The new row's lists fit whole, the longest field and operator included.
    for (int c = 0; c < 3; ++c) tree_->resizeColumnToContents(c);
    return item;
}

QTreeWidgetItem* TFrmDbFilter::addGroup() {
    QTreeWidgetItem* group = targetGroup();
    QTreeWidgetItem* item = newItem(group, FilterNode::group(true));
    group->setExpanded(true);
    // The new group becomes current, so the conditions added next land inside it.
    tree_->setCurrentItem(item);
    return item;
}

void TFrmDbFilter::removeSelected() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !item->parent()) return;  // the root group stays
    QTreeWidgetItem* parent = item->parent();
    // takeChild only detaches the item and leaves it to the caller, hence the delete, which also
    // removes everything below it.
    delete parent->takeChild(parent->indexOfChild(item));
    tree_->setCurrentItem(parent);
}

std::string TFrmDbFilter::GetFilterText() { return filterText(filter(), fields_); }

void TFrmDbFilter::SaveToFile(const std::string& fileName) { saveFilterFile(fileName, filter(), fields_); }

void TFrmDbFilter::LoadFromFile(const std::string& fileName) {
    if (fields_.empty()) throw FilterError("Невозможно создать фильтр");
    // The file is read completely before setFilter touches the tree, so a failed load leaves the
    // shown filter as it was.
    setFilter(loadFilterFile(fileName, fields_));
}

void TFrmDbFilter::SetCaseSensitive(bool on) { cbCaseSens_->setChecked(on); }
bool TFrmDbFilter::caseSensitive() const { return cbCaseSens_->isChecked(); }

// Replaces the current filter with one LIKE condition on the first field that has this label; the
// value goes in unchanged. If no label matches, the result is an empty root group.
void TFrmDbFilter::FilterBySelection(bool caseSensitive, const std::string& label, const std::string& value) {
    Filter f;
    f.caseSensitive = caseSensitive;
    f.root = FilterNode::group(true);
    for (const auto& field : fields_)
        if (field.label == label) {
            f.root.children.push_back(FilterNode::condition(field.origin, "LIKE", value));
            break;
        }
    setFilter(f);
}

void TFrmDbFilter::applyClicked() {
    // The window stays open. The text is built from the tree at the moment of the click, so edits
    // not yet confirmed with OK are included.
    if (OnApply) OnApply(*this, GetFilterText());
}

void TFrmDbFilter::showClauseClicked() {
    const std::string text = GetFilterText();
    // A runner, when set, takes the place of the modal window and receives the same text.
    if (clauseRunner) {
        clauseRunner(text);
        return;
    }
    // The temporary pointer lives until the end of this statement, so the dialog exists until
    // exec() returns and is deleted right after it.
    makeClauseDialog(text)->exec();
}

// Returns the dialog built but not shown. It is also a child of this window, so the returned
// pointer has to be released before this window is destroyed, or both would delete it.
std::unique_ptr<QDialog> TFrmDbFilter::makeClauseDialog(const std::string& text) {
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setObjectName("ClauseDialog");
    dialog->setWindowTitle(q(MessageCaption));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel("Условие SQL:", dialog.get()));
    // Several lines, wrapped, to read and copy a long condition; what is typed there is ignored.
    auto* box = new QPlainTextEdit(q(text), dialog.get());
    box->setObjectName("ClauseText");
    box->setReadOnly(true);
    // setReadOnly sets these flags too, so this call has to follow it. Keyboard selection is added
    // so that the text can be copied without a mouse.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Room for about 60 average characters and 6 lines in the box's own font.
    box->setMinimumSize(box->fontMetrics().averageCharWidth() * 60, box->fontMetrics().lineSpacing() * 6);
    layout->addWidget(box, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

std::string TFrmDbFilter::initialDir() const {
    std::string dir;
    // The stored folder may have been removed since it was written, so it is used only while it
    // still is a directory.
    if (OnReadSetting && OnReadSetting(kSection, "InitialDir", dir) && !dir.empty() && std::filesystem::is_directory(dir))
        return dir;
    return {};
}

void TFrmDbFilter::rememberDir(const std::string& fileName) {
    // Stores the folder without the file name: "/data/filters/city.flt" gives "/data/filters".
    if (OnWriteSetting) OnWriteSetting(kSection, "InitialDir", QFileInfo(q(fileName)).absolutePath().toStdString());
}

void TFrmDbFilter::openFilterClicked() {
    std::string name;
    if (fileRunner) {
        // The first argument tells the runner what is wanted: false for opening, true for saving.
        // An empty name means the user cancelled, as with the dialog below.
        name = fileRunner(false, initialDir());
    } else {
        QFileDialog dialog(this, "Открыть файл фильтра...", q(initialDir()), kFileTypes);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        fitFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().front().toStdString();
    }
    if (name.empty()) return;
    try {
        LoadFromFile(name);
    } catch (const FilterError& e) {
        // Without a handler the error is passed on and not hidden. In both cases the folder is not
        // remembered.
        if (!OnFileError) throw;
        OnFileError(e.what());
        return;
    }
    rememberDir(name);
}

void TFrmDbFilter::saveFilterClicked() {
    std::string name;
    if (fileRunner) {
        name = fileRunner(true, initialDir());
    } else {
        QFileDialog dialog(this, "Сохранить фильтр в файл", q(initialDir()), kFileTypes);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "city" is saved as "city.flt".
        dialog.setDefaultSuffix("flt");
        fitFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().front().toStdString();
    }
    if (name.empty()) return;
    try {
        SaveToFile(name);
    } catch (const FilterError& e) {
        if (!OnFileError) throw;
        OnFileError(e.what());
        return;
    }
    // Reached only after the file was written, so a folder where saving failed does not become the
    // next starting point.
    rememberDir(name);
}

void TFrmDbFilter::showEvent(QShowEvent* event) {
    // The placement is restored on the first show only, so a window hidden and shown again is not
    // moved back. It is done before the base class handles the event, because QDialog positions a
    // window that has not been moved yet.
    if (!placed_ && OnReadSetting) {
        placed_ = true;
        restorePlacement(*this, [this](const char* key) -> std::optional<std::int64_t> {
            std::string text;
            std::int64_t v = 0;
            if (!OnReadSetting(kPlacementSection, key, text)) return std::nullopt;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            // The whole text must be a number: "120" is taken, while "120px" and an empty text
            // count as no stored value.
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
            return v;
        });
    }
    QDialog::showEvent(event);
    // Checked at show time because the owner assigns OnApply after construction.
    btnApply_->setEnabled(static_cast<bool>(OnApply));
    std::string cs;
    // A stored value replaces whatever the box showed before, including what setFilter put there;
    // only "1" checks it. Without a stored value the box stays as it is.
    if (OnReadSetting && OnReadSetting(kSection, "CaseSens", cs)) cbCaseSens_->setChecked(cs == "1");
}

// accept() and reject() both end here, so the case option and the placement are kept after Cancel
// too.
void TFrmDbFilter::done(int result) {
    if (OnWriteSetting) {
        OnWriteSetting(kSection, "CaseSens", cbCaseSens_->isChecked() ? "1" : "0");
        // The placement is taken while the window is still on the screen; QDialog::done hides it,
        // so this has to come first.
        if (isVisible())
            savePlacement(*this, [this](const char* key, std::int64_t value) {
                OnWriteSetting(kPlacementSection, key, std::to_string(value));
            });
    }
    QDialog::done(result);
}

bool TFrmDbFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter inside the condition editor closes with OK, also while a value is typed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // Returning true stops the key here, so neither the tree nor the value editor acts on
            // it after the window has closed.
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace corvane
