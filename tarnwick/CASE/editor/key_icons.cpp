#include "tarnwick/CASE/editor/key_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tarnwick::model {

namespace {

constexpr int kSize = 12;

// A key lying from the bow at the top left to the bit at the bottom right, in the colour given.
void DrawKey(QPainter& p, const QColor& body, const QColor& outline) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outline, 1));
    p.setBrush(body);
    p.drawEllipse(QRectF(0.5, 0.5, 5, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.25, 2.25, 1.5, 1.5));
    QPainterPath shaft;
    shaft.moveTo(4.5, 4.5);
    shaft.lineTo(11, 11);
    shaft.moveTo(8.5, 8.5);
    shaft.lineTo(7, 10);
    shaft.moveTo(10, 10);
    shaft.lineTo(8.8, 11.2);
    p.setPen(QPen(outline, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(shaft);
    p.setPen(QPen(body, 1, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(shaft);
}

// The position digit in the free top-right corner, dark on a light patch so it reads on any key.
void DrawDigit(QPainter& p, int digit) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    const QRect box(6, 0, 6, 7);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(box, QColor(255, 255, 255, 220));
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, QString::number(digit));
}

QImage Blank() {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QList<QImage> KeyIcons() {
    QList<QImage> icons;
    for (int position = 0; position < 8; ++position) {
        QImage image = Blank();
        QPainter p(&image);
        DrawKey(p, QColor(240, 190, 40), QColor(120, 80, 0));
        if (position > 0) DrawDigit(p, position + 1);
        icons.append(image);
    }
    icons.append(QImage());  // 8: no icon
    QImage foreign = Blank();
    {
        QPainter p(&foreign);
        DrawKey(p, QColor(110, 160, 230), QColor(20, 50, 120));
    }
    icons.append(foreign);
    return icons;
}

}  // namespace tarnwick::model
