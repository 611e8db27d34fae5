#include "corvane/app/views/multi_sort_header.h"

#include "corvane/app/views/table_model.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace corvane {

MultiSortHeader::MultiSortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        sectionClickedWith(section, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    });
}

void MultiSortHeader::setMarkers(std::vector<SortMarker> markers) {
    std::stable_sort(markers.begin(), markers.end(),
                     [](const SortMarker& a, const SortMarker& b) { return a.index < b.index; });
    markers_ = std::move(markers);
    viewport()->update();
}

std::string MultiSortHeader::orderString() const {
    std::string out;
    for (const auto& m : markers_) {
        if (!out.empty()) out += ", ";
        out += m.origin;
        if (m.marker == 2) out += " DESC";
    }
    return out;
}

std::string MultiSortHeader::originOf(int section) const {
    if (!model()) return {};
    return model()->headerData(section, Qt::Horizontal, TableModel::OriginRole).toString().toStdString();
}

void MultiSortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const std::string origin = originOf(logicalIndex);
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        if (markers_[i].origin != origin || origin.empty()) continue;
        QString mark = markers_[i].marker == 2 ? QString::fromUtf8("▼") : QString::fromUtf8("▲");
        if (markers_.size() > 1) mark += QString::number(i + 1);
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, mark);
        painter->restore();
    }
}

void MultiSortHeader::sectionClickedWith(int section, bool ctrl) {
    const std::string origin = originOf(section);
    if (origin.empty()) return;
    auto it = std::find_if(markers_.begin(), markers_.end(), [&](const SortMarker& m) { return m.origin == origin; });
    if (ctrl) {
        if (it != markers_.end())
            it->marker = it->marker == 1 ? 2 : 1;
        else
            markers_.push_back({origin, 1, static_cast<int>(markers_.size())});
    } else {
        const int marker = it != markers_.end() && markers_.size() == 1 && it->marker == 1 ? 2 : 1;
        markers_ = {{origin, marker, 0}};
    }
    for (std::size_t i = 0; i < markers_.size(); ++i) markers_[i].index = static_cast<int>(i);
    viewport()->update();
    emit sortChanged();
}

}  // namespace corvane
