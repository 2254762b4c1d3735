#pragma once

// Eight cells of one byte each in a 64-bit word, a lane a cell: the tricks the document's
// loops share, each written once.

#include <array>
#include <cstdint>
#include <cstring>

#include "BitRows.h"
#include "VectorPaths.h"

#if TESSVALE_SSE2
#include <emmintrin.h>
#endif

namespace tessvale::lanes {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = kOnes * 0x80;

inline std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline void Store8(std::uint8_t* p, std::uint64_t value) {
    std::memcpy(p, &value, sizeof value);
}

// The byte in every lane.
constexpr std::uint64_t Broadcast(std::uint8_t byte) {
    return kOnes * byte;
}

// A bit a lane: bit i set where lane i of the word is not zero.
constexpr unsigned NonZeroLanes(std::uint64_t word) {
    const std::uint64_t high = (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
    return unsigned((high >> 7) * 0x0102040810204080u >> 56);
}

// A bit a lane: bit i set where lane i of a and of b differ.
constexpr unsigned DifferentLanes(std::uint64_t a, std::uint64_t b) {
    return NonZeroLanes(a ^ b);
}

// Whether every lane of the word holds its lowest lane's byte.
constexpr bool AllLanesAlike(std::uint64_t word) {
    return word == Broadcast(std::uint8_t(word));
}

#if TESSVALE_SSE2
// A bit a byte of sixteen: set where a and b differ.
inline std::uint64_t DifferentSixteen(const std::uint8_t* a, const std::uint8_t* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
inline std::uint64_t OtherThanSixteen(const std::uint8_t* a, __m128i value) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, value))) & 0xFFFFu;
}
#endif

// A bit a byte of count bytes (at most 64): bit i set where a[i] and b[i] differ.
inline std::uint64_t DifferentBytes(const std::uint8_t* a, const std::uint8_t* b, int count) {
    std::uint64_t bits = 0;
    int i = 0;
#if TESSVALE_SSE2
    for (; i + 16 <= count; i += 16) {
        bits |= DifferentSixteen(a + i, b + i) << i;
    }
#endif
    for (; i + 8 <= count; i += 8) {
        bits |= std::uint64_t(DifferentLanes(Load8(a + i), Load8(b + i))) << i;
    }
    for (; i < count; ++i) {
        bits |= std::uint64_t(a[i] != b[i]) << i;
    }
    return bits;
}

// A bit a byte of count bytes (at most 64): bit i set where bytes[i] is not value.
inline std::uint64_t BytesOtherThan(const std::uint8_t* bytes, int count, std::uint8_t value) {
    std::uint64_t bits = 0;
    int i = 0;
#if TESSVALE_SSE2
    const __m128i values = _mm_set1_epi8(char(value));
    for (; i + 16 <= count; i += 16) {
        bits |= OtherThanSixteen(bytes + i, values) << i;
    }
#endif
    for (; i + 8 <= count; i += 8) {
        bits |= std::uint64_t(NonZeroLanes(Load8(bytes + i) ^ Broadcast(value))) << i;
    }
    for (; i < count; ++i) {
        bits |= std::uint64_t(bytes[i] != value) << i;
    }
    return bits;
}

// A bit a byte of count bytes (at most 64): bit i set where bytes[i] differs from the byte
// before it; bit 0 always.
inline std::uint64_t ByteChanges(const std::uint8_t* bytes, int count) {
    std::uint64_t bits = 1;
    std::uint64_t previous = bytes[0];
    int i = 0;
#if TESSVALE_SSE2
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i before = _mm_or_si128(_mm_slli_si128(x, 1), _mm_cvtsi32_si128(int(previous)));
        bits |= std::uint64_t(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, before))) & 0xFFFFu)
                << i;
        previous = bytes[i + 15];
    }
#endif
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t eight = Load8(bytes + i);
        bits |= std::uint64_t(DifferentLanes(eight, eight << 8 | previous)) << i;
        previous = eight >> 56;
    }
    for (; i < count; ++i) {
        bits |= std::uint64_t(i > 0 && bytes[i] != bytes[i - 1]) << i;
    }
    return bits;
}

