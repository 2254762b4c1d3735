// Rendering the map into its picture, and showing it.

#include <sys/mman.h>

#include <QFrame>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "DropDownBox.h"
#include "ImageView.h"
#include "OnFailure.h"
#include "PanelStatusBar.h"
#include "SystemMemory.h"
#include "uInterface.h"

namespace tessvale {
namespace {

// Draws every cell as a zoom x zoom square: one scan line per row of cells is filled, and
// copied to the other lines of that row. shades holds one byte a cell, 1 for a barrier,
// in picture order.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Wider vectors where the processor has them, picked once when the program loads.
__attribute__((target_clones("avx2", "default")))
#endif
void DrawCells(const std::uint8_t* shades, int width, int height, int zoom, QRgb open,
               QRgb barrier, QImage& picture) {
    const auto lineBytes = std::size_t(picture.width()) * sizeof(QRgb);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const QRgb difference = open ^ barrier;
    for (int r = 0; r < height; ++r, shades += width) {
        uchar* first = bits + qsizetype(r) * zoom * stride;
        auto* line = reinterpret_cast<QRgb*>(first);
        if (zoom == 1) {
            // Branch-free, so the compiler turns it into vector code.
            for (int x = 0; x < width; ++x) {
                line[x] = open ^ (difference & (0u - QRgb(shades[x])));
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            std::fill_n(line + qsizetype(x) * zoom, zoom, shades[x] ? barrier : open);
        }
        for (int k = 1; k < zoom; ++k) {
            std::memcpy(first + k * stride, first, lineBytes);
        }
    }
}

std::vector<std::uint8_t> PictureCellsOf(const TTessvaleMap& map) {
    std::vector<std::uint8_t> shades(std::size_t(map.width) * std::size_t(map.height));
    auto* out = shades.data();
    for (int r = 0; r < map.height; ++r) {
        const TTile* cells = map.tiles.row(std::size_t(map.height - 1 - r));
        for (int x = 0; x < map.width; ++x) {
            *out++ = cells[x].blocked ? 1 : 0;
        }
    }
    return shades;
}

// A picture of this many pixels a side, or refused before the allocation is tried. Large
// pictures sit in memory aligned for transparent huge pages: the first touch of a fresh
// 100 MB picture then costs a few dozen page faults instead of tens of thousands.
QImage NewPicture(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t kMaxSide = std::numeric_limits<int>::max() / 4;
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (width > kMaxSide || height > kMaxSide || !FitsInMemory(bytes)) {
        throw EOutOfMemory();
    }
    // Below glibc's largest mmap threshold malloc recycles freed pictures, which is quicker.
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    constexpr std::uint64_t kLargePicture = std::uint64_t(32) << 20;
    if (bytes < kLargePicture) {
        QImage picture(int(width), int(height), QImage::Format_RGB32);
        if (picture.isNull()) {
            throw EOutOfMemory();
        }
        return picture;
    }
    void* pixels = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (pixels == nullptr) {
        throw EOutOfMemory();
    }
    ::madvise(pixels, bytes, MADV_HUGEPAGE);
    QImage picture(
        static_cast<uchar*>(pixels), int(width), int(height), qsizetype(width) * 4,
        QImage::Format_RGB32, [](void* memory) { std::free(memory); }, pixels);
    if (picture.isNull()) {
        std::free(pixels);
        throw EOutOfMemory();
    }
    return picture;
}

}  // namespace

void TfInterface::setMap(TTessvaleMap newMap) {
    map = std::move(newMap);
    pictureCells_ = PictureCellsOf(map);
}

// A map put in place without setMap has a copy of another size; build it afresh.
void TfInterface::keepPictureCellsInStep() {
    if (pictureCells_.size() != std::size_t(map.width) * std::size_t(map.height)) {
        pictureCells_ = PictureCellsOf(map);
    }
}

QImage TfInterface::RenderMap() const {
    if (map.width == 0 || map.height == 0) {
        return QImage();
    }
    QImage picture = NewPicture(std::int64_t(zoom) * map.width, std::int64_t(zoom) * map.height);
    // Never read past a copy that belongs to another map; see keepPictureCellsInStep.
    std::vector<std::uint8_t> fresh;
    if (pictureCells_.size() != std::size_t(map.width) * std::size_t(map.height)) {
        fresh = PictureCellsOf(map);
    }
    DrawCells(fresh.empty() ? pictureCells_.data() : fresh.data(), map.width, map.height, zoom,
              ToQRgb(openColor), ToQRgb(barrierColor), picture);
    return picture;
}

void TfInterface::ShowMap() {
    keepPictureCellsInStep();
    const QSize size(zoom * map.width, zoom * map.height);
    if (!mapImage.isNull() && mapImage.size() == size && mapImage.isDetached()) {
        // Same size as the picture shown (a colour change): draw over it in place, which
        // needs no second picture in memory.
        DrawCells(pictureCells_.data(), map.width, map.height, zoom, ToQRgb(openColor),
                  ToQRgb(barrierColor), mapImage);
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
    BrushSize->setCurrentIndex(found == std::end(kBrushSizes) ? -1 : int(found - kBrushSizes));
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
