// The document against a plain model of its cells: random strokes (blocks in and out of
// picture order, masked rows, rows of a type a cell as a paste paints them) with every undo and
// redo, and fills against a plain flood fill, on maps a cell wide and around 8 and 64 cells
// wide; then strokes that run out of memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "GatBytes.h"
#include "MapDocument.h"
#include "TempDir.h"
#include "tools/FillTool.h"

namespace tessvale::testing {

// The tests below set this around a single paint or stroke end and expect std::bad_alloc from it.
// Each test sets it back to false before any assertion, so the checks and gtest's own allocations
// succeed.
extern bool allocationsFail;  // MapDocumentTest.cpp

namespace {

// The types drawn for random maps: values past a byte and with high bits set, and extra copies of
// 0 and 1. Of 16 entries, three are 0 and three are 1, so pick gives each of those 3 times in 16.
const std::vector<std::uint32_t> kTypes = {0,   1,   2,           3,           4, 5, 6, 7,
                                           255, 256, 0x80000005u, 0xC2200001u, 0, 0, 1, 1};

// One cell as the test expects it: the type loaded from the file, whether any stroke has painted
// it, and the last value painted. Only 0 to 6 are ever stored in value.
struct ModelCell {
    std::uint32_t type = 0;
    bool painted = false;
    std::uint8_t value = 0;
};
using Model = std::vector<ModelCell>;  // picture order

// Callers pass only 0 to 6, from pick(7) or literals, and rely on OfType giving a value for each.
PaintValue ValueOf(std::uint8_t type) {
    return *PaintValue::OfType(type);
}

// The tile the model expects. A painted 1 is a barrier with paintedType 0, and any other painted
// value becomes paintedType. For example, painted 3 gives blocked false and paintedType 3, while
// an unpainted cell is a barrier only if its loaded type is 1.
TTile TileOf(const ModelCell& m) {
    TTile tile;
    tile.cellType = m.type;
    tile.painted = m.painted;
    tile.blocked = m.painted ? m.value == 1 : m.type == 1;
    tile.paintedType = m.painted && m.value != 1 ? m.value : 0;
    return tile;
}

// The parameter is (width, height) of the maps to test.
class DocumentModelTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    TempDir dir;
};

// The cells as both views show them, the types they are saved with, the map's own cells and
// the counts.
void ExpectSame(const MapDocument& document, const Model& model, int width, int height,
                const char* when) {
    SCOPED_TRACE(when);
    // Tallied per class while walking the cells, then compared with the document's own running
    // counts at the end.
    std::array<std::int64_t, kCellClassCount> counts{};
    const TTessvaleMap& map = document.map();
    const StateRows rows = document.rows();
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // The model is in picture order: index r * width + c.
            const ModelCell& m = model[std::size_t(r) * std::size_t(width) + std::size_t(c)];
            const std::uint32_t saved = SavedCellType(TileOf(m));
            ++counts[CellClassOf(saved)];
            ASSERT_EQ(document.typeAt(QPoint(c, r)), saved) << "cell " << c << "," << r;
            // The map's tiles are indexed by column, then map row, and map rows run bottom-up, so
            // picture row r is map row height - 1 - r.
            const TTile tile = map.tiles[std::size_t(c)][std::size_t(height - 1 - r)];
            ASSERT_EQ(tile.painted, m.painted) << "cell " << c << "," << r;
            ASSERT_EQ(SavedCellType(tile), saved) << "the map's cell " << c << "," << r;
            const std::uint8_t state = rows.row(r)[c];
            ASSERT_EQ(document.stateAt(QPoint(c, r)), state);
            ASSERT_EQ(StateClass(state), CellClassOf(saved)) << "cell " << c << "," << r;
            // A state is a barrier exactly when the saved type is 1, and that must agree with the
            // tile's blocked flag.
            ASSERT_EQ(StateIsBarrier(state), saved == 1) << "cell " << c << "," << r;
            ASSERT_EQ(StateIsBarrier(state), tile.blocked) << "cell " << c << "," << r;
        }
    }
    EXPECT_EQ(document.typeCounts(), counts);
}

