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

    friend bool operator==(const Region&, const Region&) = default;
};

// The regions of a map, labelled over the runs of passable cells of each row: runs that
// share a column with a run of the row above are joined (a union-find over runs, not cells).
// The rows go in bands of 64: each band's runs are joined among themselves once, and the
// bands' pieces are then joined across the bands' edges. A stroke reads again and joins again
// only the bands it touched; the join of the pieces costs their number, not the map's cells.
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
    // The region of each run of a row, in the order of runsOf.
    struct RowRegions {
        const std::int32_t* pieces;    // the band's piece of each run
        const std::int32_t* regionOf;  // by piece of the band
        std::int32_t operator[](std::size_t i) const { return regionOf[pieces[i]]; }
    };
    RowRegions regionsOf(int row) const;
    int height() const { return height_; }

private:
    static constexpr int kBandRows = 64;
    // A piece: the runs of one band joined within it.
    struct Piece {
        std::uint64_t cells;
        std::int32_t left, right, top, bottom, anchorColumn;
    };
    struct Band {
        std::vector<std::int32_t> pieceOfRun;  // by run of the band, in order
        std::vector<Piece> pieces;
    };

    // Appends the runs of a row to runs.
    static void readRuns(const PassableRows& cells, int row, std::vector<Run>& runs);
    void joinBand(int band);
    void joinBands(int mapHeight);

    int height_ = 0;
    std::vector<Run> runs_;              // every row's, top row first
    std::vector<std::size_t> firstRun_;  // by row, and one past the last row
    std::vector<Band> bands_;
    std::vector<std::int32_t> firstPiece_;  // by band: where its pieces start in regionOf_
    std::vector<std::int32_t> regionOf_;    // by piece over all bands
    std::vector<std::int32_t> parent_;      // the union-find's
    std::vector<Run> spare_;                // the runs being read again
    std::vector<Region> regions_;
};

}  // namespace tessvale
