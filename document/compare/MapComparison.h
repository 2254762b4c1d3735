#pragma once

// Two maps compared cell by cell, as their files hold them: a cell differs where its type (all
// 32 bits) or any of its four heights (bit for bit, so the same NaN is equal) differ. Maps of
// different sizes are compared over the columns and rows they share; a cell that only one of
// them has differs in both. Places are the servers': x the file column, y the file row (0 at
// the bottom of the picture).

#include <cstdint>
#include <optional>
#include <vector>

#include "ComparedCells.h"
#include "uGatPort2.h"

namespace tessvale {

namespace cellchange {
inline constexpr std::uint8_t kType = 1;
inline constexpr std::uint8_t kHeights = 2;
}  // namespace cellchange

// A type, or none where the map has no such cell.
using MaybeType = std::optional<std::uint32_t>;

struct TypeChange {
    MaybeType before, after;
    std::uint64_t cells = 0;
};

// A 4-connected group of cells that differ.
struct ChangedRegion {
    std::uint64_t cells = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds, both corners in the region's box
    std::vector<TypeChange> types;                // the most cells first
    std::uint64_t heightCells = 0;                // of its cells, those whose heights differ
};

struct CellDifference {
    std::int32_t x = 0, y = 0;
    MaybeType before, after;
    std::uint8_t what = 0;  // cellchange bits
};

class MapComparison {
public:
    MapComparison(ComparedCells before, ComparedCells after);
    // Two loaded maps' cells as their files held them.
    MapComparison(const TTessvaleMap& before, const TTessvaleMap& after);

    const ComparedCells& before() const { return before_; }
    const ComparedCells& after() const { return after_; }
    std::int32_t beforeWidth() const { return before_.width; }
    std::int32_t beforeHeight() const { return before_.height; }
    std::int32_t afterWidth() const { return after_.width; }
    std::int32_t afterHeight() const { return after_.height; }
    bool sameSize() const {
        return before_.width == after_.width && before_.height == after_.height;
    }
    // The grid compared: wide and high enough for both maps.
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    bool equal() const { return changed_.empty(); }
    std::uint64_t changedCells() const { return changed_.size(); }
    std::uint64_t typeCells() const { return typeCells_; }
    std::uint64_t heightCells() const { return heightCells_; }
    // The largest first; of two as large, the one whose first cell comes first in the file.
    const std::vector<ChangedRegion>& regions() const { return regions_; }
    // The i-th cell that differs, in file order (by row from the bottom, then by column).
    CellDifference cell(std::size_t i) const;
    // Which cellchange bits the cell (x, y) has; 0 where it is the same or in neither map.
    std::uint8_t changeAt(std::int32_t x, std::int32_t y) const;

private:
    void compareRow(std::int32_t y, std::int32_t columns);
    void addOneSided(std::int32_t y, std::int32_t from, std::int32_t to);
    void findRegions();
    static MaybeType typeOf(const ComparedCells& map, std::int32_t x, std::int32_t y);

    ComparedCells before_, after_;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::uint64_t> changed_;  // row * width() + column, ascending
    std::vector<std::uint8_t> what_;      // cellchange bits of each
    std::uint64_t typeCells_ = 0, heightCells_ = 0;
    std::vector<ChangedRegion> regions_;
};

}  // namespace tessvale
