#pragma once
// The grid's column header with several sort markers: a click sorts by the
// column alone (again: the other direction), Ctrl+click adds the column to the
// sort or turns its direction. Each marked title shows its arrow and, when
// several columns sort, its place in the sort.
#include <QHeaderView>

#include <string>
#include <vector>

namespace corvane {

struct SortMarker {
    std::string origin;  // the column's field origin
    int marker = 1;      // 1 ascending, 2 descending
    int index = 0;       // place in a multi-column sort
};

class MultiSortHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit MultiSortHeader(QWidget* parent = nullptr);

    void setMarkers(std::vector<SortMarker> markers);
    const std::vector<SortMarker>& markers() const { return markers_; }
    // "ORIGIN[ DESC],..." in the order of the markers' places.
    std::string orderString() const;
    // What a click on the section does; Ctrl adds to the sort.
    void sectionClickedWith(int section, bool ctrl);

signals:
    void sortChanged();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // Every title keeps room for a marker, so a marker never covers its text.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    std::string originOf(int section) const;
    int markerRoom() const;

    std::vector<SortMarker> markers_;
};

}  // namespace corvane