// The cells in which two states of the model differ, and their bounds.
std::pair<std::uint64_t, QRect> Difference(const Model& a, const Model& b, int width) {
    // Only painted and value are compared, since strokes never change a cell's loaded type.
    std::uint64_t count = 0;
    QRect bounds;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].painted != b[i].painted || a[i].value != b[i].value) {
            ++count;
            // A default QRect is empty, so the first |= gives that cell alone. For width 9, i = 20
            // is cell (2, 2).
            bounds |= QRect(int(i % std::size_t(width)), int(i / std::size_t(width)), 1, 1);
        }
    }
    return {count, bounds};
}

// Every change the document tells of, and the cells its blocks covered.
struct Told {
    explicit Told(MapDocument& document) {
        // Painted notices only widen painted. Every other notice (a stroke's end, an undo, a redo)
        // replaces last and counts one more end.
        document.addListener([this](const CellsChanged& change) {
            if (change.why == CellsChanged::Why::Painted) {
                painted |= change.cells;
            } else {
                last = change;
                ++ends;
            }
        });
    }
    QRect painted;
    CellsChanged last;
    int ends = 0;  // strokes ended, undone and redone
};

// An undo or a redo tells of the cells of its step once.
void ExpectToldOf(const Told& told, int endsBefore, CellsChanged::Why why, const Model& from,
                  const Model& to, int width) {
    const auto [count, bounds] = Difference(from, to, width);
    // Exactly one notice per undo or redo. Its count and bounds must equal the cells that differ
    // between the two model states.
    ASSERT_EQ(told.ends, endsBefore + 1);
    EXPECT_EQ(told.last.why, why);
    EXPECT_EQ(told.last.count, count);
    EXPECT_EQ(told.last.cells, bounds);
}

