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
    const std::vector<Run>& runsOf(int row) const { return rows_[std::size_t(row)]; }
    // The region of each run of the row, in the order of runsOf.
    const std::int32_t* regionsOf(int row) const {
        return labels_.data() + firstRun_[std::size_t(row)];
    }
    int height() const { return int(rows_.size()); }

private:
    void readRuns(const PassableRows& cells, int row);
    void join(int mapHeight);

    std::vector<std::vector<Run>> rows_;
    std::vector<std::size_t> firstRun_;
    std::vector<std::int32_t> labels_;  // by run, over all rows
    std::vector<std::int32_t> parent_;  // the union-find's, by run
    std::vector<Region> regions_;
};

}  // namespace tessvale
