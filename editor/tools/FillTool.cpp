#include "FillTool.h"

#include <cstdint>
#include <deque>
#include <vector>

#include "CellTypes.h"
#include "MapDocument.h"

namespace tessvale {

// A scanline fill: each seed grows into the whole run of its row, which is painted at once,
// and leaves a seed for every run of the region that touches it in the rows above and
// below. A bit a cell says which cells were reached: in the types view a cell of unknown
// type may still look unknown once painted. The seeds wait in a queue of our own, oldest
// first: a map of one region needs no deep call stack, and a maze's many branches wait only
// as long as its front is wide.
void FillTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers) {
    if (!contains(cell)) {
        return;
    }
    const int width = document_.width(), height = document_.height();
    const std::uint8_t* cells = document_.cells().data();
    const auto indexOf = [width](int column, int row) {
        return std::uint64_t(row) * std::uint64_t(width) + std::uint64_t(column);
    };
    const std::uint8_t region = cells[indexOf(cell.x(), cell.y())];
    // A region that has the value already is left alone; unknown types are each their own
    // value, so a region of them is always painted.
    if (region != kUnknownCellClass &&
        document_.classAfterPainting(indexOf(cell.x(), cell.y()), value) == region) {
        return;
    }
    std::vector<std::uint64_t> reached((std::uint64_t(width) * std::uint64_t(height) + 63) / 64);
    const auto open = [&](int column, int row) {
        const std::uint64_t index = indexOf(column, row);
        return cells[index] == region && (reached[index / 64] >> (index % 64) & 1) == 0;
    };
    struct Seed {
        int column, row;
    };
    std::deque<Seed> seeds{{cell.x(), cell.y()}};
    while (!seeds.empty()) {
        const Seed seed = seeds.front();
        seeds.pop_front();
        const int row = seed.row;
        if (!open(seed.column, row)) {
            continue;
        }
        int left = seed.column, right = seed.column;
        while (left > 0 && open(left - 1, row)) {
            --left;
        }
        while (right < width - 1 && open(right + 1, row)) {
            ++right;
        }
        for (int column = left; column <= right; ++column) {
            const std::uint64_t index = indexOf(column, row);
            reached[index / 64] |= std::uint64_t(1) << (index % 64);
        }
        document_.paintBlock(QRect(left, row, right - left + 1, 1), value);
        for (const int next : {row - 1, row + 1}) {
            if (next < 0 || next >= height) {
                continue;
            }
            for (int column = left; column <= right; ++column) {
                if (open(column, next) && (column == left || !open(column - 1, next))) {
                    seeds.push_back({column, next});
                }
            }
        }
    }
}

}  // namespace tessvale