TEST_P(DocumentModelTest, RandomStrokesUndoAndRedoMatchAModel) {
    const auto [width, height] = GetParam();
    // Seeded from the size, so each size replays the same sequence; 7×5 seeds with 7005.
    std::mt19937 random(std::uint32_t(width * 1000 + height));
    const auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
    // Six random maps per size, 60 operations each.
    for (int map = 0; map < 6; ++map) {
        std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height));
        // Large even areas, so the eight-at-a-time paths are taken, with scattered others.
        const std::uint32_t ground = kTypes[std::size_t(pick(int(kTypes.size())))];
        for (auto& type : types) {
            // Each cell keeps the ground type with probability 3 in 4.
            type = pick(4) == 0 ? kTypes[std::size_t(pick(int(kTypes.size())))] : ground;
        }
        WriteBytes(dir.file("m.gat"), GatWithTypes(width, height, types));
        TTessvaleMap loaded;
        LoadMap(dir.file("m.gat"), loaded);
        MapDocument document(std::move(loaded));
        Told told(document);
        Model model(types.size());
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                // The file's rows are the map's: picture row r is map row height - 1 - r.
                model[std::size_t(r) * std::size_t(width) + std::size_t(c)].type =
                    types[std::size_t(height - 1 - r) * std::size_t(width) + std::size_t(c)];
            }
        }
        // The undo history: states[at] is the current state, and entries after at are what redo
        // would bring back.
        std::vector<Model> states{model};
        std::size_t at = 0;
        ExpectSame(document, model, width, height, "opened");
        // How many 64-bit words a mask row needs. Width 65 needs 2, width 64 needs 1.
        const int words = (width + 63) / 64;
        for (int op = 0; op < 60; ++op) {
            // 1 in 10 operations tries an undo and 1 in 10 a redo. When there is nothing to undo
            // or redo, the operation falls through and paints a stroke instead.
            const int kind = pick(10);
            const int ends = told.ends;
            if (kind == 0 && at > 0) {
                ASSERT_TRUE(document.undo());
                model = states[--at];
                ExpectSame(document, model, width, height, "undo");
                ExpectToldOf(told, ends, CellsChanged::Why::Undone, states[at + 1], model, width);
                continue;
            }
            if (kind == 1 && at + 1 < states.size()) {
                ASSERT_TRUE(document.redo());
                model = states[++at];
                ExpectSame(document, model, width, height, "redo");
                ExpectToldOf(told, ends, CellsChanged::Why::Redone, states[at - 1], model, width);
                continue;
            }
            // Cleared so the bounds gathered are this stroke's alone.
            told.painted = QRect();
            document.beginStroke();
            // An ordered stroke never goes back up. Each piece starts on a later row, or, for a
            // block, on the same row to the right of the last one.
            const bool inOrder = pick(2) == 0;
            // row -1 means nothing has been painted in the map yet. column is one past the last
            // block's right edge.
            int row = -1, column = 0;
            const int pieces = 1 + pick(6);
            for (int p = 0; p < pieces; ++p) {
                const auto value = std::uint8_t(pick(7));
                if (pick(4) == 0) {
                    // A row of a paste: a type a cell, in runs or mixed, some cells kept.
                    int r = pick(height + 2) - 1;
                    if (inOrder) {
                        r = std::max(r, row + 1);
                    }
                    // left runs from -2 to width + 1 and the row is 1 to width + 2 cells long, so
                    // pastes overhang either edge.
                    const int left = pick(width + 4) - 2;
                    std::vector<std::uint8_t> cells(std::size_t(1 + pick(width + 2)));
                    const bool mixed = pick(2) == 0;
                    for (std::size_t i = 0; i < cells.size();) {
                        // 0 to 6 are paint values, 7 picks the keep marker, and 8 picks a type
                        // from 7 to 255. The model paints only values up to 6 (see below), so both
                        // the marker and those types must leave the cell as it was.
                        const int kind = pick(9);
                        const auto type = std::uint8_t(kind < 7    ? kind
                                                       : kind == 7 ? MapDocument::kKeepCell
                                                                   : 7 + pick(249));
                        // Mixed rows change type at every cell; otherwise runs of 1 to 40 cells,
                        // cut off at the row's end.
                        for (int n = mixed ? 1 : 1 + pick(40); n > 0 && i < cells.size(); --n) {
                            cells[i++] = type;
                        }
                    }
                    document.paintTypes(r, left, int(cells.size()), cells.data());
                    // The model and the ordering row move only for rows inside the map.
                    if (r >= 0 && r < height) {
                        row = r;
                        for (std::size_t i = 0; i < cells.size(); ++i) {
                            const int c = left + int(i);
                            if (c >= 0 && c < width && cells[i] <= 6) {
                                ModelCell& m =
                                    model[std::size_t(r) * std::size_t(width) + std::size_t(c)];
                                m.painted = true;
                                m.value = cells[i];
                            }
                        }
                    }
                    continue;
                }
                if (pick(3) == 0) {
                    int r = pick(height + 2) - 1;
                    if (inOrder) {
                        r = std::max(r, row + 1);
                    }
                    // One word more than the row needs, so bits past the width are set too and
                    // must be ignored; the model loop stops at width.
                    std::vector<std::uint64_t> mask(std::size_t(words) + 1);
                    for (auto& word : mask) {
                        const int style = pick(3);
                        // Each word is all ones, 64 random bits made from two 32-bit draws, or
                        // empty, so the full-word and empty-word cases both come up often.
                        word = style == 0   ? ~std::uint64_t(0)
                               : style == 1 ? std::uint64_t(random()) << 32 | random()
                                            : 0;
                    }
                    document.paintMasked(r, mask.data(), ValueOf(value));
                    if (r >= 0 && r < height) {
                        row = r;
                        for (int c = 0; c < width; ++c) {
                            // Bit c % 64 of word c / 64. Column 70 is bit 6 of word 1.
                            if ((mask[std::size_t(c / 64)] >> (c % 64) & 1) != 0) {
                                ModelCell& m =
                                    model[std::size_t(r) * std::size_t(width) + std::size_t(c)];
                                m.painted = true;
                                m.value = value;
                            }
                        }
                    }
                    continue;
                }
                // The block may start up to two cells left of or above the map and be wider than
                // it. The document gets it unclipped; the model uses the clipped part.
                QRect block(pick(width + 4) - 2, pick(height + 4) - 2, 1 + pick(width + 1),
                            1 + pick(std::max(1, height / 2) + 1));
                if (inOrder) {
                    // Half the time the next block goes on the same row, 0 to 2 cells right of the
                    // last. Otherwise it moves to start one or two rows below the last row
                    // painted.
                    if (pick(2) == 0 && row >= 0) {
                        block = QRect(column + pick(3), row, 1 + pick(width), 1);
                    } else {
                        block.moveTop(row + 1 + pick(2));
                    }
                }
                const QRect clipped = block.intersected(QRect(0, 0, width, height));
                document.paintBlock(block, ValueOf(value));
                if (!clipped.isEmpty()) {
                    // Only a block that touches the map moves the ordering on.
                    row = clipped.bottom();
                    column = clipped.right() + 1;
                    for (int r = clipped.top(); r <= clipped.bottom(); ++r) {
                        for (int c = clipped.left(); c <= clipped.right(); ++c) {
                            ModelCell& m =
                                model[std::size_t(r) * std::size_t(width) + std::size_t(c)];
                            m.painted = true;
                            m.value = value;
                        }
                    }
                }
            }
            document.endStroke();
            // A stroke that changes nothing must add no undo step. The undo-all loop below checks
            // that, since states gets no entry for such a stroke.
            const bool changed = [&] {
                for (std::size_t i = 0; i < model.size(); ++i) {
                    if (model[i].painted != states[at][i].painted ||
                        model[i].value != states[at][i].value) {
                        return true;
                    }
                }
                return false;
            }();
            // The cells that changed lie in the blocks told of, and the stroke's end counts them.
            const auto [count, bounds] = Difference(states[at], model, width);
            // QRect::contains is false for an empty rectangle, so a stroke that changed nothing is
            // let through separately.
            EXPECT_TRUE(told.painted.contains(bounds) || bounds.isEmpty());
            // An end notice is expected only if something was painted. Its count is the changed
            // cells, but its bounds are all the blocks told of, changed or not.
            if (!told.painted.isEmpty()) {
                ASSERT_EQ(told.ends, ends + 1);
                EXPECT_EQ(told.last.why, CellsChanged::Why::StrokeEnded);
                EXPECT_EQ(told.last.count, count);
                EXPECT_EQ(told.last.cells, told.painted);
            }
            // A stroke that changes cells drops any redo states, as the document's history should.
            if (changed) {
                states.resize(at + 1);
                states.push_back(model);
                ++at;
            }
            ExpectSame(document, model, width, height, "stroke");
            // An ASSERT inside ExpectSame returns only from that helper, so the test stops here
            // rather than piling up failures.
            if (HasFatalFailure()) {
                return;
            }
        }
        // Everything undone and redone again.
        while (at > 0) {
            ASSERT_TRUE(document.canUndo());
            ASSERT_TRUE(document.undo());
            model = states[--at];
            ExpectSame(document, model, width, height, "undo all");
        }
        EXPECT_FALSE(document.canUndo());
        EXPECT_FALSE(document.undo());
        while (at + 1 < states.size()) {
            ASSERT_TRUE(document.canRedo());
            ASSERT_TRUE(document.redo());
            model = states[++at];
            ExpectSame(document, model, width, height, "redo all");
        }
        EXPECT_FALSE(document.canRedo());
        EXPECT_FALSE(document.redo());
    }
}

