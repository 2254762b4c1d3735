#include "MapCellsReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "FileIo.h"
#include "SystemMemory.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kCellSize = 20;
constexpr std::size_t kTypeOffset = 16;
// Cells read at a time: 128 kB, which stays in the second-level cache while it is decoded.
constexpr std::size_t kCellsPerBlock = 6553;

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap32(value);
    }
    return value;
}

// LoadMap's own limits on the grid, so that a map it refuses goes to it and is refused with
// its message. Past these, its 44-byte cells would not fit the memory or the format's sizes.
bool LoadMapAccepts(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        return false;
    }
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t columnBytes = std::uint64_t(height) * sizeof(TTile);
    const std::uint64_t tableBytes = std::uint64_t(width) * sizeof(TTile*);
    if ((width > 0 && columnBytes > kLimit) || tableBytes > kLimit) {
        return false;
    }
    return FitsInMemory(std::uint64_t(width) * columnBytes);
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
    const auto cut = path.find_last_of("/\\:");
    map.name = cut == std::string::npos ? path : path.substr(cut + 1);

    FileReader file(path);
    std::uint8_t header[kHeaderSize];
    if (file.read(header, kHeaderSize) < kHeaderSize) {
        return false;
    }
    const auto width = std::int32_t(LittleEndian32(header + 6));
    const auto height = std::int32_t(LittleEndian32(header + 10));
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
                    counter.add(LittleEndian32(record + i * kCellSize));
                }
            }
            for (std::size_t i = 0; i < run; ++i) {
                cells[i] = LittleEndian32(record + i * kCellSize) == 1 ? 1 : 0;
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
