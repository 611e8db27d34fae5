/*
 * Builds the form for one order from three number edits and six text edits. The constructor sets
 * limits and refusal texts; the checking comes later, when the base's OK handler asks the visible,
 * enabled number edits whether their text is acceptable.
 */
#include "corvane/app/views/edit_ent_order.h"

#include "corvane/app/views/number_edit.h"

#include <QLineEdit>

namespace corvane {

namespace {

QLineEdit* textEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

}  // namespace

THxEditEntOrder::THxEditEntOrder(QWidget* owner) : THxObjectEditor(owner) {
    setWindowTitle(QString::fromUtf8("Заказ"));
    // The minimum wins over the narrower resize below, so the width becomes 420, while the height
    // of 435 stands.
    setMinimumSize(420, 406);
    resize(412, 435);
    edNum = new NumberEdit(0, this);
    edNum->setObjectName("edNum");
    // A number of 0 is shown as an empty edit, and an empty edit reads back as 0.
    edNum->setZeroEmpty(true);
    edNum->setRefusal(QString::fromUtf8("Проверьте номер!"));
    edName = textEdit(this, "edName", 512);
    edAuthor = textEdit(this, "edAuthor", 256);
    edPublisher = textEdit(this, "edPublisher", 128);
    edYear = new NumberEdit(0, this);
    edYear->setObjectName("edYear");
    edYear->setZeroEmpty(true);
    // This replaces the signed pattern from the NumberEdit constructor, so both "-5" and "20245"
    // are refused.
    edYear->setUnsignedDigits(4);  // 0 to 9999
    edYear->setRefusal(QString::fromUtf8("Год должен быть числом от 0 до 9999!"));
    edCount = new NumberEdit(0, this);
    edCount->setObjectName("edCount");
    edCount->setValue(1);
    edCount->setRefusal(QString::fromUtf8("Кол-во должно быть больше 1!"));
    edQuery = textEdit(this, "edQuery", 512);
    edCover = textEdit(this, "edCover", 64);
    edISBN = textEdit(this, "edISBN", 64);
    addRow(QString::fromUtf8("Номер"), edNum);
    addRow(QString::fromUtf8("Название "), edName);
    addRow(QString::fromUtf8("Автор"), edAuthor);
    addRow(QString::fromUtf8("Издательство"), edPublisher);
    addRow(QString::fromUtf8("Год"), edYear);
    addRow(QString::fromUtf8("Кол-во"), edCount);
    addRow(QString::fromUtf8("Запрос"), edQuery);
    addRow(QString::fromUtf8("Обложка"), edCover);
    addRow(QString::fromUtf8("ISBN"), edISBN);
}

}  // namespace corvane
