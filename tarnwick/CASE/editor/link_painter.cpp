// Drawing of general and table links: the polyline, the dash rhythm of table links and the twelve
// end styles.
#include "tarnwick/CASE/editor/diagram_painter.h"

#include "tarnwick/CASE/link.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace tarnwick::model {

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

TDocPoint Add(TDocPoint a, TDocPoint b) { return {a.x + b.x, a.y + b.y}; }
TDocPoint Sub(TDocPoint a, TDocPoint b) { return {a.x - b.x, a.y - b.y}; }
TDocPoint Mul(TDocPoint a, double k) { return {a.x * k, a.y * k}; }

// Each symbol has its own bit, so one end style can combine several, and DrawLinkEnd tests them
// one by one.
enum Symbol { kBar = 1, kCrow = 2, kCircleM = 4, kOuter = 8, kBorderCircle = 16, kCentre = 32, kDiamond = 64, kTriangle = 128 };

// Styles 0, 1 and 11 draw at one end only: 0 and 11 at the source, 1 at the destination. Style 8
// gives 2 + 1 + 8 = 11, that is crow, bar and outer circle. A number without a case draws nothing.
int Symbols(int style, bool source) {
    switch (style) {
        case 0: return source ? kCentre : 0;
        case 1: return source ? 0 : kTriangle;
        case 2: return kBar;
        case 3: return kBar | kCrow;
        case 4: return kCircleM;
        case 5: return kCrow | kCircleM;
        case 6: return kDiamond;
        case 7: return kBar | kOuter;
        case 8: return kCrow | kBar | kOuter;
        case 9: return kBorderCircle;
        case 11: return source ? kCrow : 0;
        default: return 0;
    }
}

double Distance(QPointF a, QPoint b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

// A broken line takes its points from GetPoint; otherwise only the first comes from there and the
// rest from GetDrawPoint. Fewer than two points return before save(), so save and restore stay
// paired.
void DiagramPainter::DrawLink(QPainter& p, TLink& link, bool tableLink) {
    const bool broken = link.IsBrokenLine();
    const int n = broken ? link.GetPointCount() : link.GetDrawPointCount();
    if (n < 2) return;
    QPolygon line;
    for (int i = 0; i < n; ++i) line << Window(broken || i == 0 ? link.GetPoint(i) : link.GetDrawPoint(i));
    p.save();
    // Never below one pixel: width 1 at scale 0.25 truncates to 0 and becomes 1.
    const int w = std::max(1, Trunc(link.BorderWidth * editor_.Scale));
    const QColor colour = ModelColor(link.BorderColor);
    if (!tableLink) {
        // A dotted pen wider than one pixel is drawn solid.
        p.setPen(QPen(colour, w, w > 1 ? Qt::SolidLine : Qt::DotLine));
        p.drawPolyline(line);
        p.restore();
        return;
    }
    // Flat caps end a dash exactly at its length; other caps would reach into the gaps by half the
    // pen width.
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap));
    const int i = link.CurrentAreaIndex();
    const LinkAreaGeometry& g = link.Geometry[static_cast<std::size_t>(i)];
    const bool ends = link.GetEndsValid();
    // Without valid border points the line's own first and last points mark the ends, and no end
    // symbols are drawn further down.
    DrawStyledLine(p, line, link.LineStyle, ends ? Window(g.SourceBorderPoint) : line.first(),
                   ends ? Window(g.DestBorderPoint) : line.last());
    if (link.ShowLinkName) {
        TDocPoint at;
        // With fewer than three points the name sits midway between the two ends; otherwise it
        // sits on the middle point, index 2 for both four and five points.
        const int count = link.GetPointCount();
        if (count < 3 && ends)
            at = Mul(Add(g.SourceBorderPoint, g.DestBorderPoint), 0.5);
        else if (count < 3)
            at = Mul(Add(link.GetPoint(0), link.GetPoint(1)), 0.5);
        else
            at = link.GetPoint(count / 2);
        const QFont font = ModelFont(link, editor_.Scale);
        // a font that scales down to no height shows no name (the font itself keeps one pixel)
        if (Trunc(ModelFontHeight(link) * editor_.Scale) != 0 && !link.LinkFieldName.empty()) {
            p.setFont(font);
            const QFontMetrics fm(font);
            const QString text = QString::fromStdString(link.LinkFieldName);
            QRect box = fm.boundingRect(text).adjusted(0, 0, 2, 2);
            box.moveCenter(Window(at));
            p.setPen(ModelColor(link.FontColor));
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, box.width()));
            // DrawLinkEnd sets brushes but no pen, so the link's pen must be back after the text.
            p.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap));
        }
    }
    // Ends come after the line so that their white fills cover it.
    if (ends) {
        DrawLinkEnd(p, link, true);
        DrawLinkEnd(p, link, false);
    }
    p.restore();
}

