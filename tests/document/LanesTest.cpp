// The tricks on eight byte lanes of a word and on rows of bits, each against a plain loop a
// byte or a bit at a time: every byte value in every lane, counts on both sides of the
// vector width, runs that straddle words. The build without vector paths runs the same
// tests on the portable code alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "BitRows.h"
#include "ByteLanes.h"

namespace tessvale::testing {
namespace {

using lanes::Load8;

// The byte of lane k, as the callers read lane k: the byte at p + k of the word Load8(p).
std::uint8_t Lane(std::uint64_t word, int k) {
    return std::uint8_t(word >> (8 * k));
}

std::uint64_t WithLane(std::uint64_t word, int k, std::uint8_t byte) {
    return (word & ~(std::uint64_t(0xFF) << (8 * k))) | std::uint64_t(byte) << (8 * k);
}

// Words to put a lane into: empty, full, every lane at the high bit or the low bit alone,
// and random ones.
std::vector<std::uint64_t> Backgrounds() {
    std::vector<std::uint64_t> words = {0, ~std::uint64_t(0), lanes::kHighBits, lanes::kOnes,
                                        0x7F7F7F7F7F7F7F7Fu};
    std::mt19937_64 random(1);
    for (int i = 0; i < 12; ++i) {
        words.push_back(random());
    }
    return words;
}

TEST(ByteLanesTest, LaneKIsTheByteAtOffsetKAndStoreGivesItBack) {
    std::uint8_t bytes[10];
    for (int i = 0; i < 10; ++i) {
        bytes[i] = std::uint8_t(0x81 + 17 * i);
    }
    for (int offset = 0; offset <= 2; ++offset) {
        const std::uint64_t word = Load8(bytes + offset);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(Lane(word, k), bytes[offset + k]) << "offset " << offset << ", lane " << k;
        }
        std::uint8_t copy[16] = {};
        lanes::Store8(copy + offset, word);
        EXPECT_EQ(Load8(copy + offset), word);
        EXPECT_EQ(copy[offset + 8], 0) << "nothing past the eight bytes";
    }
}

TEST(ByteLanesTest, BroadcastAndAllLanesAlikeMatchAByteLoop) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint64_t word = lanes::Broadcast(std::uint8_t(byte));
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(Lane(word, k), byte);
        }
        ASSERT_TRUE(lanes::AllLanesAlike(word)) << byte;
        // One lane of any other value, in every place.
        for (int k = 0; k < 8; ++k) {
            for (int other = 0; other < 256; ++other) {
                ASSERT_EQ(lanes::AllLanesAlike(WithLane(word, k, std::uint8_t(other))),
                          other == byte)
                    << "byte " << byte << ", lane " << k << " " << other;
            }
        }
    }
}

TEST(ByteLanesTest, NonZeroLanesMatchesAByteLoop) {
    for (const std::uint64_t background : Backgrounds()) {
        for (int k = 0; k < 8; ++k) {
            for (int byte = 0; byte < 256; ++byte) {
                const std::uint64_t word = WithLane(background, k, std::uint8_t(byte));
                unsigned expected = 0;
                for (int q = 0; q < 8; ++q) {
                    expected |= unsigned(Lane(word, q) != 0) << q;
                }
                ASSERT_EQ(lanes::NonZeroLanes(word), expected)
                    << std::hex << "word " << word << ", lane " << k;
            }
        }
    }
}

// Every pair of bytes in every lane, the other lanes alike or random.
TEST(ByteLanesTest, DifferentLanesMatchesAByteLoop) {
    std::mt19937_64 random(2);
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t a0 = random();
        const std::uint64_t b0 = k % 2 == 0 ? a0 : random();
        for (int x = 0; x < 256; ++x) {
            for (int y = 0; y < 256; ++y) {
                const std::uint64_t a = WithLane(a0, k, std::uint8_t(x));
                const std::uint64_t b = WithLane(b0, k, std::uint8_t(y));
                unsigned expected = 0;
                for (int q = 0; q < 8; ++q) {
                    expected |= unsigned(Lane(a, q) != Lane(b, q)) << q;
                }
                ASSERT_EQ(lanes::DifferentLanes(a, b), expected)
                    << std::hex << "a " << a << ", b " << b;
            }
        }
    }
}

TEST(ByteLanesTest, LaneMasksSpreadTheBitsOfAByte) {
    for (int bits = 0; bits < 256; ++bits) {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(Lane(lanes::kLaneMasks[std::size_t(bits)], k),
                      (bits >> k & 1) != 0 ? 0xFF : 0)
                << "bits " << bits << ", lane " << k;
        }
    }
}

