#include "MapJob.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <optional>

#include "BmpFile.h"
#include "Cancellation.h"
#include "ErrorText.h"
#include "FileIo.h"
#include "HeightsRun.h"
#include "JpegCodec.h"
#include "MapInfo.h"
#include "MapPicture.h"
#include "OutputFolder.h"
#include "PictureFile.h"
#include "StateColours.h"
#include "SystemMemory.h"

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
        if (options_.info) {
            // Only the counts: a header may claim far more cells than the file holds.
            ScanMapStates(map.path, states_, true);
        } else {
            checkMemoryFor(map.path);
            if (options_.heights) {
                // The shading's first pass goes along with the read.
                bool begun = false;
                LoadMapStates(map.path, states_, cells_, [&](std::size_t count) {
                    if (!begun) {
                        shading_.begin(states_.width, states_.height);
                        begun = true;
                    }
                    shading_.arrived(cells_.data(), count);
                });
                if (!begun) {
                    shading_.begin(states_.width, states_.height);
                }
            } else {
                LoadMapStates(map.path, states_, false);
            }
        }
    } catch (const ECancelled&) {
        result.cancelled = true;
        return result;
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
    } catch (const ECancelled&) {
        result.cancelled = true;
        result.warning.clear();
    } catch (const EInOutError& error) {
        if (options_.noClobber && error.errorCode == EEXIST) {
            // A picture that appeared while this one was made is kept.
            result.skipped = true;
            result.warning.clear();
            return result;
        }
        // The map was read; it is the picture's file that failed.
        result.error = map.path + ": " + map.output + ": " + PictureErrorText(error);
    } catch (const std::exception& error) {
        result.error = map.path + ": " + PictureErrorText(error);
    }
    return result;
}

// Refused before the cells are read: the states, a byte a cell, and for BMP and JPEG the
// picture, four bytes a pixel. A PNG is written from the states a row at a time. --heights
// keeps the file's 20 bytes a cell too, and its shading 12 (28 with the corners').
void MapJob::checkMemoryFor(const std::string& path) const {
    const auto [width, height] = ReadMapSize(path);
    const std::uint64_t cells = std::uint64_t(width) * std::uint64_t(height);
    // Both sides are below 2^31, so the cells are below 2^62 and a cell's pixels at most 1024.
    const std::uint64_t zoom = std::uint64_t(options_.zoom);
    const std::uint64_t pixelBytes =
        options_.format == ExportFormat::Png && !options_.heights ? 0 : zoom * zoom * 4;
    const std::uint64_t cellBytes = !options_.heights ? 1 : zoom >= 3 ? 49 : 33;
    const bool fits = cells <= UINT64_MAX / (pixelBytes + cellBytes) &&
                      FitsInMemory(cells * (pixelBytes + cellBytes));
    if (!fits) {
        throw EOutOfMemory();
    }
}

// The editor's drawing and files: the same functions, so the same bytes.
void MapJob::exportPicture(const PlannedMap& map) {
    const int width = states_.width, height = states_.height, zoom = options_.zoom;
    if (width == 0 || height == 0) {
        throw std::runtime_error("The map has no cells, so there is no picture to export.");
    }
    // Under -r -o the folders are opened without following links, and the picture is named
    // from its folder's descriptor.
    std::optional<OutputFolder> folder;
    std::string target = map.output;
    if (options_.recursive && !options_.outputFolder.empty()) {
        folder.emplace(options_.outputFolder, map.folderInTree);
        target = folder->pathOf(std::filesystem::path(map.output).filename().string());
    }
    const Existing existing = options_.noClobber ? Existing::Keep : Existing::Replace;
    const StatePicture picture{StateRowsOf(states_), zoom,
                               options_.types
                                   ? CellTypesTable(options_.openColor, options_.barrierColor)
                                   : TwoColourTable(options_.openColor, options_.barrierColor)};
    if (options_.format == ExportFormat::Png && !options_.heights) {
        // Without --types, the 1-bit PNG of two colours.
        const PngPalette entries = !options_.types         ? PngPalette::TwoColour
                                   : options_.wholePalette ? PngPalette::Whole
                                                           : PngPalette::Present;
        WritePngFile(picture, entries, target, Durability::Unflushed, Links::Replace,
                     InPlaceWrites::Refused, existing);
        return;
    }
    const std::int64_t pictureWidth = std::int64_t(zoom) * width;
    const std::int64_t pictureHeight = std::int64_t(zoom) * height;
    if (options_.heights) {
        ShadeHeights(states_, cells_, options_, shading_);
    }
    if (options_.format == ExportFormat::Png) {
        // --heights: written as it is drawn, no larger than a picture this program could hold.
        constexpr std::int64_t kMaxSide = std::numeric_limits<int>::max() / 4;
        if (pictureWidth > kMaxSide || pictureHeight > kMaxSide) {
            throw EOutOfMemory();
        }
        WriteHeightsPng(states_, shading_, options_, target, existing);
        return;
    }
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
        DrawHeightsPicture(states_, shading_, options_, picture_);
    } else {
        DrawPicture(picture.states, zoom, picture.colours, picture_);
    }
    if (lock.owns_lock()) {
        lock.unlock();
    }
    const PictureFormat format =
        options_.format == ExportFormat::Bmp ? PictureFormat::Bmp : PictureFormat::Jpeg;
    WritePictureFile(picture_, format, target, Durability::Unflushed, Links::Replace,
                     InPlaceWrites::Refused, existing);
}

}  // namespace tessvale
