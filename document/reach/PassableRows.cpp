#include "PassableRows.h"

#include <algorithm>

#include "BitRows.h"
#include "GatLayout.h"
#include "ServerRules.h"
#include "VectorPaths.h"

#if TESSVALE_SSE2
#include <emmintrin.h>
#endif

namespace tessvale {
namespace {

// Bits of a row's states by class alone: walkable classes, the unknown class (whose byte the
// cell itself tells), and types with upper bytes.
struct ClassBits {
    std::uint64_t* walkable;
    std::uint64_t* unknownClass;
    std::uint64_t* upper;
};

void Set(std::uint64_t* bits, int column) {
    bits[column / 64] |= std::uint64_t(1) << (column % 64);
}

void MarkRun(const ClassBits& out, int column, std::uint32_t walkable, std::uint32_t unknown,
             std::uint32_t upper) {
    const int word = column / 64, shift = column % 64;
    out.walkable[word] |= std::uint64_t(walkable) << shift;
    out.unknownClass[word] |= std::uint64_t(unknown) << shift;
    out.upper[word] |= std::uint64_t(upper) << shift;
}

// Walkable: class 0, 2, 3, 4 or 6, that is an even class or 3.
void ClassifyRow(const std::uint8_t* states, int width, const ClassBits& out) {
    int c = 0;
#if TESSVALE_SSE2
    const __m128i classMask = _mm_set1_epi8(7), one = _mm_set1_epi8(1), three = _mm_set1_epi8(3),
                  seven = _mm_set1_epi8(7);
    for (; c + 16 <= width; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states + c));
        const __m128i cls = _mm_and_si128(v, classMask);
        const auto odd = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, one), one)));
        const auto isThree = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cls, three)));
        const auto isSeven = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cls, seven)));
        const auto isOne = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cls, one)));
        const auto fits = unsigned(_mm_movemask_epi8(v));
        MarkRun(out, c, (~odd | isThree) & 0xFFFF, isSeven, ~(fits | isOne) & 0xFFFF);
    }
#endif
    for (; c < width; ++c) {
        const std::uint8_t state = states[c];
        const std::uint8_t cls = StateClass(state);
        if (cls == kUnknownCellClass) {
            Set(out.unknownClass, c);
        } else if (CellClassIsWalkable(cls)) {
            Set(out.walkable, c);
        }
        if (TypeHasUpperBytes(state)) {
            Set(out.upper, c);
        }
    }
}

PassableRows::Marked CountRow(const std::uint64_t* bits, int words) {
    PassableRows::Marked marked;
    for (int k = 0; k < words; ++k) {
        if (bits[k] == 0) {
            continue;
        }
        if (marked.count == 0) {
            marked.first = k * 64 + std::countr_zero(bits[k]);
        }
        marked.last = k * 64 + 63 - std::countl_zero(bits[k]);
        marked.count += std::uint32_t(bitrows::CountBits(bits[k]));
    }
    return marked;
}

}  // namespace

void PassableRows::read(const StateRows& states, const std::uint8_t* fileCells) {
    width_ = states.width;
    height_ = states.height;
    words_ = (width_ + 63) / 64;
    const std::size_t size = std::size_t(words_) * std::size_t(height_);
    passable_.assign(size, 0);
    unknown_.assign(size, 0);
    upper_.assign(size, 0);
    edge_.assign(size, 0);
    counts_.assign(std::size_t(height_), Counts{});
    readRows(states, fileCells, 0, height_ - 1);
}

void PassableRows::readRows(const StateRows& states, const std::uint8_t* fileCells, int first,
                            int last) {
    first = std::max(first, 0);
    last = std::min(last, height_ - 1);
    for (int row = first; row <= last; ++row) {
        readRow(states, fileCells, row);
    }
}

void PassableRows::readRow(const StateRows& states, const std::uint8_t* fileCells, int row) {
    const std::size_t at = std::size_t(row) * std::size_t(words_);
    std::uint64_t* passable = passable_.data() + at;
    std::uint64_t* unknown = unknown_.data() + at;
    std::uint64_t* upper = upper_.data() + at;
    std::uint64_t* edge = edge_.data() + at;
    std::fill_n(passable, words_, 0);
    std::fill_n(unknown, words_, 0);
    std::fill_n(upper, words_, 0);
    std::fill_n(edge, words_, 0);
    const std::uint8_t* rowStates = states.row(row);
    // The unknown class is gathered in unknown first, then sorted out cell by cell: its byte
    // may be walkable after all, and only the file knows it.
    ClassifyRow(rowStates, width_, {passable, unknown, upper});
    // A vector step may have marked columns past the width; a row ends where the map does.
    if (width_ % 64 != 0) {
        const std::uint64_t keep = (std::uint64_t(1) << (width_ % 64)) - 1;
        passable[words_ - 1] &= keep;
        unknown[words_ - 1] &= keep;
        upper[words_ - 1] &= keep;
    }
    const int fileRow = height_ - 1 - row;
    for (int k = 0; k < words_; ++k) {
        for (std::uint64_t bits = unknown[k]; bits != 0; bits &= bits - 1) {
            const int c = k * 64 + std::countr_zero(bits);
            const std::uint8_t* cell =
                fileCells == nullptr
                    ? nullptr
                    : fileCells + (std::size_t(fileRow) * std::size_t(width_) + std::size_t(c)) *
                                      gat::kCellSize;
            const std::uint8_t low = LowTypeByteOf(rowStates[c], cell);
            if (LowTypeByteIsWalkable(low)) {
                passable[k] |= std::uint64_t(1) << (c % 64);
            }
            if (LowTypeByteIsKnown(low)) {
                unknown[k] &= ~(std::uint64_t(1) << (c % 64));
            }
        }
    }
    // The servers close the last column and the top row of the picture.
    const int lastWord = (width_ - 1) / 64;
    const std::uint64_t lastBit = std::uint64_t(1) << ((width_ - 1) % 64);
    if (row == 0) {
        std::copy_n(passable, words_, edge);
        std::fill_n(passable, words_, 0);
    } else if ((passable[lastWord] & lastBit) != 0) {
        edge[lastWord] = lastBit;
        passable[lastWord] &= ~lastBit;
    }
    counts_[std::size_t(row)] = {CountRow(unknown, words_), CountRow(upper, words_),
                                 CountRow(edge, words_)};
}

}  // namespace tessvale
