/*
 * Turns each picture row of state bytes into bit words: passable, unknown lowest type byte, upper
 * bytes and closed edge, plus per-row counts and spans of the last three. read sizes every array
 * for the map and reads all rows; readRows reads a clamped range again. Each row is first
 * classified by state class alone, with AVX2, SSE2 or a plain loop. Its unknown-class cells are
 * then settled from the file's bytes. Last, the edge the servers close is moved out of passable.
 */
#include "PassableRows.h"

#include <algorithm>

#include "BitRows.h"
#include "GatLayout.h"
#include "ServerRules.h"
#include "VectorPaths.h"

#if TESSVALE_SSE2
#include <emmintrin.h>
#endif
#if TESSVALE_AVX2
#include <immintrin.h>
#endif

namespace tessvale {
namespace {

// The bits of 64 states (fewer at the row's end) by class alone: walkable classes (0, 2, 3,
// 4 and 6: an even class, or 3), the unknown class (whose byte the cell itself tells), and
// types with upper bytes.
struct ClassWords {
    std::uint64_t walkable = 0, unknownClass = 0, upper = 0;
};

// The SSE2 loop takes the class as the low three bits and does 16 states a step; the plain loop
// does the rest. Bits past count stay 0, so a row's last word has no cells beyond its width.
ClassWords ClassifyWord(const std::uint8_t* states, int count) {
    ClassWords words;
    int c = 0;
#if TESSVALE_SSE2
    const __m128i classMask = _mm_set1_epi8(7), one = _mm_set1_epi8(1), three = _mm_set1_epi8(3);
    for (; c + 16 <= count; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states + c));
        const __m128i cls = _mm_and_si128(v, classMask);
        const auto odd = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, one), one)));
        const auto isThree = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cls, three)));
        const auto isSeven = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cls, classMask)));
        const auto isOne = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cls, one)));
        const auto fits = unsigned(_mm_movemask_epi8(v));
        // The masks keep only this step's 16 bits: ~odd also sets bits 16 to 31, which, shifted by
        // c, would mark the next step's cells.
        words.walkable |= std::uint64_t((~odd | isThree) & 0xFFFF) << c;
        words.unknownClass |= std::uint64_t(isSeven) << c;
        // The upper bit is set where the state's top bit is clear and its class is not 1.
        words.upper |= std::uint64_t(~(fits | isOne) & 0xFFFF) << c;
    }
#endif
    for (; c < count; ++c) {
        const std::uint8_t state = states[c];
        const std::uint8_t cls = StateClass(state);
        const std::uint64_t bit = std::uint64_t(1) << c;
        if (cls == kUnknownCellClass) {
            words.unknownClass |= bit;
        } else if (CellClassIsWalkable(cls)) {
            words.walkable |= bit;
        }
        if (TypeHasUpperBytes(state)) {
            words.upper |= bit;
        }
    }
    return words;
}

// A row's words by class: the portable way (with SSE2 where it is compiled in), and with AVX2
// where the processor has it, 32 cells a step.
using ClassifyRowFunction = void (*)(const std::uint8_t* states, int width, std::uint64_t* walkable,
                                     std::uint64_t* unknownClass, std::uint64_t* upper);

void ClassifyRowPortable(const std::uint8_t* states, int width, std::uint64_t* walkable,
                         std::uint64_t* unknownClass, std::uint64_t* upper) {
    for (int k = 0; k * 64 < width; ++k) {
        const ClassWords word = ClassifyWord(states + k * 64, std::min(64, width - k * 64));
        walkable[k] = word.walkable;
        unknownClass[k] = word.unknownClass;
        upper[k] = word.upper;
    }
}

#if TESSVALE_AVX2
__attribute__((target("avx2"))) inline std::uint32_t Lanes(__m256i mask) {
    return std::uint32_t(_mm256_movemask_epi8(mask));
}

