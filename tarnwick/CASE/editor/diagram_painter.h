#pragma once
// Draws a diagram editor's document onto a QPainter in window pixels at the editor's scale and
// scroll position: objects from the last of the object list to the first (the first ends on top),
// each by its class, with every size and colour of the model's look. Used by the editor widget's
// paint pass and by model-view's picture export.
#include "tarnwick/CASE/case_editor.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>

class QPainter;

namespace tarnwick::model {

class TCaseNote;
class TCaseTable;
class TCaseView;
class TLink;
class TShape;
class TTunableObject;

// 0x00BBGGRR as the model files keep colours.
QColor ModelColor(std::uint32_t bgr);
// The object's font height in pixels at scale 1 (no font or height 0: the default 13).
int ModelFontHeight(const TTunableObject& object);
// The object's font at a scale (face, pixel height times scale, weight, italic, underline, strike-out).
QFont ModelFont(const TTunableObject& object, double scale);

// The overflow marker's box in a table's body (window pixels, right and bottom inclusive).
QRect OverflowMarkerBox(const QRect& body, int penWidth, double scale);

// The editor's picture from the document's origin, width x height pixels, without a window.
QImage RenderPicture(TCaseEditor& editor, int width, int height, const QList<QImage>& keyImages = {});

class DiagramPainter {
public:
    explicit DiagramPainter(TCaseEditor& editor) : editor_(editor) {}
    // The host's key icons of table fields: images 0 to 7 mark the position in the primary key,
    // image 9 a foreign key. Without images tables show no icons.
    QList<QImage> KeyImages;

    // Fills `update` with the window colour and draws what meets it.
    void Paint(QPainter& p, const QRect& update);

    void DrawShape(QPainter& p, TShape& shape);
    void DrawTable(QPainter& p, TCaseTable& table);
    void DrawNote(QPainter& p, TCaseNote& note);
    void DrawView(QPainter& p, TCaseView& view);
    void DrawLink(QPainter& p, TLink& link, bool tableLink);
    void DrawLockedMarker(QPainter& p, const TDocRect& r);
    // The page grid at the painted device's pixels per inch (sizes in thousandths of a millimetre).
    void DrawPageGrid(QPainter& p, const QRect& update);
    // Handles of the selection: black for one object, silver for several, red with a locked one.
    void DrawSelection(QPainter& p);

private:
    // The dashes of a table link's line style, solid near both ends.
    void DrawStyledLine(QPainter& p, const QPolygon& line, int style, const QPoint& sourceEnd, const QPoint& destEnd);
    // The symbols of one end of a table link by its draw style.
    void DrawLinkEnd(QPainter& p, TLink& link, bool source);
    QRect WindowRect(const TDocRect& r) const;
    QPoint Window(const TDocPoint& d) const;
    int PenWidth(const TTunableObject& o) const;
    // Draws shadow and body; returns the body.
    QRect DrawBody(QPainter& p, TLinkableObject& o, std::uint32_t bkColor);
    void DrawKeyIcon(QPainter& p, int image, const QRect& target, std::uint32_t bkColor);
    void DrawOverflowMarker(QPainter& p, const QRect& body, int penWidth);

    TCaseEditor& editor_;
};

}  // namespace tarnwick::model
