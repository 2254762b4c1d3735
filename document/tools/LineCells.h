#pragma once

#include <QPoint>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessvale {

// Visits the cells of the straight line from `from` to `to`, both included, one a step
// along the longer axis, so the line has no gaps; each is the cell nearest the line.
template <class Visit>
void ForEachLineCell(QPoint from, QPoint to, Visit visit) {
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    visit(from);
    for (int i = 1; i < steps; ++i) {
        visit(QPoint(from.x() + int(std::lround(double(dx) * i / steps)),
                     from.y() + int(std::lround(double(dy) * i / steps))));
    }
    if (steps > 0) {
        visit(to);
    }
}

}  // namespace tessvale