// A plain SetByHighBit.
bool SetByHighBitPlain(std::vector<std::uint8_t>& bytes, std::size_t at, int count,
                       std::uint8_t fits, std::uint8_t other) {
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t& byte = bytes[at + std::size_t(i)];
        const auto now =
            (byte & 0x80) != 0 ? std::uint8_t(fits | 0x80) : std::uint8_t(other & 0x7F);
        changed |= now != byte;
        byte = now;
    }
    return changed;
}

// Counts from none to past four vector widths, from every offset into a vector, with every
// byte value in every place and values to set with and without their high bits.
TEST(ByteLanesTest, SetByHighBitMatchesAByteLoop) {
    constexpr int kGuard = 16;
    std::mt19937 random(3);
    for (int count = 0; count <= 70; ++count) {
        for (int offset = 0; offset < 4; ++offset) {
            for (int round = 0; round < 256; round += 3) {
                std::vector<std::uint8_t> bytes(std::size_t(kGuard + offset + count + kGuard));
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    bytes[i] = std::uint8_t(round + 101 * int(i));
                }
                const auto fits = std::uint8_t(random());
                const auto other = std::uint8_t(random());
                std::vector<std::uint8_t> expected = bytes;
                const std::size_t at = std::size_t(kGuard + offset);
                const bool changed = SetByHighBitPlain(expected, at, count, fits, other);
                ASSERT_EQ(lanes::SetByHighBit(bytes.data() + at, count, fits, other), changed)
                    << "count " << count << ", offset " << offset << ", round " << round;
                ASSERT_EQ(bytes, expected)
                    << "count " << count << ", offset " << offset << ", round " << round;
            }
        }
    }
}

// Bytes that have their new values already change nothing, and one byte in any place that
// does not is found, in the vector part as in the rest.
TEST(ByteLanesTest, SetByHighBitSaysWhetherAnyByteChanged) {
    const std::pair<int, int> values[] = {{0x0B, 0x03}, {0x80, 0x00}, {0xFF, 0x7F}, {0x11, 0x91}};
    for (const auto& [fits, other] : values) {
        for (int count = 1; count <= 50; ++count) {
            auto settled = std::vector<std::uint8_t>(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                settled[std::size_t(i)] = std::uint8_t(i % 3 == 0 ? (fits | 0x80) : (other & 0x7F));
            }
            std::vector<std::uint8_t> bytes = settled;
            ASSERT_FALSE(
                lanes::SetByHighBit(bytes.data(), count, std::uint8_t(fits), std::uint8_t(other)))
                << "count " << count;
            ASSERT_EQ(bytes, settled);
            for (int place = 0; place < count; ++place) {
                bytes = settled;
                bytes[std::size_t(place)] ^= 0x01;  // its high bit kept, so is its new value
                ASSERT_TRUE(lanes::SetByHighBit(bytes.data(), count, std::uint8_t(fits),
                                                std::uint8_t(other)))
                    << "count " << count << ", place " << place;
                ASSERT_EQ(bytes, settled);
            }
        }
    }
}

// Masks and values of the states' fields (a class, the barrier class, the painted bit, the
// high bit, everything, nothing) and values with bits outside their mask.
TEST(ByteLanesTest, MarkMatchingMatchesAByteLoop) {
    const std::pair<int, int> tests[] = {{0x07, 1},    {0x07, 0},    {0x07, 7},    {0x07, 0x09},
                                         {0x08, 0x08}, {0x80, 0x80}, {0xFF, 0x93}, {0x00, 0},
                                         {0x00, 1},    {0x7F, 0x2B}};
    std::mt19937_64 random(4);
    constexpr int kWords = 5;
    for (int first = 0; first <= 130; first += first < 70 ? 1 : 7) {
        for (const int count :
             {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100, 180}) {
            if (first + count > kWords * 64) {
                continue;
            }
            for (int round = 0; round < 256; round += 5) {
                auto bytes = std::vector<std::uint8_t>(std::size_t(count));
                for (int i = 0; i < count; ++i) {
                    bytes[std::size_t(i)] = std::uint8_t(round + 37 * i);
                }
                const auto [mask, value] = tests[std::size_t(round) % std::size(tests)];
                for (const bool equal : {true, false}) {
                    std::array<std::uint64_t, kWords + 1> bits{};
                    for (auto& word : bits) {
                        word = random() & random();  // marks already there stay
                    }
                    std::array<std::uint64_t, kWords + 1> expected = bits;
                    for (int i = 0; i < count; ++i) {
                        const int c = first + i;
                        if (((bytes[std::size_t(i)] & mask) == value) == equal) {
                            expected[std::size_t(c / 64)] |= std::uint64_t(1) << (c % 64);
                        }
                    }
                    lanes::MarkMatching(bytes.data(), first, count, std::uint8_t(mask),
                                        std::uint8_t(value), equal, bits.data());
                    ASSERT_EQ(bits, expected)
                        << "first " << first << ", count " << count << ", mask " << mask
                        << ", value " << value << ", equal " << equal << ", round " << round;
                }
            }
        }
    }
}

