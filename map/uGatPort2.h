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
};

// One column of a TTileset: tiles[x][y] for y = 0 .. size() - 1.
class TTileColumn {
public:
    TTileColumn(TTile* first, std::size_t rows, std::size_t stride)
        : first_(first), rows_(rows), stride_(stride) {}

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    TTile& operator[](std::size_t y) const { return first_[y * stride_]; }

private:
    TTile* first_;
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
    TTileColumn operator[](std::size_t x) const { return {cells_.get() + x, rows_, columns_}; }

    // The cells of row y, from column 0 to size() - 1.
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
};

// Reads fileName into map. A file that ends early is no error: what it lacks keeps the
// record's earlier values, and a short cell takes its missing bytes from the cell before it.
void LoadMap(const std::string& fileName, TTessvaleMap& map);

// Writes map to fileName, replacing the file there only once the new one is complete.
// Takes the record by value; the grid is shared, so the caller sees the synchronised types.
void SaveMap(TTessvaleMap map, const std::string& fileName);

// Brings each cell's type in line with its blocked flag before a save: only cells whose
// flag disagrees with their type change, so an untouched map is written back unchanged.
void SyncTileTypes(TTessvaleMap& map);

}  // namespace tessvale
