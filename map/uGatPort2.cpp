#include "uGatPort2.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

using gat::kCellSize;
using gat::kHeaderSize;
using gat::LoadLittleEndian32;
using gat::StoreLittleEndian32;
// Cells per block read or written: about a megabyte of file.
constexpr std::size_t kCellsPerBlock = 52428;

// Fills the cell where it lies: building a whole TTile and copying it over made a load of a
// large map a fifth slower.
void DecodeCell(const std::uint8_t* record, TTile& tile) {
    std::memcpy(tile.values.data(), record, 16);
    tile.cellType = LoadLittleEndian32(record + gat::kTypeOffset);
    std::memcpy(tile.valuesCopy.data(), record, 16);
    tile.cellTypeCopy = std::int32_t(tile.cellType);
    tile.blocked = tile.cellTypeCopy == 1;
    tile.painted = false;
    tile.paintedType = 0;
}

void EncodeCell(const TTile& tile, std::uint32_t type, std::uint8_t* record) {
    std::memcpy(record, tile.values.data(), 16);
    StoreLittleEndian32(type, record + gat::kTypeOffset);
}

// Large grids go in huge pages: a 2048 x 2048 grid then faults in a few hundred pages
// instead of tens of thousands.
TTile* AllocateCells(std::size_t count) {
    const std::size_t bytes = std::max<std::size_t>(count * sizeof(TTile), 1);
    constexpr std::size_t kLarge = std::size_t(2) << 20;
    void* memory = bytes >= kLarge ? AllocateInHugePages(bytes) : std::malloc(bytes);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<TTile*>(memory);
}

// Step 1 of a load.
void SetMapName(const std::string& fileName, TTessvaleMap& map) {
    map.name = MapNameOf(fileName);
    map.spareText.clear();
}

// A short file delivers fewer bytes; the ones it lacks keep what the record held.
void ReadHeader(FileReader& file, TTessvaleMap& map) {
    std::array<std::uint8_t, 6> bytes{};
    const std::size_t got = file.read(bytes.data(), bytes.size());
    std::copy_n(bytes.begin(), got, map.header.begin());
}

void ReadDimensions(FileReader& file, TTessvaleMap& map) {
    std::array<std::uint8_t, 8> bytes{};
    const std::size_t got = file.read(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < got; ++i) {
        (i < 4 ? map.storedWidth[i] : map.storedHeight[i - 4]) = bytes[i];
    }
    map.width = std::int32_t(LoadLittleEndian32(map.storedWidth.data()));
    map.height = std::int32_t(LoadLittleEndian32(map.storedHeight.data()));
}

void ClearDimensions(TTessvaleMap& map) {
    map.tiles = TTileset();
    map.width = map.height = 0;
    map.storedWidth = {};
    map.storedHeight = {};
    map.cellsInFile = 0;
}

// Reads the cells in large blocks. One work record carries over from cell to cell, so a
// cell the file holds only in part takes its missing bytes from the cell before it, and
// every cell after the end of the file is a copy of the last one it held any byte of.
void ReadTiles(FileReader& file, TTessvaleMap& map) {
    try {
        CheckGridSize(map.width, map.height);
        map.tiles = TTileset::Uninitialized(map.width, map.height);
    } catch (...) {
        // A failed resize leaves an empty, consistent map; bad_alloc becomes our own error.
        ClearDimensions(map);
        try {
            throw;
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }

    const std::size_t count = std::size_t(map.width) * std::size_t(map.height);
    map.cellsInFile = 0;
    if (count == 0) {
        return;
    }
    TTile* cells = map.tiles.row(0);
    std::size_t done = 0;
    TTile work;
    try {
        std::vector<std::uint8_t> block(std::min(count, kCellsPerBlock) * kCellSize);
        while (done < count) {
            const std::size_t want = std::min(count - done, kCellsPerBlock);
            const std::size_t got = file.read(block.data(), want * kCellSize);
            const std::size_t whole = got / kCellSize;
            for (std::size_t i = 0; i < whole; ++i) {
                DecodeCell(block.data() + i * kCellSize, cells[done + i]);
            }
            done += whole;
            map.cellsInFile = std::int64_t(done);
            if (whole > 0) {
                work = cells[done - 1];
            }
            if (whole == want) {
                continue;
            }
            // The file ended inside this block.
            if (const std::size_t partial = got % kCellSize; partial > 0) {
                std::uint8_t record[kCellSize];
                EncodeCell(work, work.cellType, record);
                std::memcpy(record, block.data() + whole * kCellSize, partial);
                DecodeCell(record, work);
                cells[done++] = work;
            }
            std::fill(cells + done, cells + count, work);
            done = count;
        }
    } catch (...) {
        // A read error: the cells not reached yet become open cells of type 0.
        std::fill(cells + done, cells + count, TTile{});
        throw;
    }
}

}  // namespace

