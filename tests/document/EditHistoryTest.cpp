// Every (before, after) pair of states goes through a step and comes back, in every form a
// step keeps its rows in, and undo and redo of a step put back exactly its befores and afters.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "BitRows.h"
#include "EditHistory.h"
#include "MapDocument.h"

namespace tessvale {
namespace {

struct Cell {
    int row, column;
    std::uint8_t before, after;
};

// The cells of a step, in picture order, each row's columns increasing.
EditStep StepOf(const std::vector<Cell>& cells, int width) {
    EditStepBuilder builder;
    std::vector<std::uint64_t> bits(std::size_t(width) / 64 + 2);
    for (std::size_t i = 0; i < cells.size();) {
        const int row = cells[i].row;
        const int left = cells[i].column;
        int right = left;
        for (; i < cells.size() && cells[i].row == row; ++i) {
            bitrows::SetColumns(bits.data(), cells[i].column, 1);
            builder.addPairs(1, cells[i].before, cells[i].after);
            right = cells[i].column;
        }
        builder.addRow(row, bits.data(), left, right);
        std::fill(bits.begin(), bits.end(), 0);
    }
    return EditStep(1, std::move(builder));
}

// What the step says of its cells, read back as the document reads it.
std::vector<Cell> CellsOf(const EditStep& step, int width) {
    std::vector<Cell> cells;
    EditStep::Pairs pairs = step.pairs();
    step.forEachRow(width, [&](int row, const std::uint64_t* bits, int left, int right) {
        bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
            for (std::uint64_t rest = std::uint64_t(length); rest > 0;) {
                const PairPiece piece = pairs.next(rest);
                EXPECT_GE(piece.count, 1u);
                for (std::uint64_t k = 0; k < piece.count; ++k) {
                    cells.push_back({row, column++, piece.before, piece.after});
                }
                rest -= piece.count;
            }
        });
    });
    return cells;
}

bool operator==(const Cell& a, const Cell& b) {
    return a.row == b.row && a.column == b.column && a.before == b.before && a.after == b.after;
}

// Each layout holds every pair of the 65,536 at least once.
struct Layout {
    const char* name;
    int width;
    std::vector<Cell> (*cells)();
};

// Befores that change from cell to cell: literal runs.
std::vector<Cell> MixedBefores() {
    std::vector<Cell> cells;
    for (int b = 0; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            cells.push_back({b, a, std::uint8_t(a + b), std::uint8_t(a)});
        }
    }
    return cells;
}

// Each pair three times over: runs of one pair.
std::vector<Cell> RunsOfOnePair() {
    std::vector<Cell> cells;
    for (int b = 0; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            for (int k = 0; k < 3; ++k) {
                cells.push_back({b, 3 * a + k, std::uint8_t(b), std::uint8_t(a)});
            }
        }
    }
    return cells;
}

// Every other column: rows kept as bitmaps.
std::vector<Cell> ScatteredColumns() {
    std::vector<Cell> cells;
    for (int b = 0; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            cells.push_back({2 * b + 1, 2 * a + (b % 2), std::uint8_t(b), std::uint8_t(a)});
        }
    }
    return cells;
}

// Runs far apart in wide rows: rows kept as intervals.
std::vector<Cell> FarApart() {
    std::vector<Cell> cells;
    for (int b = 0; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            for (int k = 0; k < 2; ++k) {
                cells.push_back({b * 3, 1000 * a + 7 + k, std::uint8_t(b), std::uint8_t(a)});
            }
        }
    }
    return cells;
}

class EditStepForms : public ::testing::TestWithParam<Layout> {};

