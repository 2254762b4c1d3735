/*
 * Builds the servers' reading of a map: PassableRows bits, regions labelled from them, corner
 * contacts between each pair of adjacent rows, and a list of findings made from all three. analyse
 * does it whole. update reads the changed rows again, relabels them, reads the corners of the row
 * pairs touching them, and then makes every finding again. findingCells turns a finding back into
 * one-row rectangles. Findings end sorted by level, kind and anchor.
 */
#include "ReachAnalysis.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "BitRows.h"
#include "MapDocument.h"
#include "ServerRules.h"

namespace tessvale {
namespace {

// The bits of columns c + 1 of word k, the next word's lowest bit coming in at the top.
std::uint64_t NextColumns(const std::uint64_t* bits, int k, int words) {
    // Bit i of the result is column 64k + i + 1. The last word gets 0 from above, so the column
    // past the end reads as closed.
    const std::uint64_t carry = k + 1 < words ? bits[k + 1] << 63 : 0;
    return bits[k] >> 1 | carry;
}

const std::uint8_t* FileCellsOf(const MapDocument& document) {
    return document.map().tiles.cellBytes();
}

Finding MakeFinding(FindingKind kind, FindingLevel level, std::uint64_t cells, ServerCell anchor,
                    const QRect& bounds) {
    Finding finding;
    finding.kind = kind;
    finding.level = level;
    finding.cells = cells;
    finding.anchor = anchor;
    finding.bounds = bounds;
    return finding;
}

// By servers' y, then x: the order anchors are chosen and findings sorted in.
bool ComesFirst(ServerCell a, ServerCell b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
}

}  // namespace

void ReachAnalysis::analyse(const StateRows& states, const std::uint8_t* fileCells) {
    // A header may claim a side of 0 and a huge other side: such a map has no cells, and
    // nothing of it may cost a row at a time.
    width_ = states.width;
    // width_ and height_ keep the sizes claimed, for TooLarge and for update's size check, while
    // the rows read are emptied. A 0 x 1000000 header reads no rows, yet its height is still
    // weighed against the largest side.
    height_ = states.height;
    StateRows rows = states;
    if (rows.width <= 0 || rows.height <= 0) {
        rows.width = rows.height = 0;
    }
    cells_.read(rows, fileCells);
    labels_.label(cells_);
    // One corner list per pair of adjacent rows: height - 1 of them, and none for 0 or 1 rows.
    corners_.assign(std::size_t(std::max(cells_.height() - 1, 0)), {});
    for (int row = 0; row + 1 < cells_.height(); ++row) {
        readCorners(row);
    }
    makeFindings();
}

void ReachAnalysis::analyse(const MapDocument& document) {
    analyse(document.rows(), FileCellsOf(document));
}

void ReachAnalysis::update(const StateRows& states, const std::uint8_t* fileCells,
                           const QRect& changed) {
    // A new size, or a map with no cells, is read whole.
    if (states.width != width_ || states.height != height_ || cells_.width() == 0) {
        analyse(states, fileCells);
        return;
    }
    if (changed.isEmpty()) {
        return;
    }
    const int first = std::max(changed.top(), 0);
    const int last = std::min(changed.bottom(), cells_.height() - 1);
    cells_.readRows(states, fileCells, first, last);
    labels_.relabel(cells_, first, last);
    // A changed row r sits in pairs r - 1 and r, so corners are read from first - 1 to last,
    // capped at the last pair. Changed rows 5 to 7 on a map 8 high read pairs 4 to 6.
    for (int row = std::max(first - 1, 0); row <= std::min(last, cells_.height() - 2); ++row) {
        readCorners(row);
    }
    // Findings come from the whole region and corner lists, so they are all made again.
    makeFindings();
}

void ReachAnalysis::update(const MapDocument& document, const QRect& changed) {
    update(document.rows(), FileCellsOf(document), changed);
}

bool ReachAnalysis::hasLevel(FindingLevel level) const {
    return std::any_of(findings_.begin(), findings_.end(),
                       [level](const Finding& finding) { return finding.level == level; });
}

// A corner contact: two passable cells on a diagonal with both cells beside it closed.
void ReachAnalysis::readCorners(int row) {
    std::vector<Corner>& corners = corners_[std::size_t(row)];
    corners.clear();
    const int words = cells_.words();
    const std::uint64_t* upper = cells_.passable(row);
    const std::uint64_t* lower = cells_.passable(row + 1);
    for (int k = 0; k < words; ++k) {
        const std::uint64_t a = upper[k], b = lower[k];
        const std::uint64_t aNext = NextColumns(upper, k, words);
        const std::uint64_t bNext = NextColumns(lower, k, words);
        // falling means upper at c and lower at c + 1 are passable while upper c + 1 and lower c
        // are closed; rising is the other diagonal. Upper 0b01 over lower 0b10 gives a falling
        // contact at column 0.
        const std::uint64_t falling = a & bNext & ~aNext & ~b;
        const std::uint64_t rising = aNext & b & ~a & ~bNext;
        for (std::uint64_t both = falling | rising; both != 0; both &= both - 1) {
            const int bit = std::countr_zero(both);
            // The column kept is the block's left one; rising says which diagonal.
            corners.push_back({k * 64 + bit, (rising >> bit & 1) != 0});
        }
    }
}

void ReachAnalysis::makeFindings() {
    findings_.clear();
    const int width = width_, height = height_;
    addMarkedFinding(FindingKind::UnknownType, FindingLevel::Error, &PassableRows::Counts::unknown,
                     "of an unknown type (lowest byte not 0-6): servers block them and warn");
    // Its bounds stay empty when no cells were read, as for a header with a side of 0.
    if (width > kLargestServerMapSide || height > kLargestServerMapSide) {
        Finding large = MakeFinding(FindingKind::TooLarge, FindingLevel::Error,
                                    std::uint64_t(width) * std::uint64_t(height), ServerCell{0, 0},
                                    cells_.width() > 0 ? QRect(0, 0, width, height) : QRect());
        large.detail = std::to_string(width) + " x " + std::to_string(height) +
                       " cells: common servers refuse maps over " +
                       std::to_string(kLargestServerMapSide) + " x " +
                       std::to_string(kLargestServerMapSide);
        findings_.push_back(std::move(large));
    }
    const std::vector<Region>& regions = labels_.regions();
    for (int r = 0; r < int(regions.size()); ++r) {
        const Region& region = regions[std::size_t(r)];
        // Regions of leastRegion_ cells or more are not pockets.
        if (region.cells >= std::uint64_t(leastRegion_)) {
            continue;
        }
        Finding pocket = MakeFinding(FindingKind::Pocket, FindingLevel::Warning, region.cells,
                                     region.anchor, region.bounds);
        pocket.region = r;
        pocket.detail = "region " + std::to_string(r + 1) + " of " + std::to_string(region.cells) +
                        (region.cells == 1 ? " cell" : " cells") + ", under " +
                        std::to_string(leastRegion_) + ": players there are stuck";
        findings_.push_back(std::move(pocket));
    }
    // Contacts grouped by the two regions they join.
    std::map<std::pair<int, int>, Finding> pairs;
    for (int row = 0; row < int(corners_.size()); ++row) {
        for (const Corner& corner : corners_[std::size_t(row)]) {
            // a is the cell of the upper row and b the cell of the lower. Cells in one region, or
            // with a negative label, make no finding.
            const int a = labels_.regionAt(QPoint(corner.column + (corner.rising ? 1 : 0), row));
            const int b =
                labels_.regionAt(QPoint(corner.column + (corner.rising ? 0 : 1), row + 1));
            if (a == b || a < 0 || b < 0) {
                continue;
            }
            const QRect block(corner.column, row, 2, 2);
            // The anchor is the block's left column in its lower picture row, which the servers
            // count lower.
            const ServerCell at = ServerCellOf(corner.column, row + 1, height);
            // The key is ordered, so contacts seen from either side land in one finding; cells
            // starts at 0 and counts the contacts.
            auto [it, added] = pairs.try_emplace({std::min(a, b), std::max(a, b)});
            Finding& finding = it->second;
            if (added) {
                finding = MakeFinding(FindingKind::CornerOnly, FindingLevel::Warning, 0, at, block);
                finding.region = std::min(a, b);
                finding.otherRegion = std::max(a, b);
            }
            ++finding.cells;
            finding.bounds |= block;
            if (ComesFirst(at, finding.anchor)) {
                finding.anchor = at;
            }
        }
    }
    for (auto& [regionPair, finding] : pairs) {
        finding.detail = "regions " + std::to_string(regionPair.first + 1) + " and " +
                         std::to_string(regionPair.second + 1) + " touch only at " +
                         (finding.cells == 1 ? std::string("a corner")
                                             : std::to_string(finding.cells) + " corners") +
                         ": they look joined, players cannot pass";
        // The cells are the places of contact, two each.
        finding.cells *= 2;
        findings_.push_back(std::move(finding));
    }
    addMarkedFinding(FindingKind::UpperBytes, FindingLevel::Warning, &PassableRows::Counts::upper,
                     "whose type has upper bytes set: servers disagree on them, the lowest byte "
                     "decides here");
    addMarkedFinding(FindingKind::ClosedEdge, FindingLevel::Note, &PassableRows::Counts::edge,
                     "walkable-looking on the last column or row: players cannot stand there");
    // Level order puts errors first, then kinds in enum order, then anchors; the sort is stable
    // for full ties.
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        if (a.level != b.level) {
            return a.level < b.level;
        }
        if (a.kind != b.kind) {
            return a.kind < b.kind;
        }
        return ComesFirst(a.anchor, b.anchor);
    });
}

