#include "Thumbnail.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "Cancellation.h"
#include "ErrorText.h"
#include "PictureFile.h"
#include "ShownText.h"
#include "StateColours.h"

namespace tessvale {
namespace {

constexpr int kMaxZoom = 16;
constexpr int kClasses = 8;

// The counts of one band of the thumbnail: the picture rows that become one of its rows.
class Band {
public:
    Band(int cellsAPixel, int width) : cellsAPixel_(cellsAPixel), counts_(std::size_t(width)) {}

    // count cells of the class at columns [from, to) of one row of the band.
    void add(std::int64_t from, std::int64_t to, std::uint8_t cls, std::uint64_t rows) {
        while (from < to) {
            const std::int64_t pixel = from / cellsAPixel_;
            const std::int64_t end = std::min(to, (pixel + 1) * cellsAPixel_);
            counts_[std::size_t(pixel)][cls] += std::uint64_t(end - from) * rows;
            from = end;
        }
    }
    void addStates(std::int64_t column, const std::uint8_t* states, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            ++counts_[std::size_t((column + std::int64_t(i)) / cellsAPixel_)]
                     [StateClass(states[i])];
        }
    }
    // The most common class of each pixel, into row; the counts start again.
    void takeInto(std::uint8_t* row) {
        for (std::size_t x = 0; x < counts_.size(); ++x) {
            const auto& count = counts_[x];
            row[x] = std::uint8_t(std::max_element(count.begin(), count.end()) - count.begin());
            counts_[x] = {};
        }
    }

private:
    std::int64_t cellsAPixel_;
    std::vector<std::array<std::uint64_t, kClasses>> counts_;
};

}  // namespace

ThumbnailStates ThumbnailOf(const std::string& path, int size) {
    const auto [width, height] = ReadMapSize(path);
    if (width == 0 || height == 0) {
        throw std::runtime_error("The map has no cells, so there is no picture to export.");
    }
    const std::int64_t longer = std::max(width, height);
    ThumbnailStates thumbnail;
    const std::int64_t cellsAPixel = (longer + size - 1) / size;
    thumbnail.zoom =
        cellsAPixel > 1 ? 1 : int(std::clamp<std::int64_t>(size / longer, 1, kMaxZoom));
    thumbnail.width = int((width + cellsAPixel - 1) / cellsAPixel);
    thumbnail.height = int((height + cellsAPixel - 1) / cellsAPixel);
    thumbnail.states.assign(std::size_t(thumbnail.width) * std::size_t(thumbnail.height), 0);

    // File row y is picture row height - 1 - y: the file's rows come bottom first, and each
    // band is done once its top picture row has come.
    Band band(int(cellsAPixel), thumbnail.width);
    const auto bandOf = [&](std::int64_t fileRow) { return (height - 1 - fileRow) / cellsAPixel; };
    const auto endRow = [&](std::int64_t fileRow) {
        const std::int64_t pictureRow = height - 1 - fileRow;
        if (pictureRow % cellsAPixel == 0) {
            band.takeInto(thumbnail.states.data() +
                          std::size_t(bandOf(fileRow)) * std::size_t(thumbnail.width));
        }
    };
    TMapStates map;
    const MadeUpCells madeUp = ScanMapStates(
        path, map, false, [&](std::size_t first, const std::uint8_t* states, std::size_t count) {
            // A file replaced since its size was read is not this map.
            if (map.width != width || map.height != height) {
                throw std::runtime_error("The map changed while it was read.");
            }
            while (count > 0) {
                const auto row = std::int64_t(first / std::size_t(width));
                const auto column = std::int64_t(first % std::size_t(width));
                const std::size_t n = std::min<std::size_t>(count, std::size_t(width - column));
                band.addStates(column, states, n);
                if (column + std::int64_t(n) == width) {
                    endRow(row);
                }
                first += n;
                states += n;
                count -= n;
            }
        });
    // The cells the file lacks: the rest of a row, then whole bands at a time.
    const std::uint64_t cells = std::uint64_t(width) * std::uint64_t(height);
    if (madeUp.first < cells) {
        const std::uint8_t cls = StateClass(madeUp.state);
        auto row = std::int64_t(madeUp.first / std::uint64_t(width));
        const auto column = std::int64_t(madeUp.first % std::uint64_t(width));
        if (column > 0) {
            band.add(column, width, cls, 1);
            endRow(row);
            ++row;
        }
        while (row < height) {
            ThrowIfCancelled();
            // The rows from here to the band's top.
            const std::int64_t pictureRow = height - 1 - row;
            const std::int64_t rows = pictureRow % cellsAPixel + 1;
            band.add(0, width, cls, std::uint64_t(rows));
            row += rows;
            endRow(row - 1);
        }
    }
    return thumbnail;
}

int RunThumbnail(const std::string& in, const std::string& out, int size) {
    try {
        ThumbnailStates thumbnail = ThumbnailOf(in, size);
        const StatePicture picture{
            StateRows::OfPictureOrder(thumbnail.states.data(), thumbnail.width, thumbnail.height),
            thumbnail.zoom, CellTypesTable(0xFFFFFF, 0x646464)};
        WritePngFile(picture, PngPalette::Present, out, Durability::Unflushed, Links::Replace,
                     InPlaceWrites::Refused);
        return 0;
    } catch (const ECancelled&) {
        return 1;
    } catch (const EInOutError& error) {
        std::fprintf(stderr, "tessvale-export: %s\n",
                     ShownText(in + ": " + PictureErrorText(error)).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessvale-export: %s\n",
                     ShownText(in + ": " + MapErrorText(error, in)).c_str());
    }
    return 1;
}

}  // namespace tessvale
