#pragma once
// The key icons model-view gives the painter, by the field's position in the primary key: image 0
// a gold key, images 1 to 7 the gold key with the position's number (2 to 8); image 8 is empty;
// image 9 a blue key for a field of a foreign key. Each is 12 x 12 pixels, transparent around.
#include <QImage>
#include <QList>

namespace tarnwick::model {

QList<QImage> KeyIcons();

}  // namespace tarnwick::model
