#include "StampOverlay.h"

#include <QPainter>

#include "OverlayDashes.h"

namespace tessvale {

void StampOverlay::show(const QImage& cells, QPoint topLeft) {
    if (topLeft == topLeft_ && cells.cacheKey() == cells_.cacheKey()) {
        return;
    }
    cells_ = cells;
    topLeft_ = topLeft;
    changed();
}

void StampOverlay::hide() {
    if (!cells_.isNull()) {
        cells_ = QImage();
        changed();
    }
}

QRegion StampOverlay::region(int zoom) const {
    if (cells_.isNull()) {
        return {};
    }
    return QRect(topLeft_ * zoom, cells_.size() * zoom);
}

// Only the cells under exposed are scaled.
void StampOverlay::paint(QPainter& painter, int zoom, const QRect& exposed) const {
    if (cells_.isNull() || zoom <= 0) {
        return;
    }
    const QRect frame(topLeft_ * zoom, cells_.size() * zoom);
    const QRect part = frame.intersected(exposed);
    if (part.isEmpty()) {
        return;
    }
    const QPoint first((part.left() - frame.left()) / zoom, (part.top() - frame.top()) / zoom);
    const QPoint last((part.right() - frame.left()) / zoom, (part.bottom() - frame.top()) / zoom);
    const QRect source(first, last);
    painter.drawImage(QRect(frame.topLeft() + source.topLeft() * zoom, source.size() * zoom),
                      cells_, source);
    // The dashes go with the cells, so that the view may slide them as they are; a black
    // dash first, so even a small paste shows on white.
    const QBrush& dashes = OverlayDashes();
    painter.setBrushOrigin(frame.topLeft() - QPoint(4, 0));
    const QRegion edge = QRegion(frame).subtracted(frame.adjusted(1, 1, -1, -1));
    for (const QRect& piece : edge& QRegion(exposed)) {
        painter.fillRect(piece, dashes);
    }
}

}  // namespace tessvale
