/*
 * Turns a form's colours and font into CSS text and splices such text into an HTML page. The two
 * steps are independent: the sheet is built as a string from the look alone, and the insertion
 * takes whatever sheet it is given. Page bytes are decoded, cut at one offset and encoded again as
 * UTF-8.
 */
#include "tarnwick/ui/host_style.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarnwick::ui {

// Alpha is dropped and the hex digits are raised to capitals: (10, 20, 255) gives "#0a14ff", then
// "#0A14FF".
QString HtmlColor(const QColor& color) { return color.name(QColor::HexRgb).toUpper(); }

QString HostStyleSheet(const HostLook& look) {
    const QString form = HtmlColor(look.form), font = HtmlColor(look.font), caption = HtmlColor(look.inactiveCaption);
    const QString size = QString::number(look.points);
    // h1 reuses the body's size, so headings stand out by weight and centring only; pre keeps
    // fixed values whatever the look.
    const QStringList lines = {
        QStringLiteral("body {"),
        QStringLiteral("    background-color: %1;").arg(form),
        QStringLiteral("    color: %1;").arg(font),
        QStringLiteral("    font-family: \"%1\";").arg(look.family),
        QStringLiteral("    font-size: %1pt;").arg(size),
        QStringLiteral("    margin: 4px;"),
        QStringLiteral("}"),
        QStringLiteral("h1 {"),
        QStringLiteral("    font-size: %1pt;").arg(size),
        QStringLiteral("    font-weight: bold;"),
        QStringLiteral("    text-align: center;"),
        QStringLiteral("}"),
        QStringLiteral("pre"),
        QStringLiteral("{"),
        QStringLiteral("background: #E0E0E0;"),
        QStringLiteral("margin: 4pt  4pt  3pt  25px;"),
        QStringLiteral("font-family: Courier New;"),
        QStringLiteral("font-size: 10pt;"),
        QStringLiteral("}"),
        QStringLiteral(".ruled {"),
        QStringLiteral("    border-bottom: %1 solid 2px;").arg(caption),
        QStringLiteral("    padding-bottom: 6px;"),
        QStringLiteral("}"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray WithHostStyle(const QByteArray& html, const QString& styleSheet) {
    // A style element before the page's doctype would put the page into quirks mode.
    static const QRegularExpression doctype(QStringLiteral("^\\s*(<!--.*?-->\\s*)*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    // Decoded before matching, so that the match offset counts the same UTF-16 units as left() and
    // mid().
    const QString page = QString::fromUtf8(html);
    const QRegularExpressionMatch m = doctype.match(page);
    // The end of the match includes leading blanks and comments: "<!DOCTYPE html><p>" gives 15,
    // just before "<p>". Without a match the sheet goes first.
    const qsizetype at = m.hasMatch() ? m.capturedEnd() : 0;
    // The sheet is text inside a style element: it must not end that element early.
    QString sheet = styleSheet;
    // "</style>" becomes "<\/style>", which HTML doesn't read as an end tag, while a CSS string
    // still reads "\/" as "/".
    sheet.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    return (page.left(at) + QStringLiteral("<style>") + sheet + QStringLiteral("</style>") + page.mid(at)).toUtf8();
}

}  // namespace tarnwick::ui
