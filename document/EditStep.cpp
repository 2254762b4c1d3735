/*
 * Encodes the cells one stroke changed into two byte streams and reads them back. EditStepBuilder
 * writes each changed row's columns to where_ with addRow, as a bitmap or intervals, and the
 * cells' (before, after) state pairs to what_ with addPairs, addRun, addRuns and addCells, as runs
 * and palette-indexed literals. Short runs and literal cells are held back so neighbours can
 * merge, and lastAfter_ lets a header leave out an after that repeats. finish writes what is held,
 * and EditStep's constructor calls it before taking both buffers; ReadRow and Pairs::next decode
 * the streams.
 */
#include "EditStep.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "BitRows.h"
#include "ByteLanes.h"

namespace tessvale {

namespace stepformat {

// Seven bits a byte, lowest first, the high bit set on every byte but the last: 300 gives 0xAC
// then 0x02.
void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) {
        out.push_back(std::uint8_t(value | 0x80));
    }
    out.push_back(std::uint8_t(value));
}

// Advances p past the varint it reads; nothing bounds the read, so p must point at a whole varint.
std::uint64_t ReadVarint(const std::uint8_t*& p) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *p++;
        value |= std::uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
}

// The byte count AppendVarint would write: 127 takes 1, 128 and 300 take 2.
std::size_t VarintSize(std::uint64_t value) {
    std::size_t size = 1;
    for (; value >= 0x80; value >>= 7) {
        ++size;
    }
    return size;
}

}  // namespace stepformat

namespace {

using namespace stepformat;

// Runs shorter than this go into a literal run: there a cell costs an index of a bit or a few,
// a run two or three bytes.
constexpr std::uint64_t kShortestRun = 16;

// Widths are 1, 2 or 4 bits, each dividing 8, so no index field straddles a byte; 5 to 16 states
// take 4.
int IndexBits(int states) {
    return states <= 2 ? 1 : states <= 4 ? 2 : 4;
}

// The 32 bits of x at the even bits of the result, and the 16 of x at every fourth bit: the
// planes of 2- and 4-bit indices put together.
std::uint64_t SpreadToEven(std::uint32_t x) {
    // Each step halves the block size until bit i of x sits at bit 2i: 0b11 becomes 0b0101.
    std::uint64_t v = x;
    v = (v | v << 16) & 0x0000FFFF0000FFFFu;
    v = (v | v << 8) & 0x00FF00FF00FF00FFu;
    v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Fu;
    v = (v | v << 2) & 0x3333333333333333u;
    return (v | v << 1) & 0x5555555555555555u;
}

std::uint64_t SpreadToFourth(std::uint16_t x) {
    std::uint64_t v = x;
    v = (v | v << 24) & 0x000000FF000000FFu;
    v = (v | v << 12) & 0x000F000F000F000Fu;
    v = (v | v << 6) & 0x0303030303030303u;
    return (v | v << 3) & 0x1111111111111111u;
}

}  // namespace

// Groups up to 64 cells by their (before, after) pair into disjoint masks, a bit a cell;
// firstCells are taken as the first pair's cells without a check. Befores 5,5,3, afters 9,9,9 and
// firstCells 0b011 give (5,9) on 0b011 and (3,9) on 0b100.
bool CellPairs::find(const std::uint8_t* befores, const std::uint8_t* afters, int count,
                     std::uint64_t firstCells) {
    std::uint64_t rest = count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    before[0] = befores[0];
    after[0] = afters[0];
    cells[0] = firstCells;
    size = 1;
    rest &= ~firstCells;
    while (rest != 0) {
        // Another pair would be needed beyond kMost, so the search gives up with false.
        if (size == kMost) {
            return false;
        }
        const int i = std::countr_zero(rest);
        // Every remaining cell whose before and after both match cell i's, found a lane of bytes
        // at a time rather than cell by cell.
        const std::uint64_t same = ~(lanes::BytesOtherThan(befores, count, befores[i]) |
                                     lanes::BytesOtherThan(afters, count, afters[i])) &
                                   rest;
        before[size] = befores[i];
        after[size] = afters[i];
        cells[size] = same;
        ++size;
        rest &= ~same;
    }
    return true;
}

