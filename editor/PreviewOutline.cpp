/*
 * Scales the previewed cells to image pixels at a zoom and fills their inner edge with the dashed
 * brush, caching that edge until the cells or zoom change.
 */
#include "PreviewOutline.h"

#include <QBrush>
#include <QImage>
#include <QPainter>

#include "OverlayDashes.h"

namespace tessvale {

void PreviewOutline::setCells(const QRegion& cells) {
    if (cells == cells_) {
        return;
    }
    cells_ = cells;
    // Forces the next paint to work out the edge again.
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
        // A pixel is interior only when its four neighbours are all inside; at zoom 2 a lone cell
        // has none, so all four pixels are edge.
        edge_ = pixels.subtracted(pixels.translated(1, 0) & pixels.translated(-1, 0) &
                                  pixels.translated(0, 1) & pixels.translated(0, -1));
        edgeZoom_ = zoom;
    }
    const QBrush& dashes = OverlayDashes();
    painter.setBrushOrigin(0, 0);
    // Only the exposed part of the edge is filled.
    for (const QRect& part : edge_& QRegion(exposed)) {
        painter.fillRect(part, dashes);
    }
}

}  // namespace tessvale
