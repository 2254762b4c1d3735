#pragma once

// The map record and the .gat reader and writer.
//
// A .gat file is 6 header bytes, the width and the height as little-endian signed 32-bit
// integers, then width x height cells of 20 bytes, row by row: four 4-byte values that we
// never interpret, and a little-endian 32-bit cell type. Type 1 is a barrier, every other
// type open ground.
//
// A map holds its cells as the file lays them, in one block read in one go, and beside them
// one byte a cell, its state (CellState.h): whether it is a barrier, whether a tool painted
// it and with which type. Strokes, undo and pictures use the states; the file's bytes change
// only when a cell is written through its TTile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CellState.h"
#include "Errors.h"

namespace tessvale {

// One cell as a value: its four values bit for bit, its type, and its flags.
struct TTile {
    std::array<std::uint32_t, 4> values{};  // file bytes 0..15, copied bit for bit
    std::uint32_t cellType = 0;             // file bytes 16..19, little-endian
    std::array<std::uint32_t, 4> valuesCopy{};
    std::int32_t cellTypeCopy = 0;
    bool blocked = false;
    bool painted = false;  // a tool covered it since the load; saved as painted
    // The lowest type byte a painted open cell is saved with: 0 for open ground, 2 to 6 for
    // the other known types.
    std::uint8_t paintedType = 0;
};

// The bytes a loaded map holds for each cell: the file's 20 and its state.
inline constexpr std::size_t kMapBytesPerCell = 21;

namespace tilefields {

// The fields of a cell of a grid, read and assigned as the fields of a TTile are. Each is a
// view of the cell's bytes: assigning one writes the cell.
class Field {
public:
    Field(std::uint8_t* bytes, std::uint8_t* state) : bytes_(bytes), state_(state) {}

protected:
    std::uint32_t type() const;
    std::uint8_t* bytes_;
    std::uint8_t* state_;
};

// One of the four values.
class Value {
public:
    explicit Value(std::uint8_t* bytes) : bytes_(bytes) {}
    operator std::uint32_t() const;
    const Value& operator=(std::uint32_t value) const;
    const Value& operator=(const Value& other) const { return *this = std::uint32_t(other); }

private:
    std::uint8_t* bytes_;
};

class Values : private Field {
public:
    using Field::Field;
    Values(const Values&) = default;
    std::array<std::uint32_t, 4> get() const;
    operator std::array<std::uint32_t, 4>() const { return get(); }
    const Values& operator=(const std::array<std::uint32_t, 4>& values) const;
    const Values& operator=(const Values& other) const { return *this = other.get(); }
    Value operator[](std::size_t i) const { return Value(bytes_ + 4 * i); }
    friend bool operator==(const Values& a, const std::array<std::uint32_t, 4>& b) {
        return a.get() == b;
    }
    friend bool operator==(const Values& a, const Values& b) { return a.get() == b.get(); }
};

class CellType : private Field {
public:
    using Field::Field;
    CellType(const CellType&) = default;
    operator std::uint32_t() const { return type(); }
    // A new type; an unpainted cell shows it from then on, a barrier flag kept.
    const CellType& operator=(std::uint32_t type) const;
    const CellType& operator=(const CellType& other) const { return *this = std::uint32_t(other); }
};

class Blocked : private Field {
public:
    using Field::Field;
    Blocked(const Blocked&) = default;
    operator bool() const { return StateIsBarrier(*state_); }
    const Blocked& operator=(bool blocked) const;
    const Blocked& operator=(const Blocked& other) const { return *this = bool(other); }
};

class Painted : private Field {
public:
    using Field::Field;
    Painted(const Painted&) = default;
    operator bool() const { return StateIsPainted(*state_); }
    const Painted& operator=(bool painted) const;
    const Painted& operator=(const Painted& other) const { return *this = bool(other); }
};

// Kept only for painted open cells; a barrier and an unpainted cell read 0.
class PaintedType : private Field {
public:
    using Field::Field;
    PaintedType(const PaintedType&) = default;
    operator std::uint8_t() const;
    const PaintedType& operator=(std::uint8_t type) const;
};

}  // namespace tilefields

// A cell of a grid: reads as a TTile, takes a TTile, and has its fields, so that
// map.tiles[x][y].blocked = true marks a barrier for the next save. Like a reference, it
// stays the same cell; `TTile tile = map.tiles[x][y]` takes a copy.
class TTileRef {
public:
    TTileRef(std::uint8_t* bytes, std::uint8_t* state)
        : values(bytes, state),
          cellType(bytes, state),
          blocked(bytes, state),
          painted(bytes, state),
          paintedType(bytes, state),
          bytes_(bytes),
          state_(state) {}
    TTileRef(const TTileRef&) = default;

    operator TTile() const;
    const TTileRef& operator=(const TTile& tile) const;
    const TTileRef& operator=(const TTileRef& other) const { return *this = TTile(other); }

    tilefields::Values values;
    tilefields::CellType cellType;
    tilefields::Blocked blocked;
    tilefields::Painted painted;
    tilefields::PaintedType paintedType;

private:
    std::uint8_t* bytes_;
    std::uint8_t* state_;
};

namespace detail {
// A grid's cells: the file's bytes, 20 a cell, and the states, a byte a cell, both in file
// order.
struct Grid {
    Grid() = default;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    ~Grid();
    std::uint8_t* cells = nullptr;
    std::uint8_t* states = nullptr;
    std::size_t columns = 0, rows = 0;
};
}  // namespace detail

// One column of a TTileset: tiles[x][y] for y = 0 .. size() - 1. A column shares the
// ownership of the grid it views, so it stays valid after every map has let go of the grid.
class TTileColumn {
public:
    TTileColumn(std::shared_ptr<detail::Grid> grid, std::size_t x)
        : grid_(std::move(grid)), x_(x) {}