// One finding for all the cells of a kind that PassableRows marks, if there are any.
void ReachAnalysis::addMarkedFinding(FindingKind kind, FindingLevel level,
                                     PassableRows::Marked PassableRows::Counts::*count,
                                     const char* what) {
    // Sums the row counts. top and bottom are the first and last rows with any; left and right are
    // the widest span. Row 3 marked in columns 5 to 9 and row 7 marked in 2 to 4 give columns 2..9
    // by rows 3..7.
    const int height = cells_.height();
    std::uint64_t total = 0;
    int top = -1, bottom = -1, left = cells_.width(), right = -1;
    for (int row = 0; row < height; ++row) {
        const PassableRows::Marked& marked = cells_.counts(row).*count;
        if (marked.count != 0) {
            total += marked.count;
            top = top < 0 ? row : top;
            bottom = row;
            left = std::min(left, int(marked.first));
            right = std::max(right, int(marked.last));
        }
    }
    if (total == 0) {
        return;
    }
    // The lowest row of the picture holds the smallest servers' y.
    const int first = (cells_.counts(bottom).*count).first;
    Finding finding = MakeFinding(kind, level, total, ServerCellOf(first, bottom, height),
                                  QRect(QPoint(left, top), QPoint(right, bottom)));
    finding.detail = std::to_string(total) + (total == 1 ? " cell " : " cells ") + what;
    findings_.push_back(std::move(finding));
}