// A fill against a plain flood fill of the same classes (of the same unknown type, in the
// types view).
TEST_P(DocumentModelTest, FillsReachExactlyTheRegion) {
    const auto [width, height] = GetParam();
    // A different seed from the stroke test, so the two draw different maps.
    std::mt19937 random(std::uint32_t(width * 7 + height));
    const auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
    for (int map = 0; map < 8; ++map) {
        std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height));
        for (auto& type : types) {
            // About a third of cells are type 1, and the rest are mostly 0 with some 5, 0x80000005
            // and 7, so regions of several classes and of unknown types meet.
            type = pick(3) == 0   ? 1u
                   : pick(5) == 0 ? 5u
                   : pick(6) == 0 ? 0x80000005u
                   : pick(7) == 0 ? 7u
                                  : 0u;
        }
        WriteBytes(dir.file("m.gat"), GatWithTypes(width, height, types));
        TTessvaleMap loaded;
        LoadMap(dir.file("m.gat"), loaded);
        MapDocument document(std::move(loaded));
        FillTool fill(document);
        for (int f = 0; f < 6; ++f) {
            const QPoint seed(pick(width), pick(height));
            const auto value = std::uint8_t(pick(7));
            const bool typesView = pick(2) == 0;
            // The view decides what a fill compares: a cell's class in the types view, or only
            // whether it is a barrier in the barriers view.
            fill.setView(typesView ? CellView::Types : CellView::Barriers);
            // What each cell shows in the view: its class, or whether it is a barrier.
            std::vector<std::uint8_t> before;
            std::vector<std::uint32_t> typesBefore;
            for (int i = 0; i < width * height; ++i) {
                const QPoint cell(i % width, i / width);
                const std::uint8_t state = document.stateAt(cell);
                before.push_back(typesView ? StateClass(state)
                                           : std::uint8_t(StateIsBarrier(state)));
                typesBefore.push_back(document.typeAt(cell));
            }
            const std::uint8_t region = before[std::size_t(seed.y() * width + seed.x())];
            // The type a cell is saved with once painted.
            const auto paintedType = [&](QPoint cell) {
                TTile tile;
                tile.cellType = types[std::size_t((height - 1 - cell.y()) * width + cell.x())];
                tile.painted = true;
                tile.blocked = value == 1;
                tile.paintedType = value == 1 ? 0 : value;
                return SavedCellType(tile);
            };
            // In the types view an unknown type is a region of its own value.
            const std::uint32_t seedType = typesBefore[std::size_t(seed.y() * width + seed.x())];
            // Cells join the region when they show the seed's value. In the types view, cells of
            // the unknown class join only if their exact type is the seed's.
            const auto inRegion = [&](std::size_t i) {
                return before[i] == region &&
                       (!typesView || region != kUnknownCellClass || typesBefore[i] == seedType);
            };
            // A breadth-first flood fill with four neighbours, the plain model the fill tool is
            // checked against.
            std::vector<bool> reached(before.size());
            std::deque<QPoint> queue{seed};
            reached[std::size_t(seed.y() * width + seed.x())] = true;
            while (!queue.empty()) {
                const QPoint p = queue.front();
                queue.pop_front();
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + d;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= width || n.y() >= height) {
                        continue;
                    }
                    const auto i = std::size_t(n.y() * width + n.x());
                    if (!reached[i] && inRegion(i)) {
                        reached[i] = true;
                        queue.push_back(n);
                    }
                }
            }
            // A region that has the value already is left alone.
            const bool same = typesView ? paintedType(seed) == seedType
                                        : (paintedType(seed) == 1) == (region == 1);
            // The document's forecast for the seed must match the model's paintedType.
            EXPECT_EQ(document.typeAfterPainting(seed, ValueOf(value)), paintedType(seed));
            document.beginStroke();
            fill.press(seed, ValueOf(value), {});
            document.endStroke();
            for (int i = 0; i < width * height; ++i) {
                const QPoint cell(i % width, i / width);
                // Reached cells take the painted type unless the region already had it. Every
                // other cell keeps its type.
                if (reached[std::size_t(i)] && !same) {
                    ASSERT_EQ(document.typeAt(cell), paintedType(cell)) << i;
                } else {
                    ASSERT_EQ(document.typeAt(cell), typesBefore[std::size_t(i)]) << i;
                }
            }
            // Half the time the fill is undone, and the reached cells must return to their types.
            // When same holds, this undoes an earlier step instead, and those cells are not
            // checked.
            if (document.canUndo() && pick(2) == 0) {
                ASSERT_TRUE(document.undo());
                for (int i = 0; i < width * height; ++i) {
                    if (reached[std::size_t(i)] && !same) {
                        ASSERT_EQ(document.typeAt(QPoint(i % width, i / width)),
                                  typesBefore[std::size_t(i)]);
                    }
                }
            }
        }
    }
}

