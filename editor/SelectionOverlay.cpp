/*
 * Draws the document's selection over the map view. region scales the selection's bounds by the
 * zoom. paint tints the selected cells and dashes the boundary between selected and other cells,
 * only within the exposed pixels. follow compares the selection's revision with the one last shown
 * and calls changed only on a difference or when forced. edges_ is scratch space reused by each
 * paint.
 */
#include "SelectionOverlay.h"

#include <QPainter>
#include <algorithm>

#include "BitRows.h"
#include "MapDocument.h"
#include "OverlayDashes.h"

namespace tessvale {

SelectionOverlay::SelectionOverlay(const MapDocument& document) : document_(document) {}

void SelectionOverlay::follow(bool force) {
    const std::uint64_t revision = document_.selection().revision();
    if (force || revision != shownRevision_) {
        shownRevision_ = revision;
        changed();
    }
}

QRegion SelectionOverlay::region(int zoom) const {
    const QRect cells = document_.selection().bounds();
    if (cells.isEmpty()) {
        return {};
    }
    return QRect(cells.topLeft() * zoom, cells.size() * zoom);
}

// Row by row over the exposed cells: a run of selected cells is one rectangle of tint; its
// ends are edges, and so are the runs of cells whose neighbour above or below is not selected.
void SelectionOverlay::paint(QPainter& painter, int zoom, const QRect& exposed) const {
    const Selection& s = document_.selection();
    if (s.empty() || zoom <= 0) {
        return;
    }
    // Exposed pixels become cells by integer division; at zoom 4, pixels 10 to 21 are cells 2 to
    // 5. The result is then clipped to the selection's bounds.
    const QRect cells = QRect(QPoint(exposed.left() / zoom, exposed.top() / zoom),
                              QPoint(exposed.right() / zoom, exposed.bottom() / zoom))
                            .intersected(s.bounds());
    if (cells.isEmpty()) {
        return;
    }
    static const QColor tint(64, 160, 255, 72);
    const QBrush& dashes = OverlayDashes();
    // With the brush origin at the image origin, dashes painted in separate repaints line up.
    painter.setBrushOrigin(0, 0);
    // Sized to one row's words plus one and zeroed, so words outside firstWord to lastWord stay
    // zero.
    edges_.assign(std::size_t(s.words()) + 1, 0);
    const int firstWord = cells.left() / 64, lastWord = cells.right() / 64;
    for (int r = cells.top(); r <= cells.bottom(); ++r) {
        const std::uint64_t* row = s.row(r);
        const int y = r * zoom;
        bitrows::ForEachRun(row, cells.left(), cells.right(), [&](int column, int length) {
            painter.fillRect(QRect(column * zoom, y, length * zoom, zoom), tint);
            // A run has a left edge at column 0 or where the cell to its left is clear. For a run
            // at column 65, that checks bit 0 of word 1.
            if (column == 0 || (row[(column - 1) / 64] >> ((column - 1) % 64) & 1) == 0) {
                painter.fillRect(QRect(column * zoom, y, 1, zoom), dashes);
            }
            const int after = column + length;
            // The right edge is the last pixel column of the run's last cell. The map's right side
            // counts as an edge.
            if (after >= s.width() || (row[after / 64] >> (after % 64) & 1) == 0) {
                painter.fillRect(QRect(after * zoom - 1, y, 1, zoom), dashes);
            }
        });
        for (const int side : {-1, 1}) {
            const int other = r + side;
            // Rows outside the map count as unselected, so the top and bottom rows always get
            // their edges.
            const std::uint64_t* next = other >= 0 && other < s.height() ? s.row(other) : nullptr;
            for (int k = firstWord; k <= lastWord; ++k) {
                // This keeps the bits selected in this row but not in its neighbour; only the
                // words covering the exposed columns are recomputed.
                edges_[std::size_t(k)] = row[k] & ~(next != nullptr ? next[k] : 0);
            }
            const int edgeY = side < 0 ? y : y + zoom - 1;
            bitrows::ForEachRun(
                edges_.data(), cells.left(), cells.right(), [&](int column, int length) {
                    painter.fillRect(QRect(column * zoom, edgeY, length * zoom, 1), dashes);
                });
        }
    }
}

}  // namespace tessvale