// Of count cells (1 to 64) before and after a stroke, a bit a cell each: where they differ,
// where a before is not the first before, an after not the first after, and where a before or
// an after differs from the one to its left (bit 0 always). One pass over both.
struct ChunkFacts {
    std::uint64_t changed = 0, otherBefore = 0, otherAfter = 0, beforeChanges = 1, afterChanges = 1;
};

inline ChunkFacts CompareChunk(const std::uint8_t* before, const std::uint8_t* after, int count) {
    ChunkFacts facts;
    int i = 0;
#if TESSVALE_SSE2
    const __m128i firstBefore = _mm_set1_epi8(char(before[0]));
    const __m128i firstAfter = _mm_set1_epi8(char(after[0]));
    const auto unlike = [](__m128i a, __m128i b) {
        return std::uint64_t(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFFu);
    };
    int leftBefore = before[0], leftAfter = after[0];
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(after + i));
        facts.changed |= unlike(x, y) << i;
        facts.otherBefore |= unlike(x, firstBefore) << i;
        facts.otherAfter |= unlike(y, firstAfter) << i;
        facts.beforeChanges |=
            unlike(x, _mm_or_si128(_mm_slli_si128(x, 1), _mm_cvtsi32_si128(leftBefore))) << i;
        facts.afterChanges |=
            unlike(y, _mm_or_si128(_mm_slli_si128(y, 1), _mm_cvtsi32_si128(leftAfter))) << i;
        leftBefore = before[i + 15];
        leftAfter = after[i + 15];
    }
#endif
    for (; i < count; ++i) {
        facts.changed |= std::uint64_t(before[i] != after[i]) << i;
        facts.otherBefore |= std::uint64_t(before[i] != before[0]) << i;
        facts.otherAfter |= std::uint64_t(after[i] != after[0]) << i;
        facts.beforeChanges |= std::uint64_t(i > 0 && before[i] != before[i - 1]) << i;
        facts.afterChanges |= std::uint64_t(i > 0 && after[i] != after[i - 1]) << i;
    }
    return facts;
}

// The bits of a byte as lanes of all ones or all zeros.
inline constexpr std::array<std::uint64_t, 256> kLaneMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int k = 0; k < 8; ++k) {
            masks[std::size_t(bits)] |= std::uint64_t((bits >> k & 1) * 0xFF) << (8 * k);
        }
    }
    return masks;
}();

// Gives each of count bytes the byte fits where its high bit is set and other where it is
// clear, keeping the high bit: a type painted over cells whose types do and do not fit a byte.
// Says whether any byte changed.
inline bool SetByHighBit(std::uint8_t* bytes, int count, std::uint8_t fits, std::uint8_t other) {
    const auto withHigh = std::uint8_t(fits | 0x80), without = std::uint8_t(other & 0x7F);
    int i = 0;
    bool changed = false;
#if TESSVALE_SSE2
    const __m128i withHighV = _mm_set1_epi8(char(withHigh));
    const __m128i withoutV = _mm_set1_epi8(char(without));
    __m128i differ = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        auto* p = reinterpret_cast<__m128i*>(bytes + i);
        const __m128i old = _mm_loadu_si128(p);
        const __m128i high = _mm_cmplt_epi8(old, _mm_setzero_si128());
        const __m128i now =
            _mm_or_si128(_mm_and_si128(high, withHighV), _mm_andnot_si128(high, withoutV));
        differ = _mm_or_si128(differ, _mm_xor_si128(old, now));
        _mm_storeu_si128(p, now);
    }
    changed = _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF;
#endif
    std::uint8_t differ8 = 0;
    for (; i < count; ++i) {
        const std::uint8_t now = (bytes[i] & 0x80) != 0 ? withHigh : without;
        differ8 |= std::uint8_t(bytes[i] ^ now);
        bytes[i] = now;
    }
    return changed || differ8 != 0;
}

