#pragma once
// The discount editor: supplier and publisher (chosen from their lists) and the discount.
#include "corvane/app/views/object_editor.h"

namespace corvane {

class ButtonEdit;
class NumberEdit;

class THxEditEntDiscount : public THxObjectEditor {
    Q_OBJECT
public:
    explicit THxEditEntDiscount(QWidget* owner);
    ButtonEdit* beSupplier;
    ButtonEdit* bePublisher;
    NumberEdit* edDiscount;
    int publisherId = -1;
    int supplierId = -1;
    QString publisherName;
    QString supplierName;
    void setSupplier(int id, const QString& name);
    void setPublisher(int id, const QString& name);
};

}  // namespace corvane
