#include "FillTool.h"

#include <cstdint>
#include <deque>

#include "MapDocument.h"

namespace tessvale {

// A scanline fill: each seed grows into the whole run of its row, which is painted at once,
// and leaves a seed for every run of the region that touches it in the rows above and
// below. Painted cells no longer look like the region, so nothing is visited twice. The
// seeds wait in a queue of our own, oldest first: a map of one region needs no deep call
// stack, and a maze's many branches wait only as long as its front is wide.
void FillTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers) {
    if (!contains(cell)) {
        return;
    }
    const int width = document_.width(), height = document_.height();
    const std::uint8_t* cells = document_.cells().data();
    const auto at = [&](int column, int row) {
        return cells[std::size_t(row) * std::size_t(width) + std::size_t(column)];
    };
    const std::uint8_t region = at(cell.x(), cell.y());
    if (region == value.cellByte()) {
        return;
    }
    struct Seed {
        int column, row;
    };
    std::deque<Seed> seeds{{cell.x(), cell.y()}};
    while (!seeds.empty()) {
        const Seed seed = seeds.front();
        seeds.pop_front();
        const int row = seed.row;
        if (at(seed.column, row) != region) {
            continue;
        }
        int left = seed.column, right = seed.column;
        while (left > 0 && at(left - 1, row) == region) {
            --left;
        }
        while (right < width - 1 && at(right + 1, row) == region) {
            ++right;
        }
        document_.paintBlock(QRect(left, row, right - left + 1, 1), value.blocked);
        for (const int next : {row - 1, row + 1}) {
            if (next < 0 || next >= height) {
                continue;
            }
            for (int column = left; column <= right; ++column) {
                if (at(column, next) == region &&
                    (column == left || at(column - 1, next) != region)) {
                    seeds.push_back({column, next});
                }
            }
        }
    }
}

}  // namespace tessvale
