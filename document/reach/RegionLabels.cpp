#include "RegionLabels.h"

#include <algorithm>
#include <numeric>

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
    rows_.assign(std::size_t(cells.height()), {});
    for (int row = 0; row < cells.height(); ++row) {
        readRuns(cells, row);
    }
    join(cells.height());
}

void RegionLabels::relabel(const PassableRows& cells, int first, int last) {
    if (int(rows_.size()) != cells.height()) {
        label(cells);
        return;
    }
    for (int row = std::max(first, 0); row <= std::min(last, cells.height() - 1); ++row) {
        readRuns(cells, row);
    }
    join(cells.height());
}

void RegionLabels::readRuns(const PassableRows& cells, int row) {
    std::vector<Run>& runs = rows_[std::size_t(row)];
    runs.clear();
    if (cells.width() <= 0) {
        return;
    }
    bitrows::ForEachRun(cells.passable(row), 0, cells.width() - 1, [&](int column, int length) {
        runs.push_back({column, column + length - 1});
    });
}

void RegionLabels::join(int mapHeight) {
    firstRun_.resize(rows_.size() + 1);
    std::size_t total = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        firstRun_[r] = total;
        total += rows_[r].size();
    }
    firstRun_[rows_.size()] = total;
    parent_.resize(total);
    std::iota(parent_.begin(), parent_.end(), 0);
    // Runs of two rows that share a column are joined: both lists are in column order.
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        const std::vector<Run>& above = rows_[r - 1];
        const std::vector<Run>& here = rows_[r];
        std::size_t i = 0, j = 0;
        while (i < above.size() && j < here.size()) {
            if (above[i].right >= here[j].left && here[j].right >= above[i].left) {
                Unite(parent_, std::int32_t(firstRun_[r - 1] + i), std::int32_t(firstRun_[r] + j));
            }
            if (above[i].right < here[j].right) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    // Regions in the order of their roots first, then sorted.
    labels_.resize(total);
    std::vector<Region> found;
    std::vector<int> rowOfAnchor;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        for (std::size_t i = 0; i < rows_[r].size(); ++i) {
            const auto run = std::int32_t(firstRun_[r] + i);
            const std::int32_t root = Root(parent_, run);
            std::int32_t region;
            if (root == run) {
                region = std::int32_t(found.size());
                found.push_back({});
                rowOfAnchor.push_back(-1);
            } else {
                region = labels_[std::size_t(root)];
            }
            labels_[std::size_t(run)] = region;
            Region& into = found[std::size_t(region)];
            const Run& cellsRun = rows_[r][i];
            const QRect runRect(cellsRun.left, int(r), cellsRun.right - cellsRun.left + 1, 1);
            into.cells += std::uint64_t(cellsRun.right - cellsRun.left + 1);
            into.bounds = into.bounds.isNull() ? runRect : into.bounds.united(runRect);
            // Rows go down the picture, so the last row met is the lowest servers' y, and its
            // first run the smallest x there.
            if (rowOfAnchor[std::size_t(region)] != int(r)) {
                rowOfAnchor[std::size_t(region)] = int(r);
                into.anchor = ServerCellOf(cellsRun.left, int(r), mapHeight);
            }
        }
    }
    std::vector<std::int32_t> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const Region& ra = found[std::size_t(a)];
        const Region& rb = found[std::size_t(b)];
        if (ra.cells != rb.cells) {
            return ra.cells > rb.cells;
        }
        if (ra.anchor.y != rb.anchor.y) {
            return ra.anchor.y < rb.anchor.y;
        }
        return ra.anchor.x < rb.anchor.x;
    });
    std::vector<std::int32_t> rank(found.size());
    regions_.resize(found.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        rank[std::size_t(order[k])] = std::int32_t(k);
        regions_[k] = found[std::size_t(order[k])];
    }
    for (std::int32_t& label : labels_) {
        label = rank[std::size_t(label)];
    }
}

int RegionLabels::regionAt(QPoint cell) const {
    if (cell.y() < 0 || cell.y() >= int(rows_.size())) {
        return -1;
    }
    const std::vector<Run>& runs = rows_[std::size_t(cell.y())];
    const auto at = std::lower_bound(runs.begin(), runs.end(), cell.x(),
                                     [](const Run& run, int column) { return run.right < column; });
    if (at == runs.end() || at->left > cell.x()) {
        return -1;
    }
    return labels_[firstRun_[std::size_t(cell.y())] + std::size_t(at - runs.begin())];
}

}  // namespace tessvale