// Writes one row to where_: its delta from the previous row, then the changed columns as a bitmap
// of left..right or as intervals, whichever is fewer bytes, ties going to intervals.
void EditStepBuilder::addRow(int row, const std::uint64_t* bits, int left, int right) {
    AppendVarint(where_, std::uint64_t(row - previousRow_));
    previousRow_ = row;
    const int span = right - left + 1;
    // Bitmap cost: header, left, a bit a column; span 100 at left 10 costs 2 + 1 + 13 = 16 bytes.
    const std::size_t bitmapBytes = VarintSize(std::uint64_t(span) << 1 | 1) +
                                    VarintSize(std::uint64_t(left)) + std::size_t(span + 7) / 8;
    // The runs start where a bit is set and the one before it is not; two bytes an interval at
    // least, so a row of many runs is a bitmap without measuring its intervals.
    std::size_t runs = 0;
    for (int c = left; c <= right; c += 64) {
        std::uint64_t word = bitrows::BitsFrom(bits, c);
        if (right - c < 63) {
            word &= (std::uint64_t(2) << (right - c)) - 1;
        }
        // The column before c, in the lowest bit.
        const std::uint64_t before = c == left ? 0 : bitrows::BitsFrom(bits, c - 1) & 1;
        // A run starts at a set bit whose left neighbour is clear; shifting the word by one puts
        // each neighbour under it.
        runs += std::size_t(bitrows::CountBits(word & ~(word << 1 | before)));
    }
    // A lower bound for intervals: with 10 runs it is 21, above a 16-byte bitmap, so the exact
    // cost is never worked out.
    std::size_t intervalBytes = 2 * runs + 1;
    if (intervalBytes < bitmapBytes) {
        // Exact cost: the header, then each interval's gap from the end of the last and its length
        // less one.
        intervalBytes = VarintSize(runs << 1);
        int end = 0;
        bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
            intervalBytes +=
                VarintSize(std::uint64_t(column - end)) + VarintSize(std::uint64_t(length - 1));
            end = column + length;
        });
    }
    if (bitmapBytes < intervalBytes) {
        AppendVarint(where_, std::uint64_t(span) << 1 | 1);
        AppendVarint(where_, std::uint64_t(left));
        const std::size_t at = where_.size();
        const std::size_t bytes = std::size_t(span + 7) / 8;
        where_.resize(at + bytes, 0);
        for (std::size_t k = 0; k < bytes; k += 8) {
            const int c = left + int(k) * 8;
            std::uint64_t word = bitrows::BitsFrom(bits, c);
            if (right - c < 63) {
                word &= (std::uint64_t(2) << (right - c)) - 1;
            }
            std::memcpy(where_.data() + at + k, &word, std::min<std::size_t>(8, bytes - k));
        }
    } else {
        // Header low bit 0 marks intervals; the first gap is measured from column 0, not from
        // left.
        AppendVarint(where_, runs << 1);
        int end = 0;
        bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
            AppendVarint(where_, std::uint64_t(column - end));
            AppendVarint(where_, std::uint64_t(length - 1));
            end = column + length;
        });
    }
    if (top_ < 0) {
        top_ = row;
        left_ = left;
        right_ = right;
    }
    // bottom_ is just the latest row, so the bounds hold only when rows are added top to bottom.
    bottom_ = row;
    left_ = std::min(left_, left);
    right_ = std::max(right_, right);
}

// Extends the pending run when the pair matches; otherwise ends it and starts another that endRun
// may still fold into a literal.
void EditStepBuilder::addPairs(std::uint64_t count, std::uint8_t before, std::uint8_t after) {
    if (count == 0) {
        return;
    }
    if (runCount_ > 0 && before == runBefore_ && after == runAfter_) {
        runCount_ += count;
        return;
    }
    endRun();
    runCount_ = count;
    runBefore_ = before;
    runAfter_ = after;
    runKept_ = false;
}

void EditStepBuilder::addRun(std::uint64_t count, std::uint8_t before, std::uint8_t after) {
    addPairs(count, before, after);
    runKept_ = runCount_ > 0;
}

