// Rendering the map into its picture, and showing it.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// One picture row at zoom 1: each pixel is open, or barrier where its shade is 1.
void DrawRowPortable(const std::uint8_t* shades, int width, QRgb open, QRgb barrier, QRgb* line) {
    const QRgb difference = open ^ barrier;
    // Branch-free, so the compiler turns it into vector code.
    for (int x = 0; x < width; ++x) {
        line[x] = open ^ (difference & (0u - QRgb(shades[x])));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX2, eight pixels a step: each shade byte is widened to a lane, shifted into
// the lane's sign bit, and that bit picks the colour.
__attribute__((target("avx2"))) void DrawRowAvx2(const std::uint8_t* shades, int width, QRgb open,
                                                 QRgb barrier, QRgb* line) {
    const __m256 openLanes = _mm256_castsi256_ps(_mm256_set1_epi32(int(open)));
    const __m256 barrierLanes = _mm256_castsi256_ps(_mm256_set1_epi32(int(barrier)));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, shades + x, 8);
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight)));
        const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x),
                            _mm256_castps_si256(_mm256_blendv_ps(openLanes, barrierLanes, pick)));
    }
    DrawRowPortable(shades + x, width - x, open, barrier, line + x);
}

using DrawRow = void (*)(const std::uint8_t*, int, QRgb, QRgb, QRgb*);
const DrawRow drawRow = [] {
    __builtin_cpu_init();  // this runs before main, perhaps before the library's own set-up
    return __builtin_cpu_supports("avx2") ? DrawRowAvx2 : DrawRowPortable;
}();
#else
constexpr auto drawRow = DrawRowPortable;
#endif

// Draws every cell as a zoom x zoom square: one scan line per row of cells is filled, and
// copied to the other lines of that row. shades holds one byte a cell, 1 for a barrier,
// in picture order.
void DrawCells(const std::uint8_t* shades, int width, int height, int zoom, QRgb open, QRgb barrier,
               QImage& picture) {
    const auto lineBytes = std::size_t(picture.width()) * sizeof(QRgb);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int r = 0; r < height; ++r, shades += width) {
        uchar* first = bits + qsizetype(r) * zoom * stride;
        auto* line = reinterpret_cast<QRgb*>(first);
        if (zoom == 1) {
            drawRow(shades, width, open, barrier, line);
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
    constexpr std::uint64_t kLargePicture = std::uint64_t(32) << 20;
    if (bytes < kLargePicture) {
        QImage picture(int(width), int(height), QImage::Format_RGB32);
        if (picture.isNull()) {
            throw EOutOfMemory();
        }
        return picture;
    }
    void* pixels = AllocateInHugePages(std::size_t(bytes));
    if (pixels == nullptr) {
        throw EOutOfMemory();
    }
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
