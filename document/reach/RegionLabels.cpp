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
    bands_.resize(std::size_t((height_ + kBandRows - 1) / kBandRows));
    for (int band = 0; band < int(bands_.size()); ++band) {
        joinBand(band);
    }
    joinBands(height_);
}

// The runs of the rows before and after the changed ones are kept as they are, and the
// changed rows' are read in between; only the bands holding them are joined again.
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
    if (shift != 0) {
        for (int row = last + 1; row <= height_; ++row) {
            firstRun_[std::size_t(row)] =
                std::size_t(std::ptrdiff_t(firstRun_[std::size_t(row)]) + shift);
        }
    }
    for (int band = first / kBandRows; band <= last / kBandRows; ++band) {
        joinBand(band);
    }
    joinBands(height_);
}

// A word at a time: a run starts at a set bit after a clear one and ends before the next
// clear bit, which may be words later.
void RegionLabels::readRuns(const PassableRows& cells, int row, std::vector<Run>& runs) {
    const std::uint64_t* bits = cells.passable(row);
    const int words = cells.words();
    int start = -1;  // the column of the run under way
    for (int k = 0; k < words; ++k) {
        std::uint64_t word = bits[k];
        for (;;) {
            if (start < 0) {
                if (word == 0) {
                    break;
                }
                start = k * 64 + std::countr_zero(word);
                word |= (std::uint64_t(1) << std::countr_zero(word)) - 1;
            }
            const std::uint64_t clear = ~word;
            if (clear == 0) {
                break;  // on into the next word
            }
            const int end = std::countr_zero(clear);
            runs.push_back({start, k * 64 + end - 1});
            start = -1;
            word &= end == 63 ? 0 : ~std::uint64_t(0) << (end + 1);
        }
    }
    if (start >= 0) {
        runs.push_back({start, words * 64 - 1});
    }
}

// Runs of two rows that share a column are joined; both rows' runs are in column order. a and
// b: the indices the union-find knows the runs by.
template <class AboveIndex, class HereIndex, class Unite>
static void JoinRows(const RegionLabels::Run* above, std::size_t aboveCount,
                     const RegionLabels::Run* here, std::size_t hereCount, AboveIndex aIndex,
                     HereIndex bIndex, Unite unite) {
    std::size_t i = 0, j = 0;
    while (i < aboveCount && j < hereCount) {
        if (above[i].right >= here[j].left && here[j].right >= above[i].left) {
            unite(aIndex(i), bIndex(j));
        }
        if (above[i].right < here[j].right) {
            ++i;
        } else {
            ++j;
        }
    }
}

// A run takes the piece of the first run above it that it touches; where it touches runs of
// two pieces, the pieces are the same one. So the union-find works on pieces, which are few,
// and most runs cost a look at the runs above them.
void RegionLabels::joinBand(int band) {
    Band& into = bands_[std::size_t(band)];
    const int top = band * kBandRows, bottom = std::min(top + kBandRows, height_) - 1;
    const std::size_t base = firstRun_[std::size_t(top)];
    into.pieceOfRun.resize(firstRun_[std::size_t(bottom) + 1] - base);
    into.pieces.clear();
    parent_.clear();
    for (int r = top; r <= bottom; ++r) {
        const std::size_t aboveEnd = firstRun_[std::size_t(r)];
        std::size_t above = r > top ? firstRun_[std::size_t(r) - 1] : aboveEnd;
        for (std::size_t run = aboveEnd, end = firstRun_[std::size_t(r) + 1]; run < end; ++run) {
            const Run& cells = runs_[run];
            std::int32_t piece = -1;
            // Runs above that end before this one starts touch none after it either.
            while (above < aboveEnd && runs_[above].right < cells.left) {
                ++above;
            }
            for (std::size_t k = above; k < aboveEnd && runs_[k].left <= cells.right; ++k) {
                const std::int32_t other = into.pieceOfRun[k - base];
                if (piece < 0) {
                    piece = other;
                } else if (other != piece) {
                    Unite(parent_, piece, other);
                }
            }
            if (piece < 0) {
                piece = std::int32_t(into.pieces.size());
                into.pieces.push_back({0, cells.left, cells.right, r, r, cells.left});
                parent_.push_back(piece);
            }
            into.pieceOfRun[run - base] = piece;
            Piece& p = into.pieces[std::size_t(piece)];
            p.cells += std::uint64_t(cells.right - cells.left + 1);
            p.left = std::min(p.left, cells.left);
            p.right = std::max(p.right, cells.right);
            // Rows go down the picture, so the last row met is the lowest servers' y, and
            // its first run the smallest x there.
            if (p.bottom != r) {
                p.bottom = r;
                p.anchorColumn = cells.left;
            }
        }
    }
    // Pieces found to be one become the first of them; the rest are numbered anew.
    std::vector<std::int32_t> renumbered(into.pieces.size());
    std::size_t kept = 0;
    for (std::size_t k = 0; k < into.pieces.size(); ++k) {
        const std::int32_t root = Root(parent_, std::int32_t(k));
        const Piece p = into.pieces[k];
        if (root == std::int32_t(k)) {
            renumbered[k] = std::int32_t(kept);
            into.pieces[kept++] = p;
            continue;
        }
        renumbered[k] = renumbered[std::size_t(root)];
        Piece& merged = into.pieces[std::size_t(renumbered[k])];
        merged.cells += p.cells;
        merged.left = std::min(merged.left, p.left);
        merged.right = std::max(merged.right, p.right);
        merged.top = std::min(merged.top, p.top);
        if (p.bottom > merged.bottom ||
            (p.bottom == merged.bottom && p.anchorColumn < merged.anchorColumn)) {
            merged.bottom = p.bottom;
            merged.anchorColumn = p.anchorColumn;
        }
    }
    if (kept != into.pieces.size()) {
        into.pieces.resize(kept);
        for (std::int32_t& piece : into.pieceOfRun) {
            piece = renumbered[std::size_t(piece)];
        }
    }
}

