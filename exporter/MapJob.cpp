#include "MapJob.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <new>

#include "BmpFile.h"
#include "ErrorText.h"
#include "FileIo.h"
#include "HeightsRun.h"
#include "JpegCodec.h"
#include "MapInfo.h"
#include "MapPicture.h"
#include "PictureFile.h"
#include "StateColours.h"

namespace tessvale {
namespace {

// Large pictures are made and drawn one job at a time: the memory check of the next job then
// sees the pages this one has just touched, which it would not while they were only promised.
// Two jobs checking at once would each count on the whole of the memory left.
std::mutex largePictureLock;
constexpr std::uint64_t kLargePicture = std::uint64_t(32) << 20;

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The folders of the tree kept under the output folder, made as the maps need them.
void MakeFolderOf(const std::string& picture) {
    const std::filesystem::path folder = std::filesystem::path(picture).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        RaiseInOutError(error.value(), picture);
    }
}

}  // namespace

MapResult MapJob::run(const PlannedMap& map) {
    MapResult result;
    if (!map.error.empty()) {
        result.error = map.path + ": " + map.error;
        if (options_.json) {
            result.info = InfoErrorJson(map.path, map.error);
        }
        return result;
    }
    if (options_.noClobber && Exists(map.output)) {
        result.skipped = true;
        return result;
    }
    try {
        if (options_.dryRun) {
            ReadMapSize(map.path);  // what would fail before the cells
            result.info = map.output;
            return result;
        }
        LoadMapStates(map.path, states_, options_.info);
    } catch (const std::exception& error) {
        const std::string message = MapErrorText(error, map.path);
        result.error = map.path + ": " + message;
        if (options_.json) {
            result.info = InfoErrorJson(map.path, message);
        }
        return result;
    }
    if (options_.info) {
        result.info = options_.json ? InfoJson(map.path, states_) : InfoText(map.path, states_);
        return result;
    }
    if (states_.isShort() && !options_.quiet) {
        result.warning = ShortMapWarning(states_);
    }
    try {
        exportPicture(map);
    } catch (const EInOutError& error) {
        // The map was read; it is the picture's file that failed.
        result.error = map.path + ": " + map.output + ": " + PictureErrorText(error);
    } catch (const std::exception& error) {
        result.error = map.path + ": " + PictureErrorText(error);
    }
    return result;
}

// The editor's drawing and files: the same functions, so the same bytes.
void MapJob::exportPicture(const PlannedMap& map) {
    const int width = states_.width, height = states_.height, zoom = options_.zoom;
    if (width == 0 || height == 0) {
        throw std::runtime_error("The map has no cells, so there is no picture to export.");
    }
    if (options_.recursive && !options_.outputFolder.empty()) {
        MakeFolderOf(map.output);
    }
    const StatePicture picture{StateRowsOf(states_), zoom,
                               options_.types
                                   ? CellTypesTable(options_.openColor, options_.barrierColor)
                                   : TwoColourTable(options_.openColor, options_.barrierColor)};
    if (options_.format == ExportFormat::Png && !options_.heights) {
        // Without --types, the 1-bit PNG of two colours.
        const PngPalette entries = !options_.types         ? PngPalette::TwoColour
                                   : options_.wholePalette ? PngPalette::Whole
                                                           : PngPalette::Present;
        WritePngFile(picture, entries, map.output, Durability::Unflushed, Links::Replace,
                     InPlaceWrites::Refused);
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
    if (options_.heights) {
        DrawHeightsPicture(map.path, options_, picture_);
    } else {
        DrawPicture(picture.states, zoom, picture.colours, picture_);
    }
    if (lock.owns_lock()) {
        lock.unlock();
    }
    const PictureFormat format = options_.format == ExportFormat::Bmp    ? PictureFormat::Bmp
                                 : options_.format == ExportFormat::Jpeg ? PictureFormat::Jpeg
                                                                         : PictureFormat::Png;
    WritePictureFile(picture_, format, map.output, Durability::Unflushed, Links::Replace,
                     InPlaceWrites::Refused);
}

}  // namespace tessvale