// The runs between the first and the last are written at once; the first may join the run
// before it and the last the one after it, as addRun's do.
void EditStepBuilder::addRuns(const std::uint8_t* befores, const std::uint8_t* afters,
                              std::uint64_t starts, int count) {
    // starts marks each run's first cell among count cells, its lowest bit the first run: bits 0,
    // 2, 7 with count 10 give runs of 2, 5 and 3.
    std::uint64_t rest = starts & (starts - 1);
    addRun(std::uint64_t(rest != 0 ? std::countr_zero(rest) : count), befores[0], afters[0]);
    if (rest == 0) {
        return;
    }
    // The first run was kept, so this writes it and any pending literal before bytes go straight
    // into what_.
    endRun();
    const int last = 63 - std::countl_zero(rest);
    rest &= ~(std::uint64_t(1) << last);
    if (rest != 0) {
        const std::size_t at = what_.size();
        // Four bytes a run suffice: a length under 64 makes at most a two-byte header, then before
        // and maybe after; the excess is trimmed below.
        what_.resize(at + 4 * std::size_t(bitrows::CountBits(rest)));
        std::uint8_t* out = what_.data() + at;
        while (rest != 0) {
            const int start = std::countr_zero(rest);
            rest &= rest - 1;
            const int end = rest != 0 ? std::countr_zero(rest) : last;
            const std::uint8_t after = afters[start];
            const bool sameAfter = haveAfter_ && after == lastAfter_;
            std::uint64_t header =
                std::uint64_t(end - start) << 2 | (sameAfter ? kRun : kRunNewAfter);
            for (; header >= 0x80; header >>= 7) {
                *out++ = std::uint8_t(header | 0x80);
            }
            *out++ = std::uint8_t(header);
            *out++ = befores[start];
            if (!sameAfter) {
                *out++ = after;
            }
            haveAfter_ = true;
            lastAfter_ = after;
        }
        what_.resize(std::size_t(out - what_.data()));
    }
    // The last run goes through addRun so the next call's first run can still join it.
    addRun(std::uint64_t(count - last), befores[last], afters[last]);
}

// Bytes addCells writes: header, palette size, two a pair, then indices; 64 cells in 3 pairs take
// 2 + 1 + 6 + 16 = 25.
std::size_t EditStepBuilder::CellsBytes(int count, int pairs) {
    return VarintSize(std::uint64_t(count) << 2) + 1 + 2 * std::size_t(pairs) +
           (std::size_t(count) * std::size_t(IndexBits(pairs)) + 7) / 8;
}

// The indices from the pairs' bits a plane at a time, never a cell at a time.
void EditStepBuilder::addCells(int count, const CellPairs& pairs) {
    endRun();
    flushLiteral();
    const int bits = IndexBits(pairs.size);
    std::uint64_t planes[4] = {};
    for (int j = 0; j < pairs.size; ++j) {
        for (int b = 0; b < bits; ++b) {
            planes[b] |= (j >> b & 1) != 0 ? pairs.cells[j] : 0;
        }
    }
    std::uint64_t words[4] = {};
    if (bits == 1) {
        words[0] = planes[0];
    } else if (bits == 2) {
        // Each half of 32 cells: plane 0 on even bits, plane 1 on odd, a 2-bit field a cell.
        for (int h = 0; h < 2; ++h) {
            words[h] = SpreadToEven(std::uint32_t(planes[0] >> 32 * h)) |
                       SpreadToEven(std::uint32_t(planes[1] >> 32 * h)) << 1;
        }
    } else {
        // Each quarter of 16 cells: plane b at bit b of every nibble.
        for (int q = 0; q < 4; ++q) {
            for (int b = 0; b < 4; ++b) {
                words[q] |= SpreadToFourth(std::uint16_t(planes[b] >> 16 * q)) << b;
            }
        }
    }
    // Written in place: the header, the palette's size and pairs, the indices.
    const std::size_t at = what_.size();
    what_.resize(at + CellsBytes(count, pairs.size));
    std::uint8_t* out = what_.data() + at;
    // Always kLiteral: the afters travel in the pairs, so the reader's current after and
    // lastAfter_ stay as they were.
    std::uint64_t header = std::uint64_t(count) << 2 | kLiteral;
    for (; header >= 0x80; header >>= 7) {
        *out++ = std::uint8_t(header | 0x80);
    }
    *out++ = std::uint8_t(header);
    *out++ = std::uint8_t(kPairedAfters | pairs.size);
    for (int j = 0; j < pairs.size; ++j) {
        *out++ = pairs.before[j];
        *out++ = pairs.after[j];
    }
    std::memcpy(out, words, (std::size_t(count) * std::size_t(bits) + 7) / 8);
}

// Short unkept runs become literal cells sharing one after, so a literal with a different after is
// written first.
void EditStepBuilder::endRun() {
    if (runCount_ == 0) {
        return;
    }
    if (runCount_ < kShortestRun && !runKept_) {
        if (!literal_.empty() && literalAfter_ != runAfter_) {
            flushLiteral();
        }
        literalAfter_ = runAfter_;
        for (std::uint64_t k = 0; k < runCount_; ++k) {
            literal_.push_back(runBefore_);
        }
    } else {
        flushLiteral();
        const bool sameAfter = haveAfter_ && runAfter_ == lastAfter_;
        AppendVarint(what_, runCount_ << 2 | (sameAfter ? kRun : kRunNewAfter));
        what_.push_back(runBefore_);
        if (!sameAfter) {
            what_.push_back(runAfter_);
        }
        haveAfter_ = true;
        lastAfter_ = runAfter_;
    }
    runCount_ = 0;
    runKept_ = false;
}