// Sizes past the signed 32-bit range for one column, or for the table of columns, are a
// range error as they always were for this format; anything else too big for the machine
// is out of memory.
void CheckGridSize(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        throw ERangeError();
    }
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t columnBytes = std::uint64_t(height) * sizeof(TTile);
    const std::uint64_t tableBytes = std::uint64_t(width) * sizeof(TTile*);
    if ((width > 0 && columnBytes > kLimit) || tableBytes > kLimit) {
        throw ERangeError();
    }
    if (!FitsInMemory(std::uint64_t(width) * columnBytes)) {
        throw EOutOfMemory();
    }
}

// This program runs where "/" separates folders; "\" and ":" still end the folder part, as
// they do in names made on other systems.
std::string MapNameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

TTileset::TTileset(std::int32_t width, std::int32_t height)
    : TTileset(Uninitialized(width, height)) {
    std::fill(cells_.get(), cells_.get() + columns_ * rows_, TTile{});
}

TTileset TTileset::Uninitialized(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        throw ERangeError();
    }
    TTileset tiles;
    tiles.columns_ = std::size_t(width);
    tiles.rows_ = std::size_t(height);
    // Every cell of a grid is written before it is read, so the block is not cleared here.
    tiles.cells_ = std::shared_ptr<TTile[]>(AllocateCells(tiles.columns_ * tiles.rows_),
                                            [](TTile* cells) { std::free(cells); });
    return tiles;
}

void LoadMap(const std::string& fileName, TTessvaleMap& map) {
    SetMapName(fileName, map);
    FileReader file(fileName);
    ReadHeader(file, map);
    ReadDimensions(file, map);
    ReadTiles(file, map);
}

void SyncTileTypes(TTessvaleMap& map) {
    const std::size_t count = std::size_t(map.width) * std::size_t(map.height);
    TTile* cells = count > 0 ? map.tiles.row(0) : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        cells[i].cellTypeCopy = cells[i].blocked ? 1 : 0;
    }
}

std::uint32_t SavedCellType(const TTile& tile) {
    if (!tile.painted) {
        return UnpaintedSavedType(tile.blocked, tile.cellType);
    }
    if (tile.blocked) {
        return 1;
    }
    return (tile.cellType & ~std::uint32_t(0xFF)) | tile.paintedType;
}

void SaveMap(TTessvaleMap map, const std::string& fileName) {
    // A record whose grid does not match its size would send the loops past the cells.
    if (map.width < 0 || map.height < 0 || map.tiles.size() != std::size_t(map.width) ||
        (map.width > 0 && map.tiles.rows() != std::size_t(map.height))) {
        throw ERangeError();
    }
    SyncTileTypes(map);

    AtomicFileWriter file(fileName);
    std::uint8_t header[kHeaderSize];
    std::copy(map.header.begin(), map.header.end(), header);
    std::copy(map.storedWidth.begin(), map.storedWidth.end(), header + 6);
    std::copy(map.storedHeight.begin(), map.storedHeight.end(), header + 10);
    file.write(header, kHeaderSize);

    const std::size_t count = std::size_t(map.width) * std::size_t(map.height);
    const TTile* cells = count > 0 ? map.tiles.row(0) : nullptr;
    std::vector<std::uint8_t> block(std::min(count, kCellsPerBlock) * kCellSize);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kCellsPerBlock);
        for (std::size_t i = 0; i < n; ++i) {
            const TTile& tile = cells[done + i];
            EncodeCell(tile, SavedCellType(tile), block.data() + i * kCellSize);
        }
        file.write(block.data(), n * kCellSize);
        done += n;
    }
    file.commit();
}

}  // namespace tessvale
