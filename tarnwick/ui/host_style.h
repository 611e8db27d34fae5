#pragma once
// The default style of a form's page, made from the form's colours and font
// as the browser host hands it to its pages: body colours, font family and
// size, headings, preformatted text and the "ruled" class. The page's own
// style sheets come after it and win.
#include <QByteArray>
#include <QColor>
#include <QString>

namespace tarnwick::ui {

struct HostLook {
    QColor form;             // the form's colour
    QColor font;             // its font's colour
    QString family;          // its font's name
    int points = 8;          // its font's size
    QColor inactiveCaption;  // the colour of inactive captions
};

// "#RRGGBB"
QString HtmlColor(const QColor& color);
// The style sheet's lines joined by CR LF, without a final line break.
QString HostStyleSheet(const HostLook& look);
// The page with the style sheet as its first style element (behind a leading doctype).
QByteArray WithHostStyle(const QByteArray& html, const QString& styleSheet);

}  // namespace tarnwick::ui
