/*
 * Builds the supplier dialog and adapts it to one record or several. The constructor makes the
 * rows, hides the two file rows and reads the last used folders from the settings; the destructor
 * writes the folders back. The caller sets severalRecords, supplierType and statusState first and
 * then calls prepare, which reads them once. Both file buttons end in chooseFile, which fills the
 * edit and updates the matching folder.
 */
#include "corvane/app/views/edit_ent_suppliers.h"

#include "corvane/app/core/ini_file.h"
#include "corvane/app/views/file_dialog_fit.h"
#include "corvane/app/views/number_edit.h"

#include <QCheckBox>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace corvane {

namespace {

QLineEdit* textEdit(QWidget* parent, int maxLength, bool buttonFace) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    // The button colour is read from the edit's own palette, so it follows the current theme.
    if (buttonFace) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        e->setPalette(pal);
    }
    return e;
}

}  // namespace

// The settings are held by reference and used again in the destructor, so they must outlive the
// dialog.
THxEditEntSuppliers::THxEditEntSuppliers(QWidget* owner, IniFile& settings)
    : THxObjectEditor(owner), settings_(settings) {
    setWindowTitle(QString::fromUtf8("Поставщик"));
    // The minimum overrides the narrower resize that follows: the width becomes 420, the height
    // 352.
    setMinimumSize(420, 275);
    resize(412, 352);
    edName = textEdit(this, 32, true);
    edName->setObjectName("edName");
    edLabel = textEdit(this, 32, true);
    edLabel->setObjectName("edLabel");
    edPhone = textEdit(this, 10, true);
    edPhone->setObjectName("edPhone");
    edPhone2 = textEdit(this, 10, true);
    edPhone2->setObjectName("edPhone2");
    edDiscount = new NumberEdit(2, this);
    edDiscount->setObjectName("edDiscount");
    edDiscount->setRefusal(QString::fromUtf8("Скидка должна быть от 0 до 100!"));
    cbStatus = new QCheckBox(QString::fromUtf8("Подключен"), this);
    cbStatus->setObjectName("cbStatus");
    edPriceFilename = new QLineEdit(this);
    edPriceFilename->setObjectName("edPriceFilename");
    edSchemeFilename = new QLineEdit(this);
    edSchemeFilename->setObjectName("edSchemeFilename");
    // The labels are collected so that prepare can grey them together with their edits.
    labels_.push_back(addRow(QString::fromUtf8("Название "), edName));
    labels_.push_back(addRow(QString::fromUtf8("Наименование организации"), edLabel));
    labels_.push_back(addRow(QString::fromUtf8("Контактный телефон"), edPhone));
    labels_.push_back(addRow(QString::fromUtf8("Контактный телефон доп."), edPhone2));
    labels_.push_back(addRow(QString::fromUtf8("Скидка, %"), edDiscount));
    // The check box carries its own text and adds nothing to labels_, so it stays usable when
    // prepare disables the labelled rows.
    form()->addRow(cbStatus);
    labels_.push_back(addRow(QString::fromUtf8("Файл прайса"), edPriceFilename));
    labels_.push_back(addRow(QString::fromUtf8("Файл схемы"), edSchemeFilename));
    // The two file rows are kept but not shown.
    showFileRows(false);
    edPriceFilename->installEventFilter(this);
    edSchemeFilename->installEventFilter(this);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    connect(edPriceFilename->addAction(open, QLineEdit::TrailingPosition), &QAction::triggered, this,
            [this] { choosePriceFile(); });
    connect(edSchemeFilename->addAction(open, QLineEdit::TrailingPosition), &QAction::triggered, this,
            [this] { chooseSchemeFile(); });
    priceDir_ = QString::fromStdString(settings_.readString("WizardImportPrice", "PriceInitialDir"));
    schemeDir_ = QString::fromStdString(settings_.readString("WizardImportPrice", "SchemeInitialDir"));
}

// The folders are written however the dialog was closed, so a folder picked before Cancel is
// remembered too.
THxEditEntSuppliers::~THxEditEntSuppliers() {
    settings_.write("WizardImportPrice", "PriceInitialDir", priceDir_.toStdString());
    settings_.write("WizardImportPrice", "SchemeInitialDir", schemeDir_.toStdString());
}

bool THxEditEntSuppliers::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed on the two file edits. Escape there cancels the dialog, and
    // returning true keeps the key from reaching the edit.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return THxObjectEditor::eventFilter(watched, event);
}

bool THxEditEntSuppliers::filesShown() const { return form()->isRowVisible(edPriceFilename); }

void THxEditEntSuppliers::showFileRows(bool on) {
    // Hiding goes through the form's rows so that label and edit disappear together; hiding just
    // the edit would leave its label behind.
    form()->setRowVisible(edPriceFilename, on);
    form()->setRowVisible(edSchemeFilename, on);
}

void THxEditEntSuppliers::choosePriceFile() {
    chooseFile(edPriceFilename, QString::fromUtf8("Выбор прайса"), QString::fromUtf8("Microsoft Excell (*.xls)"),
               priceDir_);
}

void THxEditEntSuppliers::chooseSchemeFile() {
    chooseFile(edSchemeFilename, QString::fromUtf8("Выбор схемы"), QString::fromUtf8("Файлы скриптов (*.profile)"),
               schemeDir_);
}

void THxEditEntSuppliers::chooseFile(QLineEdit* edit, const QString& title, const QString& filter, QString& folder) {
    // The button's action does nothing once prepare has made the edit read-only or disabled, so a
    // locked file name cannot be replaced this way.
    if (edit->isReadOnly() || !edit->isEnabled()) return;
    QFileDialog dialog(this, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);  // the file must exist
    fitFileDialog(dialog);
    // A runner, when set, stands in for exec and must return the same kind of result code; the
    // selection is still read from the dialog.
    const int result = fileDialogRunner ? fileDialogRunner(dialog) : dialog.exec();
    // Cancelling leaves both the edit and the remembered folder as they were.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().constFirst();
    edit->setText(file);
    // folder refers to priceDir_ or schemeDir_, so the next dialog for the same row opens here and
    // the destructor stores this path.
    folder = QFileInfo(file).absolutePath();
}

void THxEditEntSuppliers::prepare() {
    // Type 2 locks the texts of a single record, but the discount and the status stay editable.
    // With several records the block below disables the edits instead.
    if (supplierType == 2 && !severalRecords) {
        for (QLineEdit* e : {edName, edPriceFilename, edSchemeFilename, edLabel, edPhone, edPhone2}) e->setReadOnly(true);
    }
    if (!severalRecords) return;
    const QString various = QString::fromUtf8("Различные значения");
    for (QLineEdit* e : {edName, edPriceFilename, edSchemeFilename, static_cast<QLineEdit*>(edDiscount), edLabel,
                         edPhone, edPhone2}) {
        e->setValidator(nullptr);
        // Disabled, so nothing is typed: the phones' 10-character limit would cut the text.
        e->setMaxLength(std::max(e->maxLength(), int(various.size())));
        e->setText(various);
        // Disabling also matters for OK: the discount now holds words, and the base's number check
        // skips disabled edits. Left enabled, it would be refused every time.
        e->setEnabled(false);
    }
    for (QLabel* l : labels_) l->setEnabled(false);
    // The third state is offered for mixed records alone. With statusState 0 or 1 a click just
    // switches between checked and unchecked.
    cbStatus->setTristate(statusState == 2);
    cbStatus->setCheckState(statusState == 2 ? Qt::PartiallyChecked : statusState == 1 ? Qt::Checked : Qt::Unchecked);
}

}  // namespace corvane
