#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

#include "CellState.h"
#include "Finding.h"
#include "PassableRows.h"
#include "RegionLabels.h"

namespace tessvale {

class MapDocument;

// A map by the servers' rules: its passable cells, its regions (largest first) and what a
// check finds. After a stroke only the rows it touched are read again: their passable cells,
// runs and corner contacts; the regions are joined anew over the runs and the findings made
// from what is kept.
class ReachAnalysis {
public:
    // Regions smaller than this are pockets.
    static constexpr int kDefaultLeastRegion = 10;
    explicit ReachAnalysis(int leastRegion = kDefaultLeastRegion) : leastRegion_(leastRegion) {}

    // The whole map: states in picture order, the file's cells (row 0 first, or null).
    void analyse(const StateRows& states, const std::uint8_t* fileCells);
    void analyse(const MapDocument& document);
    // After cells of changed (picture columns and rows) took new states.
    void update(const StateRows& states, const std::uint8_t* fileCells, const QRect& changed);
    void update(const MapDocument& document, const QRect& changed);

    const PassableRows& cells() const { return cells_; }
    const RegionLabels& labels() const { return labels_; }
    const std::vector<Region>& regions() const { return labels_.regions(); }
    // Errors first, then warnings, then notes; within a level by kind, then by anchor.
    const std::vector<Finding>& findings() const { return findings_; }
    bool hasLevel(FindingLevel level) const;

    // The cells of a region or a finding, as rectangles of picture columns and rows.
    std::vector<QRect> regionCells(int region) const;
    std::vector<QRect> findingCells(const Finding& finding) const;

private:
    int width_ = 0, height_ = 0;  // the map's sides as its header gives them
    // Two cells of rows row and row + 1 that touch only at a corner.
    struct Corner {
        std::int32_t column = 0;  // the 2 x 2 block's left column
        bool rising = false;      // lower left to upper right in the picture, else falling
    };
    void readCorners(int row);
    void makeFindings();
    void addMarkedFinding(FindingKind kind, FindingLevel level,
                          PassableRows::Marked PassableRows::Counts::*count, const char* what);
    std::vector<QRect> markedCells(const std::uint64_t* (PassableRows::*bits)(int) const,
                                   const QRect& within) const;

    int leastRegion_;
    PassableRows cells_;
    RegionLabels labels_;
    std::vector<std::vector<Corner>> corners_;  // by the upper row of the pair
    std::vector<Finding> findings_;
};

}  // namespace tessvale
