#include "ComparedCells.h"

#include <algorithm>
#include <cstdlib>

#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// From this size on a block goes in huge pages, rounded up to whole ones: the kernel copies
// a file into them several times faster than into 4 KB pages, and a 2048 x 2048 map's 80 MB
// fault in a few dozen pages.
constexpr std::size_t kLarge = std::size_t(256) << 10;

// What a block for size bytes of cells holds.
std::size_t CapacityFor(std::size_t size) {
    return size >= kLarge ? (size + kHugePage - 1) / kHugePage * kHugePage
                          : std::max<std::size_t>(size, 1);
}

// A block for a file's cells, freed when the reader and every comparison holding it let go.
std::shared_ptr<std::uint8_t> AllocateCells(std::size_t capacity) {
    void* memory = capacity >= kLarge ? AllocateInHugePages(capacity) : std::malloc(capacity);
    if (memory == nullptr) {
        throw EOutOfMemory();
    }
    return {static_cast<std::uint8_t*>(memory), [](std::uint8_t* block) { std::free(block); }};
}

}  // namespace

const std::uint8_t* ComparedCells::cellAt(std::int32_t x, std::int32_t y) const {
    return cells.get() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * gat::kCellSize;
}

std::uint32_t ComparedCells::typeAt(std::int32_t x, std::int32_t y) const {
    return gat::LoadLittleEndian32(cellAt(x, y) + gat::kTypeOffset);
}

ComparedCells CellsOf(const TTessvaleMap& map) {
    const auto kept = std::make_shared<const TTessvaleMap>(map);  // shares the grid
    return {std::shared_ptr<const std::uint8_t>(kept, kept->tiles.cellBytes()), map.width,
            map.height};
}

std::shared_ptr<std::uint8_t> MapCellsReader::blockOf(std::size_t size) {
    for (Block& block : blocks_) {
        if (block.bytes.use_count() == 1 && block.size >= size) {
            return block.bytes;
        }
    }
    // None free is large enough: a free one too small makes room for the new one.
    const auto free = std::find_if(blocks_.begin(), blocks_.end(),
                                   [](const Block& block) { return block.bytes.use_count() == 1; });
    Block& block = free != blocks_.end() ? *free : blocks_.emplace_back();
    const std::size_t capacity = CapacityFor(size);
    block.bytes.reset();  // the old one goes before the new one comes
    block.bytes = AllocateCells(capacity);
    block.size = capacity;
    return block.bytes;
}

ComparedCells MapCellsReader::read(const std::string& path) {
    {
        // Opened as the loader opens it, so what it cannot read fails here as it would there.
        FileReader file(path);
        std::uint8_t header[gat::kHeaderSize];
        if (file.read(header, sizeof header) == sizeof header) {
            const auto width = std::int32_t(gat::LoadLittleEndian32(header + gat::kWidthOffset));
            const auto height = std::int32_t(gat::LoadLittleEndian32(header + gat::kHeightOffset));
            CheckGridSize(width, height);  // what the loader refuses, refused alike
            const std::uint64_t bytes =
                std::uint64_t(width) * std::uint64_t(height) * gat::kCellSize;
            if (bytes > 0 && file.size() >= gat::kHeaderSize + bytes) {
                // Bytes past the cells are left unread, as the loader leaves them.
                std::shared_ptr<std::uint8_t> cells = blockOf(std::size_t(bytes));
                if (file.read(cells.get(), std::size_t(bytes)) == bytes) {
                    return {std::move(cells), width, height};
                }
                // Cut short since it was opened: the loader reads it again as it is now.
            }
        }
    }
    TTessvaleMap map;
    LoadMap(path, map);
    return CellsOf(map);
}

ComparedCells ReadMapCells(const std::string& path) {
    return MapCellsReader().read(path);
}

}  // namespace tessvale
