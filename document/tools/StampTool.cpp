/*
 * Each press places the held cells with their top-left at the pressed cell.
 */
#include "StampTool.h"

#include "MapDocument.h"

namespace tessvale {

void StampTool::press(QPoint cell, PaintValue, Qt::KeyboardModifiers) {
    PlaceClip(document_, cells_, cell);
}

}  // namespace tessvale