constexpr int kRowWords = 5;
constexpr int kRowBits = kRowWords * 64;
using BitRow = std::array<std::uint64_t, kRowWords>;

bool BitOf(const BitRow& bits, int c) {
    return (bits[std::size_t(c / 64)] >> (c % 64) & 1) != 0;
}

// Rows of bits as the document makes them: empty, full, one bit or one hole in each place,
// alternating bits, long runs across words, and random rows dense and sparse.
std::vector<BitRow> Rows() {
    std::vector<BitRow> rows = {BitRow{}, BitRow{}, BitRow{}};
    rows[1].fill(~std::uint64_t(0));
    rows[2].fill(0x5555555555555555u);
    for (int c = 0; c < kRowBits; c += 13) {
        BitRow one{}, hole;
        hole.fill(~std::uint64_t(0));
        one[std::size_t(c / 64)] |= std::uint64_t(1) << (c % 64);
        hole[std::size_t(c / 64)] &= ~(std::uint64_t(1) << (c % 64));
        rows.push_back(one);
        rows.push_back(hole);
    }
    for (const int edge : {63, 64, 127, 128, 255, 256}) {
        BitRow hole;
        hole.fill(~std::uint64_t(0));
        hole[std::size_t(edge / 64)] &= ~(std::uint64_t(1) << (edge % 64));
        rows.push_back(hole);
    }
    BitRow runs{};
    bitrows::SetColumns(runs.data(), 50, 100);
    bitrows::SetColumns(runs.data(), 180, 130);
    rows.push_back(runs);
    std::mt19937_64 random(5);
    for (int i = 0; i < 6; ++i) {
        BitRow dense, sparse;
        for (int k = 0; k < kRowWords; ++k) {
            dense[std::size_t(k)] = random() | random() | random();
            sparse[std::size_t(k)] = random() & random() & random();
        }
        rows.push_back(dense);
        rows.push_back(sparse);
    }
    return rows;
}

// The masks of a chunk (up to 64 bytes at any offset) against a byte loop: which bytes differ
// between two rows, which differ from one value, and where a byte differs from the one before.
TEST(ByteLanesTest, ChunkMasksMatchAByteLoop) {
    std::mt19937 random(11);
    for (int count = 1; count <= 64; ++count) {
        for (int round = 0; round < 60; ++round) {
            // Few values, so that runs and matches are common.
            const unsigned kinds = 1 + unsigned(round % 4);
            std::vector<std::uint8_t> a(std::size_t(count) + 1), b(a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                a[i] = std::uint8_t(0x80 + random() % kinds);
                b[i] = random() % 2 == 0 ? a[i] : std::uint8_t(0x80 + random() % kinds);
            }
            const std::uint8_t* p = a.data() + round % 2;
            const std::uint8_t* q = b.data() + round % 2;
            std::uint64_t different = 0, other = 0, changes = 1;
            for (int i = 0; i < count; ++i) {
                different |= std::uint64_t(p[i] != q[i]) << i;
                other |= std::uint64_t(p[i] != 0x81) << i;
                if (i > 0) {
                    changes |= std::uint64_t(p[i] != p[i - 1]) << i;
                }
            }
            ASSERT_EQ(lanes::DifferentBytes(p, q, count), different) << count;
            ASSERT_EQ(lanes::BytesOtherThan(p, count, 0x81), other) << count;
            ASSERT_EQ(lanes::ByteChanges(p, count), changes) << count;
        }
    }
}

// Writing through a row of bits, the masked forms against a loop over the bits set.
TEST(ByteLanesTest, MaskedWritesMatchALoopOverTheBitsSet) {
    std::mt19937_64 random(5);
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + int(random() % 200);
        std::vector<std::uint64_t> bits(std::size_t(width) / 64 + 2);
        for (auto& word : bits) {
            word = round % 5 == 0 ? ~std::uint64_t(0) : random() & random();
        }
        const int left = int(random() % std::uint64_t(width));
        const int right = left + int(random() % std::uint64_t(width - left));
        auto bytes = std::vector<std::uint8_t>(std::size_t(width));
        for (auto& byte : bytes) {
            byte = std::uint8_t(random());
        }
        const auto fits = std::uint8_t(random()), other = std::uint8_t(random());
        std::vector<std::uint8_t> set = bytes, painted = bytes;
        std::vector<std::uint8_t> expectSet = bytes, expectPainted = bytes;
        bool changed = false;
        for (int c = left; c <= right; ++c) {
            if ((bits[std::size_t(c / 64)] >> (c % 64) & 1) != 0) {
                expectSet[std::size_t(c)] = 0x5A;
                const auto now =
                    std::uint8_t((bytes[std::size_t(c)] & 0x80) != 0 ? fits | 0x80 : other & 0x7F);
                changed |= now != bytes[std::size_t(c)];
                expectPainted[std::size_t(c)] = now;
            }
        }
        lanes::SetMasked(set.data(), bits.data(), left, right, 0x5A);
        ASSERT_EQ(set, expectSet) << "round " << round;
        ASSERT_EQ(lanes::SetByHighBitMasked(painted.data(), bits.data(), left, right, fits, other),
                  changed)
            << "round " << round;
        ASSERT_EQ(painted, expectPainted) << "round " << round;
    }
}

