#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

#include "CellState.h"

namespace tessvale {

// The cells of a map by the servers' rules, a bit a cell, in picture rows (column c is bit
// c % 64 of word c / 64): which are passable, which have an unknown lowest type byte, which
// a type with upper bytes, and which look walkable on the edge the servers close. Rows are
// read again one by one after a stroke, so an edit costs the rows it touched.
class PassableRows {
public:
    // states: the map's, in picture order; fileCells: its cells as the file lays them (row 0
    // first, 20 bytes each), or null when only the states are known.
    void read(const StateRows& states, const std::uint8_t* fileCells);
    // Reads picture rows first to last again from the same map.
    void readRows(const StateRows& states, const std::uint8_t* fileCells, int first, int last);

    int width() const { return width_; }
    int height() const { return height_; }
    int words() const { return words_; }
    const std::uint64_t* passable(int row) const { return row_(passable_, row); }
    const std::uint64_t* unknown(int row) const { return row_(unknown_, row); }
    const std::uint64_t* upper(int row) const { return row_(upper_, row); }
    // Walkable-looking cells of the row that the servers close: the last column, and every
    // cell of the top row.
    const std::uint64_t* closedEdge(int row) const { return row_(edge_, row); }
    bool isPassable(QPoint cell) const {
        return (passable(cell.y())[cell.x() / 64] >> (cell.x() % 64) & 1) != 0;
    }
    // How many cells of each kind the row holds, and the first and last column of them.
    struct Marked {
        std::uint32_t count = 0;
        std::int32_t first = 0, last = -1;
    };
    struct Counts {
        Marked unknown, upper, edge;
    };
    const Counts& counts(int row) const { return counts_[std::size_t(row)]; }

private:
    const std::uint64_t* row_(const std::vector<std::uint64_t>& bits, int row) const {
        return bits.data() + std::size_t(row) * std::size_t(words_);
    }
    void readRow(const StateRows& states, const std::uint8_t* fileCells, int row);

    int width_ = 0, height_ = 0, words_ = 0;
    std::vector<std::uint64_t> passable_, unknown_, upper_, edge_;
    std::vector<Counts> counts_;
};

}  // namespace tessvale