// Corridors a cell wide that turn back at the map's edges, across and down the map, and rings
// joined on alternate sides: the fill follows each to its end however many times it turns, and
// nothing else.
TEST(FillCorridorsTest, AFillFollowsACorridorThatTurnsBackManyTimes) {
    TempDir dir;
    // Odd sizes, neither a multiple of 64 nor 8, so corridors end part-way through a word.
    constexpr int kWidth = 70, kHeight = 41;
    const auto corridorOf = [&](int shape, int c, int r) {
        switch (shape) {
            case 0:  // down and up: open columns, joined at the top and the bottom in turn
                // Even columns are open. Each odd column is a wall with one gap, at the bottom
                // when c % 4 is 1 and at the top when it is 3, so the path snakes across the whole
                // map.
                return c % 2 == 0 || (c % 4 == 1 ? r == kHeight - 1 : r == 0);
            case 1:  // right and left: open rows, joined at either end in turn
                // The same with rows. The gap is at the right when r % 4 is 1 and at the left when
                // it is 3.
                return r % 2 == 0 || (r % 4 == 1 ? c == kWidth - 1 : c == 0);
            default: {  // rings inwards, each wall between two with a gap on the other side
                // The ring is the cell's distance to the nearest edge. Even rings are open, and
                // each odd ring is a wall with one gap on the middle row: ring 1 at column 1, ring
                // 3 at column 66.
                const int ring = std::min({c, r, kWidth - 1 - c, kHeight - 1 - r});
                if (ring % 2 == 0) {
                    return true;
                }
                return r == kHeight / 2 && c == (ring % 4 == 1 ? ring : kWidth - 1 - ring);
            }
        }
    };
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        std::vector<std::uint32_t> types(std::size_t(kWidth) * kHeight);
        for (int r = 0; r < kHeight; ++r) {
            for (int c = 0; c < kWidth; ++c) {
                // File rows are map rows: picture row r is map row kHeight - 1 - r.
                types[std::size_t(kHeight - 1 - r) * kWidth + std::size_t(c)] =
                    corridorOf(shape, c, r) ? 0 : 1;
            }
        }
        WriteBytes(dir.file("m.gat"), GatWithTypes(kWidth, kHeight, types));
        TTessvaleMap loaded;
        LoadMap(dir.file("m.gat"), loaded);
        MapDocument document(std::move(loaded));
        // The cells a plain flood fill from the corner reaches.
        std::vector<bool> reached(types.size());
        std::deque<QPoint> queue{QPoint(0, 0)};
        reached[0] = true;
        while (!queue.empty()) {
            const QPoint p = queue.front();
            queue.pop_front();
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint n = p + d;
                const auto i = std::size_t(n.y() * kWidth + n.x());
                if (n.x() >= 0 && n.y() >= 0 && n.x() < kWidth && n.y() < kHeight && !reached[i] &&
                    corridorOf(shape, n.x(), n.y())) {
                    reached[i] = true;
                    queue.push_back(n);
                }
            }
        }
        FillTool fill(document);
        document.beginStroke();
        fill.press(QPoint(0, 0), PaintValue::Wall(), {});
        document.endStroke();
        std::size_t painted = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const bool barrier = StateIsBarrier(document.stateAt(QPoint(i % kWidth, i / kWidth)));
            // After the fill every cell is a barrier exactly when the fill reached it or it was a
            // wall already.
            ASSERT_EQ(barrier,
                      reached[std::size_t(i)] || !corridorOf(shape, i % kWidth, i / kWidth))
                << "cell " << i % kWidth << "," << i / kWidth;
            painted += reached[std::size_t(i)] ? 1 : 0;
        }
        // Guards against a shape that leaves the fill little to do.
        EXPECT_GT(painted, std::size_t(kWidth * kHeight / 3)) << "the corridor is much of the map";
        std::uint64_t undone = 0;
        // Added after the fill, so the only notice it sees is the undo's. Its count must equal the
        // cells painted.
        document.addListener([&](const CellsChanged& change) { undone = change.count; });
        ASSERT_TRUE(document.undo());
        EXPECT_EQ(undone, painted);
    }
}