void EditStepBuilder::flushLiteral() {
    if (literal_.empty()) {
        return;
    }
    // One short run alone between long ones takes less as a run.
    if (std::all_of(literal_.begin(), literal_.end(),
                    [&](std::uint8_t before) { return before == literal_[0]; })) {
        const bool sameAfter = haveAfter_ && literalAfter_ == lastAfter_;
        AppendVarint(what_,
                     std::uint64_t(literal_.size()) << 2 | (sameAfter ? kRun : kRunNewAfter));
        what_.push_back(literal_[0]);
        if (!sameAfter) {
            what_.push_back(literalAfter_);
        }
        haveAfter_ = true;
        lastAfter_ = literalAfter_;
        literal_.clear();
        return;
    }
    // A literal: header, the after if new, a palette size byte, the palette, then indices packed
    // low bit first.
    const bool sameAfter = haveAfter_ && literalAfter_ == lastAfter_;
    AppendVarint(what_,
                 std::uint64_t(literal_.size()) << 2 | (sameAfter ? kLiteral : kLiteralNewAfter));
    if (!sameAfter) {
        what_.push_back(literalAfter_);
    }
    // The states among the befores, up to 16 of them, and the narrowest index that tells them.
    std::uint8_t palette[16];
    int states = 0;
    for (const std::uint8_t before : literal_) {
        if (std::find(palette, palette + states, before) == palette + states) {
            if (states == 16) {
                states = 17;
                break;
            }
            palette[states++] = before;
        }
    }
    if (states > 16) {
        what_.push_back(0);
        what_.insert(what_.end(), literal_.begin(), literal_.end());
    } else {
        const int bits = states <= 2 ? 1 : states <= 4 ? 2 : 4;
        what_.push_back(std::uint8_t(states));
        what_.insert(what_.end(), palette, palette + states);
        const std::size_t at = what_.size();
        what_.resize(at + (literal_.size() * std::size_t(bits) + 7) / 8, 0);
        for (std::size_t i = 0; i < literal_.size(); ++i) {
            const auto index =
                unsigned(std::find(palette, palette + states, literal_[i]) - palette);
            const std::size_t bit = i * std::size_t(bits);
            // Befores 4,4,7,4,9 give palette 4,7,9, 2 bits each, indices 0,0,1,0,2: bytes 0x10
            // then 0x02.
            what_[at + bit / 8] |= std::uint8_t(index << (bit % 8));
        }
    }
    haveAfter_ = true;
    lastAfter_ = literalAfter_;
    literal_.clear();
}

// endRun first, since it may add the pending run to the literal that flushLiteral then writes.
void EditStepBuilder::finish() {
    endRun();
    flushLiteral();
}

EditStep::EditStep(std::uint64_t id, EditStepBuilder&& cells) : id_(id) {
    cells.finish();
    if (!cells.empty()) {
        bounds_ = QRect(QPoint(cells.left_, cells.top_), QPoint(cells.right_, cells.bottom_));
    }
    // Copied to their size only where much of what they hold is unused.
    where_ = std::move(cells.where_);
    what_ = std::move(cells.what_);
    for (std::vector<std::uint8_t>* bytes : {&where_, &what_}) {
        // Shrinks only when over a quarter plus 64 bytes is unused: size 1000 shrinks from
        // capacity 1315 up.
        if (bytes->capacity() > bytes->size() + bytes->size() / 4 + 64) {
            bytes->shrink_to_fit();
        }
    }
}

// Reads a row's columns, after the row delta the caller has read, and ORs them into bits, so those
// words must start clear. Returns the byte after the row.
const std::uint8_t* EditStep::ReadRow(const std::uint8_t* p, std::uint64_t* bits, int& left,
                                      int& right) {
    const std::uint64_t header = ReadVarint(p);
    if ((header & 1) != 0) {
        // A bitmap of the row's span, read 64 columns at a time.
        const int span = int(header >> 1);
        left = int(ReadVarint(p));
        right = left + span - 1;
        const int bytes = (span + 7) / 8;
        const int shift = left % 64;
        for (int q = 0; q * 8 < bytes; ++q) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + q * 8, std::size_t(std::min(8, bytes - q * 8)));
            const std::size_t at = std::size_t(left / 64 + q);
            bits[at] |= word << shift;
            if (shift != 0) {
                bits[at + 1] |= word >> (64 - shift);
            }
        }
        return p + bytes;
    }
    int column = 0;
    // header >> 1 intervals, each a gap from the last end (from 0 at first) and a length less one;
    // the first sets left, the last right.
    for (std::uint64_t k = header >> 1, n = k; k > 0; --k) {
        column += int(ReadVarint(p));
        const int length = int(ReadVarint(p)) + 1;
        if (k == n) {
            left = column;
        }
        right = column + length - 1;
        bitrows::SetColumns(bits, column, length);
        column += length;
    }
    return p;
}

