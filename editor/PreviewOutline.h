#pragma once

#include <QRegion>

#include "ViewOverlay.h"

namespace tessvale {

// The cells a press would paint (or, while a shape is dragged, its release), outlined along
// their inner edge in two tones that show on any colour.
class PreviewOutline : public ViewOverlay {
public:
    // Picture columns and rows; empty for none.
    void setCells(const QRegion& cells);
    const QRegion& cells() const { return cells_; }

    QRegion region(int zoom) const override;
    void paint(QPainter& painter, int zoom, const QRect& exposed) const override;

private:
    QRegion cells_;
    // The pixels along the edge at edgeZoom_, worked out once for all the repaints of a move.
    mutable QRegion edge_;
    mutable int edgeZoom_ = 0;
};

}  // namespace tessvale
