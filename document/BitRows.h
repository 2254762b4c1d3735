#pragma once

// Rows of cells as bits, column c being bit c % 64 of word c / 64: the changed cells of a
// step's row, a fill's region, a mask of cells to paint.

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tessvale::bitrows {

// Sets the bits of columns column .. column + count - 1.
inline void SetColumns(std::uint64_t* bits, int column, int count) {
    for (int c = column, end = column + count; c < end;) {
        const int shift = c % 64;
        const int n = std::min(64 - shift, end - c);
        bits[c / 64] |= (n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1) << shift;
        c += n;
    }
}

// The bits of columns from to from + 63, the lowest bit the column from. The word after the
// one that holds from must be readable where from is not a multiple of 64.
inline std::uint64_t BitsFrom(const std::uint64_t* bits, int from) {
    const int word = from / 64, shift = from % 64;
    return shift == 0 ? bits[word] : bits[word] >> shift | bits[word + 1] << (64 - shift);
}

// The bits set in a word, without the processor's instruction for it, which the baseline
// x86-64 the package is built for does not have (std::popcount becomes a library call).
constexpr int CountBits(std::uint64_t word) {
    word -= word >> 1 & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + (word >> 2 & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int(word * 0x0101010101010101u >> 56);
}

// The bits set in columns left to right.
inline std::uint64_t CountColumns(const std::uint64_t* bits, int left, int right) {
    std::uint64_t count = 0;
    for (int k = left / 64; k <= right / 64; ++k) {
        std::uint64_t word = bits[k];
        if (k == left / 64) {
            word &= ~std::uint64_t(0) << (left % 64);
        }
        if (k == right / 64 && right % 64 != 63) {
            word &= (std::uint64_t(2) << (right % 64)) - 1;
        }
        count += std::uint64_t(CountBits(word));
    }
    return count;
}

// Whether every bit of columns left to right is set.
inline bool AllSet(const std::uint64_t* bits, int left, int right) {
    for (int k = left / 64; k <= right / 64; ++k) {
        std::uint64_t want = ~std::uint64_t(0);
        if (k == left / 64) {
            want &= ~std::uint64_t(0) << (left % 64);
        }
        if (k == right / 64 && right % 64 != 63) {
            want &= (std::uint64_t(2) << (right % 64)) - 1;
        }
        if ((bits[k] & want) != want) {
            return false;
        }
    }
    return true;
}

// Calls visit(column, length) for each run of set bits of columns left to right, in order.
template <class Visit>
void ForEachRun(const std::uint64_t* bits, int left, int right, Visit visit) {
    const int end = right + 1;
    const auto next = [&](int from, bool set) {
        int k = from / 64;
        std::uint64_t word = (set ? bits[k] : ~bits[k]) & (~std::uint64_t(0) << (from % 64));
        while (word == 0 && (k + 1) * 64 < end) {
            ++k;
            word = set ? bits[k] : ~bits[k];
        }
        return word == 0 ? end : std::min(end, k * 64 + std::countr_zero(word));
    };
    for (int c = left; c < end;) {
        const int column = next(c, true);
        if (column >= end) {
            return;
        }
        const int stop = next(column, false);
        visit(column, stop - column);
        c = stop;
    }
}

}  // namespace tessvale::bitrows
