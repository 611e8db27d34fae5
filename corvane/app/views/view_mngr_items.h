#pragma once
// The catalogue view (kind 4): every offer of every supplier, read-only; a
// double click orders the offer into the result. Its dataset stays open when
// the user switches to another view.
#include "corvane/app/views/view_mngr.h"

namespace corvane {

class THxViewMngrItems : public THxViewMngr {
    Q_OBJECT
public:
    // Rows per chunk and chunks kept in limited-buffer mode.
    static constexpr int kChunkRows = 100;
    static constexpr int kChunksKept = 2;

    explicit THxViewMngrItems(MainWindow& main);
    // The SELECT its data set opens with (the data update runs it once after a load).
    static std::string baseSelectSql();
    std::string GetCaption() const override { return "Каталог"; }
    int GetViewKind() const override { return vkItems; }
    std::string GetTableName() const override { return "ITEMS"; }
    std::string GetSelectSQL() const override;
    void Activate() override;
    void Deactivate() override;
    // The order handler: the order editor for the offer of the row, then ORDER_ITEM.
    void OrderItem(int row);
    // The memo lines of the order editor for the current offer.
    std::vector<std::string> OfferLines();

protected:
    bool keyUsable(const std::vector<std::string>& key) const override;
};

}  // namespace corvane
