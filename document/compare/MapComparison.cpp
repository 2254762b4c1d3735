/*
 * Compares two maps cell by cell over the larger width and height, recording each differing cell's
 * index, row times width_ plus column, in changed_ with its flags in what_. Rows go top to bottom
 * and columns left to right, so changed_ stays ascending, which changeAt's binary search,
 * LabelRegions and findRegions' bounds all rely on. Cells only one map has count as changed in
 * both type and heights. findRegions then groups the changes into 4-connected regions with bounds,
 * cell counts and counted type pairs.
 */
#include "MapComparison.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "ChangedRegions.h"
#include "GatLayout.h"

namespace tessvale {
namespace {

using gat::kCellSize;
using gat::kTypeOffset;

// Cells compared as one block before looking at them one by one: most blocks of two versions
// of a map are the same, and memcmp passes over them at the speed of memory.
constexpr std::int32_t kCellsPerBlock = 64;

// Bytes 0 to 15 are compared as heights and the four at kTypeOffset as the type, loaded through
// memcpy since a cell need not be aligned; 0 means neither part differs.
std::uint8_t CellChange(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    std::uint32_t aType, bType;
    std::memcpy(&aType, a + kTypeOffset, 4);
    std::memcpy(&bType, b + kTypeOffset, 4);
    return std::uint8_t((aType != bType ? cellchange::kType : 0) |
                        (((a0 ^ b0) | (a1 ^ b1)) != 0 ? cellchange::kHeights : 0));
}

}  // namespace

MapComparison::MapComparison(const TTessvaleMap& before, const TTessvaleMap& after)
    : MapComparison(CellsOf(before), CellsOf(after)) {}

MapComparison::MapComparison(ComparedCells before, ComparedCells after)
    : before_(std::move(before)), after_(std::move(after)) {
    const ComparedCells& a = before_;
    const ComparedCells& b = after_;
    // Before 100 x 50, after 120 x 40: rows 0 to 39 compare columns 0 to 99 and add 100 to 119
    // one-sided; rows 40 to 49 add columns 0 to 99 of the taller map. With equal heights taller is
    // never used.
    width_ = std::max(a.width, b.width);
    height_ = std::max(a.height, b.height);
    const std::int32_t sharedWidth = std::min(a.width, b.width);
    const std::int32_t sharedHeight = std::min(a.height, b.height);
    const ComparedCells& taller = a.height > b.height ? a : b;
    // Row by row, so that the cells come in ascending order: the part both maps have, then
    // what only the wider one has, and above the lower map, what only the taller one has.
    for (std::int32_t y = 0; y < height_; ++y) {
        if (y < sharedHeight) {
            compareRow(y, sharedWidth);
            addOneSided(y, sharedWidth, width_);
        } else {
            addOneSided(y, 0, taller.width);
        }
    }
    findRegions();
}

void MapComparison::compareRow(std::int32_t y, std::int32_t columns) {
    // No shared columns gives null pointers, which the loop then never reads.
    const std::uint8_t* a = columns > 0 ? before_.cellAt(0, y) : nullptr;
    const std::uint8_t* b = columns > 0 ? after_.cellAt(0, y) : nullptr;
    const std::uint64_t rowStart = std::uint64_t(y) * std::uint64_t(width_);
    for (std::int32_t first = 0; first < columns; first += kCellsPerBlock) {
        const std::int32_t last = std::min(columns, first + kCellsPerBlock);
        const std::size_t offset = std::size_t(first) * kCellSize;
        // An equal block is skipped; a differing one is checked cell by cell, and a cell is
        // recorded only when CellChange flags it.
        if (std::memcmp(a + offset, b + offset, std::size_t(last - first) * kCellSize) == 0) {
            continue;
        }
        for (std::int32_t x = first; x < last; ++x) {
            const std::size_t at = std::size_t(x) * kCellSize;
            if (const std::uint8_t what = CellChange(a + at, b + at); what != 0) {
                changed_.push_back(rowStart + std::uint64_t(x));
                what_.push_back(what);
                typeCells_ += (what & cellchange::kType) != 0 ? 1 : 0;
                heightCells_ += (what & cellchange::kHeights) != 0 ? 1 : 0;
            }
        }
    }
}

void MapComparison::addOneSided(std::int32_t y, std::int32_t from, std::int32_t to) {
    const std::uint64_t rowStart = std::uint64_t(y) * std::uint64_t(width_);
    for (std::int32_t x = from; x < to; ++x) {
        changed_.push_back(rowStart + std::uint64_t(x));
        what_.push_back(cellchange::kType | cellchange::kHeights);
    }
    // No extra columns (to not above from) adds nothing to the counts.
    if (to > from) {
        typeCells_ += std::uint64_t(to - from);
        heightCells_ += std::uint64_t(to - from);
    }
}

MaybeType MapComparison::typeOf(const ComparedCells& map, std::int32_t x, std::int32_t y) {
    // A cell past this map's edge is one only the other map has; callers pass no negative
    // coordinates.
    if (x >= map.width || y >= map.height) {
        return std::nullopt;
    }
    return map.typeAt(x, y);
}

CellDifference MapComparison::cell(std::size_t i) const {
    CellDifference cell;
    // Decoded with the union width: width_ 120 and index 250 give x 10, y 2.
    cell.x = std::int32_t(changed_[i] % std::uint64_t(width_));
    cell.y = std::int32_t(changed_[i] / std::uint64_t(width_));
    cell.before = typeOf(before_, cell.x, cell.y);
    cell.after = typeOf(after_, cell.x, cell.y);
    cell.what = what_[i];
    return cell;
}

std::uint8_t MapComparison::changeAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const std::uint64_t index = std::uint64_t(y) * std::uint64_t(width_) + std::uint64_t(x);
    // A binary search, valid only because changed_ is ascending.
    const auto found = std::lower_bound(changed_.begin(), changed_.end(), index);
    return found != changed_.end() && *found == index ? what_[std::size_t(found - changed_.begin())]
                                                      : 0;
}

