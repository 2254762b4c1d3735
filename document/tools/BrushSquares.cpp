/*
 * Works out the cells a square brush covers, for one square or for a line of squares, clipped to
 * the map. The line version walks the line's cells and, for each row, widens that row's column
 * bounds by each clipped square. It then joins neighbouring rows with the same bounds into one
 * rectangle.
 */
#include "BrushSquares.h"

#include <algorithm>
#include <vector>

#include "LineCells.h"

namespace tessvale {

QRect BrushSquare(QPoint cell, int size, const QRect& map) {
    return QRect(cell, QSize(size, size)).intersected(map);
}

// Along a gapless line each square is at most one cell from the one before, so the
// squares that reach a row cover one unbroken run of its columns.
CellRects BrushSquaresAlongLine(QPoint from, QPoint to, int size, const QRect& map) {
    // This box holds every square: it runs from the lesser ends to the greater ends plus size-1.
    // For example, from (2,5) to (4,3) with size 3 gives columns 2..6 and rows 3..7.
    const QRect reach =
        QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
              QPoint(std::max(from.x(), to.x()) + size - 1, std::max(from.y(), to.y()) + size - 1))
            .intersected(map);
    if (reach.isEmpty()) {
        return {};
    }
    // Left starts past the right edge and right starts before the left edge, so a row that no
    // square reaches keeps left > right and is skipped below.
    std::vector<int> left(std::size_t(reach.height()), reach.right() + 1);
    std::vector<int> right(std::size_t(reach.height()), reach.left() - 1);
    ForEachLineCell(from, to, [&](QPoint cell) {
        const QRect square = BrushSquare(cell, size, map);
        for (int r = square.top(); r <= square.bottom(); ++r) {
            const auto i = std::size_t(r - reach.top());
            left[i] = std::min(left[i], square.left());
            right[i] = std::max(right[i], square.right());
        }
    });
    CellRects rects;
    for (int i = 0; i < reach.height(); ++i) {
        if (left[std::size_t(i)] > right[std::size_t(i)]) {
            continue;
        }
        const QRect row(QPoint(left[std::size_t(i)], reach.top() + i),
                        QPoint(right[std::size_t(i)], reach.top() + i));
        // A row with the same column run as the row just above it makes the last rectangle taller
        // rather than adding a new one.
        if (!rects.empty() && rects.back().left() == row.left() &&
            rects.back().right() == row.right() && rects.back().bottom() + 1 == row.top()) {
            rects.back().setBottom(row.bottom());
        } else {
            rects.push_back(row);
        }
    }
    return rects;
}

}  // namespace tessvale
