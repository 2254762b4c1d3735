#pragma once

// The map record and the .gat reader and writer.
//
// A .gat file is 6 header bytes, the width and the height as little-endian signed 32-bit
// integers, then width x height cells of 20 bytes, row by row: four 4-byte values that we
// never interpret, and a little-endian 32-bit cell type. Type 1 is a barrier, every other
// type open ground.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Errors.h"

namespace tessvale {

struct TTile {
    std::array<std::uint32_t, 4> values{};  // file bytes 0..15, copied bit for bit
    std::uint32_t cellType = 0;             // file bytes 16..19, little-endian
    std::array<std::uint32_t, 4> valuesCopy{};
    std::int32_t cellTypeCopy = 0;
    bool blocked = false;
    bool painted = false;  // a tool covered it since the load; saved as painted
    // The lowest type byte a painted open cell is saved with: 0 for open ground, 2 to 6 for
    // the other known types. Lives in what was padding, so a cell stays 44 bytes.
    std::uint8_t paintedType = 0;
};

// One column of a TTileset: tiles[x][y] for y = 0 .. size() - 1. A column shares the
// ownership of the grid it views, so it stays valid after every map has let go of the grid.
class TTileColumn {
public:
    TTileColumn(std::shared_ptr<TTile> first, std::size_t rows, std::size_t stride)
        : first_(std::move(first)), rows_(rows), stride_(stride) {}

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    TTile& operator[](std::size_t y) const { return first_.get()[y * stride_]; }

private:
    std::shared_ptr<TTile> first_;  // the grid's own handle, pointing at the column's first cell
    std::size_t rows_;
    std::size_t stride_;
};

// The grid, tiles[x][y] with x the column and y the row. Copies share the cells: a cell
// changed through one copy is changed for all of them. The cells lie in one block in file
// order (row by row), so reading, writing and drawing walk memory straight through.
class TTileset {
public:
    TTileset() = default;
    // A grid of width x height open cells of type 0.
    TTileset(std::int32_t width, std::int32_t height);

    // A grid whose cells the caller overwrites before anyone reads them (the loader).
    static TTileset Uninitialized(std::int32_t width, std::int32_t height);

    std::size_t size() const { return columns_; }
    bool empty() const { return columns_ == 0; }
    TTileColumn operator[](std::size_t x) const {
        return {std::shared_ptr<TTile>(cells_, cells_.get() + x), rows_, columns_};
    }

    // The cells of row y, from column 0 to size() - 1. Loops over many cells use these.
    TTile* row(std::size_t y) const { return cells_.get() + y * columns_; }
    std::size_t rows() const { return rows_; }

private:
    std::shared_ptr<TTile[]> cells_;
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
};

struct TTessvaleMap {
    std::string name, spareText;
    std::array<std::uint8_t, 6> header{};
    std::array<std::uint8_t, 4> storedWidth{}, storedHeight{};
    std::int32_t width = 0, height = 0;
    TTileset tiles;
    // How many whole cells the file held when it was loaded; fewer than width x height means
    // the rest were made up. Never saved.
    std::int64_t cellsInFile = 0;
};

// Reads fileName into map. A file that ends early is no error: what it lacks keeps the
// record's earlier values, and a short cell takes its missing bytes from the cell before it.
void LoadMap(const std::string& fileName, TTessvaleMap& map);

// A map's name: its path without the folders, as LoadMap gives it.
std::string MapNameOf(const std::string& path);

// Raises what LoadMap raises for a grid of width x height that it cannot hold, "Range check
// error" or "Out of memory", before anything is allocated.
void CheckGridSize(std::int32_t width, std::int32_t height);

// Writes map to fileName, replacing the file there only once the new one is complete.
// Takes the record by value; the grid is shared with the caller's.
void SaveMap(TTessvaleMap map, const std::string& fileName);

// The first step of a save: every cell's cellTypeCopy becomes 1 for a barrier, 0 for open
// ground. cellType keeps the loaded type, so that a stroke undone after a save still saves
// the cell as it was loaded; SavedCellType gives what the file receives.
void SyncTileTypes(TTessvaleMap& map);

// The type a cell is saved with. A cell that was painted, or whose flag disagrees with its
// type, is rewritten: a barrier becomes exactly 1, so that it loads back as a barrier; open
// ground gets the lowest byte it was painted with (0 unless painted as another type) and
// keeps the upper three. Every other cell keeps its type.
std::uint32_t SavedCellType(const TTile& tile);

// What SavedCellType gives a cell that no tool covered: its type, unless its flag disagrees.
inline std::uint32_t UnpaintedSavedType(bool blocked, std::uint32_t type) {
    if (blocked == (type == 1)) {
        return type;
    }
    return blocked ? 1u : type & ~std::uint32_t(0xFF);
}

}  // namespace tessvale
