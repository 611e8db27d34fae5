#pragma once
// Column widths that show the data: the wider of the title (with room for a
// sort marker) and the texts of the rows on the first screen, at most a
// third of a wide grid so that one long text does not push the rest away.
class QTableView;

namespace corvane {

void fitColumnsToContent(QTableView& grid);

}  // namespace corvane
