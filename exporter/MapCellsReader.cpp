#include "MapCellsReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using gat::kCellSize;
using gat::kHeaderSize;
using gat::kTypeOffset;
using gat::LoadLittleEndian32;
// Cells read at a time: 128 kB, which stays in the second-level cache while it is decoded.
constexpr std::size_t kCellsPerBlock = 6553;

// A grid LoadMap refuses goes to it, to be refused with its own message.
bool LoadMapAccepts(std::int32_t width, std::int32_t height) {
    try {
        CheckGridSize(width, height);
        return true;
    } catch (const ERangeError&) {
        return false;
    } catch (const EOutOfMemory&) {
        return false;
    }
}

// Counts runs of one type at a time: a map's cells mostly repeat their neighbour's type.
class TypeCounter {
public:
    void add(std::uint32_t type) {
        if (type != runType_ || runLength_ == 0) {
            flush();
            runType_ = type;
        }
        ++runLength_;
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> sorted() {
        flush();
        std::vector<std::pair<std::uint32_t, std::uint64_t>> result(counts_.begin(), counts_.end());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    void flush() {
        if (runLength_ > 0) {
            counts_[runType_] += runLength_;
            runLength_ = 0;
        }
    }

    std::unordered_map<std::uint32_t, std::uint64_t> counts_;
    std::uint32_t runType_ = 0;
    std::uint64_t runLength_ = 0;
};

// The rare files that end early or that LoadMap refuses: LoadMap itself decides.
void ReadWithLoadMap(const std::string& path, bool countTypes, MapCells& map) {
    TTessvaleMap loaded;
    LoadMap(path, loaded);
    map.name = loaded.name;
    map.header = loaded.header;
    map.width = loaded.width;
    map.height = loaded.height;
    map.cells = PictureCellsOf(loaded);
    map.typeCounts.clear();
    if (!countTypes) {
        return;
    }
    TypeCounter counter;
    const std::size_t count = std::size_t(loaded.width) * std::size_t(loaded.height);
    const TTile* tiles = count > 0 ? loaded.tiles.row(0) : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        counter.add(tiles[i].cellType);
    }
    map.typeCounts = counter.sorted();
}

}  // namespace

void MapCellsReader::read(const std::string& path, bool countTypes, MapCells& map) {
    if (!readWholeFile(path, countTypes, map)) {
        ReadWithLoadMap(path, countTypes, map);
    }
}

// The common case: a file that holds every cell of a grid LoadMap accepts. Each cell is
// then its own 20 bytes, and only its type matters here. False for any other file.
bool MapCellsReader::readWholeFile(const std::string& path, bool countTypes, MapCells& map) {
    map.name = MapNameOf(path);

    FileReader file(path);
    std::uint8_t header[kHeaderSize];
    if (file.read(header, kHeaderSize) < kHeaderSize) {
        return false;
    }
    const auto width = std::int32_t(LoadLittleEndian32(header + gat::kWidthOffset));
    const auto height = std::int32_t(LoadLittleEndian32(header + gat::kHeightOffset));
    if (!LoadMapAccepts(width, height)) {
        return false;
    }
    std::copy_n(header, 6, map.header.begin());
    map.width = width;
    map.height = height;

    const std::size_t count = std::size_t(width) * std::size_t(height);
    try {
        map.cells.resize(count);
        block_.resize(std::min(count, kCellsPerBlock) * kCellSize);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    TypeCounter counter;
    // File row y is picture row height - 1 - y.
    std::size_t y = 0, x = 0;
    for (std::size_t done = 0; done < count;) {
        const std::size_t want = std::min(count - done, kCellsPerBlock);
        if (file.read(block_.data(), want * kCellSize) < want * kCellSize) {
            return false;  // ends early: its missing bytes come from earlier cells
        }
        const std::uint8_t* record = block_.data() + kTypeOffset;
        for (std::size_t left = want; left > 0;) {
            // The rest of this row, or of this block.
            const std::size_t run = std::min(left, std::size_t(width) - x);
            std::uint8_t* cells = map.cells.data() + (std::size_t(height) - 1 - y) * width + x;
            if (countTypes) {
                for (std::size_t i = 0; i < run; ++i) {
                    counter.add(LoadLittleEndian32(record + i * kCellSize));
                }
            }
            for (std::size_t i = 0; i < run; ++i) {
                cells[i] = LoadLittleEndian32(record + i * kCellSize) == 1 ? 1 : 0;
            }
            record += run * kCellSize;
            left -= run;
            x += run;
            if (x == std::size_t(width)) {
                x = 0;
                ++y;
            }
        }
        done += want;
    }
    map.typeCounts =
        countTypes ? counter.sorted() : std::vector<std::pair<std::uint32_t, std::uint64_t>>{};
    return true;
}

}  // namespace tessvale
