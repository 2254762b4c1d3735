#include "FillTool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "CellTypes.h"
#include "MapDocument.h"

namespace tessvale {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kAllBits = ~std::uint64_t(0);

// Bits 0 .. n - 1 of a word, for n from 0 to 64.
constexpr std::uint64_t LowBits(int n) {
    return n >= 64 ? kAllBits : (std::uint64_t(1) << n) - 1;
}

// The cells of the region not yet reached, and those reached, a bit a cell, row by row. A
// row is found the first time the fill comes near it, so a small fill on a large map looks
// at few rows.
class RegionBits {
public:
    // sameType, where there is one, also has to hold for a cell of the region's class.
    RegionBits(const std::uint8_t* cells, int width, int height, std::uint8_t region,
               std::function<bool(QPoint)> sameType)
        : cells_(cells),
          width_(width),
          words_((width + 63) / 64),
          region_(region),
          bits_(std::size_t(words_) * std::size_t(height)),
          reached_(bits_.size()),
          found_(std::size_t(height)),
          sameType_(std::move(sameType)) {}

    std::uint64_t* row(int r) {
        std::uint64_t* bits = bits_.data() + std::size_t(r) * std::size_t(words_);
        if (!found_[std::size_t(r)]) {
            find(r, bits);
            found_[std::size_t(r)] = true;
        }
        return bits;
    }
    std::uint64_t* reached(int r) { return reached_.data() + std::size_t(r) * std::size_t(words_); }
    int words() const { return words_; }

private:
    // Eight cells at a time: a zero byte where a cell is of the region, turned into a bit.
    void find(int r, std::uint64_t* bits) const {
        const std::uint8_t* cells = cells_ + std::size_t(r) * std::size_t(width_);
        for (int c = 0; c < width_; c += 8) {
            std::uint64_t eight = 0;
            if (c + 8 <= width_) {
                std::memcpy(&eight, cells + c, 8);
                const std::uint64_t x = eight ^ (region_ * kOnes);
                const std::uint64_t zero =
                    ~(((x & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | x) & 0x8080808080808080u;
                eight = (zero >> 7) * 0x0102040810204080u >> 56;
            } else {
                for (int k = c; k < width_; ++k) {
                    eight |= std::uint64_t(cells[k] == region_) << (k - c);
                }
            }
            bits[c / 64] |= eight << (c % 64);
        }
        if (sameType_) {
            for (int c = 0; c < width_; ++c) {
                if ((bits[c / 64] >> (c % 64) & 1) != 0 && !sameType_(QPoint(c, r))) {
                    bits[c / 64] &= ~(std::uint64_t(1) << (c % 64));
                }
            }
        }
    }

    const std::uint8_t* cells_;
    int width_, words_;
    std::uint8_t region_;
    std::vector<std::uint64_t> bits_, reached_;
    std::vector<bool> found_;
    std::function<bool(QPoint)> sameType_;
};

bool Test(const std::uint64_t* bits, int c) {
    return (bits[c / 64] >> (c % 64) & 1) != 0;
}

// The first column of the run of set bits that holds c.
int RunStart(const std::uint64_t* bits, int c) {
    int k = c / 64;
    std::uint64_t gaps = ~bits[k] & LowBits(c % 64);
    while (gaps == 0 && k > 0) {
        gaps = ~bits[--k];
    }
    return gaps == 0 ? 0 : k * 64 + 64 - std::countl_zero(gaps);
}

// The last column of the run of set bits that holds c.
int RunEnd(const std::uint64_t* bits, int words, int c) {
    int k = c / 64;
    std::uint64_t gaps = ~bits[k] & ~LowBits(c % 64 + 1);
    while (gaps == 0 && k + 1 < words) {
        gaps = ~bits[++k];
    }
    return gaps == 0 ? words * 64 - 1 : k * 64 + std::countr_zero(gaps) - 1;
}

// Moves the bits of columns left to right from bits to reached.
void Reach(std::uint64_t* bits, std::uint64_t* reached, int left, int right) {
    for (int k = left / 64; k <= right / 64; ++k) {
        const int from = k == left / 64 ? left % 64 : 0;
        const int to = k == right / 64 ? right % 64 + 1 : 64;
        const std::uint64_t span = LowBits(to) & ~LowBits(from);
        bits[k] &= ~span;
        reached[k] |= span;
    }
}

}  // namespace

// A scanline fill: each seed grows into the whole run of its row and leaves a seed for every
// run of the region that touches it in the rows above and below. The region is kept as a
// bit a cell, cleared as it is reached, so a cell is reached once even where painting leaves
// it looking as it did (an unknown type stays unknown), and runs are found 64 cells at a
// time. What was reached is painted at the end, row by row, however many runs a row has. The seeds
// wait in a queue of our own, oldest first: a map of one region needs no deep call stack, and a
// maze's many branches wait only as long as its front is wide.
void FillTool::press(QPoint cell, PaintValue value, Qt::KeyboardModifiers) {
    if (!contains(cell)) {
        return;
    }
    const int width = document_.width(), height = document_.height();
    const std::uint64_t clicked =
        std::uint64_t(cell.y()) * std::uint64_t(width) + std::uint64_t(cell.x());
    const std::uint8_t region = document_.cells()[clicked];
    // A region that has the value already is left alone: in the two-colour view one that looks
    // as the value paints, in the types view one whose type painting would not change.
    const bool types = document_.view() == CellView::Types;
    if (types ? document_.typeAfterPainting(cell, value) == document_.typeAt(cell)
              : document_.classAfterPainting(clicked, value) == region) {
        return;
    }
    // Known types are classes of their own; unknown ones are told apart by their whole value.
    std::function<bool(QPoint)> sameType;
    if (types && region == kUnknownCellClass) {
        sameType = [this, type = document_.typeAt(cell)](QPoint other) {
            return document_.typeAt(other) == type;
        };
    }
    RegionBits regionBits(document_.cells().data(), width, height, region, sameType);
    const int words = regionBits.words();
    struct Seed {
        int column, row;
    };
    std::deque<Seed> seeds{{cell.x(), cell.y()}};
    int top = cell.y(), bottom = cell.y();
    while (!seeds.empty()) {
        const Seed seed = seeds.front();
        seeds.pop_front();
        std::uint64_t* bits = regionBits.row(seed.row);
        if (!Test(bits, seed.column)) {
            continue;
        }
        const int left = RunStart(bits, seed.column);
        const int right = RunEnd(bits, words, seed.column);
        Reach(bits, regionBits.reached(seed.row), left, right);
        top = std::min(top, seed.row);
        bottom = std::max(bottom, seed.row);
        for (const int next : {seed.row - 1, seed.row + 1}) {
            if (next < 0 || next >= height) {
                continue;
            }
            // Where a run of the region starts within [left, right]: a seed each. A run that
            // begins left of the span is seeded at its left end.
            const std::uint64_t* nextBits = regionBits.row(next);
            std::uint64_t carry = 0;
            for (int k = left / 64; k <= right / 64; ++k) {
                const int from = k == left / 64 ? left % 64 : 0;
                const int to = k == right / 64 ? right % 64 + 1 : 64;
                const std::uint64_t open = nextBits[k] & LowBits(to) & ~LowBits(from);
                for (std::uint64_t starts = open & ~(open << 1 | carry); starts != 0;
                     starts &= starts - 1) {
                    seeds.push_back({k * 64 + std::countr_zero(starts), next});
                }
                carry = open >> 63;
            }
        }
    }
    for (int row = top; row <= bottom; ++row) {
        document_.paintMasked(row, regionBits.reached(row), value);
    }
}

}  // namespace tessvale
