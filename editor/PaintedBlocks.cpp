/*
 * Collects painted cell rectangles and, on take, chooses between drawing them one by one or
 * drawing their bounds whole, then empties itself for the next event.
 */
#include "PaintedBlocks.h"

#include <utility>

namespace tessvale {
namespace {

// More blocks than this in one event are drawn as their bounds.
constexpr std::size_t kMostBlocksDrawn = 4096;

}  // namespace

void PaintedBlocks::add(const QRect& cells) {
    // Past the cap, rectangles stop being kept while bounds and area still grow.
    if (blocks_.size() < kMostBlocksDrawn) {
        blocks_.push_back(cells);
    }
    bounds_ |= cells;
    area_ += std::int64_t(cells.width()) * cells.height();
}

PaintedBlocks::Drawing PaintedBlocks::take() {
    Drawing drawing;
    if (bounds_.isEmpty()) {
        return drawing;
    }
    const std::int64_t boundsArea = std::int64_t(bounds_.width()) * bounds_.height();
    // Ten 3×3 blocks along a 300×3 strip: area 90, bounds 900; 180 < 900 and 640 < 900, so each
    // block is drawn.
    const bool blockByBlock =
        area_ * 2 < boundsArea && std::int64_t(blocks_.size()) * 64 < boundsArea;
    drawing.bounds = bounds_;
    std::vector<QRect> blocks;
    blocks.swap(blocks_);
    if (blockByBlock) {
        drawing.blocks = std::move(blocks);
    }
    bounds_ = QRect();
    area_ = 0;
    return drawing;
}

}  // namespace tessvale
