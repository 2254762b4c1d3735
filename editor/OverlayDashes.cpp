/*
 * Builds the dashed overlay brush once, on first call, and hands every later caller that same
 * brush.
 */
#include "OverlayDashes.h"

#include <QImage>

namespace tessvale {

const QBrush& OverlayDashes() {
    static const QBrush dashes = [] {
        QImage tile(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Four-pixel squares alternate: pixel (4,0) is black, (4,4) white.
                tile.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        }
        return QBrush(tile);
    }();
    return dashes;
}

}  // namespace tessvale
