/*
 * Finds a cheapest walk between two passable cells under the servers' step rules: straight steps
 * cost 10, and diagonals cost 14 only where both side cells are open. It is an A* search with the
 * octile distance as estimate, queued in a ring of buckets keyed by cost plus estimate, so picking
 * the next cell needs no heap. The cost grid and the list of cells it touched are kept between
 * calls, and only those cells are reset. The walk is rebuilt backwards from the goal through the
 * recorded costs.
 */
#include "ShortestWalk.h"

#include <algorithm>
#include <cstdlib>

#include "PassableRows.h"
#include "ServerRules.h"

namespace tessvale {
namespace {

constexpr std::uint32_t kUnseen = ~std::uint32_t(0);

// Diagonals cover the shorter side and straights the rest; for dx 3, dy -5 this gives 10 * 5 + 4 *
// 3 = 62.
int OctileDistance(int dx, int dy) {
    dx = std::abs(dx);
    dy = std::abs(dy);
    return kStraightStepCost * std::max(dx, dy) +
           (kDiagonalStepCost - kStraightStepCost) * std::min(dx, dy);
}

// An estimate never grows by more than twice the dearest step from a cell to the next, so
// the ring needs one bucket more than that.
constexpr std::uint32_t kRing = 2 * kDiagonalStepCost + 1;

}  // namespace

std::optional<Walk> ShortestWalk::find(const PassableRows& cells, QPoint from, QPoint to) {
    const int width = cells.width(), height = cells.height();
    const auto inside = [&](QPoint p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height;
    };
    // An end that is blocked or off the map gives no walk; from equal to to yields a one-cell walk
    // of cost 0.
    if (!inside(from) || !inside(to) || !cells.isPassable(from) || !cells.isPassable(to)) {
        return std::nullopt;
    }
    const std::size_t size = std::size_t(width) * std::size_t(height);
    // On a grid of another size the old indices mean nothing, so the whole grid is refilled and
    // the touched list dropped.
    if (cost_.size() != size) {
        cost_.assign(size, kUnseen);
        touched_.clear();
    }
    // Otherwise only cells the last search set are cleared, which costs what that search explored
    // rather than the map's area.
    for (const std::uint32_t cell : touched_) {
        cost_[cell] = kUnseen;
    }
    touched_.clear();

    const auto indexOf = [width](int column, int row) {
        return std::uint32_t(std::size_t(row) * std::size_t(width) + std::size_t(column));
    };
    const auto passable = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < width && row < height &&
               cells.isPassable(QPoint(column, row));
    };
    // Buckets are emptied each time, since a search that stopped at the goal leaves entries
    // behind.
    buckets_.resize(kRing);
    for (auto& bucket : buckets_) {
        bucket.clear();
    }
    const std::uint32_t start = indexOf(from.x(), from.y()), goal = indexOf(to.x(), to.y());
    cost_[start] = 0;
    touched_.push_back(start);
    std::uint32_t estimate = std::uint32_t(OctileDistance(to.x() - from.x(), to.y() - from.y()));
    buckets_[estimate % kRing].push_back({start, 0});
    std::size_t queued = 1;
    bool found = false;
    // open reads the passable bits directly, taking row r's words at r times words past row 0's.
    const std::uint64_t* rows = cells.passable(0);
    const std::size_t words = std::size_t(cells.words());
    // Outside the map nothing is passable.
    const auto open = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < width && row < height &&
               (rows[std::size_t(row) * words + std::size_t(column) / 64] >> (column % 64) & 1) !=
                   0;
    };
    // An empty bucket moves the estimate up by one; queued counts entries left in all buckets, so
    // the loop ends once they are drained.
    while (queued > 0 && !found) {
        std::vector<Queued>& bucket = buckets_[estimate % kRing];
        if (bucket.empty()) {
            ++estimate;
            continue;
        }
        const Queued next = bucket.back();
        bucket.pop_back();
        --queued;
        if (next.cost != cost_[next.cell]) {
            continue;  // a cheaper way came after this one was queued
        }
        if (next.cell == goal) {
            found = true;
            break;
        }
        const int column = int(next.cell % std::uint32_t(width));
        const int row = int(next.cell / std::uint32_t(width));
        // The four sides first: a diagonal needs both of its sides open.
        const bool side[4] = {open(column - 1, row), open(column + 1, row), open(column, row - 1),
                              open(column, row + 1)};
        const auto visit = [&](int dx, int dy, std::uint32_t step) {
            const std::uint32_t cell = indexOf(column + dx, row + dy);
            const std::uint32_t cost = next.cost + step;
            // A cost no lower than the recorded one is dropped, which also keeps out cells already
            // settled.
            if (cost >= cost_[cell]) {
                return;
            }
            if (cost_[cell] == kUnseen) {
                touched_.push_back(cell);
            }
            cost_[cell] = cost;
            const std::uint32_t to_go =
                std::uint32_t(OctileDistance(to.x() - column - dx, to.y() - row - dy));
            // Entries are keyed by cost plus estimate modulo the ring: cost 24 with 40 to go lands
            // in bucket 64 % 29 = 6.
            buckets_[(cost + to_go) % kRing].push_back({cell, cost});
            ++queued;
        };
        constexpr auto straight = std::uint32_t(kStraightStepCost);
        constexpr auto diagonal = std::uint32_t(kDiagonalStepCost);
        if (side[0]) {
            visit(-1, 0, straight);
        }
        if (side[1]) {
            visit(1, 0, straight);
        }
        if (side[2]) {
            visit(0, -1, straight);
        }
        if (side[3]) {
            visit(0, 1, straight);
        }
        if (side[0] && side[2] && open(column - 1, row - 1)) {
            visit(-1, -1, diagonal);
        }
        if (side[1] && side[2] && open(column + 1, row - 1)) {
            visit(1, -1, diagonal);
        }
        if (side[0] && side[3] && open(column - 1, row + 1)) {
            visit(-1, 1, diagonal);
        }
        if (side[1] && side[3] && open(column + 1, row + 1)) {
            visit(1, 1, diagonal);
        }
    }
    if (!found) {
        return std::nullopt;
    }
    // Back from the goal, each time to a neighbour whose cost and step add up to the cell's.
    Walk walk;
    walk.cost = int(cost_[goal]);
    std::uint32_t cell = goal;
    walk.cells.push_back(to);
    while (cell != start) {
        const int column = int(cell % std::uint32_t(width));
        const int row = int(cell / std::uint32_t(width));
        bool stepped = false;
        for (int dy = -1; dy <= 1 && !stepped; ++dy) {
            for (int dx = -1; dx <= 1 && !stepped; ++dx) {
                const int c = column + dx, r = row + dy;
                if ((dx == 0 && dy == 0) || !passable(c, r)) {
                    continue;
                }
                const bool diagonal = dx != 0 && dy != 0;
                if (diagonal && (!passable(c, row) || !passable(column, r))) {
                    continue;
                }
                const std::uint32_t before = indexOf(c, r);
                const std::uint32_t step =
                    std::uint32_t(diagonal ? kDiagonalStepCost : kStraightStepCost);
                // The first neighbour in scan order that fits is taken; any fitting one lies on an
                // equally cheap walk.
                if (cost_[before] != kUnseen && cost_[before] + step == cost_[cell]) {
                    cell = before;
                    walk.cells.push_back(QPoint(c, r));
                    stepped = true;
                }
            }
        }
        if (!stepped) {
            return std::nullopt;  // cannot happen: every cost came from a neighbour
        }
    }
    // Cells were gathered goal first; reversed, they run from from to to, both included.
    std::reverse(walk.cells.begin(), walk.cells.end());
    return walk;
}

}  // namespace tessvale
