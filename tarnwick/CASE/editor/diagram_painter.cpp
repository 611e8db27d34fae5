#include "tarnwick/CASE/editor/diagram_painter.h"

#include "tarnwick/CASE/editor/content_layout.h"

#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace tarnwick::model {

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// GDI fills a rectangle from (l, t) up to but not including (r, b); a 1-pixel outline over
// (l, t, r + 1, b + 1) therefore covers l..r and t..b.
QRect Outline(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

}  // namespace

QColor ModelColor(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int ModelFontHeight(const TTunableObject& object) {
    const LogFont& lf = object.Font;
    return lf.empty() || lf.Height() == 0 ? 13 : std::abs(lf.Height());
}

QFont ModelFont(const TTunableObject& object, double scale) {
    QFont f;
    const LogFont& lf = object.Font;
    // No font, or height 0 (the font mapper's default size): 13 pixels of the default face.
    const std::string face = lf.empty() ? std::string() : lf.FaceName();
    f.setFamily(face.empty() ? QStringLiteral("DejaVu Sans") : Q(face));
    f.setPixelSize(std::max(1, Trunc(ModelFontHeight(object) * scale)));
    if (lf.empty()) return f;
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.Weight() == 0 ? 400 : lf.Weight(), 1, 1000)));
    f.setItalic(lf.Italic());
    f.setUnderline(lf.Underline());
    f.setStrikeOut(lf.StrikeOut());
    return f;
}

QImage RenderPicture(TCaseEditor& editor, int width, int height, const QList<QImage>& keyImages) {
    editor.ClientWidth = width;
    editor.ClientHeight = height;
    editor.UpdateScrollRanges();
    editor.ScrollToDocPoint({0, 0});
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    DiagramPainter painter(editor);
    painter.KeyImages = keyImages;
    painter.Paint(p, image.rect());
    return image;
}

QPoint DiagramPainter::Window(const TDocPoint& d) const {
    const auto [x, y] = editor_.DocToClient(d);
    return {x, y};
}

QRect DiagramPainter::WindowRect(const TDocRect& r) const {
    const QPoint a = Window({r.left, r.top}), b = Window({r.right, r.bottom});
    return QRect(a, b);  // right and bottom inclusive, as the mapped corners
}

int DiagramPainter::PenWidth(const TTunableObject& o) const { return std::max(1, Trunc(o.BorderWidth * editor_.Scale)); }

void DiagramPainter::Paint(QPainter& p, const QRect& update) {
    p.save();
    p.setClipRect(update);
    p.fillRect(update, Qt::white);
    DrawPageGrid(p, update);
    TDocument& d = editor_.Document();
    for (int i = d.Objects->Count() - 1; i >= 0; --i) {
        TGraphicalObject* g = d.Objects->Object(i);
        if (!g || g->IsResizer()) continue;
        const QRect w = WindowRect(g->GetRect());
        if (w.left() > update.right() || w.top() > update.bottom() || w.right() < update.left() || w.bottom() < update.top())
            continue;
        if (!g->IsVisible()) continue;
        if (auto* s = dynamic_cast<TShape*>(g)) {
            DrawShape(p, *s);
        } else if (auto* t = dynamic_cast<TCaseTable*>(g)) {
            if (!editor_.MaskTables()) DrawTable(p, *t);
        } else if (auto* n = dynamic_cast<TCaseNote*>(g)) {
            if (!editor_.MaskNotes()) DrawNote(p, *n);
        } else if (auto* v = dynamic_cast<TCaseView*>(g)) {
            if (!editor_.MaskViews()) DrawView(p, *v);
        } else if (auto* l = dynamic_cast<TLink*>(g)) {
            if (!editor_.MaskTables() && !editor_.MaskLinks()) DrawLink(p, *l, dynamic_cast<TTableLink*>(l) != nullptr);
        }
    }
    DrawSelection(p);
    p.restore();
}

