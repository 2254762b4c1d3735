#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessvale {

class PassableRows;

// A walk from one cell to another: its cells in order, both ends included, and what the
// servers' path search counts for it.
struct Walk {
    std::vector<QPoint> cells;  // picture columns and rows
    int cost = 0;               // 10 a straight step, 14 a diagonal one
    int steps() const { return cells.empty() ? 0 : int(cells.size()) - 1; }
};

// The cheapest walk between two passable cells by the servers' rules: eight directions, a
// diagonal only where both cells beside it are passable, 10 a straight step and 14 a
// diagonal. An A* search with the octile distance, which never overestimates those costs and
// never drops by more than a step's cost from a cell to the next: so the estimates taken from
// the queue never go down, and the queue is a ring of buckets, one an estimate, each taken
// last in, first out (the deepest cells first, which is the way to the goal). The buffers stay
// between searches, so a search clears only what the one before it touched.
class ShortestWalk {
public:
    // None where there is no walk, or either cell is not passable.
    std::optional<Walk> find(const PassableRows& cells, QPoint from, QPoint to);

private:
    struct Queued {
        std::uint32_t cell;
        std::uint32_t cost;
    };
    std::vector<std::uint32_t> cost_;     // by cell; kUnseen where not reached
    std::vector<std::uint32_t> touched_;  // the cells whose cost was set
    std::vector<std::vector<Queued>> buckets_;
};

}  // namespace tessvale
