/*
 * Keeps each 64-cell chunk of a row as it was when a stroke first reached it. A bit a chunk in
 * kept_ marks which parts of before_ hold copies, and keep copies only chunks whose bit is clear,
 * so later passes never overwrite the first state. top_ and bottom_ bound the rows touched.
 */
#include "StrokeSnapshot.h"

#include <algorithm>
#include <cstring>

namespace tessvale {

void StrokeSnapshot::clear() {
    // Only the bits are cleared; before_ keeps stale bytes, which forEachChunk never reads while
    // their bits are clear.
    std::fill(kept_.begin(), kept_.end(), 0);
    top_ = 0;
    bottom_ = -1;
}

void StrokeSnapshot::release() {
    before_.reset();
    kept_ = std::vector<std::uint64_t>();
    top_ = 0;
    bottom_ = -1;
}

void StrokeSnapshot::keep(int row, int left, int right, const std::uint8_t* rowStates, int width,
                          int height) {
    // First call, or a map of another size: fresh bits, all clear. Width 130 gives 3 chunks a row,
    // the last holding 2 cells.
    if (!before_ || width != width_ || height != height_) {
        const int chunksPerRow = (width + kChunk - 1) / kChunk;
        const std::uint64_t chunks = std::uint64_t(height) * std::uint64_t(chunksPerRow);
        std::vector<std::uint64_t> kept((chunks + 63) / 64);
        before_.reset(new std::uint8_t[chunks * kChunk]);
        kept_.swap(kept);
        chunksPerRow_ = chunksPerRow;
        width_ = width;
        height_ = height;
    }
    const std::uint64_t first = std::uint64_t(row) * std::uint64_t(chunksPerRow_);
    const std::uint64_t from = first + std::uint64_t(left / kChunk);
    const std::uint64_t to = first + std::uint64_t(right / kChunk);
    // The mask has to - from + 1 bits: from 5 to 7 gives (2 << 2) - 1 = 7, three chunks. Shifting
    // 2 keeps a 64-chunk span in range, as 2 << 63 wraps to 0 and minus 1 gives all ones.
    if (from / 64 == to / 64 &&
        (kept_[from / 64] >> (from % 64) & ((std::uint64_t(2) << (to - from)) - 1)) == 0) {
        // None of them kept yet, in one word of the bits: copied in one go.
        kept_[from / 64] |= ((std::uint64_t(2) << (to - from)) - 1) << (from % 64);
        const int column = left / kChunk * kChunk;
        // The copy stops at the row's width, so a short last chunk is copied short.
        std::memcpy(before_.get() + from * kChunk, rowStates + column,
                    std::size_t(std::min((right / kChunk + 1) * kChunk, width) - column));
        noteRow(row);
        return;
    }
    // Chunks already kept are skipped one by one, so their first states stay.
    for (int k = left / kChunk; k <= right / kChunk; ++k) {
        const std::uint64_t chunk = first + std::uint64_t(k);
        std::uint64_t& bits = kept_[chunk / 64];
        const std::uint64_t bit = std::uint64_t(1) << (chunk % 64);
        if ((bits & bit) == 0) {
            bits |= bit;
            const int column = k * kChunk;
            std::memcpy(before_.get() + chunk * kChunk, rowStates + column,
                        std::size_t(std::min(kChunk, width - column)));
        }
    }
    noteRow(row);
}

void StrokeSnapshot::noteRow(int row) {
    if (empty()) {
        top_ = bottom_ = row;
    } else {
        top_ = std::min(top_, row);
        bottom_ = std::max(bottom_, row);
    }
}

}  // namespace tessvale
