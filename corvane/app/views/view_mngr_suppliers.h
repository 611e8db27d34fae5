#pragma once
// The suppliers view (kind 0): connect and disconnect suppliers, set their discount.
#include "corvane/app/views/view_mngr.h"

namespace corvane {

class THxEditEntSuppliers;

class THxViewMngrSuppliers : public THxViewMngr {
    Q_OBJECT
public:
    explicit THxViewMngrSuppliers(MainWindow& main);
    std::string GetCaption() const override { return "Поставщики"; }
    int GetViewKind() const override { return vkSuppliers; }
    std::string GetTableName() const override { return "SUPPLIERS"; }
    std::string GetSelectSQL() const override;
    void Activate() override;
    void Deactivate() override;
    void EditRecord() override;
    // The status cell's click: connects or disconnects the supplier of the row.
    void ToggleStatus(int row, const std::string& fieldName);
    bool Validate(THxEditEntSuppliers& editor);
    bool checkDiscount(THxEditEntSuppliers& editor);
};

}  // namespace corvane
