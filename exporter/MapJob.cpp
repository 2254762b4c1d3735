#include "MapJob.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "BmpFile.h"
#include "JpegCodec.h"
#include "MapInfo.h"
#include "MapPicture.h"
#include "PictureFile.h"

namespace tessvale {
namespace {

// Large pictures are made and drawn one job at a time: the memory check of the next job then
// sees the pages this one has just touched, which it would not while they were only promised.
// Two jobs checking at once would each count on the whole of the memory left.
std::mutex largePictureLock;
constexpr std::uint64_t kLargePicture = std::uint64_t(32) << 20;

}  // namespace

MapResult MapJob::run(const PlannedMap& map) {
    MapResult result;
    if (!map.error.empty()) {
        result.error = map.path + ": " + map.error;
        return result;
    }
    try {
        reader_.read(map.path, options_.info, cells_);
        if (options_.info) {
            result.info = options_.json ? InfoJson(map.path, cells_) : InfoText(map.path, cells_);
        } else {
            exportPicture(map);
        }
    } catch (const std::bad_alloc&) {
        result.error = map.path + ": Out of memory";
    } catch (const std::exception& error) {
        result.error = map.path + ": " + error.what();
    }
    return result;
}

// The editor's drawing and files: the same functions, so the same bytes.
void MapJob::exportPicture(const PlannedMap& map) {
    const int width = cells_.width, height = cells_.height, zoom = options_.zoom;
    if (width == 0 || height == 0) {
        throw std::runtime_error("The map has no cells, so there is no picture to export.");
    }
    if (options_.format == ExportFormat::Png) {
        WritePngFile(
            {cells_.cells.data(), width, height, zoom, options_.openColor, options_.barrierColor},
            map.output, Durability::Unflushed, Links::Replace, InPlaceWrites::Refused);
        return;
    }
    const std::int64_t pictureWidth = std::int64_t(zoom) * width;
    const std::int64_t pictureHeight = std::int64_t(zoom) * height;
    // Refused before drawing, so a huge picture is not drawn only to be refused.
    if (options_.format == ExportFormat::Bmp &&
        (pictureWidth > INT32_MAX || pictureHeight > INT32_MAX ||
         !BmpFileSize(int(pictureWidth), int(pictureHeight)))) {
        throw std::runtime_error("The picture is too large for a BMP file.");
    }
    if (options_.format == ExportFormat::Jpeg && !FitsJpeg(pictureWidth, pictureHeight)) {
        throw std::runtime_error("The picture is too large for a JPEG file.");
    }
    std::unique_lock lock(largePictureLock, std::defer_lock);
    if (std::uint64_t(pictureWidth) * std::uint64_t(pictureHeight) * 4 >= kLargePicture) {
        lock.lock();
    }
    if (picture_.width() != pictureWidth || picture_.height() != pictureHeight) {
        picture_ = QImage();  // one picture at a time
        picture_ = NewPicture(pictureWidth, pictureHeight);
    }
    DrawPicture(cells_.cells.data(), width, height, zoom, options_.openColor, options_.barrierColor,
                picture_);
    if (lock.owns_lock()) {
        lock.unlock();
    }
    WritePictureFile(
        picture_, options_.format == ExportFormat::Bmp ? PictureFormat::Bmp : PictureFormat::Jpeg,
        map.output, Durability::Unflushed, Links::Replace, InPlaceWrites::Refused);
}

}  // namespace tessvale
