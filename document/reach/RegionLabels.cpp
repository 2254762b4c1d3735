#include "RegionLabels.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "BitRows.h"
#include "PassableRows.h"

namespace tessvale {
namespace {

std::int32_t Root(std::vector<std::int32_t>& parent, std::int32_t run) {
    while (parent[std::size_t(run)] != run) {
        // Halving: each look shortens the path for the next.
        parent[std::size_t(run)] = parent[std::size_t(parent[std::size_t(run)])];
        run = parent[std::size_t(run)];
    }
    return run;
}

void Unite(std::vector<std::int32_t>& parent, std::int32_t a, std::int32_t b) {
    a = Root(parent, a);
    b = Root(parent, b);
    if (a != b) {
        // The lower index stays the root, so roots come first in run order.
        parent[std::size_t(std::max(a, b))] = std::min(a, b);
    }
}

}  // namespace

void RegionLabels::label(const PassableRows& cells) {
    height_ = cells.height();
    runs_.clear();
    firstRun_.assign(std::size_t(height_) + 1, 0);
    for (int row = 0; row < height_; ++row) {
        firstRun_[std::size_t(row)] = runs_.size();
        readRuns(cells, row, runs_);
    }
    firstRun_[std::size_t(height_)] = runs_.size();
    join(height_);
}

// The runs of the rows before and after the band are kept as they are, and the band's are
// read in between.
void RegionLabels::relabel(const PassableRows& cells, int first, int last) {
    if (height_ != cells.height() || firstRun_.size() != std::size_t(height_) + 1) {
        label(cells);
        return;
    }
    first = std::max(first, 0);
    last = std::min(last, height_ - 1);
    if (first > last) {
        return;
    }
    spare_.clear();
    std::vector<std::size_t> counts;
    counts.reserve(std::size_t(last - first + 1));
    for (int row = first; row <= last; ++row) {
        const std::size_t before = spare_.size();
        readRuns(cells, row, spare_);
        counts.push_back(spare_.size() - before);
    }
    const std::size_t from = firstRun_[std::size_t(first)];
    const std::size_t to = firstRun_[std::size_t(last) + 1];
    const auto at =
        runs_.erase(runs_.begin() + std::ptrdiff_t(from), runs_.begin() + std::ptrdiff_t(to));
    runs_.insert(at, spare_.begin(), spare_.end());
    std::size_t next = from;
    for (int row = first; row <= last; ++row) {
        firstRun_[std::size_t(row)] = next;
        next += counts[std::size_t(row - first)];
    }
    const std::ptrdiff_t shift = std::ptrdiff_t(next) - std::ptrdiff_t(to);
    for (int row = last + 1; row <= height_; ++row) {
        firstRun_[std::size_t(row)] =
            std::size_t(std::ptrdiff_t(firstRun_[std::size_t(row)]) + shift);
    }
    join(height_);
}

void RegionLabels::readRuns(const PassableRows& cells, int row, std::vector<Run>& runs) {
    if (cells.width() <= 0) {
        return;
    }
    bitrows::ForEachRun(cells.passable(row), 0, cells.width() - 1, [&](int column, int length) {
        runs.push_back({column, column + length - 1});
    });
}

void RegionLabels::join(int mapHeight) {
    const std::size_t total = runs_.size();
    parent_.resize(total);
    std::iota(parent_.begin(), parent_.end(), 0);
    // Runs of two rows that share a column are joined: both lists are in column order.
    for (int r = 1; r < height_; ++r) {
        std::size_t i = firstRun_[std::size_t(r) - 1], j = firstRun_[std::size_t(r)];
        const std::size_t aboveEnd = j, hereEnd = firstRun_[std::size_t(r) + 1];
        while (i < aboveEnd && j < hereEnd) {
            const Run& above = runs_[i];
            const Run& here = runs_[j];
            if (above.right >= here.left && here.right >= above.left) {
                Unite(parent_, std::int32_t(i), std::int32_t(j));
            }
            if (above.right < here.right) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    // A run's parent always comes before it, and the root of a region is its first run, so
    // one pass in run order labels every run from its parent's label.
    labels_.resize(total);
    found_.clear();
    for (int r = 0; r < height_; ++r) {
        for (std::size_t run = firstRun_[std::size_t(r)], end = firstRun_[std::size_t(r) + 1];
             run < end; ++run) {
            const Run& cells = runs_[run];
            const std::int32_t parent = parent_[run];
            std::int32_t region;
            if (parent == std::int32_t(run)) {
                region = std::int32_t(found_.size());
                found_.push_back({0, cells.left, cells.right, r, r, cells.left});
            } else {
                region = labels_[std::size_t(parent)];
            }
            labels_[run] = region;
            Found& into = found_[std::size_t(region)];
            into.cells += std::uint64_t(cells.right - cells.left + 1);
            into.left = std::min(into.left, cells.left);
            into.right = std::max(into.right, cells.right);
            // Rows go down the picture, so the last row met is the lowest servers' y, and its
            // first run the smallest x there.
            if (into.bottom != r) {
                into.bottom = r;
                into.anchorColumn = cells.left;
            }
        }
    }
    std::vector<std::int32_t> order(found_.size());
    std::iota(order.begin(), order.end(), 0);
    const auto anchorOf = [&](const Found& f) {
        return ServerCellOf(f.anchorColumn, f.bottom, mapHeight);
    };
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const Found& fa = found_[std::size_t(a)];
        const Found& fb = found_[std::size_t(b)];
        if (fa.cells != fb.cells) {
            return fa.cells > fb.cells;
        }
        const ServerCell ca = anchorOf(fa), cb = anchorOf(fb);
        return std::tie(ca.y, ca.x) < std::tie(cb.y, cb.x);
    });
    std::vector<std::int32_t> rank(found_.size());
    regions_.resize(found_.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Found& f = found_[std::size_t(order[k])];
        rank[std::size_t(order[k])] = std::int32_t(k);
        regions_[k] = {f.cells, anchorOf(f),
                       QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom))};
    }
    for (std::int32_t& label : labels_) {
        label = rank[std::size_t(label)];
    }
}

int RegionLabels::regionAt(QPoint cell) const {
    if (cell.y() < 0 || cell.y() >= height_) {
        return -1;
    }
    const RowRuns runs = runsOf(cell.y());
    const auto at = std::lower_bound(runs.begin(), runs.end(), cell.x(),
                                     [](const Run& run, int column) { return run.right < column; });
    if (at == runs.end() || at->left > cell.x()) {
        return -1;
    }
    return labels_[firstRun_[std::size_t(cell.y())] + std::size_t(at - runs.begin())];
}

}  // namespace tessvale
