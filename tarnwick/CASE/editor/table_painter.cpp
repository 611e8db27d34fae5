// Drawing of a table: body, header with the caption, the field rows with their key icons, and the
// overflow marker when the rows do not fit.
#include "tarnwick/CASE/editor/content_layout.h"
#include "tarnwick/CASE/editor/diagram_painter.h"

#include "tarnwick/CASE/table.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

namespace {

// Cuts toward zero, so callers add 0.5 first to round a non-negative value: at scale 0.75, 10 *
// 0.75 + 0.5 is 8.
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// An index outside KeyImages or a null image draws nothing, so a host that gives no icons still
// gets its table.
void DiagramPainter::DrawKeyIcon(QPainter& p, int image, const QRect& target, std::uint32_t bkColor) {
    if (image < 0 || image >= KeyImages.size() || KeyImages[image].isNull()) return;
    // Composed on the table's background first, then stretched as one bitmap.
    QImage icon(12, 12, QImage::Format_RGB888);
    // RGB888 has no alpha, so this fill is what shows through the transparent parts of the key
    // image.
    icon.fill(ModelColor(bkColor));
    {
        // The inner block ends this painter before the icon is read as the source of the next
        // draw.
        QPainter ip(&icon);
        ip.drawImage(QRect(0, 0, 12, 12), KeyImages[image]);
    }
    p.drawImage(target, icon);
}

void DiagramPainter::DrawTable(QPainter& p, TCaseTable& table) {
    const double scale = editor_.Scale;
    const TDocument& d = editor_.Document();
    p.save();
    const QRect body = DrawBody(p, table, table.BkColor);
    // The row loop does not stop at the body's bottom; this clip is what cuts off the rows below
    // it.
    p.setClipRect(body, Qt::IntersectClip);
    const int w = PenWidth(table);
    p.setFont(ModelFont(table, scale));
    const QFontMetrics fm(p.font());
    const QString caption = Q(DrawnCaption(d, table.Name, table.Description));
    // Both corners are inclusive. In a table lower than its caption the header ends at the body's
    // bottom.
    const QRect header(QPoint(body.left(), body.top()),
                       QPoint(body.right(), std::min(body.top() + CaptionHeight(fm, caption), body.bottom())));
    p.drawRect(header.adjusted(0, 0, -1, -1));
    p.setPen(ModelColor(table.FontColor));
    p.drawText(header, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(caption, Qt::ElideRight, header.width()));

    const TableRows rows = d.ShortView ? TableRows{} : LayoutTableRows(table, d, fm, scale, !KeyImages.isEmpty(), false);
    // Rows of two pixels or less are skipped, and the overflow marker with them.
    if (rows.rowHeight > 2) {
        // Integer half of the pen plus 3: a pen of 1 gives 3, a pen of 2 gives 4.
        const int e = w / 2 + 3;
        QRect row(QPoint(body.left() + e, header.bottom() + e), QPoint(body.right(), header.bottom() + e + rows.rowHeight - 1));
        const bool unitScale = std::fabs(scale - 1) < 1e-4;
        bool overflow = false;
        for (std::size_t i = 0; i < table.Fields.items.size(); ++i) {
            const TCField& f = *table.Fields.items[i];
            // The icons run parallel to Fields.items, so the layout must come from the same,
            // unchanged field list.
            const TableRows::Icons icons = rows.icons[i];
            // Only at scale 1 is the 12 pixel icon centred: a row of 16 puts it 2 down. At other
            // scales it starts at the row's top.
            const int iconTop = unitScale ? row.top() + std::max(0, (rows.rowHeight - 12) / 2) : row.top();
            auto slot = [&](int k) { return QRect(row.left() + k * (rows.iconSize + rows.iconGap), iconTop, rows.iconSize, rows.iconSize); };
            if (icons.primary >= 0) DrawKeyIcon(p, icons.primary, slot(0), table.BkColor);
            // With a single icon column this lands in slot 0, over a primary icon drawn just
            // before.
            if (icons.foreign) DrawKeyIcon(p, 9, slot(rows.iconColumns == 2 ? 1 : 0), table.BkColor);
            const auto texts = rows.Texts(f);
            for (int c = 0; c < TableRows::kColumns; ++c) {
                const QString& text = texts[static_cast<std::size_t>(c)];
                if (!rows.Shows(c) || text.isEmpty()) continue;
                // A cell reaches to the body's right edge, not to the next column, so keeping
                // columns apart rests on columnX.
                const QRect cell(QPoint(row.left() + rows.columnX[c], row.top()), QPoint(body.right(), row.bottom()));
                p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, cell.width()));
            }
            // Bottoms are inclusive: a row ending exactly on the body's last pixel still fits.
            if (row.bottom() > body.bottom()) overflow = true;
            row.translate(0, rows.rowHeight);
        }
        if (overflow && d.ShowOverflowMarks) DrawOverflowMarker(p, body, w);
    }
    // Drops the clip to the body before the locked marker, which is placed from the table's own
    // rectangle.
    p.restore();
    if (table.Locked) DrawLockedMarker(p, table.GetRect());
}

// With the body's right at 200, pen 1 and scale 1, the inset is 1 and the size 10: right is 199
// and the box starts at 189.
QRect OverflowMarkerBox(const QRect& body, int penWidth, double scale) {
    const int inset = Trunc(scale + 0.5), size = Trunc(10 * scale + 0.5);
    // body.right() + 1 is the body's right edge as the window rectangle gives it
    const int right = body.right() + 1 - penWidth - inset, bottom = body.bottom() + 1 - penWidth - inset;
    return QRect(right - size, bottom - size, size, size);
}

// Leaves its pen and brush set; DrawTable calls it between save and restore, which puts them back.
void DiagramPainter::DrawOverflowMarker(QPainter& p, const QRect& body, int penWidth) {
    const double scale = editor_.Scale;
    const QRect box = OverflowMarkerBox(body, penWidth, scale);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 206));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::black);
    // Points down. For a box starting at 189 with size 10, the corners' x values are 191, 194 and
    // 197.
    const QPoint tri[3] = {{box.left() + Trunc(2 * scale + 0.5), box.top() + Trunc(4 * scale + 0.5)},
                           {(box.left() + box.right() + 1) / 2, box.bottom() + 1 - Trunc(3 * scale + 0.5)},
                           {box.right() + 1 - Trunc(2 * scale + 0.5), box.top() + Trunc(4 * scale + 0.5)}};
    p.drawPolygon(tri, 3);
}

}  // namespace tarnwick::model