// Widths around 64-bit word edges (63, 64, 65, 127, 130) and 8 for the eight-at-a-time paths. Also
// one-cell rows and columns, a wide 700×40 and a tall 3×300 map.
INSTANTIATE_TEST_SUITE_P(Sizes, DocumentModelTest,
                         ::testing::Values(std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1},
                                           std::pair{7, 5}, std::pair{8, 3}, std::pair{63, 4},
                                           std::pair{64, 3}, std::pair{65, 5}, std::pair{127, 3},
                                           std::pair{130, 4}, std::pair{200, 2}, std::pair{700, 40},
                                           std::pair{3, 300}));

// The classes of the types the map's cells would be saved with.
std::array<std::int64_t, kCellClassCount> Recount(const MapDocument& document) {
    // Counted straight from the map's tiles, apart from the document's running counts, which the
    // memory tests compare against it.
    std::array<std::int64_t, kCellClassCount> counts{};
    const TTileset& tiles = document.map().tiles;
    for (std::size_t y = 0; y < tiles.rows(); ++y) {
        const TTileRow row = tiles.row(y);
        for (std::size_t x = 0; x < row.size(); ++x) {
            ++counts[CellClassOf(SavedCellType(TTile(row[x])))];
        }
    }
    return counts;
}

// The cells' states in picture order.
std::vector<std::uint8_t> StatesOf(const MapDocument& document) {
    std::vector<std::uint8_t> states;
    // Each row pointer gives width bytes, appended row by row into one flat picture-order list.
    const StateRows rows = document.rows();
    for (int r = 0; r < rows.height; ++r) {
        states.insert(states.end(), rows.row(r), rows.row(r) + rows.width);
    }
    return states;
}

