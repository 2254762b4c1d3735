#include "ComparedCells.h"

#include "GatLayout.h"
#include "MappedFile.h"

namespace tessvale {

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
    const MappedFile file = MapFileReadOnly(path);
    if (file.bytes != nullptr && file.size >= gat::kHeaderSize) {
        const auto width =
            std::int32_t(gat::LoadLittleEndian32(file.bytes.get() + gat::kWidthOffset));
        const auto height =
            std::int32_t(gat::LoadLittleEndian32(file.bytes.get() + gat::kHeightOffset));
        if (width > 0 && height > 0 &&
            file.size - gat::kHeaderSize ==
                std::uint64_t(width) * std::uint64_t(height) * gat::kCellSize) {
            CheckGridRange(width, height);  // the sizes the loader refuses, refused alike
            return {std::shared_ptr<const std::uint8_t>(file.bytes,
                                                        file.bytes.get() + gat::kHeaderSize),
                    width, height};
        }
    }
    TTessvaleMap map;
    LoadMap(path, map);
    return CellsOf(map);
}

}  // namespace tessvale
