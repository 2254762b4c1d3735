#include "PreviewOutline.h"

#include <QBrush>
#include <QImage>
#include <QPainter>

namespace tessvale {

void PreviewOutline::setCells(const QRegion& cells) {
    if (cells == cells_) {
        return;
    }
    cells_ = cells;
    edgeZoom_ = 0;
    changed();
}

QRegion PreviewOutline::region(int zoom) const {
    QRegion pixels;
    for (const QRect& cells : cells_) {
        pixels += QRect(cells.topLeft() * zoom, cells.size() * zoom);
    }
    return pixels;
}

void PreviewOutline::paint(QPainter& painter, int zoom, const QRect& exposed) const {
    if (cells_.isEmpty()) {
        return;
    }
    if (edgeZoom_ != zoom) {
        // The pixels with a side on the outside.
        const QRegion pixels = region(zoom);
        edge_ = pixels.subtracted(pixels.translated(1, 0) & pixels.translated(-1, 0) &
                                  pixels.translated(0, 1) & pixels.translated(0, -1));
        edgeZoom_ = zoom;
    }
    // Dashes of four pixels, fixed to the picture, so they stay put as the outline moves.
    static const QBrush dashes = [] {
        QImage tile(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                tile.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        }
        return QBrush(tile);
    }();
    painter.setBrushOrigin(0, 0);
    for (const QRect& part : edge_& QRegion(exposed)) {
        painter.fillRect(part, dashes);
    }
}

}  // namespace tessvale