class DocumentMemoryTest : public ::testing::Test {
protected:
    MapDocument Open(int width, int height) {
        // An empty type list; the loaded map's cells are all type 0.
        WriteBytes(dir.file("m.gat"), GatWithTypes(width, height, {}));  // all type 0
        TTessvaleMap map;
        LoadMap(dir.file("m.gat"), map);
        return MapDocument(std::move(map));
    }
    TempDir dir;
};

// Strokes whose step finds no memory part-way: the counts stay those of the cells, and the
// picture is told of every cell that changed.
TEST_F(DocumentMemoryTest, NoMemoryInAMaskedRowLeavesTheCountsAsTheCells) {
    MapDocument document = Open(16, 2);
    // Bits 0, 2, …, 14: every even column of the 16-cell row, one word being enough.
    const std::uint64_t mask[1] = {0x5555};
    document.beginStroke();
    // Set only after beginStroke, so the failure falls in the paint, not in starting the stroke.
    allocationsFail = true;
    bool failed = false;
    try {
        document.paintMasked(0, mask, ValueOf(3));
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    allocationsFail = false;
    // Without the throw the test would check nothing.
    ASSERT_TRUE(failed);
    document.endStroke();
    EXPECT_EQ(document.typeCounts(), Recount(document));
}

// Also where the memory runs out while the stroke's end makes its step and counts its cells.
TEST_F(DocumentMemoryTest, NoMemoryInABlockLeavesTheCountsAsTheCells) {
    // First the failure comes while painting, then it may come in the stroke's end as well.
    for (const bool inTheStep : {false, true}) {
        SCOPED_TRACE(inTheStep ? "no memory for the step" : "no memory while painting");
        MapDocument document = Open(16, 2);
        document.beginStroke();
        // One block painted while memory is still there, so the stroke already holds a change when
        // allocations start failing.
        document.paintBlock(QRect(0, 0, 1, 1), ValueOf(3));
        allocationsFail = true;
        bool failed = false;
        try {
            for (int c = 2; c < 16; c += 2) {
                // Alternate columns get 3 and 5 (column 2 gets 3, column 4 gets 5), so runs of
                // different values follow one another.
                document.paintBlock(QRect(c, 0, 1, 1), ValueOf(c % 4 == 0 ? 5 : 3));
            }
            document.paintBlock(QRect(0, 1, 16, 1), ValueOf(2));
            if (inTheStep) {
                document.endStroke();
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        allocationsFail = false;
        // With memory back, the stroke is ended here in both cases.
        document.endStroke();
        EXPECT_EQ(document.typeCounts(), Recount(document)) << "failed: " << failed;
        // With the end inside the try, something must have thrown.
        EXPECT_TRUE(failed || !inTheStep);
    }
}

// A stroke that lost its step says so once, where it ran out: its end and a save while it
// goes on raise nothing more, and the save writes what it painted.
TEST_F(DocumentMemoryTest, AStrokeThatLostItsStepEndsAndSavesWithoutAnotherError) {
    MapDocument document = Open(16, 2);
    document.beginStroke();
    allocationsFail = true;
    bool failed = false;
    try {
        // A four-cell block of value 3 in the first row, painted while allocations fail.
        document.paintBlock(QRect(0, 0, 4, 1), ValueOf(3));
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    allocationsFail = false;
    ASSERT_TRUE(failed);
    // Saving mid-stroke must not throw again, and must clear the unsaved mark.
    EXPECT_NO_THROW(document.save(dir.file("saved.gat")));
    EXPECT_FALSE(document.hasUnsavedChanges());
    EXPECT_TRUE(document.strokeInProgress()) << "painting goes on after the save";
    EXPECT_NO_THROW(document.endStroke());
    TTessvaleMap saved;
    LoadMap(dir.file("saved.gat"), saved);
    const MapDocument reopened(std::move(saved));
    for (int c = 0; c < 16; ++c) {
        // The first four columns saved as type 3 show the cells painted before the failure were
        // kept, though the stroke lost its undo step.
        EXPECT_EQ(reopened.typeAt(QPoint(c, 0)), c < 4 ? 3u : 0u) << "cell " << c;
    }
}

TEST_F(DocumentMemoryTest, NoMemoryInABlockStillTellsOfTheCellsItPainted) {
    // One 64-bit word per row, four rows.
    MapDocument document = Open(64, 4);
    QRect told;
    document.addListener([&](const CellsChanged& change) {
        if (change.why == CellsChanged::Why::Painted) {
            told |= change.cells;
        }
    });
    const std::vector<std::uint8_t> before = StatesOf(document);
    document.beginStroke();
    allocationsFail = true;
    bool failed = false;
    try {
        // Runs of two types across each row: a run of cells a step entry, and a new row
        // asks the step for memory.
        for (int c = 0; c < 64; c += 8) {
            // 4×4 blocks at every eighth column, alternating 3 and 5 (column 0 gets 3, column 8
            // gets 5). Each row thus holds several runs, and each block spans several rows.
            document.paintBlock(QRect(c, 0, 4, 4), ValueOf(c % 16 == 0 ? 3 : 5));
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    allocationsFail = false;
    ASSERT_TRUE(failed);
    document.endStroke();
    const std::vector<std::uint8_t> after = StatesOf(document);
    // Every cell that changed, including those painted before the throw, must lie within the
    // bounds the Painted notices gave.
    for (int i = 0; i < 64 * 4; ++i) {
        if (after[std::size_t(i)] != before[std::size_t(i)]) {
            EXPECT_TRUE(told.contains(QPoint(i % 64, i / 64)))
                << "cell " << i % 64 << "," << i / 64 << " changed untold";
        }
    }
}

}  // namespace
}  // namespace tessvale::testing