void RegionLabels::joinBands(int mapHeight) {
    firstPiece_.resize(bands_.size() + 1);
    std::int32_t pieces = 0;
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        firstPiece_[b] = pieces;
        pieces += std::int32_t(bands_[b].pieces.size());
    }
    firstPiece_[bands_.size()] = pieces;
    parent_.resize(std::size_t(pieces));
    std::iota(parent_.begin(), parent_.end(), 0);
    // Across each band's last row and the next band's first.
    for (std::size_t b = 1; b < bands_.size(); ++b) {
        const int r = int(b) * kBandRows;
        const std::size_t a = firstRun_[std::size_t(r) - 1], c = firstRun_[std::size_t(r)];
        const Band& upper = bands_[b - 1];
        const Band& lower = bands_[b];
        const std::size_t upperBase = firstRun_[std::size_t(r - kBandRows)];
        JoinRows(
            runs_.data() + a, c - a, runs_.data() + c, firstRun_[std::size_t(r) + 1] - c,
            [&](std::size_t i) { return firstPiece_[b - 1] + upper.pieceOfRun[a + i - upperBase]; },
            [&](std::size_t j) { return firstPiece_[b] + lower.pieceOfRun[j]; },
            [&](std::int32_t x, std::int32_t y) { Unite(parent_, x, y); });
    }
    // Pieces in order, as runs were within a band: a parent comes first.
    regionOf_.resize(std::size_t(pieces));
    std::vector<Piece> found;
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        for (std::size_t k = 0; k < bands_[b].pieces.size(); ++k) {
            const std::int32_t piece = firstPiece_[b] + std::int32_t(k);
            const std::int32_t parent = parent_[std::size_t(piece)];
            const Piece& p = bands_[b].pieces[k];
            if (parent == piece) {
                regionOf_[std::size_t(piece)] = std::int32_t(found.size());
                found.push_back(p);
                continue;
            }
            const std::int32_t region = regionOf_[std::size_t(parent)];
            regionOf_[std::size_t(piece)] = region;
            Piece& into = found[std::size_t(region)];
            into.cells += p.cells;
            into.left = std::min(into.left, p.left);
            into.right = std::max(into.right, p.right);
            into.top = std::min(into.top, p.top);
            if (p.bottom > into.bottom ||
                (p.bottom == into.bottom && p.anchorColumn < into.anchorColumn)) {
                into.bottom = p.bottom;
                into.anchorColumn = p.anchorColumn;
            }
        }
    }
    std::vector<std::int32_t> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    const auto anchorOf = [&](const Piece& f) {
        return ServerCellOf(f.anchorColumn, f.bottom, mapHeight);
    };
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const Piece& fa = found[std::size_t(a)];
        const Piece& fb = found[std::size_t(b)];
        if (fa.cells != fb.cells) {
            return fa.cells > fb.cells;
        }
        const ServerCell ca = anchorOf(fa), cb = anchorOf(fb);
        return std::tie(ca.y, ca.x) < std::tie(cb.y, cb.x);
    });
    std::vector<std::int32_t> rank(found.size());
    regions_.resize(found.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Piece& f = found[std::size_t(order[k])];
        rank[std::size_t(order[k])] = std::int32_t(k);
        regions_[k] = {f.cells, anchorOf(f),
                       QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom))};
    }
    for (std::int32_t& region : regionOf_) {
        region = rank[std::size_t(region)];
    }
}

RegionLabels::RowRegions RegionLabels::regionsOf(int row) const {
    const int band = row / kBandRows;
    const std::size_t inBand =
        firstRun_[std::size_t(row)] - firstRun_[std::size_t(band * kBandRows)];
    return {bands_[std::size_t(band)].pieceOfRun.data() + inBand,
            regionOf_.data() + firstPiece_[std::size_t(band)]};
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
    return regionsOf(cell.y())[std::size_t(at - runs.begin())];
}

}  // namespace tessvale
