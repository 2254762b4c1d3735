#include "ComparedCells.h"

#include <algorithm>
#include <cstdlib>

#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

// One block for a file's cells, freed when the last comparison holding them goes. Large
// ones go in huge pages, as the loader's grid does: a 2048 x 2048 map's 80 MB then fault in
// a few dozen pages.
std::shared_ptr<std::uint8_t> AllocateCells(std::size_t bytes) {
    constexpr std::size_t kLarge = std::size_t(2) << 20;
    void* memory =
        bytes >= kLarge ? AllocateInHugePages(bytes) : std::malloc(std::max<std::size_t>(bytes, 1));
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

ComparedCells ReadMapCells(const std::string& path) {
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
                const auto cells = AllocateCells(std::size_t(bytes));
                if (file.read(cells.get(), std::size_t(bytes)) == bytes) {
                    return {cells, width, height};
                }
                // Cut short since it was opened: the loader reads it again as it is now.
            }
        }
    }
    TTessvaleMap map;
    LoadMap(path, map);
    return CellsOf(map);
}

}  // namespace tessvale
