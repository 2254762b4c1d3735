// Painting cells open (left button) or barrier (right button) with the square brush; undo
// and redo of whole strokes.

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Choices.h"
#include "ColorSwatch.h"
#include "Dialogs.h"
#include "DropDownBox.h"
#include "ImageView.h"
#include "MapPicture.h"
#include "PanelStatusBar.h"
#include "uInterface.h"

namespace tessvale {

// A stroke is everything from the first button pressed to the release that ends painting.
void TfInterface::mapDisplayMouseDown(Qt::MouseButton button, int X, int Y) {
    if (!mapLoaded || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    const QPoint p = mapDisplay->viewToImage(QPoint(X, Y));
    if (!document.strokeInProgress()) {
        document.beginStroke();
    }
    if (button == Qt::LeftButton) {
        paintingOpen = true;
        PaintCells(p, openColor, document);
    } else {
        paintingBarrier = true;
        PaintCells(p, barrierColor, document);
    }
    lastPaintPoint_ = p;
}

void TfInterface::mapDisplayMouseMove(int X, int Y) {
    if (!mapLoaded) {
        return;
    }
    const QPoint p = mapDisplay->viewToImage(QPoint(X, Y));
    // Capped at the width and the height themselves, with no lower cap: beyond the
    // picture's right or bottom edge the panel shows the map's size.
    const int column = std::min(map.width, p.x() / zoom);
    const int row = std::min(map.height, p.y() / zoom);
    statusBar->setPanelText(1, QString("%1,%2").arg(column).arg(row));
    if (paintingOpen) {
        paintLine(lastPaintPoint_, p, openColor);
    } else if (paintingBarrier) {
        paintLine(lastPaintPoint_, p, barrierColor);
    }
}

void TfInterface::mapDisplayMouseUp(Qt::MouseButton, int, int) {
    paintingOpen = false;
    paintingBarrier = false;
    document.endStroke();
}

// A fast drag reports points far apart: every brush position on the line between the
// last step and this one is painted, so the stroke has no gaps.
void TfInterface::paintLine(QPoint from, QPoint to, TColor color) {
    const int x0 = from.x() / zoom, y0 = from.y() / zoom;
    const int x1 = to.x() / zoom, y1 = to.y() / zoom;
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 1; i < steps; ++i) {
        // Rounded to the nearest cell along the line; both ends are the pointer's own cells.
        const int x = x0 + int(std::lround(double(x1 - x0) * i / steps));
        const int y = y0 + int(std::lround(double(y1 - y0) * i / steps));
        PaintCells(QPoint(x * zoom, y * zoom), color, document);
    }
    PaintCells(to, color, document);
    lastPaintPoint_ = to;
}

void TfInterface::PaintCells(QPoint imagePoint, TColor color, MapDocument& target) {
    const std::int32_t width = target.width(), height = target.height();
    // A map with no cells has no start cell: there is nothing to paint.
    if (width <= 0 || height <= 0) {
        return;
    }
    const bool newBlocked = color != openColor;
    // The brush grows right and down in the picture from the start cell, clipped to the map.
    const int c = std::clamp(imagePoint.x() / zoom, 0, width - 1);
    const int r = std::clamp(imagePoint.y() / zoom, 0, height - 1);
    const QRect covered = target.paintBlock(QRect(c, r, brushSize, brushSize), newBlocked);
    if (&target == &document) {
        redrawCells(covered);  // the picture shows exactly the cells changed
    }
}

// Draws cells again from the document's copy, in the current zoom and colours, and repaints
// just their part of the view.
void TfInterface::redrawCells(const QRect& cellRect) {
    if (mapImage.isNull() || cellRect.isEmpty()) {
        return;
    }
    DrawCellRect(document.cells().data(), map.width, zoom, openColor, barrierColor, cellRect,
                 mapImage);
    mapDisplay->imageChanged(QRect(cellRect.topLeft() * zoom, cellRect.size() * zoom));
}

void TfInterface::redrawCells(const ChangedCells& cells) {
    if (mapImage.isNull() || cells.bounds.isEmpty()) {
        return;
    }
    for (const CellRun& run : cells.runs) {
        DrawCellRect(document.cells().data(), map.width, zoom, openColor, barrierColor,
                     QRect(run.column, run.row, run.length, 1), mapImage);
    }
    mapDisplay->imageChanged(QRect(cells.bounds.topLeft() * zoom, cells.bounds.size() * zoom));
}

// While a button is held the stroke is not over yet, so there is nothing to undo.
void TfInterface::undoShortcutActivated() {
    if (mapLoaded && isEnabled() && !paintingOpen && !paintingBarrier) {
        redrawCells(document.undo());
    }
}

void TfInterface::redoShortcutActivated() {
    if (mapLoaded && isEnabled() && !paintingOpen && !paintingBarrier) {
        redrawCells(document.redo());
    }
}

void TfInterface::BrushSizeSelect() {
    const int index = BrushSize->currentIndex();
    if (index >= 0 && index < int(std::size(kBrushSizes))) {
        brushSize = kBrushSizes[index].brushSize;
    }
    mapDisplay->setFocus();
}

void TfInterface::ForegroundMouseDown() {
    pickColor(openColor, Foreground);
}

void TfInterface::BackgroundMouseDown() {
    pickColor(barrierColor, Background);
}

void TfInterface::pickColor(TColor& color, ColorSwatch* swatch) {
    const auto picked = dialogs_->pickColor(this);
    if (!picked) {
        return;
    }
    color = FromQColor(*picked);
    swatch->setColor(ToQColor(color));
    if (mapLoaded) {
        ZoomLevelSelect();
    }
}

}  // namespace tessvale
