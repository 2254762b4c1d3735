#pragma once

#include "ViewOverlay.h"

namespace tessvale {

class OpenMapComparison;

// The cells where the open map differs from the map it is compared with, over the picture:
// cells of another type in their own colour with an outline, cells with other heights under
// a lighter mark, and every other cell dimmed.
class CompareOverlay : public ViewOverlay {
public:
    // Shows comparison from now on, or nothing for none; the caller keeps it.
    void show(const OpenMapComparison* comparison);
    const OpenMapComparison* comparison() const { return comparison_; }

    QRegion region(int zoom) const override;
    void paint(QPainter& painter, int zoom, const QRect& exposed) const override;

private:
    const OpenMapComparison* comparison_ = nullptr;
};

}  // namespace tessvale
