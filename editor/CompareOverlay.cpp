/*
 * Paints the comparison over the map view, classing each cell from its change marks as the same,
 * other heights only, or another type. paint() fills the first two kinds a run at a time and
 * leaves the third unpainted, then, at zoom 2 and above, outlines the border of each group of
 * type-changed cells.
 */
#include "CompareOverlay.h"

#include <QColor>
#include <QPainter>
#include <algorithm>

#include "compare/MapComparison.h"
#include "compare/OpenMapComparison.h"

namespace tessvale {
namespace {

const QColor kDimmed(0, 0, 0, 150);
const QColor kHeightsMark(255, 255, 160, 110);
const QColor kOutline(255, 0, 0);

// What a cell shows as: the same, other heights only, or another type.
int KindOf(std::uint8_t marks) {
    return (marks & cellchange::kType) != 0 ? 2 : marks != 0 ? 1 : 0;
}

}  // namespace

void CompareOverlay::show(const OpenMapComparison* comparison) {
    comparison_ = comparison;
    changed();
}

QRegion CompareOverlay::region(int zoom) const {
    if (comparison_ == nullptr) {
        return QRegion();
    }
    // The whole map in pixels while a comparison is shown, as every cell is then dimmed, marked or
    // outlined.
    return QRegion(0, 0, comparison_->width() * zoom, comparison_->height() * zoom);
}

void CompareOverlay::paint(QPainter& painter, int zoom, const QRect& exposed) const {
    if (comparison_ == nullptr || zoom <= 0) {
        return;
    }
    const OpenMapComparison& comparison = *comparison_;
    // Pixels become cells by integer division, so a partly exposed cell is included: at zoom 4,
    // pixels 5 to 9 are cells 1 to 2.
    const QRect cells = QRect(QPoint(exposed.left() / zoom, exposed.top() / zoom),
                              QPoint(exposed.right() / zoom, exposed.bottom() / zoom)) &
                        QRect(0, 0, comparison.width(), comparison.height());
    if (cells.isEmpty()) {
        return;
    }
    // A row at a time, a rectangle a run of cells alike: a dimmed row is one rectangle.
    for (int r = cells.top(); r <= cells.bottom(); ++r) {
        const std::uint8_t* marks = comparison.rowMarks(r);
        for (int c = cells.left(); c <= cells.right();) {
            const int kind = KindOf(marks[c]);
            int end = c + 1;
            while (end <= cells.right() && KindOf(marks[end]) == kind) {
                ++end;
            }
            // Cells of another type get no fill, so the picture shows through undimmed.
            if (kind != 2) {
                painter.fillRect(QRect(c * zoom, r * zoom, (end - c) * zoom, zoom),
                                 kind == 0 ? kDimmed : kHeightsMark);
            }
            c = end;
        }
    }
    // At zoom 1 a one-pixel side would fill the whole cell.
    if (zoom < 2) {
        return;
    }
    // The outline: a pixel inside each side of a cell of another type that no such cell
    // touches.
    const auto typeChanged = [&comparison](int c, int r) {
        // Cells off the map count as unchanged, so groups at the map's edge are outlined there
        // too.
        return c >= 0 && r >= 0 && c < comparison.width() && r < comparison.height() &&
               KindOf(comparison.rowMarks(r)[c]) == 2;
    };
    for (int r = cells.top(); r <= cells.bottom(); ++r) {
        const std::uint8_t* marks = comparison.rowMarks(r);
        for (int c = cells.left(); c <= cells.right(); ++c) {
            if (KindOf(marks[c]) != 2) {
                continue;
            }
            const int x = c * zoom, y = r * zoom;
            // A side is drawn only where the neighbour is not also of another type, so a group
            // gets one outline around it rather than one per cell.
            if (!typeChanged(c, r - 1)) {
                painter.fillRect(x, y, zoom, 1, kOutline);
            }
            if (!typeChanged(c, r + 1)) {
                painter.fillRect(x, y + zoom - 1, zoom, 1, kOutline);
            }
            if (!typeChanged(c - 1, r)) {
                painter.fillRect(x, y, 1, zoom, kOutline);
            }
            if (!typeChanged(c + 1, r)) {
                painter.fillRect(x + zoom - 1, y, 1, zoom, kOutline);
            }
        }
    }
}

}  // namespace tessvale
