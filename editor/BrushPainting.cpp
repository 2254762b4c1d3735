// Painting with the pointer through the chosen tool (left button: open, right button:
// barrier), its preview outline, undo and redo of whole strokes, brush size and colours.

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
#include "tools/PaintTool.h"
#include "tools/ToolBox.h"
#include "uInterface.h"

namespace tessvale {

namespace {

// More blocks than this in one event are drawn as their bounds.
constexpr std::size_t kMostBlocksDrawn = 4096;

}  // namespace

// The button decides what is painted, whatever the colours look like: the right button a
// wall, the left one open ground, or in the types view the type chosen to paint.
PaintValue TfInterface::paintValueOf(Qt::MouseButton button) const {
    if (button == Qt::RightButton) {
        return PaintValue{1};
    }
    return PaintValue{document.view() == CellView::Types ? paintType : std::uint8_t(0)};
}

// The pointer's cell, from the image point: truncated toward zero, as the brush always took it.
QPoint TfInterface::pointerCell(QPoint viewPoint) const {
    const QPoint p = mapDisplay->viewToImage(viewPoint);
    return {p.x() / zoom, p.y() / zoom};
}

// A stroke is everything from the first button pressed to the release that ends painting;
// the tool paints it through the document.
void TfInterface::mapDisplayMouseDown(Qt::MouseButton button, int X, int Y,
                                      Qt::KeyboardModifiers modifiers) {
    if (!mapLoaded || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    if (!document.strokeInProgress()) {
        document.beginStroke();
    }
    (button == Qt::LeftButton ? paintingOpen : paintingBarrier) = true;
    tools_->current().press(pointerCell(QPoint(X, Y)), paintValueOf(button), modifiers);
    showPaintedCells();
    showPreview(QPoint(X, Y));
}

void TfInterface::mapDisplayMouseMove(int X, int Y) {
    if (!mapLoaded) {
        return;
    }
    const QPoint p = mapDisplay->viewToImage(QPoint(X, Y));
    // Capped at the width and the height themselves, with no lower cap: beyond the
    // picture's right or bottom edge the panel shows the map's size.
    const int column = std::min(document.width(), p.x() / zoom);
    const int row = std::min(document.height(), p.y() / zoom);
    statusBar->setPanelText(1, QString("%1,%2").arg(column).arg(row));
    if (paintingOpen || paintingBarrier) {
        // With both buttons held, the drag paints open.
        tools_->current().move(pointerCell(QPoint(X, Y)),
                               paintValueOf(paintingOpen ? Qt::LeftButton : Qt::RightButton));
        showPaintedCells();
    }
    showTypeUnderPointer(QPoint(X, Y));
    showPreview(QPoint(X, Y));
}

// Any release ends the stroke, whichever button it comes from; a tool that paints at the
// release paints up to the release's cell.
void TfInterface::mapDisplayMouseUp(Qt::MouseButton, int X, int Y) {
    const bool painting = paintingOpen || paintingBarrier;
    paintingOpen = false;
    paintingBarrier = false;
    if (mapLoaded && painting) {
        tools_->current().release(pointerCell(QPoint(X, Y)));
    }
    endPainting();
    showPreview(QPoint(X, Y));
}

void TfInterface::cancelShortcutActivated() {
    if ((paintingOpen || paintingBarrier) && tools_->current().cancel()) {
        paintingOpen = false;
        paintingBarrier = false;
        endPainting();
        refreshPreview();
    }
}

// The legend follows once the stroke is over: redrawing it at every step of a drag would cost
// more than the step.
void TfInterface::endPainting() {
    showPaintedCells();
    document.endStroke();
    cellTypesChanged();
}

// While the pointer is over the picture, or a shape is being dragged, the view outlines the
// cells a press (or the release) would paint.
void TfInterface::showPreview(QPoint viewPoint) {
    lastPointer_ = viewPoint;
    if (!mapLoaded || mapImage.isNull()) {
        mapDisplay->setOutline(QRegion());
        return;
    }
    const QPoint cell = pointerCell(viewPoint);
    const PaintTool& tool = tools_->current();
    const bool overPicture = mapDisplay->viewport()->rect().contains(viewPoint) &&
                             mapImage.rect().contains(mapDisplay->viewToImage(viewPoint));
    QRegion outline;
    if (overPicture || tool.dragging()) {
        for (const QRect& cells : tool.previewCells(cell)) {
            outline += QRect(cells.topLeft() * zoom, cells.size() * zoom);
        }
    }
    mapDisplay->setOutline(outline);
}

// Shown again where it shows, after the cells or the tool changed under a still pointer.
void TfInterface::refreshPreview() {
    if (!mapDisplay->outline().isEmpty()) {
        showPreview(lastPointer_);
    }
}

void TfInterface::hidePreview() {
    if (!tools_->current().dragging()) {
        mapDisplay->setOutline(QRegion());
    }
}

// PaintCells takes a colour, as callers with only a colour have it: the barrier colour
// paints barrier unless it is the open colour too. The pointer paints through the tools,
// which take the button's value.
void TfInterface::PaintCells(QPoint imagePoint, TColor color, MapDocument& target) {
    const std::int32_t width = target.width(), height = target.height();
    // A map with no cells has no start cell: there is nothing to paint.
    if (width <= 0 || height <= 0) {
        return;
    }
    const PaintValue value{std::uint8_t(color != openColor ? 1 : 0)};
    // The brush grows right and down in the picture from the start cell, clipped to the map.
    const int c = std::clamp(imagePoint.x() / zoom, 0, width - 1);
    const int r = std::clamp(imagePoint.y() / zoom, 0, height - 1);
    target.paintBlock(QRect(c, r, brushSize, brushSize), value);
    showPaintedCells();
}

// The document tells of every block painted (createToolStrip). The blocks of one event are
// drawn into the picture together once the event's painting is done: each on its own while
// they cover little of their bounds (a line of squares), their bounds at once where they
// cover most of them or are many (a fill's rows), and the view repaints just their bounds.
void TfInterface::notePaintedCells(const QRect& cellRect) {
    if (paintedBlocks_.size() < kMostBlocksDrawn) {
        paintedBlocks_.push_back(cellRect);
    }
    paintedSinceShown_ |= cellRect;
    paintedArea_ += std::int64_t(cellRect.width()) * cellRect.height();
}

void TfInterface::showPaintedCells() {
    if (paintedSinceShown_.isEmpty()) {
        return;
    }
    const QRect bounds = paintedSinceShown_;
    const std::int64_t boundsArea = std::int64_t(bounds.width()) * bounds.height();
    const bool blockByBlock =
        paintedArea_ * 2 < boundsArea && std::int64_t(paintedBlocks_.size()) * 64 < boundsArea;
    std::vector<QRect> blocks;
    blocks.swap(paintedBlocks_);
    paintedSinceShown_ = QRect();
    paintedArea_ = 0;
    if (mapImage.isNull()) {
        return;
    }
    const Palette palette = cellPalette();
    if (blockByBlock) {
        for (const QRect& block : blocks) {
            DrawCellRect(document.cells().data(), document.width(), zoom, palette, block, mapImage);
        }
    } else {
        DrawCellRect(document.cells().data(), document.width(), zoom, palette, bounds, mapImage);
    }
    mapDisplay->imageChanged(QRect(bounds.topLeft() * zoom, bounds.size() * zoom));
}

// Draws the cells of an undo or a redo again, in the current zoom and colours, and repaints
// just their part of the view.
void TfInterface::redrawCells(const ChangedCells& cells) {
    cellTypesChanged();
    if (mapImage.isNull() || cells.bounds.isEmpty()) {
        return;
    }
    const Palette palette = cellPalette();
    // Scattered runs, a maze's say, are drawn as their rows' span.
    if (cells.runs.empty() || cells.runs.size() > std::size_t(cells.bounds.height()) * 4) {
        DrawCellRect(document.cells().data(), document.width(), zoom, palette, cells.bounds,
                     mapImage);
    } else {
        for (const CellRun& run : cells.runs) {
            DrawCellRect(document.cells().data(), document.width(), zoom, palette,
                         QRect(run.column, run.row, run.length, 1), mapImage);
        }
    }
    mapDisplay->imageChanged(QRect(cells.bounds.topLeft() * zoom, cells.bounds.size() * zoom));
}

// While a button is held the stroke is not over yet, so there is nothing to undo.
void TfInterface::undoShortcutActivated() {
    if (mapLoaded && isEnabled() && !paintingOpen && !paintingBarrier) {
        redrawCells(document.undo());
        refreshPreview();
    }
}

void TfInterface::redoShortcutActivated() {
    if (mapLoaded && isEnabled() && !paintingOpen && !paintingBarrier) {
        redrawCells(document.redo());
        refreshPreview();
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
