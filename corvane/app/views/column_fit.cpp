#include "corvane/app/views/column_fit.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace corvane {

void fitColumnsToContent(QTableView& grid) {
    QHeaderView* header = grid.horizontalHeader();
    const int cap = std::max(400, grid.viewport()->width() / 3);
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        // sizeHintForColumn reads the rows on screen (all fetched rows while the grid is hidden).
        const int content = static_cast<QAbstractItemView&>(grid).sizeHintForColumn(c);
        const int title = header->sectionSizeHint(c);
        header->resizeSection(c, std::max(title, std::min(content + 8, cap)));
    }
}

}  // namespace corvane
