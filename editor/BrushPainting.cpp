// Painting cells open (left button) or barrier (right button) with the square brush.

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ColorSwatch.h"
#include "Dialogs.h"
#include "DropDownBox.h"
#include "ImageView.h"
#include "PanelStatusBar.h"
#include "uInterface.h"

namespace tessvale {
namespace {

constexpr std::int32_t kBrushSizes[] = {1, 2, 3, 4, 5, 8, 11, 14, 17, 20};

}  // namespace

void TfInterface::mapDisplayMouseDown(Qt::MouseButton button, int X, int Y) {
    if (!mapLoaded || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    const QPoint p = mapDisplay->viewToImage(QPoint(X, Y));
    if (button == Qt::LeftButton) {
        paintingOpen = true;
        PaintCells(p, openColor, map);
    } else {
        paintingBarrier = true;
        PaintCells(p, barrierColor, map);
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
        PaintCells(QPoint(x * zoom, y * zoom), color, map);
    }
    PaintCells(to, color, map);
    lastPaintPoint_ = to;
}

void TfInterface::PaintCells(QPoint imagePoint, TColor color, TTessvaleMap& target) {
    const std::int32_t width = target.width, height = target.height;
    // A map with no cells has no start cell: there is nothing to paint.
    if (width <= 0 || height <= 0) {
        return;
    }
    const bool newBlocked = color != openColor;
    const int c = std::clamp(imagePoint.x() / zoom, 0, width - 1);
    const int r = std::clamp(imagePoint.y() / zoom, 0, height - 1);
    // The brush grows right and down in the picture from the start cell, clipped to the map.
    const int lastColumn = std::min(width - 1, c + brushSize - 1);
    const int lastRow = std::min(height - 1, r + brushSize - 1);
    const bool shownMap = &target == &map;
    if (shownMap) {
        keepPictureCellsInStep();
    }
    for (int i = r; i <= lastRow; ++i) {
        TTile* cells = target.tiles.row(std::size_t(height - 1 - i));
        for (int j = c; j <= lastColumn; ++j) {
            cells[j].blocked = newBlocked;
            cells[j].painted = true;
        }
        if (shownMap) {
            std::fill_n(pictureCells_.begin() + qsizetype(i) * width + c, lastColumn - c + 1,
                        std::uint8_t(newBlocked));
        }
    }
    mapEdited = true;

    // The picture shows exactly the cells changed above.
    const QRect block(c * zoom, r * zoom, (lastColumn - c + 1) * zoom, (lastRow - r + 1) * zoom);
    const QRect inPicture = block.intersected(mapImage.rect());
    if (inPicture.isEmpty()) {
        return;
    }
    const QRgb pixel = ToQRgb(color);
    for (int y = inPicture.top(); y <= inPicture.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mapImage.scanLine(y));
        std::fill(line + inPicture.left(), line + inPicture.right() + 1, pixel);
    }
    mapDisplay->imageChanged(inPicture);
}

void TfInterface::BrushSizeSelect() {
    const int index = BrushSize->currentIndex();
    if (index >= 0 && index < int(std::size(kBrushSizes))) {
        brushSize = kBrushSizes[index];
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