// Calls visit(column, laneMask) for each eight columns from left to right, column a multiple of
// eight, whose bits (column c is bit c % 64 of word c / 64) are not all clear; laneMask has
// all ones in the lanes of the columns set. Eight that reach past right are left to last.
template <class Visit, class Last>
void ForEachEight(const std::uint64_t* bits, int left, int right, Visit visit, Last last) {
    for (int c = left & ~7; c <= right; c += 8) {
        unsigned eight = unsigned(bits[c / 64] >> (c % 64)) & 0xFF;
        if (c < left) {
            eight &= 0xFFu << (left - c);
        }
        if (eight == 0) {
            continue;
        }
        if (c + 7 > right) {
            last(c, eight & (0xFFu >> (c + 7 - right)));
        } else {
            visit(c, kLaneMasks[eight]);
        }
    }
}

// Gives the bytes of the columns whose bits are set, from left to right, the value.
inline void SetMasked(std::uint8_t* bytes, const std::uint64_t* bits, int left, int right,
                      std::uint8_t value) {
    if (bitrows::AllSet(bits, left, right)) {
        std::memset(bytes + left, value, std::size_t(right - left + 1));
        return;
    }
    const std::uint64_t values = Broadcast(value);
    ForEachEight(
        bits, left, right,
        [&](int c, std::uint64_t m) {
            const std::uint64_t old = Load8(bytes + c);
            Store8(bytes + c, old ^ ((old ^ values) & m));
        },
        [&](int c, unsigned eight) {
            for (; eight != 0; eight &= eight - 1) {
                bytes[c + __builtin_ctz(eight)] = value;
            }
        });
}

// SetByHighBit for the bytes of the columns whose bits are set, from left to right.
inline bool SetByHighBitMasked(std::uint8_t* bytes, const std::uint64_t* bits, int left, int right,
                               std::uint8_t fits, std::uint8_t other) {
    if (bitrows::AllSet(bits, left, right)) {
        return SetByHighBit(bytes + left, right - left + 1, fits, other);
    }
    const std::uint64_t withHigh = Broadcast(std::uint8_t(fits | 0x80));
    const std::uint64_t without = Broadcast(std::uint8_t(other & 0x7F));
    std::uint64_t differ = 0;
    ForEachEight(
        bits, left, right,
        [&](int c, std::uint64_t m) {
            const std::uint64_t old = Load8(bytes + c);
            const std::uint64_t high = (old >> 7 & kOnes) * 0xFF;
            const std::uint64_t now = (high & withHigh) | (~high & without);
            differ |= (old ^ now) & m;
            Store8(bytes + c, old ^ ((old ^ now) & m));
        },
        [&](int c, unsigned eight) {
            for (; eight != 0; eight &= eight - 1) {
                std::uint8_t& byte = bytes[c + __builtin_ctz(eight)];
                const auto now = std::uint8_t((byte & 0x80) != 0 ? withHigh : without);
                differ |= std::uint8_t(byte ^ now);
                byte = now;
            }
        });
    return differ != 0;
}

// Sets bit c % 64 of word c / 64 of bits for each of count bytes (from column first on) whose
// low bits under mask equal value, or differ from it where equal is false.
inline void MarkMatching(const std::uint8_t* bytes, int first, int count, std::uint8_t mask,
                         std::uint8_t value, bool equal, std::uint64_t* bits) {
    int i = 0;
#if TESSVALE_SSE2
    const __m128i maskV = _mm_set1_epi8(char(mask));
    const __m128i valueV = _mm_set1_epi8(char(value));
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        auto same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, maskV), valueV)));
        if (!equal) {
            same ^= 0xFFFF;
        }
        const int c = first + i;
        bits[c / 64] |= std::uint64_t(same) << (c % 64);
        if (c % 64 > 48) {
            bits[c / 64 + 1] |= std::uint64_t(same) >> (64 - c % 64);
        }
    }
#endif
    for (; i < count; ++i) {
        const bool same = (bytes[i] & mask) == value;
        const int c = first + i;
        bits[c / 64] |= std::uint64_t(same == equal) << (c % 64);
    }
}

}  // namespace tessvale::lanes