void MapComparison::findRegions() {
    // No changes: regions_ stays empty and LabelRegions is not called.
    if (changed_.empty()) {
        return;
    }
    std::uint32_t count = 0;
    const std::vector<std::uint32_t> labels = LabelRegions(changed_, std::uint64_t(width_), count);
    regions_.resize(count);
    std::vector<std::map<std::pair<MaybeType, MaybeType>, std::uint64_t>> types(count);
    std::vector<bool> started(count, false);
    for (std::size_t i = 0; i < changed_.size(); ++i) {
        ChangedRegion& region = regions_[labels[i]];
        const CellDifference difference = cell(i);
        // A region's first cell in order lies on its top row, so y0 is set once here while y1
        // follows the last cell seen.
        if (!started[labels[i]]) {
            started[labels[i]] = true;
            region.x0 = region.x1 = difference.x;
            region.y0 = region.y1 = difference.y;
        }
        ++region.cells;
        region.x0 = std::min(region.x0, difference.x);
        region.x1 = std::max(region.x1, difference.x);
        region.y1 = difference.y;  // the cells come row by row
        if ((difference.what & cellchange::kType) != 0) {
            ++types[labels[i]][{difference.before, difference.after}];
        }
        if ((difference.what & cellchange::kHeights) != 0) {
            ++region.heightCells;
        }
    }
    for (std::uint32_t r = 0; r < count; ++r) {
        // The map gives pairs in key order, so after the stable sort by count, ties keep their
        // (before, after) order.
        for (const auto& [pair, cells] : types[r]) {
            regions_[r].types.push_back({pair.first, pair.second, cells});
        }
        std::stable_sort(
            regions_[r].types.begin(), regions_[r].types.end(),
            [](const TypeChange& a, const TypeChange& b) { return a.cells > b.cells; });
    }
    // Numbered in the order of their first cells, so a stable sort breaks ties by place.
    std::stable_sort(
        regions_.begin(), regions_.end(),
        [](const ChangedRegion& a, const ChangedRegion& b) { return a.cells > b.cells; });
}

}  // namespace tessvale