// Draws the dashes by hand so that the line can be solid close to both ends. Style 0 is solid
// throughout, 1 is dash and gap, any other number is dash, gap, dot, gap.
void DiagramPainter::DrawStyledLine(QPainter& p, const QPolygon& line, int style, const QPoint& sourceEnd,
                                    const QPoint& destEnd) {
    if (style == 0) {
        p.drawPolyline(line);
        return;
    }
    const double s = editor_.Scale;
    // Lengths follow the scale, truncated to pixels: scale 1 gives 10, 3, 5 and 20, scale 0.25
    // gives 2, 0, 1 and 5. At 0.1 the gap is 0 and the line is drawn solid.
    const int dash = Trunc(10 * s), dot = Trunc(3 * s), gap = Trunc(5 * s), zone = Trunc(20 * s);
    const std::vector<int> pattern = style == 1 ? std::vector<int>{dash, gap} : std::vector<int>{dash, gap, dot, gap};
    if (dash <= 0 || gap <= 0) {
        p.drawPolyline(line);
        return;
    }
    auto nearEnd = [&](QPointF q) { return Distance(q, sourceEnd) <= zone || Distance(q, destEnd) <= zone; };
    // Both values live outside the segment loop, so the rhythm runs on around corners. In style 1
    // at scale 1, a first segment of 12 pixels holds a dash of 10 and 2 pixels of gap; the other 3
    // open the next segment.
    std::size_t piece = 0;
    double left = pattern[0];
    for (int k = 0; k + 1 < line.size(); ++k) {
        const QPointF a = line[k], b = line[k + 1];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        double done = 0;
        // A segment of zero length never enters the loop, which also keeps the divisions by length
        // valid.
        while (done < length) {
            const double step = std::min(left, length - done);
            const QPointF from = a + (b - a) * (done / length), to = a + (b - a) * ((done + step) / length);
            // In both patterns the even pieces are drawn and the odd ones are gaps.
            if (piece % 2 == 0) {
                p.drawLine(from, to);
            } else {
                // a gap is filled where it lies near an end, one pixel at a time
                for (double t = 0; t < step; t += 1) {
                    // The last pixel step may be shorter: a gap of 2.5 is tested as 0 to 1, 1 to 2
                    // and 2 to 2.5, each by its midpoint.
                    const double u = std::min(step, t + 1);
                    const QPointF x = from + (to - from) * (t / step), y = from + (to - from) * (u / step);
                    if (nearEnd((x + y) / 2)) p.drawLine(x, y);
                }
            }
            done += step;
            left -= step;
            // The tolerance absorbs rounding, so a spent piece leaves no sliver behind.
            if (left <= 1e-9) {
                piece = (piece + 1) % pattern.size();
                // A dot that was truncated to 0 still gets one pixel.
                left = pattern[piece] > 0 ? pattern[piece] : 1;
            }
        }
    }
}

