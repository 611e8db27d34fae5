/*
 * Keeps an ordered list of sort markers and shows it in the column titles. A click goes through
 * sectionClickedWith, which finds the column's origin in the model, changes the list, repaints and
 * emits sortChanged; a listener can then read orderString. The position in markers_ is the sort
 * priority, and both the painted number and the ORDER BY text follow it.
 */
#include "corvane/app/views/multi_sort_header.h"

#include "corvane/app/views/table_model.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

namespace corvane {

MultiSortHeader::MultiSortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // The signal passes the logical section, so a column keeps its origin after the user has
    // dragged it elsewhere.
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        sectionClickedWith(section, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    });
}

// Puts the markers in order of their index and repaints, without emitting sortChanged. The sort is
// stable, so equal indexes keep the order given.
void MultiSortHeader::setMarkers(std::vector<SortMarker> markers) {
    std::stable_sort(markers.begin(), markers.end(),
                     [](const SortMarker& a, const SortMarker& b) { return a.index < b.index; });
    markers_ = std::move(markers);
    viewport()->update();
}

// Markers A.X ascending and B.Y descending give "A.X,B.Y DESC"; no markers give an empty string.
std::string MultiSortHeader::orderString() const {
    std::string out;
    for (const auto& m : markers_) {
        if (!out.empty()) out += ",";
        out += m.origin;
        if (m.marker == 2) out += " DESC";
    }
    return out;
}

// An empty result means the column cannot be sorted: clicks on it are ignored and no marker is
// painted.
std::string MultiSortHeader::originOf(int section) const {
    if (!model()) return {};
    return model()->headerData(section, Qt::Horizontal, TableModel::OriginRole).toString().toStdString();
}

int MultiSortHeader::markerRoom() const { return fontMetrics().horizontalAdvance(QString::fromUtf8("▼99")) + 6; }

QSize MultiSortHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.rwidth() += markerRoom();
    return size;
}

void MultiSortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const std::string origin = originOf(logicalIndex);
    QString mark;
    for (std::size_t i = 0; i < markers_.size() && !origin.empty(); ++i) {
        if (markers_[i].origin != origin) continue;
        mark = markers_[i].marker == 2 ? QString::fromUtf8("▼") : QString::fromUtf8("▲");
        // The place is shown from 1 and just when several columns sort, so a lone marker is a bare
        // arrow.
        if (markers_.size() > 1) mark += QString::number(i + 1);
    }
    if (mark.isEmpty()) {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }
    // The section's face over the whole rectangle, its title left of the marker.
    const int room = std::min(fontMetrics().horizontalAdvance(mark) + 8, rect.width() / 2);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.textAlignment = defaultAlignment();
    opt.text = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect = rect.adjusted(0, 0, -room, 0);
    label.text = fontMetrics().elidedText(opt.text, Qt::ElideRight, label.rect.width() - 6);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(rect.width() - room, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, mark);
    painter->restore();
}

void MultiSortHeader::sectionClickedWith(int section, bool ctrl) {
    const std::string origin = originOf(section);
    if (origin.empty()) return;
    auto it = std::find_if(markers_.begin(), markers_.end(), [&](const SortMarker& m) { return m.origin == origin; });
    if (ctrl) {
        // Ctrl on a marked column turns its direction and keeps its place; on an unmarked one it
        // appends the column as the last, ascending key. It does not remove a marker.
        if (it != markers_.end())
            it->marker = it->marker == 1 ? 2 : 1;
        else
            markers_.push_back({origin, 1, static_cast<int>(markers_.size())});
    } else {
        // Only a lone ascending marker turns to descending. With A and B both marked, a plain
        // click on A leaves A alone and ascending. The marker is worked out before the assignment
        // below, which invalidates the iterator.
        const int marker = it != markers_.end() && markers_.size() == 1 && it->marker == 1 ? 2 : 1;
        markers_ = {{origin, marker, 0}};
    }
    // Markers passed to setMarkers may have gaps in their indexes, such as 0 and 5; renumbering
    // makes them match their positions again.
    for (std::size_t i = 0; i < markers_.size(); ++i) markers_[i].index = static_cast<int>(i);
    viewport()->update();
    emit sortChanged();
}

}  // namespace corvane