TEST_P(EditStepForms, EveryPairComesBackAndUndoAndRedoRestoreIt) {
    const Layout& layout = GetParam();
    const std::vector<Cell> cells = layout.cells();
    int rows = 0;
    for (const Cell& cell : cells) {
        rows = std::max(rows, cell.row + 1);
    }
    EditHistory history;
    history.clear();
    const EditStep step = StepOf(cells, layout.width);
    EXPECT_EQ(CellsOf(step, layout.width), cells);
    EXPECT_EQ(step.bounds().top(), cells.front().row);
    EXPECT_EQ(step.bounds().bottom(), cells.back().row);

    // Undo and redo through the pieces, as the document applies them, on a grid of states.
    std::vector<std::uint8_t> grid(std::size_t(rows) * std::size_t(layout.width), 0xEE);
    const auto apply = [&](bool forward) {
        EditStep::Pairs pairs = step.pairs();
        step.forEachRow(layout.width, [&](int row, const std::uint64_t* bits, int left, int right) {
            bitrows::ForEachRun(bits, left, right, [&](int column, int length) {
                for (std::uint64_t rest = std::uint64_t(length); rest > 0;) {
                    const PairPiece piece = pairs.next(rest);
                    for (std::uint64_t k = 0; k < piece.count; ++k) {
                        grid[std::size_t(row) * std::size_t(layout.width) + std::size_t(column++)] =
                            forward ? piece.after : piece.before;
                    }
                    rest -= piece.count;
                }
            });
        });
    };
    for (const bool forward : {true, false, true}) {
        apply(forward);
        for (const Cell& cell : cells) {
            ASSERT_EQ(
                grid[std::size_t(cell.row) * std::size_t(layout.width) + std::size_t(cell.column)],
                forward ? cell.after : cell.before)
                << layout.name << " cell " << cell.column << "," << cell.row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EditStepForms,
                         ::testing::Values(Layout{"mixed befores", 256, MixedBefores},
                                           Layout{"runs of one pair", 768, RunsOfOnePair},
                                           Layout{"scattered columns", 512, ScatteredColumns},
                                           Layout{"far apart", 256000, FarApart}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A step of random cells in random runs reads back as it was built.
TEST(EditStep, RandomRowsAndPairsReadBackAsBuilt) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + int(random() % 300);
        // Few states or many among the befores: literal runs of every width of index.
        const unsigned kinds = std::array<unsigned, 5>{2, 3, 5, 17, 256}[std::size_t(round % 5)];
        std::vector<Cell> cells;
        for (int row = 0; row < 40; ++row) {
            if (random() % 3 == 0) {
                continue;
            }
            const std::uint8_t before = std::uint8_t(random()), after = std::uint8_t(random());
            for (int c = 0; c < width; ++c) {
                if (random() % 4 != 0) {
                    const bool same = random() % 2 == 0;
                    cells.push_back({row, c, same ? before : std::uint8_t(random() % kinds),
                                     same ? after : std::uint8_t(random() % 4)});
                }
            }
        }
        if (cells.empty()) {
            continue;
        }
        ASSERT_EQ(CellsOf(StepOf(cells, width), width), cells) << "round " << round;
    }
}

// Even ground: a step of a whole row of one pair takes a few bytes, however long the row.
TEST(EditStep, ARowOfOnePairTakesAFewBytes) {
    std::vector<Cell> cells;
    for (int c = 0; c < 100000; ++c) {
        cells.push_back({5, c, 0x80, 0x88});
    }
    EXPECT_LE(StepOf(cells, 100000).bytes(), sizeof(EditStep) + 16);
}

// Only the types a tool may paint can be painted: a state no stroke can make never reaches a
// step. Every type painted over every other and undone twice comes back as it was, over
// types that fit a byte and types that do not.
TEST(PaintValue, EveryTypeATooMayPaintRoundTripsThroughStrokesAndUndo) {
    for (std::uint32_t type = 7; type < 300; ++type) {
        EXPECT_FALSE(PaintValue::OfType(type).has_value()) << type;
    }
    TTessvaleMap map;
    map.width = 16;
    map.height = 2;
    map.tiles = TTileset(16, 2);
    for (std::size_t x = 0; x < 16; ++x) {
        map.tiles[x][0].cellType = std::uint32_t(x % 8);
        map.tiles[x][1].cellType = 0xC2200000u | std::uint32_t(x % 8);
    }
    MapDocument document(map);
    const auto states = [&] {
        const StateRows rows = document.rows();
        std::vector<std::uint8_t> all;
        for (int r = 0; r < rows.height; ++r) {
            all.insert(all.end(), rows.row(r), rows.row(r) + rows.width);
        }
        return all;
    };
    const std::vector<std::uint8_t> opened = states();
    for (std::uint32_t first = 0; first <= 6; ++first) {
        for (std::uint32_t second = 0; second <= 6; ++second) {
            document.paintBlock(QRect(0, 0, 16, 2), *PaintValue::OfType(first));
            const std::vector<std::uint8_t> painted = states();
            document.paintBlock(QRect(0, 0, 16, 2), *PaintValue::OfType(second));
            if (first != second) {
                ASSERT_TRUE(document.undo());
                EXPECT_EQ(states(), painted) << first << " then " << second;
            }
            ASSERT_TRUE(document.undo());
            EXPECT_EQ(states(), opened) << first << " then " << second;
            EXPECT_FALSE(document.canUndo());
        }
    }
}

}  // namespace
}  // namespace tessvale
