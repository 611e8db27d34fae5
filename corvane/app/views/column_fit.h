#pragma once
// Column widths that show the data: the widest of the column's title (with
// room for a sort marker), the width in characters its view gives it, and the
// texts of the rows on the first screen, these at most a third of a wide grid
// so that one long text does not push the rest away.
class QTableView;

namespace corvane {

void fitColumnsToContent(QTableView& grid);

}  // namespace corvane