void DiagramPainter::DrawShape(QPainter& p, TShape& shape) {
    p.save();
    const int w = PenWidth(shape);
    QRect r = WindowRect(shape.GetRect());
    r.adjust(w / 2, w / 2, -(w / 2), -(w / 2));
    p.setPen(QPen(ModelColor(shape.BorderColor), w));
    p.setBrush(Qt::white);
    // The stroke runs over l..r and t..b, as a GDI figure over (l, t, r + 1, b + 1).
    if (shape.RecordTag == 100)
        p.drawEllipse(r.adjusted(0, 0, -1, -1));
    else
        p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

QRect DiagramPainter::DrawBody(QPainter& p, TLinkableObject& o, std::uint32_t bkColor) {
    const TDocRect dr = o.GetRect();
    QRect full = WindowRect(dr);
    QRect body = full;
    if (o.Shadow) {
        const QRect shadow = WindowRect({dr.left, dr.top, dr.left + 4, dr.top + 4});
        const int sx = shadow.width() - 1, sy = shadow.height() - 1;
        body = Outline(full.left(), full.top(), full.right() - sx, full.bottom() - sy);
        p.fillRect(QRect(QPoint(body.right(), full.top() + sy), full.bottomRight()), Qt::gray);
        p.fillRect(QRect(QPoint(full.left() + sx, body.bottom()), full.bottomRight()), Qt::gray);
    }
    p.setPen(QPen(ModelColor(o.BorderColor), PenWidth(o), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(ModelColor(bkColor));
    p.drawRect(body.adjusted(0, 0, -1, -1));
    return body;
}

void DiagramPainter::DrawNote(QPainter& p, TCaseNote& note) {
    p.save();
    const QRect body = DrawBody(p, note, note.BkColor);
    p.setClipRect(body, Qt::IntersectClip);
    p.setFont(ModelFont(note, editor_.Scale));
    p.setPen(ModelColor(note.FontColor));
    p.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, Q(note.Text));
    p.restore();
    if (note.Locked) DrawLockedMarker(p, note.GetRect());
}

void DiagramPainter::DrawView(QPainter& p, TCaseView& view) {
    p.save();
    const TDocRect dr = view.GetRect();
    const QRect corner = WindowRect({dr.left, dr.top, dr.left + 20, dr.top + 20});
    const int cw = corner.width() - 1, ch = corner.height() - 1;
    QRect full = WindowRect(dr), body = full;
    if (view.Shadow) {
        const QRect s = WindowRect({dr.left, dr.top, dr.left + 4, dr.top + 4});
        body = Outline(full.left(), full.top(), full.right() - (s.width() - 1), full.bottom() - (s.height() - 1));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::gray);
        p.drawRoundedRect(body.translated(s.width() - 1, s.height() - 1), cw / 2.0, ch / 2.0);
    }
    const QPen border(ModelColor(view.BorderColor), PenWidth(view));
    p.setPen(border);
    p.setBrush(ModelColor(view.BkColor));
    p.drawRoundedRect(body, cw / 2.0, ch / 2.0);
    QPainterPath clip;
    clip.addRoundedRect(body, cw / 2.0, ch / 2.0);
    p.setClipPath(clip, Qt::IntersectClip);
    p.setFont(ModelFont(view, editor_.Scale));
    const QFontMetrics fm(p.font());
    const QString caption = Q(DrawnCaption(editor_.Document(), view.Name, view.Description));
    const int h = fm.boundingRect(caption.isEmpty() ? QStringLiteral("Lp") : caption).height();
    QRect captionRect = body;
    if (body.top() + h + h / 2 < body.bottom()) {
        const int bottom = std::max(body.top() + h + h / 2, body.top() + ch / 2);
        captionRect.setBottom(bottom);
        p.drawLine(body.left(), bottom, body.right(), bottom);
        const double r = ch / 2.0, area = captionRect.height();
        const double dd = (area - h) / 2 + h - (area - ch / 2);
        if (dd > 0 && dd < r) {
            const int inset = Trunc(r - std::sqrt(r * r - dd * dd) + 0.5);
            captionRect.adjust(inset, 0, -inset, 0);
        }
    }
    p.setPen(ModelColor(view.FontColor));
    p.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(caption, Qt::ElideRight, captionRect.width()));
    if (captionRect.bottom() < body.bottom()) {
        const QRect text(QPoint(body.left() + 2, captionRect.bottom() + 2), QPoint(body.right() - 2, body.bottom() - 2));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Q(view.Body));
    }
    p.restore();
    if (view.Locked) DrawLockedMarker(p, view.GetRect());
}

