#pragma once

#include <QImage>
#include <QPoint>

#include "ViewOverlay.h"

namespace tessvale {

// Cells floating over the view: a paste to place, or a selection being moved. They show as
// the picture shows them (a pixel a cell, scaled to the zoom), cells not part of the copy
// clear, inside a dashed frame that moves with them.
class StampOverlay : public ViewOverlay {
public:
    // cells: one pixel a cell, transparent where the copy has no cell; at topLeft (cells).
    void show(const QImage& cells, QPoint topLeft);
    void hide();
    // The same cells at topLeft, where the view moves the pixels shown itself.
    void moveWithoutRepaint(QPoint topLeft) { topLeft_ = topLeft; }
    // Every cell part of the copy: nothing shows through.
    bool solid() const { return cells_.format() == QImage::Format_RGB32; }
    bool shown() const { return !cells_.isNull(); }
    QPoint topLeft() const { return topLeft_; }

    QRegion region(int zoom) const override;
    void paint(QPainter& painter, int zoom, const QRect& exposed) const override;

private:
    QImage cells_;
    QPoint topLeft_;
};

}  // namespace tessvale
