#include "ReachOverlay.h"

#include <QPainter>
#include <algorithm>

#include "ReachAnalysis.h"

namespace tessvale {
namespace {

// Translucent, so the cells' own colours show through: the region in blue, the cells it does
// not reach darker, and the walk in a solid orange that stands out on both.
const QColor kRegionTint(30, 150, 255, 110);
const QColor kOtherDim(0, 0, 0, 120);
const QColor kWalk(255, 90, 0);

}  // namespace

void ReachOverlay::show(const ReachAnalysis& analysis, int region, std::vector<QPoint> walk) {
    analysis_ = &analysis;
    region_ = region;
    walk_ = std::move(walk);
    mapSize_ = QSize(analysis.cells().width(), analysis.cells().height());
    changed();
}

void ReachOverlay::clear() {
    if (analysis_ == nullptr) {
        return;
    }
    analysis_ = nullptr;
    region_ = -1;
    walk_.clear();
    changed();
}

// Every passable cell is tinted or dimmed, so the overlay covers the whole picture.
QRegion ReachOverlay::region(int zoom) const {
    if (analysis_ == nullptr) {
        return {};
    }
    return QRegion(0, 0, mapSize_.width() * zoom, mapSize_.height() * zoom);
}

void ReachOverlay::paint(QPainter& painter, int zoom, const QRect& exposed) const {
    if (analysis_ == nullptr || zoom <= 0) {
        return;
    }
    const RegionLabels& labels = analysis_->labels();
    const int firstRow = std::max(exposed.top() / zoom, 0);
    const int lastRow = std::min(exposed.bottom() / zoom, labels.height() - 1);
    const int firstColumn = std::max(exposed.left() / zoom, 0);
    const int lastColumn = exposed.right() / zoom;
    for (int row = firstRow; row <= lastRow; ++row) {
        const auto& runs = labels.runsOf(row);
        const auto regions = labels.regionsOf(row);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int left = std::max(runs[i].left, firstColumn);
            const int right = std::min(runs[i].right, lastColumn);
            if (left > right) {
                continue;
            }
            painter.fillRect(QRect(left * zoom, row * zoom, (right - left + 1) * zoom, zoom),
                             regions[i] == region_ ? kRegionTint : kOtherDim);
        }
    }
    for (const QPoint& cell : walk_) {
        const QRect pixels(cell * zoom, QSize(zoom, zoom));
        if (pixels.intersects(exposed)) {
            painter.fillRect(pixels, kWalk);
        }
    }
}

}  // namespace tessvale