void DiagramPainter::DrawLockedMarker(QPainter& p, const TDocRect& r) {
    p.save();
    const QPoint a = Window({r.left + 5, r.top + 5}), b = Window({r.left + 10, r.top + 10});
    p.setPen(QColor(255, 0, 0));
    p.setBrush(QColor(255, 0, 0));
    p.drawRect(QRect(a, b).adjusted(0, 0, -1, -1));
    p.restore();
}

void DiagramPainter::DrawPageGrid(QPainter& p, const QRect& update) {
    const TCaseEditor& e = editor_;
    if (e.PPGStyle == 5 || std::fabs(e.PPGWidth) < 1e-6 || std::fabs(e.PPGHeight) < 1e-6) return;
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    const Qt::PenStyle style = e.PPGStyle >= 0 && e.PPGStyle < 5 ? kStyles[e.PPGStyle] : Qt::SolidLine;
    p.save();
    p.setPen(QPen(ModelColor(e.PPGColor), 1, style));
    const double dpi = p.device() ? p.device()->logicalDpiX() : 96;
    auto doc = [&](double v) { return static_cast<double>(Trunc(v / 1000 / 25.4 * dpi)); };
    const QPoint origin = Window({0, 0});
    for (double sum = e.PPGWidth;; sum += e.PPGWidth) {
        const int x = Window({doc(sum), 0}).x();
        if (x >= update.right() + 1) break;
        p.drawLine(x, origin.y(), x, e.ClientHeight);
    }
    for (double sum = e.PPGHeight;; sum += e.PPGHeight) {
        const int y = Window({0, doc(sum)}).y();
        if (y >= update.bottom() + 1) break;
        p.drawLine(origin.x(), y, e.ClientWidth, y);
    }
    p.restore();
}

void DiagramPainter::DrawSelection(QPainter& p) {
    const auto& selection = editor_.Selection;
    if (selection.empty()) return;
    const QColor colour = editor_.SelectionHasLocked() ? QColor(255, 0, 0)
                          : selection.size() == 1     ? QColor(Qt::black)
                                                      : QColor(192, 192, 192);
    p.save();
    // Merges the colour with the inverse of what is below, as the handles always did; each pixel
    // once (an outline over the fill would invert it back).
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    auto handle = [&](QPoint c) { p.drawRect(QRect(c.x() - 3, c.y() - 3, 7, 7)); };
    // Editing link points: the ends in their own colours, the edited point framed.
    const bool pointEditing = editor_.Mode == 13 && !editor_.SelectionHasLocked();
    for (const auto& r : selection) {
        if (auto* lr = dynamic_cast<TLinkResizer*>(r.get())) {
            auto* link = dynamic_cast<TLink*>(lr->SelectedObject);
            if (!link) continue;
            const int count = link->GetPointCount();
            for (int i = 0; i < count; ++i) {
                const QPoint c = Window(link->GetPoint(i));
                QColor pointColour = colour;
                if (pointEditing && i == 0)
                    pointColour = QColor(0, 0, 255);
                else if (pointEditing && i == count - 1)
                    pointColour = QColor(255, 0, 0);
                p.setBrush(pointColour);
                handle(c);
                if (pointEditing && i == editor_.EditedLinkPoint) {
                    p.setPen(pointColour);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(QRect(c.x() - 5, c.y() - 5, 10, 10));  // 11 pixels: the outline covers both edges
                    p.setPen(Qt::NoPen);
                }
            }
            p.setBrush(colour);
            continue;
        }
        const TDocRect f = r->FrameRect;
        const double mx = (f.left + f.right) / 2, my = (f.top + f.bottom) / 2;
        for (const TDocPoint c : {TDocPoint{f.left, f.top}, TDocPoint{f.right, f.top}, TDocPoint{f.left, f.bottom},
                                  TDocPoint{f.right, f.bottom}, TDocPoint{mx, f.top}, TDocPoint{mx, f.bottom},
                                  TDocPoint{f.left, my}, TDocPoint{f.right, my}})
            handle(Window(c));
    }
    p.restore();
}

}  // namespace tarnwick::model
