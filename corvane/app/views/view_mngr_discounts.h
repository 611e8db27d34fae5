/*
 * Declares the view that edits discounts keyed by supplier and publisher together, with one
 * validation shared by inserting and editing.
 */
#pragma once
// The discounts view (kind 3): a supplier's discount on one publisher.
#include "corvane/app/views/view_mngr.h"

namespace corvane {

class THxEditEntDiscount;

class THxViewMngrDiscounts : public THxViewMngr {
    Q_OBJECT
public:
    explicit THxViewMngrDiscounts(MainWindow& main);
    std::string GetCaption() const override { return "Скидки"; }
    int GetViewKind() const override { return vkDiscounts; }
    std::string GetTableName() const override { return "DISCOUNTS"; }
    std::string GetSelectSQL() const override;
    std::string GetDeleteAllSQL() const override { return "delete from DISCOUNTS"; }
    void EditRecord() override;
    void AfterInsert() override;
    bool Validate(THxEditEntDiscount& editor);

protected:
    bool keyUsable(const std::vector<std::string>& key) const override;

private:
    void connectChoosers(THxEditEntDiscount& editor);
    // The pair as loaded for editing, or -1 in both while inserting; Validate and the update's
    // where clause depend on it.
    int oldSupplierId_ = -1;
    int oldPublisherId_ = -1;
};

}  // namespace corvane
