#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "ServerCoordinates.h"

namespace tessvale {

class PassableRows;

// A region: the passable cells joined through their sides, so every one reaches every other.
struct Region {
    std::uint64_t cells = 0;
    // Its cell with the smallest servers' y, then the smallest x.
    ServerCell anchor;
    // Picture columns and rows.
    QRect bounds;
};

// The regions of a map, labelled over the runs of passable cells of each row: runs that
// share a column with a run of the row above are joined (a union-find over runs, not cells),
// so the work follows the runs, and a stroke reads only the rows it touched again.
class RegionLabels {
public:
    // Labels the whole map.
    void label(const PassableRows& cells);
    // Picture rows first to last changed: their runs are read again, then joined anew.
    void relabel(const PassableRows& cells, int first, int last);

    // Largest first; of two the same size, the one whose anchor comes first.
    const std::vector<Region>& regions() const { return regions_; }
    // The index in regions() of the region holding the cell (picture column and row), or -1
    // where it is not passable.
    int regionAt(QPoint cell) const;

    struct Run {
        std::int32_t left = 0, right = 0;  // columns, right included
    };
    // The runs of a row, left to right.
    struct RowRuns {
        const Run* first;
        std::size_t count;
        const Run* begin() const { return first; }
        const Run* end() const { return first + count; }
        std::size_t size() const { return count; }
        const Run& operator[](std::size_t i) const { return first[i]; }
    };
    RowRuns runsOf(int row) const {
        const std::size_t at = firstRun_[std::size_t(row)];
        return {runs_.data() + at, firstRun_[std::size_t(row) + 1] - at};
    }
    // The region of each run of the row, in the order of runsOf.
    const std::int32_t* regionsOf(int row) const {
        return labels_.data() + firstRun_[std::size_t(row)];
    }
    int height() const { return height_; }

private:
    // Appends the runs of a row to runs.
    static void readRuns(const PassableRows& cells, int row, std::vector<Run>& runs);
    void join(int mapHeight);

    int height_ = 0;
    std::vector<Run> runs_;              // every row's, top row first
    std::vector<std::size_t> firstRun_;  // by row, and one past the last row
    std::vector<std::int32_t> labels_;   // by run
    std::vector<std::int32_t> parent_;   // the union-find's, by run
    std::vector<Run> spare_;             // the runs being read again
    std::vector<Region> regions_;
    // The regions as found, before they are sorted.
    struct Found {
        std::uint64_t cells;
        std::int32_t left, right, top, bottom, anchorColumn;
    };
    std::vector<Found> found_;
};

}  // namespace tessvale
