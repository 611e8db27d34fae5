#pragma once
// The wanted list view (kind 5, table ORDERS). Every change sets the
// application module's OrderChanged.
#include "corvane/app/views/view_mngr.h"

namespace corvane {

class THxEditEntOrder;

class THxViewMngrOrder : public THxViewMngr {
    Q_OBJECT
public:
    explicit THxViewMngrOrder(MainWindow& main);
    std::string GetCaption() const override { return "Поиск"; }
    int GetViewKind() const override { return vkOrders; }
    std::string GetTableName() const override { return "ORDERS"; }
    std::string GetSelectSQL() const override;
    std::string GetDeleteAllSQL() const override { return "delete from ORDERS"; }
    void EditRecord() override;
    void AfterInsert() override;
    bool Validate(THxEditEntOrder& editor);
};

}  // namespace corvane
