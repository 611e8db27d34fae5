/*
 * Builds the form for one discount: two boxes that show a chosen supplier and publisher, and a
 * number field. The choice itself is made outside; its result comes in through setSupplier and
 * setPublisher.
 */
#include "corvane/app/views/edit_ent_discount.h"

#include "corvane/app/views/button_edit.h"
#include "corvane/app/views/number_edit.h"

namespace corvane {

THxEditEntDiscount::THxEditEntDiscount(QWidget* owner) : THxObjectEditor(owner) {
    setWindowTitle(QString::fromUtf8("Скидка"));
    setMinimumSize(420, 232);
    resize(412, 232);
    beSupplier = new ButtonEdit(this);
    beSupplier->setObjectName("beSupplier");
    bePublisher = new ButtonEdit(this);
    bePublisher->setObjectName("bePublisher");
    edDiscount = new NumberEdit(2, this);
    edDiscount->setObjectName("edDiscount");
    edDiscount->setRefusal(QString::fromUtf8("Скидка должна быть от 0 до 100"));
    addRow(QString::fromUtf8("Поставщик"), beSupplier);
    addRow(QString::fromUtf8("Издательство"), bePublisher);
    addRow(QString::fromUtf8("Скидка, %"), edDiscount);
}

// Id, name and shown text change together. The box cannot be typed in, so the text stays in step
// with the id, which is -1 until something is chosen.
void THxEditEntDiscount::setSupplier(int id, const QString& name) {
    supplierId = id;
    supplierName = name;
    beSupplier->setText(name);
}

void THxEditEntDiscount::setPublisher(int id, const QString& name) {
    publisherId = id;
    publisherName = name;
    bePublisher->setText(name);
}

}  // namespace corvane
