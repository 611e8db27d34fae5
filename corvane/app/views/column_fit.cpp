#include "corvane/app/views/column_fit.h"

#include "corvane/app/views/table_model.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace corvane {

void fitColumnsToContent(QTableView& grid) {
    QHeaderView* header = grid.horizontalHeader();
    const auto* model = dynamic_cast<const TableModel*>(grid.model());
    const int cap = std::max(400, grid.viewport()->width() / 3);
    // A character as wide as a digit, the cell's margins beside it.
    const int charWidth = grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 4;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const FieldDef* field = model ? model->fieldAt(c) : nullptr;
        const int designed = field && field->width > 0 ? field->width * charWidth + margins : 0;
        // sizeHintForColumn reads the rows on screen (all fetched rows while the grid is hidden).
        const int content = static_cast<QAbstractItemView&>(grid).sizeHintForColumn(c);
        header->resizeSection(c, std::max({header->sectionSizeHint(c), designed, std::min(content + 8, cap)}));
    }
}

}  // namespace corvane