    std::size_t size() const { return grid_ ? grid_->rows : 0; }
    bool empty() const { return size() == 0; }
    TTileRef operator[](std::size_t y) const;

private:
    std::shared_ptr<detail::Grid> grid_;
    std::size_t x_;
};

// One row of a TTileset: row(y)[x] for x = 0 .. size() - 1.
class TTileRow {
public:
    TTileRow(std::uint8_t* cells, std::uint8_t* states, std::size_t columns)
        : cells_(cells), states_(states), columns_(columns) {}

    std::size_t size() const { return columns_; }
    TTileRef operator[](std::size_t x) const;

private:
    std::uint8_t* cells_;
    std::uint8_t* states_;
    std::size_t columns_;
};

// The grid, tiles[x][y] with x the column and y the row. Copies share the cells: a cell
// changed through one copy is changed for all of them.
class TTileset {
public:
    TTileset() = default;
    // A grid of width x height open cells of type 0.
    TTileset(std::int32_t width, std::int32_t height);

    // A grid whose cells the caller overwrites before anyone reads them (the loader).
    static TTileset Uninitialized(std::int32_t width, std::int32_t height);

    std::size_t size() const { return grid_ ? grid_->columns : 0; }
    bool empty() const { return size() == 0; }
    TTileColumn operator[](std::size_t x) const { return {grid_, x}; }

    // The cells of row y, from column 0 to size() - 1.
    TTileRow row(std::size_t y) const;
    std::size_t rows() const { return grid_ ? grid_->rows : 0; }

    // The cells as the file lays them, 20 bytes each, row 0 first.
    std::uint8_t* cellBytes() const { return grid_ ? grid_->cells : nullptr; }
    // The cells' states (CellState.h), a byte each, in the same order.
    std::uint8_t* states() const { return grid_ ? grid_->states : nullptr; }

private:
    std::shared_ptr<detail::Grid> grid_;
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

// The map's states in picture order.
StateRows StateRowsOf(const TTessvaleMap& map);

// Reads fileName into map. A file that ends early is no error: what it lacks keeps the
// record's earlier values, and a short cell takes its missing bytes from the cell before it.
void LoadMap(const std::string& fileName, TTessvaleMap& map);

// A map as a tool that only draws or counts it needs it: the states, a byte a cell, without
// the file's 20 bytes a cell.
struct TMapStates {
    std::string name;
    std::array<std::uint8_t, 6> header{};
    std::int32_t width = 0, height = 0;
    // The whole cells the file holds; the rest are made up as LoadMap makes them up.
    std::int64_t cellsInFile = 0;
    std::vector<std::uint8_t> states;  // width x height, in file order; reused by the next read
    // (type, number of cells), by type, over the whole cells in the file; filled when asked.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> typeCounts;

    bool isShort() const { return cellsInFile < std::int64_t(width) * std::int64_t(height); }
};

// Reads fileName as LoadMap reads it, keeping only the states. The header must be whole:
// "The file is too short for a map: N of the header's 14 bytes." otherwise. Its size is
// checked by the format's rules, and what the read holds (a byte a cell and a block of
// cells) against the memory left.
void LoadMapStates(const std::string& fileName, TMapStates& map, bool countTypes);
// The same read, keeping also the file's 20 bytes a cell in cells, in file order, the cells
// the file lacks made up as LoadMap makes them up (for the heights' picture). The types are
// not counted. Both blocks are reused by the next read. arrived, where given, hears each time
// how many cells from the first on are in place, as they come; map's size is known by then.
using CellsArrived = std::function<void(std::size_t count)>;
void LoadMapStates(const std::string& fileName, TMapStates& map, std::vector<std::uint8_t>& cells,
                   const CellsArrived& arrived = {});
// Only what LoadMapStates checks before the cells: the width and the height of a whole
// header, in the format's range.
std::pair<std::int32_t, std::int32_t> ReadMapSize(const std::string& fileName);

// Hands the states of the cells that the file holds to a taker, a block at a time in file
// order, starting at cell first, without keeping them: memory and time in proportion to the
// file, whatever its header claims. Fills map as LoadMapStates does, except its states, which
// stay empty.
using MapStatesTaker =
    std::function<void(std::size_t first, const std::uint8_t* states, std::size_t count)>;
// The cells from first on, which the file does not hold, all take state.
struct MadeUpCells {
    std::size_t first = 0;
    std::uint8_t state = 0;
};
MadeUpCells ScanMapStates(const std::string& fileName, TMapStates& map, bool countTypes,
                          const MapStatesTaker& take = {});

StateRows StateRowsOf(const TMapStates& map);

// A map's name: its path without the folders, as LoadMap gives it.
std::string MapNameOf(const std::string& path);

// Raises what LoadMap raises for a grid of width x height that it cannot hold, "Range check
// error" or "Out of memory", before anything is allocated.
void CheckGridSize(std::int32_t width, std::int32_t height);
// Only the format's range rules: "Range check error" for a size no map may have.
void CheckGridRange(std::int32_t width, std::int32_t height);

// Writes map to fileName, replacing the file there only once the new one is complete.
// Takes the record by value; the grid is shared with the caller's.
void SaveMap(TTessvaleMap map, const std::string& fileName);

// The type a cell is saved with (CellState.h): a painted barrier is exactly 1, painted open
// ground keeps its upper three bytes and takes the type painted, an unpainted cell keeps its
// type unless its flag disagrees with it.
std::uint32_t SavedCellType(const TTile& tile);

}  // namespace tessvale