// Builds the symbols from the border point P, the two arrow points and their middle M. The numbers
// below take P = (0, 0), C1 = (10, 4), C2 = (10, -4), so M = (10, 0). Needs valid ends, which
// DrawLink checks.
void DiagramPainter::DrawLinkEnd(QPainter& p, TLink& link, bool source) {
    const int symbols = Symbols(source ? link.BeginDrawStyle : link.EndDrawStyle, source);
    if (!symbols) return;
    const LinkAreaGeometry& g = link.Geometry[static_cast<std::size_t>(link.CurrentAreaIndex())];
    const TDocPoint P = source ? g.SourceBorderPoint : g.DestBorderPoint;
    const TDocPoint C1 = source ? g.SourceArrow[0] : g.DestArrow[0], C2 = source ? g.SourceArrow[1] : g.DestArrow[1];
    const TDocPoint M = Mul(Add(C1, C2), 0.5);
    const QColor colour = ModelColor(link.BorderColor);
    const int R = Trunc(5 * editor_.Scale);
    p.setBrush(colour);
    // Puts the link's colour back as brush, because the triangle below relies on it.
    auto circle = [&](TDocPoint c, const QBrush& brush) {
        p.setBrush(brush);
        p.drawEllipse(Window(c), R, R);
        p.setBrush(colour);
    };
    // Runs through M at twice the arrow's width, here from (10, 8) to (10, -8).
    if (symbols & kBar) p.drawLine(Window(Sub(Mul(C1, 2), M)), Window(Sub(Mul(C2, 2), M)));
    if (symbols & kCrow) {
        // The far point is M + 3 * (C2 - M) mirrored in P: (10, -12) becomes (-10, 12), so the
        // stroke from M passes beside P at (0, 6).
        p.drawLine(Window(M), Window(Sub(Mul(P, 2), Sub(Mul(C2, 3), Mul(M, 2)))));
        p.drawLine(Window(M), Window(Sub(Mul(P, 2), Sub(Mul(C1, 3), Mul(M, 2)))));
    }
    if (symbols & kCircleM) circle(M, Qt::white);
    if (symbols & kOuter) {
        const double tw = LinkTriangle::Width;
        // Moves the centre past M along the line from P; with a triangle width of 10 the factor is
        // 1.5 and the centre is (15, 0).
        circle(Add(P, Mul(Sub(M, P), (tw + 5) / tw)), Qt::NoBrush);
    }
    if (symbols & kBorderCircle) {
        const TDocPoint d = Sub(M, P);
        const double len = std::hypot(d.x, d.y);
        // The centre lies 5 units from P towards M, here (5, 0), so with a radius of 5 units the
        // circle touches P. If M coincides with P there is no direction and nothing is drawn.
        if (len > 1e-9) circle(Add(P, Mul(d, 5 / len)), colour);
    }
    if (symbols & kCentre) circle(P, colour);
    if (symbols & kTriangle) {
        const QPoint tri[3] = {Window(P), Window(C1), Window(C2)};
        p.drawPolygon(tri, 3);
    }
    if (symbols & kDiamond) {
        TLinkableObject* o = source ? link.SourceObject : link.DestObject;
        const TDocRect r = o ? o->GetRect() : TDocRect{};
        // The diamond points away from the side of the object that P lies on, within one unit,
        // tested as left, top, right, then bottom; a corner goes to the first match. On the left
        // side at scale 1, q = (100, 50) gives (100, 50), (95, 55), (90, 50) and (95, 45).
        const int d = Trunc(5 * editor_.Scale);
        const QPoint q = Window(P);
        QPoint c[4];
        if (std::fabs(P.x - r.left) <= 1)
            c[0] = q, c[1] = q + QPoint(-d, d), c[2] = q + QPoint(-2 * d, 0), c[3] = q + QPoint(-d, -d);
        else if (std::fabs(P.y - r.top) <= 1)
            c[0] = q, c[1] = q + QPoint(-d, -d), c[2] = q + QPoint(0, -2 * d), c[3] = q + QPoint(d, -d);
        else if (std::fabs(P.x - r.right) <= 1)
            c[0] = q, c[1] = q + QPoint(d, -d), c[2] = q + QPoint(2 * d, 0), c[3] = q + QPoint(d, d);
        else
            c[0] = q, c[1] = q + QPoint(d, d), c[2] = q + QPoint(0, 2 * d), c[3] = q + QPoint(-d, d);
        p.setBrush(Qt::white);
        p.drawPolygon(c, 4);
    }
}

}  // namespace tarnwick::model