// Each run of set bits inside within becomes a rectangle one row high.
std::vector<QRect> ReachAnalysis::markedCells(const std::uint64_t* (PassableRows::*bits)(int) const,
                                              const QRect& within) const {
    std::vector<QRect> rects;
    for (int row = within.top(); row <= within.bottom(); ++row) {
        bitrows::ForEachRun(
            (cells_.*bits)(row), within.left(), within.right(),
            [&](int column, int length) { rects.push_back(QRect(column, row, length, 1)); });
    }
    return rects;
}

// runsOf and regionsOf give parallel lists for a row, so labels[i] is the region of runs[i]. Only
// rows within the region's bounds are read.
std::vector<QRect> ReachAnalysis::regionCells(int region) const {
    std::vector<QRect> rects;
    if (region < 0 || region >= int(regions().size())) {
        return rects;
    }
    const QRect bounds = regions()[std::size_t(region)].bounds;
    for (int row = bounds.top(); row <= bounds.bottom(); ++row) {
        const auto& runs = labels_.runsOf(row);
        const auto labels = labels_.regionsOf(row);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (labels[i] == region) {
                rects.push_back(QRect(runs[i].left, row, runs[i].right - runs[i].left + 1, 1));
            }
        }
    }
    return rects;
}

// Marked kinds redraw their bits within the bounds, a pocket redraws its region, and TooLarge
// gives its bounds alone.
std::vector<QRect> ReachAnalysis::findingCells(const Finding& finding) const {
    switch (finding.kind) {
        case FindingKind::UnknownType:
            return markedCells(&PassableRows::unknown, finding.bounds);
        case FindingKind::UpperBytes:
            return markedCells(&PassableRows::upper, finding.bounds);
        case FindingKind::ClosedEdge:
            return markedCells(&PassableRows::closedEdge, finding.bounds);
        case FindingKind::Pocket:
            return regionCells(finding.region);
        case FindingKind::CornerOnly: {
            std::vector<QRect> rects;
            // Corners are kept by their upper row, and the bounds' bottom is the lower row of the
            // last block, so the loop stops one row short. Regions are looked up again and
            // compared as unordered pairs.
            for (int row = finding.bounds.top();
                 row < finding.bounds.bottom() && row < int(corners_.size()); ++row) {
                for (const Corner& corner : corners_[std::size_t(row)]) {
                    const int a =
                        labels_.regionAt(QPoint(corner.column + (corner.rising ? 1 : 0), row));
                    const int b =
                        labels_.regionAt(QPoint(corner.column + (corner.rising ? 0 : 1), row + 1));
                    if (std::minmax(a, b) == std::minmax(finding.region, finding.otherRegion)) {
                        // These are both passable cells of each matching contact, the two that the
                        // finding's cells counted.
                        rects.push_back(QRect(corner.column + (corner.rising ? 1 : 0), row, 1, 1));
                        rects.push_back(
                            QRect(corner.column + (corner.rising ? 0 : 1), row + 1, 1, 1));
                    }
                }
            }
            return rects;
        }
        case FindingKind::TooLarge:
            break;
    }
    return {finding.bounds};
}

}  // namespace tessvale
