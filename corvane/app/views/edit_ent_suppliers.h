#pragma once
// The supplier editor: one supplier, or the status of several at once.
#include "corvane/app/views/object_editor.h"

#include <functional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;

namespace corvane {

class IniFile;
class NumberEdit;

class THxEditEntSuppliers : public THxObjectEditor {
    Q_OBJECT
public:
    THxEditEntSuppliers(QWidget* owner, IniFile& settings);
    ~THxEditEntSuppliers() override;

    QLineEdit* edName;
    QLineEdit* edLabel;
    QLineEdit* edPhone;
    QLineEdit* edPhone2;
    NumberEdit* edDiscount;
    QCheckBox* cbStatus;
    QLineEdit* edPriceFilename;
    QLineEdit* edSchemeFilename;

    bool severalRecords = false;
    int statusState = 0;  // 0 unchecked, 1 checked, 2 mixed
    int supplierType = 1;

    // Sets the controls for the kind of edit: type 2 read-only texts, several records only the status.
    void prepare();
    // Whether the two file-name rows are shown; their checks apply only then.
    bool filesShown() const;
    void showFileRows(bool on);
    // The file dialogs of the two file rows (the button at each row's end); tests answer them here.
    void choosePriceFile();
    void chooseSchemeFile();
    std::function<int(QFileDialog&)> fileDialogRunner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseFile(QLineEdit* edit, const QString& title, const QString& filter, QString& folder);

    IniFile& settings_;
    QString priceDir_;
    QString schemeDir_;
    std::vector<QLabel*> labels_;
};

}  // namespace corvane