TEST(BitRowsTest, BitsFromTakesSixtyFourColumnsFromAnyColumn) {
    std::mt19937_64 random(9);
    std::vector<std::uint64_t> bits(5);
    for (auto& word : bits) {
        word = random();
    }
    for (int from = 0; from < 4 * 64; ++from) {
        std::uint64_t expected = 0;
        for (int k = 0; k < 64; ++k) {
            expected |= (bits[std::size_t((from + k) / 64)] >> ((from + k) % 64) & 1) << k;
        }
        ASSERT_EQ(bitrows::BitsFrom(bits.data(), from), expected) << from;
    }
}

TEST(BitRowsTest, SetColumnsSetsExactlyItsColumns) {
    std::mt19937_64 random(6);
    for (int column = 0; column < 200; ++column) {
        for (int count = 0; column + count <= kRowBits && count <= 140; ++count) {
            BitRow bits;
            for (auto& word : bits) {
                word = random() & random() & random();
            }
            BitRow expected = bits;
            for (int c = column; c < column + count; ++c) {
                expected[std::size_t(c / 64)] |= std::uint64_t(1) << (c % 64);
            }
            bitrows::SetColumns(bits.data(), column, count);
            ASSERT_EQ(bits, expected) << "column " << column << ", count " << count;
        }
    }
}

TEST(BitRowsTest, CountBitsMatchesABitLoop) {
    std::vector<std::uint64_t> words = {
        0,           ~std::uint64_t(0), 0x5555555555555555u, 0xAAAAAAAAAAAAAAAAu, lanes::kHighBits,
        lanes::kOnes};
    for (int k = 0; k < 64; ++k) {
        words.push_back(std::uint64_t(1) << k);
        words.push_back(~(std::uint64_t(1) << k));
        words.push_back((std::uint64_t(2) << k) - 1);
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        words.push_back(random());
        words.push_back(random() & random() & random());
    }
    for (const std::uint64_t word : words) {
        int expected = 0;
        for (int k = 0; k < 64; ++k) {
            expected += int(word >> k & 1);
        }
        ASSERT_EQ(bitrows::CountBits(word), expected) << std::hex << word;
    }
}

// Every span of every row, against the bits counted one by one; the bits outside the span do
// not matter.
TEST(BitRowsTest, CountColumnsAndAllSetMatchABitLoop) {
    for (const BitRow& bits : Rows()) {
        std::vector<int> before(kRowBits + 1);  // set bits left of each column
        for (int c = 0; c < kRowBits; ++c) {
            before[std::size_t(c + 1)] = before[std::size_t(c)] + int(BitOf(bits, c));
        }
        for (int left = 0; left < kRowBits; ++left) {
            for (int right = left; right < kRowBits; ++right) {
                const int expected = before[std::size_t(right + 1)] - before[std::size_t(left)];
                ASSERT_EQ(bitrows::CountColumns(bits.data(), left, right), std::uint64_t(expected))
                    << "columns " << left << " to " << right;
                ASSERT_EQ(bitrows::AllSet(bits.data(), left, right), expected == right - left + 1)
                    << "columns " << left << " to " << right;
            }
        }
    }
}

TEST(BitRowsTest, ForEachRunVisitsTheRunsOfABitLoopInOrder) {
    std::mt19937 random(8);
    for (const BitRow& bits : Rows()) {
        for (int left = 0; left < kRowBits; ++left) {
            for (const int reach :
                 {0, 1, 2, 62, 63, 64, 65, 128, int(random() % kRowBits), kRowBits}) {
                const int right = std::min(kRowBits - 1, left + reach);
                std::vector<std::pair<int, int>> expected, runs;
                for (int c = left; c <= right; ++c) {
                    if (!BitOf(bits, c)) {
                        continue;
                    }
                    if (!expected.empty() && expected.back().first + expected.back().second == c) {
                        ++expected.back().second;
                    } else {
                        expected.emplace_back(c, 1);
                    }
                }
                bitrows::ForEachRun(bits.data(), left, right, [&](int column, int length) {
                    runs.emplace_back(column, length);
                });
                ASSERT_EQ(runs, expected) << "columns " << left << " to " << right;
            }
        }
    }
}

}  // namespace
}  // namespace tessvale::testing
