#pragma once

// One step of the history: the cells one stroke changed, where they are and what each of them
// was before and became after (whole states, CellState.h).
//
// Where: the changed rows in picture order, each as its distance from the row before it and
// its changed columns, as intervals or as a bitmap of its span, whichever is smaller.
// What: the cells' (before, after) pairs in the same order, row by row and each row from left
// to right, as runs of one pair; short runs among mixed cells go together into a literal run
// that lists their befores: the few states among them once, then an index a cell, 1, 2, 4 or
// 8 bits wide. Cells whose afters differ too (a paste over mixed ground) go as a literal run
// of pairs: the few (before, after) pairs among them once, then an index a cell. A large shape
// over even ground takes a few bytes a row, a brush over walls and open ground about a bit a
// changed cell.

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessvale {

namespace stepformat {
// The kinds of an entry of what, in the low two bits of its header (the rest: its count).
inline constexpr unsigned kRun = 0;          // one before follows; the after as before
inline constexpr unsigned kRunNewAfter = 1;  // its before, then its after
// A literal: the number of states in its palette (0: none, a byte a before follows), the
// palette, then count indices into it, packed from the lowest bit. With kPairedAfters in the
// number the palette holds (before, after) pairs: the cells take their afters from it, and the
// after of the entries around it stays as it was.
inline constexpr unsigned kLiteral = 2;          // the after as before
inline constexpr unsigned kLiteralNewAfter = 3;  // its after comes first
inline constexpr std::uint8_t kPairedAfters = 0x80;

void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t value);
std::uint64_t ReadVarint(const std::uint8_t*& p);
std::size_t VarintSize(std::uint64_t value);
}  // namespace stepformat

// The distinct (before, after) pairs of up to 64 cells, at most 16, with a bit a cell for each
// (cell i is bit i).
struct CellPairs {
    static constexpr int kMost = 16;
    int size = 0;
    std::uint8_t before[kMost], after[kMost];
    std::uint64_t cells[kMost];
    // The pairs of count cells (1 to 64) from before[i] to after[i], where the cells of the
    // first cell's pair are known already; false when there are more than kMost.
    bool find(const std::uint8_t* befores, const std::uint8_t* afters, int count,
              std::uint64_t firstCells);
};

// Builds a step: the rows in picture order, and the pairs in the order of their cells.
class EditStepBuilder {
public:
    // The changed columns of a picture row below every row added before: the bits of columns
    // left to right of bits (column c is bit c % 64 of word c / 64), at least one of them set.
    void addRow(int row, const std::uint64_t* bits, int left, int right);
    // The next count changed cells were before and are after.
    void addPairs(std::uint64_t count, std::uint8_t before, std::uint8_t after);
    // The same as a run of its own however short, never part of a literal run: for the few
    // runs of a chunk whose afters differ, which a literal could not take together.
    void addRun(std::uint64_t count, std::uint8_t before, std::uint8_t after);
    // The next count changed cells (1 to 64) as addRun's, one a run: a run starts at each bit
    // of starts (bit 0 set) and goes on to the next.
    void addRuns(const std::uint8_t* befores, const std::uint8_t* afters, std::uint64_t starts,
                 int count);
    // The next count changed cells (1 to 64), each with the pair whose bit it has.
    void addCells(int count, const CellPairs& pairs);
    // What addCells adds for so many cells and pairs.
    static std::size_t CellsBytes(int count, int pairs);
    bool empty() const { return top_ < 0; }

private:
    friend class EditStep;
    void endRun();
    void flushLiteral();
    void finish();

    std::vector<std::uint8_t> where_, what_;
    int previousRow_ = -1;
    int left_ = 0, right_ = -1, top_ = -1, bottom_ = -1;
    // The run of one pair under way, and the befores of short runs not yet written.
    std::uint64_t runCount_ = 0;
    std::uint8_t runBefore_ = 0, runAfter_ = 0;
    bool runKept_ = false;  // written as a run, however short
    std::vector<std::uint8_t> literal_;
    std::uint8_t literalAfter_ = 0;
    bool haveAfter_ = false;  // an entry has been written, so lastAfter_ holds
    std::uint8_t lastAfter_ = 0;
};

// Cells of one state before and one after: a piece of a step's pairs.
struct PairPiece {
    std::uint64_t count = 0;
    std::uint8_t before = 0, after = 0;
};

class EditStep {
public:
    EditStep(std::uint64_t id, EditStepBuilder&& cells);

    std::uint64_t id() const { return id_; }
    std::size_t bytes() const { return sizeof(*this) + where_.capacity() + what_.capacity(); }
    const QRect& bounds() const { return bounds_; }

    // Calls visit(row, bits, left, right) for each changed row in picture order: bits holds its
    // changed columns (column c is bit c % 64 of word c / 64), the first of them left and the
    // last right. width is the map's.
    template <class Visit>
    void forEachRow(int width, Visit visit) const;

    // Reads the pairs in order, a piece at a time.
    class Pairs {
    public:
        explicit Pairs(const std::uint8_t* p) : p_(p) {}
        // The next piece of at most limit cells that share their before and their after.
        PairPiece next(std::uint64_t limit);

    private:
        void load();
        // Index i of the literal run, or its before where it has no palette.
        unsigned literalIndex(std::uint64_t i) const;
        // How many cells from the next one on, at least one and at most limit, have index.
        std::uint64_t sameIndices(unsigned index, std::uint64_t limit) const;
        const std::uint8_t* p_;
        std::uint64_t left_ = 0;
        // The literal run under way: its palette (none: the befores are bytes), the width of
        // an index, the indices, and the next one to read.
        const std::uint8_t* literal_ = nullptr;
        const std::uint8_t* literalEnd_ = nullptr;
        const std::uint8_t* palette_ = nullptr;
        int indexBits_ = 8;
        bool pairedAfters_ = false;
        std::uint64_t next_ = 0;
        std::uint8_t before_ = 0, after_ = 0;
    };
    Pairs pairs() const { return Pairs(what_.data()); }

private:
    // The columns of one row's entry of where into bits; its first and last column.
    static const std::uint8_t* ReadRow(const std::uint8_t* p, std::uint64_t* bits, int& left,
                                       int& right);

    std::uint64_t id_;
    QRect bounds_;
    std::vector<std::uint8_t> where_, what_;
};

template <class Visit>
void EditStep::forEachRow(int width, Visit visit) const {
    std::vector<std::uint64_t> bits(std::size_t(width) / 64 + 2);
    const std::uint8_t* p = where_.data();
    const std::uint8_t* end = p + where_.size();
    int row = -1;
    while (p < end) {
        row += int(stepformat::ReadVarint(p));
        int left = 0, right = 0;
        p = ReadRow(p, bits.data(), left, right);
        visit(row, static_cast<const std::uint64_t*>(bits.data()), left, right);
        std::fill(bits.begin() + left / 64, bits.begin() + right / 64 + 1, 0);
    }
}

}  // namespace tessvale
