/*
 * Compares the open document's cells with another loaded map and keeps one cellchange byte a cell
 * for the open map, in picture order, with running counts of changed, type and height cells. The
 * constructor sizes the marks to the document, counts once the cells that only the other map has,
 * and compares every row. After that, update compares again just the rows of a changed rectangle,
 * and each mark that flips moves the counts through Recount. regions groups the marked cells only
 * when asked and keeps the result until an update touches a cell.
 */
#include "OpenMapComparison.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ChangedRegions.h"
#include "GatLayout.h"
#include "MapComparison.h"
#include "MapDocument.h"
#include "ServerCoordinates.h"

namespace tessvale {
namespace {

// Moves a count by one only when a cell enters or leaves it, so the counts match the marks without
// a rescan.
void Recount(std::uint64_t& count, bool was, bool is) {
    if (is && !was) {
        ++count;
    } else if (was && !is) {
        --count;
    }
}

}  // namespace

OpenMapComparison::OpenMapComparison(const MapDocument& document, TTessvaleMap other)
    : document_(document),
      other_(std::move(other)),
      width_(std::max(document.width(), 0)),
      height_(std::max(document.height(), 0)),
      marks_(std::size_t(width_) * std::size_t(height_), 0) {
    // Cells of the other map outside the open map's columns or rows have no mark, so they are
    // counted once here. Open 100 x 80 against other 120 x 80 gives 9600 - 8000 = 1600.
    const std::uint64_t shared = std::uint64_t(std::min(width_, other_.width)) *
                                 std::uint64_t(std::min(height_, other_.height));
    otherOnly_ = std::uint64_t(other_.width) * std::uint64_t(other_.height) - shared;
    update(QRect(0, 0, width_, height_));
}

void OpenMapComparison::update(const QRect& rect) {
    const QRect cells = rect & QRect(0, 0, width_, height_);
    for (int r = cells.top(); r <= cells.bottom(); ++r) {
        compareRow(r, cells.left(), cells.right());
    }
    // An empty intersection changed nothing, so the cached regions stay.
    if (!cells.isEmpty()) {
        regionsValid_ = false;
    }
}

// The open map's type is the one it would be saved with, so a cell painted back to the other
// map's type stops differing.
void OpenMapComparison::compareRow(int r, int left, int right) {
    using gat::kCellSize;
    const int y = PictureRowOf(r, height_);  // the file row, as the servers count
    const TTessvaleMap& map = document_.map();
    const std::uint8_t* cells =
        map.tiles.cellBytes() + std::size_t(y) * std::size_t(width_) * kCellSize;
    const std::uint8_t* states = map.tiles.states() + std::size_t(y) * std::size_t(width_);
    // Columns from shared on are ones the other map lacks, and a file row it lacks gives shared =
    // left; those cells keep both bits.
    const int shared = y < other_.height ? std::min(right + 1, other_.width) : left;
    const std::uint8_t* theirs =
        other_.tiles.cellBytes() + std::size_t(y) * std::size_t(other_.width) * kCellSize;
    std::uint8_t* marks = marks_.data() + std::size_t(r) * std::size_t(width_);
    for (int x = left; x <= right; ++x) {
        std::uint8_t what = cellchange::kType | cellchange::kHeights;
        if (x < shared) {
            const std::uint8_t* mine = cells + std::size_t(x) * kCellSize;
            const std::uint8_t* other = theirs + std::size_t(x) * kCellSize;
            // Heights are the bytes before the type, compared bit for bit.
            const std::uint32_t type =
                SavedCellType(gat::LoadLittleEndian32(mine + gat::kTypeOffset), states[x]);
            what = std::uint8_t(
                (type != gat::LoadLittleEndian32(other + gat::kTypeOffset) ? cellchange::kType
                                                                           : 0) |
                (std::memcmp(mine, other, gat::kTypeOffset) != 0 ? cellchange::kHeights : 0));
        }
        const std::uint8_t was = marks[x];
        if (was == what) {
            continue;
        }
        marks[x] = what;
        // A cell going from kType to kHeights leaves changed_ as it is, takes one from typeCells_
        // and adds one to heightCells_.
        Recount(changed_, was != 0, what != 0);
        Recount(typeCells_, (was & cellchange::kType) != 0, (what & cellchange::kType) != 0);
        Recount(heightCells_, (was & cellchange::kHeights) != 0,
                (what & cellchange::kHeights) != 0);
    }
}

const std::vector<QRect>& OpenMapComparison::regions() const {
    if (regionsValid_) {
        return regions_;
    }
    std::vector<std::uint64_t> cells;
    const std::size_t count = marks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (marks_[i] != 0) {
            cells.push_back(i);
        }
    }
    std::uint32_t regionCount = 0;
    const std::vector<std::uint32_t> labels =
        LabelRegions(cells, std::uint64_t(std::max(width_, 1)), regionCount);
    std::vector<std::pair<std::uint64_t, QRect>> found(regionCount);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QPoint cell(int(cells[i] % std::uint64_t(width_)),
                          int(cells[i] / std::uint64_t(width_)));
        auto& [size, bounds] = found[labels[i]];
        ++size;
        bounds |= QRect(cell, cell);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    regions_.clear();
    for (const auto& [size, bounds] : found) {
        regions_.push_back(bounds);
    }
    regionsValid_ = true;
    return regions_;
}

}  // namespace tessvale
