#include "ShortestWalk.h"

#include <algorithm>
#include <cstdlib>
#include <queue>

#include "PassableRows.h"
#include "ServerRules.h"

namespace tessvale {
namespace {

constexpr std::uint32_t kUnseen = ~std::uint32_t(0);

int OctileDistance(int dx, int dy) {
    dx = std::abs(dx);
    dy = std::abs(dy);
    return kStraightStepCost * std::max(dx, dy) +
           (kDiagonalStepCost - kStraightStepCost) * std::min(dx, dy);
}

struct Open {
    std::uint32_t estimate;  // cost so far and the distance left
    std::uint32_t cost;
    std::uint32_t cell;
    // The queue's top is the smallest estimate; of those, the largest cost, which is nearest
    // the goal.
    bool operator<(const Open& other) const {
        if (estimate != other.estimate) {
            return estimate > other.estimate;
        }
        return cost < other.cost;
    }
};

}  // namespace

std::optional<Walk> ShortestWalk::find(const PassableRows& cells, QPoint from, QPoint to) {
    const int width = cells.width(), height = cells.height();
    const auto inside = [&](QPoint p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height;
    };
    if (!inside(from) || !inside(to) || !cells.isPassable(from) || !cells.isPassable(to)) {
        return std::nullopt;
    }
    const std::size_t size = std::size_t(width) * std::size_t(height);
    if (cost_.size() != size) {
        cost_.assign(size, kUnseen);
        touched_.clear();
    }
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
    std::priority_queue<Open> open;
    const std::uint32_t start = indexOf(from.x(), from.y()), goal = indexOf(to.x(), to.y());
    cost_[start] = 0;
    touched_.push_back(start);
    open.push({std::uint32_t(OctileDistance(to.x() - from.x(), to.y() - from.y())), 0, start});
    bool found = false;
    while (!open.empty()) {
        const Open next = open.top();
        open.pop();
        if (next.cost != cost_[next.cell]) {
            continue;  // a cheaper way came after this one was queued
        }
        if (next.cell == goal) {
            found = true;
            break;
        }
        const int column = int(next.cell % std::uint32_t(width));
        const int row = int(next.cell / std::uint32_t(width));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !passable(column + dx, row + dy)) {
                    continue;
                }
                const bool diagonal = dx != 0 && dy != 0;
                if (diagonal && (!passable(column + dx, row) || !passable(column, row + dy))) {
                    continue;
                }
                const std::uint32_t cell = indexOf(column + dx, row + dy);
                const std::uint32_t cost =
                    next.cost + std::uint32_t(diagonal ? kDiagonalStepCost : kStraightStepCost);
                if (cost >= cost_[cell]) {
                    continue;
                }
                if (cost_[cell] == kUnseen) {
                    touched_.push_back(cell);
                }
                cost_[cell] = cost;
                const int left = OctileDistance(to.x() - column - dx, to.y() - row - dy);
                open.push({cost + std::uint32_t(left), cost, cell});
            }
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
    std::reverse(walk.cells.begin(), walk.cells.end());
    return walk;
}

}  // namespace tessvale
