#include "tarnwick/CASE/editor/content_fit.h"

#include "tarnwick/CASE/editor/content_layout.h"
#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The fit's own caption of a view: "name - description" with both masks, "?" with neither.
QString ViewCaption(const TDocument& d, const TCaseView& view) {
    const bool name = (d.CaptionOptions & 1) != 0, description = (d.CaptionOptions & 2) != 0;
    if (name && description)
        return Q(view.Name + " - " + FirstCharacters(view.Description, d.MaximalDescriptionLength));
    if (name) return Q(view.Name);
    if (description) return Q(view.Description);
    return QStringLiteral("?");
}

}  // namespace

TDocRect FitTableToContent(TCaseEditor& editor, TCaseTable& table, bool keyImages) {
    const TDocument& d = editor.Document();
    const QFontMetrics fm(ModelFont(table, 1));
    const int w = std::max(1, Trunc(table.BorderWidth)), o = w / 2 + 3;
    const QString caption = Q(DrawnCaption(d, table.Name, table.Description));
    int width = fm.horizontalAdvance(caption) + 2 * o;
    int height = CaptionHeight(fm, caption) + 2 * o;
    if (!d.ShortView) {
        const TableRows rows = LayoutTableRows(table, d, fm, 1, keyImages, true);
        if (rows.rowHeight > 2) {
            width = std::max(width, o + rows.end);
            height += static_cast<int>(table.Fields.items.size()) * rows.rowHeight;
        }
    }
    if (table.Shadow) {
        width += 4;
        height += 4;
    }
    const TDocRect r = table.GetRect();
    const double left = Trunc(r.left + 0.5), top = Trunc(r.top + 0.5);
    return {left, top, left + width, top + height};
}

TDocRect FitViewToContent(TCaseEditor& editor, TCaseView& view) {
    const TDocument& d = editor.Document();
    const double scale = editor.Scale;
    const QFontMetrics fm(ModelFont(view, scale));
    const TDocRect r = view.GetRect();
    const auto [x, y] = editor.DocToClient({r.left, r.top});
    const int p = editor.DocToClient({r.left + 20, r.top}).first - x;
    const QString caption = ViewCaption(d, view);
    const int textHeight = TextHeight(fm, caption);
    const int width = fm.horizontalAdvance(caption) + p;
    int height = 0;
    if (d.ShortView || view.Body.empty()) {
        height = std::max(textHeight, p);
    } else {
        // a line per line break, no wrapping
        const QString body = Q(view.Body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        height = textHeight + textHeight / 2 + p + fm.boundingRect(QRect(0, 0, 0, 0), 0, body).height();
    }
    const TDocPoint origin = editor.ClientToDoc(x, y);
    double docWidth = width / scale, docHeight = height / scale;
    if (view.Shadow) {
        docWidth += 4;
        docHeight += 4;
    }
    return {origin.x, origin.y, origin.x + docWidth, origin.y + docHeight};
}

void InstallContentFitter(TCaseEditor& editor, bool keyImages) {
    editor.ContentFitter = [&editor, keyImages](TGraphicalObject& object) {
        if (auto* table = dynamic_cast<TCaseTable*>(&object)) return FitTableToContent(editor, *table, keyImages);
        if (auto* view = dynamic_cast<TCaseView*>(&object)) return FitViewToContent(editor, *view);
        return object.GetRect();
    };
}

}  // namespace tarnwick::model