__attribute__((target("avx2"))) void ClassifyRowAvx2(const std::uint8_t* states, int width,
                                                     std::uint64_t* walkable,
                                                     std::uint64_t* unknownClass,
                                                     std::uint64_t* upper) {
    const __m256i classMask = _mm256_set1_epi8(7), one = _mm256_set1_epi8(1),
                  three = _mm256_set1_epi8(3);
    int k = 0;
    // Only whole words of 64 go through AVX2, as two 32-byte loads; a 32-lane mask fills its
    // uint32 exactly, so nothing needs masking.
    for (; (k + 1) * 64 <= width; ++k) {
        std::uint64_t words[3] = {};
        for (int half = 0; half < 2; ++half) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states + k * 64 + half * 32));
            const __m256i cls = _mm256_and_si256(v, classMask);
            const std::uint32_t odd = Lanes(_mm256_cmpeq_epi8(_mm256_and_si256(v, one), one));
            const std::uint32_t isThree = Lanes(_mm256_cmpeq_epi8(cls, three));
            const std::uint32_t isSeven = Lanes(_mm256_cmpeq_epi8(cls, classMask));
            const std::uint32_t isOne = Lanes(_mm256_cmpeq_epi8(cls, one));
            const std::uint32_t fits = Lanes(v);
            words[0] |= std::uint64_t(~odd | isThree) << (half * 32);
            words[1] |= std::uint64_t(isSeven) << (half * 32);
            words[2] |= std::uint64_t(~(fits | isOne)) << (half * 32);
        }
        walkable[k] = words[0];
        unknownClass[k] = words[1];
        upper[k] = words[2];
    }
    // The last partial word goes through ClassifyWord so that no load reads past the row's end.
    if (k * 64 < width) {
        const ClassWords word = ClassifyWord(states + k * 64, width - k * 64);
        walkable[k] = word.walkable;
        unknownClass[k] = word.unknownClass;
        upper[k] = word.upper;
    }
}
#endif

// Checked at run time, since the AVX2 code is compiled in but the processor may lack it.
ClassifyRowFunction ChooseClassifyRow() {
#if TESSVALE_AVX2
    if (__builtin_cpu_supports("avx2")) {
        return ClassifyRowAvx2;
    }
#endif
    return ClassifyRowPortable;
}

// first comes from the lowest bit of the first nonzero word, last from the highest bit of the last
// one. Words 0b1010 and 0b1 give first 1, last 64, count 3. An empty row keeps count 0, first 0,
// last -1.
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
    // Words round up, so a width of 100 takes 2. A height of 0 gives readRows an empty range.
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
    const std::uint8_t* rowStates = states.row(row);
    // The unknown class is gathered in unknown first, then sorted out cell by cell: its byte
    // may be walkable after all, and only the file knows it.
    static const ClassifyRowFunction classify = ChooseClassifyRow();
    classify(rowStates, width_, passable, unknown, upper);
    std::fill_n(edge, words_, 0);
    // Picture row 0 is the file's last row: with height 10 it is file row 9.
    const int fileRow = height_ - 1 - row;
    for (int k = 0; k < words_; ++k) {
        // Visits each set bit, clearing the lowest each time.
        for (std::uint64_t bits = unknown[k]; bits != 0; bits &= bits - 1) {
            const int c = k * 64 + std::countr_zero(bits);
            const std::uint8_t* cell =
                fileCells == nullptr
                    ? nullptr
                    : fileCells + (std::size_t(fileRow) * std::size_t(width_) + std::size_t(c)) *
                                      gat::kCellSize;
            const std::uint8_t low = LowTypeByteOf(rowStates[c], cell);
            // A byte the rules know leaves unknown whether it is walkable or not, so unknown ends
            // with only the cells whose byte is still unknown.
            if (LowTypeByteIsWalkable(low)) {
                passable[k] |= std::uint64_t(1) << (c % 64);
            }
            if (LowTypeByteIsKnown(low)) {
                unknown[k] &= ~(std::uint64_t(1) << (c % 64));
            }
        }
    }
    // With no columns there are no words, and lastWord below would be -1.
    if (width_ == 0) {
        counts_[std::size_t(row)] = {};
        return;
    }
    // The servers close the last column and the top row of the picture.
    const int lastWord = (width_ - 1) / 64;
    const std::uint64_t lastBit = std::uint64_t(1) << ((width_ - 1) % 64);
    // Row 0 is the top, so all its passable cells become edge. A width of 100 puts the last column
    // at word 1, bit 35.
    if (row == 0) {
        std::copy_n(passable, words_, edge);
        std::fill_n(passable, words_, 0);
    } else if ((passable[lastWord] & lastBit) != 0) {
        edge[lastWord] = lastBit;
        passable[lastWord] &= ~lastBit;
    }
    // Only unknown, upper and edge are counted; passable is not.
    counts_[std::size_t(row)] = {CountRow(unknown, words_), CountRow(upper, words_),
                                 CountRow(edge, words_)};
}

}  // namespace tessvale
