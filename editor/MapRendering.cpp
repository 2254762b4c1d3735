// Rendering the map into its picture, and showing it.

#include <QFrame>
#include <QLabel>
#include <algorithm>
#include <cstring>
#include <limits>

#include "DropDownBox.h"
#include "ImageView.h"
#include "OnFailure.h"
#include "PanelStatusBar.h"
#include "SystemMemory.h"
#include "uInterface.h"

namespace tessvale {
namespace {

// Draws every cell as a zoom x zoom square: one scan line per row of cells is filled, and
// copied to the other lines of that row. Map row 0 is at the bottom of the picture.
void DrawCells(const TTessvaleMap& map, int zoom, QRgb open, QRgb barrier, QImage& picture) {
    const auto lineBytes = std::size_t(picture.width()) * sizeof(QRgb);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int r = 0; r < map.height; ++r) {
        const TTile* cells = map.tiles.row(std::size_t(map.height - 1 - r));
        uchar* first = bits + qsizetype(r) * zoom * stride;
        auto* line = reinterpret_cast<QRgb*>(first);
        if (zoom == 1) {
            for (int x = 0; x < map.width; ++x) {
                line[x] = cells[x].blocked ? barrier : open;
            }
            continue;
        }
        for (int x = 0; x < map.width; ++x) {
            std::fill_n(line + qsizetype(x) * zoom, zoom, cells[x].blocked ? barrier : open);
        }
        for (int k = 1; k < zoom; ++k) {
            std::memcpy(first + k * stride, first, lineBytes);
        }
    }
}

// A picture of this many pixels a side, or refused before the allocation is tried.
QImage NewPicture(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t kMaxSide = std::numeric_limits<int>::max() / 4;
    if (width > kMaxSide || height > kMaxSide ||
        !FitsInMemory(std::uint64_t(width) * std::uint64_t(height) * 4)) {
        throw EOutOfMemory();
    }
    QImage picture(int(width), int(height), QImage::Format_RGB32);
    if (picture.isNull()) {
        throw EOutOfMemory();
    }
    return picture;
}

}  // namespace

QImage TfInterface::RenderMap() const {
    if (map.width == 0 || map.height == 0) {
        return QImage();
    }
    QImage picture = NewPicture(std::int64_t(zoom) * map.width, std::int64_t(zoom) * map.height);
    DrawCells(map, zoom, ToQRgb(openColor), ToQRgb(barrierColor), picture);
    return picture;
}

void TfInterface::ShowMap() {
    const QSize size(zoom * map.width, zoom * map.height);
    if (!mapImage.isNull() && mapImage.size() == size && mapImage.isDetached()) {
        // Same size as the picture shown (a colour change): draw over it in place, which
        // needs no second picture in memory.
        DrawCells(map, zoom, ToQRgb(openColor), ToQRgb(barrierColor), mapImage);
    } else {
        QImage picture = RenderMap();  // may fail; nothing has changed yet
        mapImage = std::move(picture);
    }
    mapDisplay->setImage(&mapImage);
    statusBar->setPanelText(0, QString("%1 | %2 x %3")
                                   .arg(QString::fromStdString(map.name))
                                   .arg(map.width)
                                   .arg(map.height));
    showToolBarState();
}

// The combo boxes show the zoom and the brush in force; setting them runs no handler.
void TfInterface::showToolBarState() {
    ZoomLevel->setCurrentIndex(zoom >= 1 && zoom <= 5 ? zoom - 1 : -1);
    static constexpr int kBrushSizes[] = {1, 2, 3, 4, 5, 8, 11, 14, 17, 20};
    const auto* found = std::find(std::begin(kBrushSizes), std::end(kBrushSizes), brushSize);
    BrushSize->setCurrentIndex(found == std::end(kBrushSizes) ? -1
                                                               : int(found - kBrushSizes));
}

void TfInterface::ZoomLevelSelect() {
    const int index = ZoomLevel->currentIndex();
    const std::int32_t previousZoom = zoom;
    OnFailure restore([this, previousZoom] {
        zoom = previousZoom;
        showToolBarState();
    });
    if (index >= 0 && index <= 4) {
        zoom = index + 1;
    }
    ShowMap();
    mapDisplay->setFocus();
}

void TfInterface::FormResize() {
    const int clientWidth = ClientWidth();
    toolPanel->setGeometry(0, 0, clientWidth, toolPanel->height());
    mapDisplay->setGeometry(0, 40, clientWidth, qMax(0, ClientHeight() - 65));
    ZoomLevel->move(clientWidth - 100, ZoomLevel->y());
    WarningLabel->move(ZoomLevel->x() - 215, WarningLabel->y());
}

}  // namespace tessvale