void EditStep::Pairs::load() {
    const std::uint64_t header = ReadVarint(p_);
    left_ = header >> 2;
    const unsigned kind = unsigned(header & 3);
    literal_ = nullptr;
    // A run leaves literal_ null; without a new after it keeps the piece before's.
    if (kind == kRun || kind == kRunNewAfter) {
        before_ = *p_++;
        if (kind == kRunNewAfter) {
            after_ = *p_++;
        }
        return;
    }
    if (kind == kLiteralNewAfter) {
        after_ = *p_++;
    }
    pairedAfters_ = (*p_ & kPairedAfters) != 0;
    const int states = *p_++ & ~kPairedAfters;
    palette_ = states > 0 ? p_ : nullptr;
    p_ += pairedAfters_ ? 2 * states : states;
    indexBits_ = states == 0 ? 8 : IndexBits(states);
    literal_ = p_;
    next_ = 0;
    p_ += (left_ * std::uint64_t(indexBits_) + 7) / 8;
    literalEnd_ = p_;
}

unsigned EditStep::Pairs::literalIndex(std::uint64_t i) const {
    if (palette_ == nullptr) {
        return literal_[i];
    }
    const std::uint64_t bit = i * std::uint64_t(indexBits_);
    return (literal_[bit / 8] >> (bit % 8)) & ((1u << indexBits_) - 1);
}

// A word of indices at a time: the fields that fit whole in the eight bytes from the next one.
std::uint64_t EditStep::Pairs::sameIndices(unsigned index, std::uint64_t limit) const {
    const auto bits = std::uint64_t(indexBits_);
    const std::uint64_t ones = bits == 1   ? ~std::uint64_t(0)
                               : bits == 2 ? 0x5555555555555555u
                               : bits == 4 ? 0x1111111111111111u
                                           : 0x0101010101010101u;
    // The index repeated in every field, so one XOR finds the first field that differs.
    const std::uint64_t pattern = ones * index;
    std::uint64_t n = 1;
    while (n < limit) {
        const std::uint64_t bit = (next_ + n) * bits;
        const std::uint8_t* at = literal_ + bit / 8;
        std::uint64_t word = 0;
        // Near the end fewer bytes are read, the rest zero; limit keeps matches there from
        // counting.
        if (literalEnd_ - at >= 8) {
            std::memcpy(&word, at, 8);
        } else {
            std::memcpy(&word, at, std::size_t(literalEnd_ - at));
        }
        word >>= bit % 8;
        // Only fields wholly inside the loaded bits count: 2-bit fields read from bit offset 2
        // give 31.
        const std::uint64_t fields = (64 - bit % 8) / bits;
        std::uint64_t differ = word ^ pattern;
        if (fields * bits < 64) {
            differ &= (std::uint64_t(1) << (fields * bits)) - 1;
        }
        if (differ != 0) {
            // With 2-bit fields 1,1,3 after next_ and index 1, the first differing bit is 5, so n
            // grows by 2 to 3.
            n += std::uint64_t(std::countr_zero(differ)) / bits;
            break;
        }
        n += fields;
    }
    return std::min(n, limit);
}

// Hands out up to limit cells of one pair, loading the next piece once this one is spent; in a
// literal it stops where the index changes.
PairPiece EditStep::Pairs::next(std::uint64_t limit) {
    if (left_ == 0) {
        load();
    }
    PairPiece piece;
    piece.after = after_;
    if (literal_ == nullptr) {
        piece.count = std::min(limit, left_);
        piece.before = before_;
    } else {
        // Cells alike in a row go as one piece.
        const unsigned index = literalIndex(next_);
        // Paired palettes supply the after too, leaving after_ for later pieces unchanged.
        if (pairedAfters_) {
            piece.before = palette_[2 * index];
            piece.after = palette_[2 * index + 1];
        } else {
            piece.before = palette_ != nullptr ? palette_[index] : std::uint8_t(index);
        }
        const std::uint64_t n = sameIndices(index, std::min(limit, left_));
        piece.count = n;
        next_ += n;
    }
    left_ -= piece.count;
    return piece;
}

}  // namespace tessvale
