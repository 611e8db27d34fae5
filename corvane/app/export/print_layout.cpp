#include "corvane/app/export/print_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace corvane {

namespace {

struct Extent {
    double natural = 0;  // the widest text on one line
    double minimum = 0;  // the widest word
};

void measure(const QString& text, const QFontMetricsF& fm, Extent& e) {
    for (const QString& line : text.split('\n')) e.natural = std::max(e.natural, fm.horizontalAdvance(line));
    static const QRegularExpression blanks("\\s+");
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
        e.minimum = std::max(e.minimum, fm.horizontalAdvance(word));
}

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

PrintColumns printColumnWidths(const PrintTable& table, const QFont& font, const QFont& titleFont, QPaintDevice& device,
                               double pageWidth, double pad) {
    const QFontMetricsF fm(font, &device);
    const QFontMetricsF titleFm(titleFont, &device);
    std::vector<Extent> extents(static_cast<std::size_t>(table.titles.size()));
    for (std::size_t c = 0; c < extents.size(); ++c) measure(table.titles[static_cast<int>(c)], titleFm, extents[c]);
    for (const PrintRow& row : table.rows)
        for (std::size_t c = 0; c < extents.size() && c < static_cast<std::size_t>(row.texts.size()); ++c)
            measure(row.texts[static_cast<int>(c)], fm, extents[c]);
    std::vector<double> natural, minimum;
    for (const Extent& e : extents) {
        // A little more than the text itself, so rounding never pushes a word onto a second line.
        natural.push_back(e.natural + 2 * pad + 1);
        minimum.push_back(e.minimum + 2 * pad + 1);
    }
    PrintColumns out;
    out.widths.resize(extents.size());
    const double allNatural = sum(natural), allMinimum = sum(minimum);
    if (out.widths.empty()) return out;
    if (allNatural <= pageWidth) {
        // Everything fits on one line: the spare room is shared in proportion.
        for (std::size_t c = 0; c < out.widths.size(); ++c) out.widths[c] = natural[c] * pageWidth / allNatural;
    } else if (allMinimum <= pageWidth) {
        // Every word fits: the room beyond the words goes to the columns whose texts wrap.
        const double spare = pageWidth - allMinimum, wanted = allNatural - allMinimum;
        for (std::size_t c = 0; c < out.widths.size(); ++c)
            out.widths[c] = minimum[c] + (wanted > 0 ? spare * (natural[c] - minimum[c]) / wanted : 0);
    } else {
        // The words alone are wider than the page: the grid is printed smaller, every word whole.
        out.widths = minimum;
        out.scale = pageWidth / allMinimum;
    }
    return out;
}

CellLayout::CellLayout(const QString& text, const QFont& font, QPaintDevice& device, double width, bool alignRight)
    : layout_(std::make_unique<QTextLayout>(QString(text).replace(QChar('\n'), QChar::LineSeparator), font, &device)) {
    QTextOption option(alignRight ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    const double leading = QFontMetricsF(font, &device).leading();
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height_));
        height_ += line.height() + leading;
    }
    layout_->endLayout();
}

CellLayout::~CellLayout() = default;
CellLayout::CellLayout(CellLayout&&) noexcept = default;
CellLayout& CellLayout::operator=(CellLayout&&) noexcept = default;

void CellLayout::draw(QPainter& painter, const QPointF& topLeft) const { layout_->draw(&painter, topLeft); }

}  // namespace corvane
