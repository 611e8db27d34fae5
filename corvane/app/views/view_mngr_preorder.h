#pragma once
// The result view (kind 6, table PREORDER): offers found for the wanted
// titles, each row coloured by its letter; a double click chooses the offer.
#include "corvane/app/views/view_mngr.h"

#include <QColor>

#include <array>
#include <optional>

namespace corvane {

class THxViewMngrPreorder : public THxViewMngr {
    Q_OBJECT
public:
    explicit THxViewMngrPreorder(MainWindow& main);
    std::string GetCaption() const override { return "Итог"; }
    int GetViewKind() const override { return vkPreorder; }
    std::string GetTableName() const override { return "PREORDER"; }
    std::string GetSelectSQL() const override;
    void Activate() override;
    void Deactivate() override;
    bool CanDelete(int operation, std::string& message) override;
    TableModel::RowColour rowColour() override;
    // The colour of a row letter, nothing for letters outside the table.
    std::optional<QColor> colourOf(const std::string& rowType) const;
    // The select handler: SELECT_ITEM on the row's SEQ, then the result read again on that row.
    void SelectItem(int row);

private:
    std::array<std::optional<QColor>, 5> colours_;  // E, A, H, M, S; nullopt: no colour
};

}  // namespace corvane
