// Cell types in the document: what a painted type is saved as, undo and redo of types, the
// counts of each type, the cells as both views show them, and the fill over cells of unknown
// type.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "GatBytes.h"
#include "MapDocument.h"
#include "TempDir.h"
#include "tools/FillTool.h"

namespace tessvale::testing {
namespace {

// Types as maps hold them: the known ones, unknown values that fit a byte, and values whose
// upper bytes are set (one a wall by its lowest byte, 0xC2200001).
const std::vector<std::uint32_t> kTypes = {0, 1, 2,   3,   4,           5,
                                           6, 7, 255, 256, 0x80000005u, 0xC2200001u};
constexpr int kWidth = 4, kHeight = 3;  // kTypes, row by row

std::uint32_t TypeOfRecord(const std::vector<unsigned char>& file, std::size_t cell) {
    std::uint32_t type = 0;
    for (int i = 0; i < 4; ++i) {
        type |= std::uint32_t(file[14 + cell * 20 + 16 + std::size_t(i)]) << (8 * i);
    }
    return type;
}

PaintValue ValueOf(std::uint8_t type) {
    return *PaintValue::OfType(type);
}

class PaintedTypesTest : public ::testing::Test {
protected:
    MapDocument Open(const std::vector<std::uint32_t>& types, int width, int height) {
        WriteBytes(dir.file("map.gat"), GatWithTypes(width, height, types));
        TTessvaleMap map;
        LoadMap(dir.file("map.gat"), map);
        return MapDocument(std::move(map));
    }
    std::vector<unsigned char> Saved(MapDocument& document, const std::string& name) {
        document.save(dir.file(name));
        return ReadBytes(dir.file(name));
    }

    TempDir dir;
};

// A tool paints only the known types, so no stroke can give a cell a state the map does not
// know.
TEST(PaintValueTest, OnlyTheTypesZeroToSixCanBePainted) {
    for (const std::uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        ASSERT_TRUE(PaintValue::OfType(type).has_value()) << type;
        EXPECT_EQ(PaintValue::OfType(type)->type(), type);
        EXPECT_EQ(PaintValue::OfType(type)->blocked(), type == 1);
    }
    for (const std::uint32_t type : {7u, 8u, 255u, 256u, 257u, 0x80000005u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(PaintValue::OfType(type).has_value()) << type;
    }
    EXPECT_EQ(PaintValue::Open(), *PaintValue::OfType(0));
    EXPECT_EQ(PaintValue::Wall(), *PaintValue::OfType(1));
}

// The whole map painted with each type: the file gets that lowest byte with the upper three
// kept, or exactly 1 for a wall; a cell left unpainted keeps all of its 20 bytes.
TEST_F(PaintedTypesTest, APaintedTypeIsSavedInTheLowestByteAndAWallAsExactlyOne) {
    for (std::uint8_t painted = 0; painted <= 6; ++painted) {
        SCOPED_TRACE(::testing::Message() << "painted " << int(painted));
        MapDocument document = Open(kTypes, kWidth, kHeight);
        // Picture row 0 is the map's top row (2): it stays unpainted.
        document.paintBlock(QRect(0, 1, kWidth, 2), ValueOf(painted));
        const std::vector<unsigned char> original = ReadBytes(dir.file("map.gat"));
        const std::vector<unsigned char> file = Saved(document, "painted.gat");
        ASSERT_EQ(file.size(), original.size());
        for (std::size_t cell = 0; cell < kTypes.size(); ++cell) {
            const std::uint32_t type = kTypes[cell];
            const bool unpainted = cell / kWidth == 2;
            const std::uint32_t expected = unpainted      ? type
                                           : painted == 1 ? 1u
                                                          : (type & ~0xFFu) | painted;
            EXPECT_EQ(TypeOfRecord(file, cell), expected) << "cell " << cell;
            EXPECT_EQ(std::memcmp(&file[14 + cell * 20], &original[14 + cell * 20], 16), 0)
                << "the values of cell " << cell << " are kept";
        }
        // Undo brings every type back, as the map was opened.
        document.undo();
        EXPECT_EQ(Saved(document, "undone.gat"), original);
    }
}

// Strokes of several types over each other, then every undo and redo: each state saves
// exactly as it did when it was reached. Some strokes paint their blocks in picture order,
// others go back over their own cells.
TEST_F(PaintedTypesTest, UndoAndRedoPutEveryTypeBackExactly) {
    std::vector<std::uint32_t> types;
    for (int i = 0; i < 9 * 7; ++i) {
        types.push_back(kTypes[std::size_t(i) % kTypes.size()]);
    }
    MapDocument document = Open(types, 9, 7);
    std::vector<std::vector<unsigned char>> states{Saved(document, "0.gat")};
    struct Block {
        QRect cells;
        std::uint8_t type;
    };
    const std::vector<std::vector<Block>> strokes = {
        {{QRect(0, 0, 5, 5), 3}},
        {{QRect(2, 2, 5, 5), 5}},
        {{QRect(1, 3, 8, 2), 1}, {QRect(0, 5, 3, 1), 4}, {QRect(4, 5, 3, 2), 2}},  // in order
        {{QRect(0, 0, 9, 7), 0}},
        {{QRect(0, 1, 3, 1), 6},
         {QRect(5, 1, 3, 1), 6},
         {QRect(2, 0, 4, 3), 1},  // back over
         {QRect(2, 1, 2, 1), 0},
         {QRect(6, 6, 3, 1), 5}},  // its cells
    };
    for (const auto& stroke : strokes) {
        document.beginStroke();
        for (const Block& block : stroke) {
            document.paintBlock(block.cells, ValueOf(block.type));
        }
        document.endStroke();
        states.push_back(Saved(document, std::to_string(states.size()) + ".gat"));
        EXPECT_NE(states.back(), states[states.size() - 2]);
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            document.undo();
            EXPECT_EQ(Saved(document, "undone.gat"), states[i - 1]) << "undo to " << i - 1;
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            document.redo();
            EXPECT_EQ(Saved(document, "redone.gat"), states[i]) << "redo to " << i;
        }
    }
}

// The counts and both views of the cells, against the map itself after every change.
TEST_F(PaintedTypesTest, TheCountsAndTheCellsFollowEveryStrokeUndoAndRedo) {
    MapDocument document = Open(kTypes, kWidth, kHeight);
    const auto expectAsTheMapSays = [&](const char* when) {
        SCOPED_TRACE(when);
        std::array<std::int64_t, kCellClassCount> counts{};
        for (int r = 0; r < kHeight; ++r) {
            const TTileRow row = document.map().tiles.row(std::size_t(kHeight - 1 - r));
            for (int c = 0; c < kWidth; ++c) {
                const TTile tile = row[std::size_t(c)];
                const std::uint8_t type = CellClassOf(SavedCellType(tile));
                ++counts[type];
                const std::uint8_t state = document.stateAt(QPoint(c, r));
                EXPECT_EQ(StateClass(state), type) << "the types view, cell " << c << "," << r;
                EXPECT_EQ(StateIsBarrier(state), tile.blocked)
                    << "the two-colour view, cell " << c << "," << r;
            }
        }
        EXPECT_EQ(document.typeCounts(), counts);
    };
    expectAsTheMapSays("opened");
    EXPECT_EQ(document.typeCounts()[kUnknownCellClass], 5) << "7, 255, 256 and two large ones";
    document.paintBlock(QRect(0, 0, 3, 2), ValueOf(3));
    expectAsTheMapSays("water painted");
    document.paintBlock(QRect(1, 1, 3, 2), PaintValue::Wall());
    expectAsTheMapSays("a wall painted over it");
    document.undo();
    expectAsTheMapSays("undone");
    document.redo();
    expectAsTheMapSays("redone");
    document.undo();
    document.undo();
    expectAsTheMapSays("all undone");
}

// The type a cell shows is the one it will be saved with, whatever was painted.
TEST_F(PaintedTypesTest, TheTypeOfACellIsTheOneItWillBeSavedWith) {
    MapDocument document = Open(kTypes, kWidth, kHeight);
    // Picture row 2 is the map's row 0: types 0, 1, 2, 3.
    EXPECT_EQ(document.typeAt(QPoint(3, 2)), 3u);
    EXPECT_EQ(document.typeAt(QPoint(2, 0)), 0x80000005u);
    EXPECT_EQ(document.valuesAt(QPoint(3, 2))[0], [] {
        const float value = 3.25f;  // as GatWithTypes numbers the cells
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }());
    document.paintBlock(QRect(2, 0, 2, 1), ValueOf(3));
    EXPECT_EQ(document.typeAt(QPoint(2, 0)), 0x80000003u);
    EXPECT_EQ(document.typeAt(QPoint(3, 0)), 0xC2200003u);
    EXPECT_EQ(StateClass(document.stateAt(QPoint(2, 0))), kUnknownCellClass)
        << "its upper bytes keep it unknown";
    document.paintBlock(QRect(2, 0, 1, 1), PaintValue::Wall());
    EXPECT_EQ(document.typeAt(QPoint(2, 0)), 1u);
    EXPECT_EQ(StateClass(document.stateAt(QPoint(2, 0))), 1);
}

// In the types view the region is the cells of the clicked cell's type: an unknown value
// is told apart from other unknown values, and still looks unknown once painted where its
// upper bytes are set. The fill reaches each cell once, ends, and is one step.
TEST_F(PaintedTypesTest, AFillInTheTypesViewTakesTheCellsOfTheClickedType) {
    std::vector<std::uint32_t> types(8 * 6, 0x80000005u);
    types[3] = 7;   // another unknown value
    types[20] = 1;  // a wall in the middle
    types[47] = 0x80000006u;
    MapDocument document = Open(types, 8, 6);
    FillTool fill(document);
    fill.setView(CellView::Types);
    document.beginStroke();
    fill.press(QPoint(0, 0), ValueOf(3), {});
    document.endStroke();
    EXPECT_EQ(document.history().steps(), 1u);
    const std::vector<unsigned char> file = Saved(document, "filled.gat");
    for (std::size_t cell = 0; cell < types.size(); ++cell) {
        const std::uint32_t expected = types[cell] == 0x80000005u ? 0x80000003u : types[cell];
        EXPECT_EQ(TypeOfRecord(file, cell), expected) << "cell " << cell;
    }
    // A region that has the value already is left alone.
    const std::size_t steps = document.history().steps();
    document.beginStroke();
    fill.press(QPoint(0, 0), ValueOf(3), {});  // the cell just filled, now 0x80000003
    document.endStroke();
    EXPECT_EQ(document.history().steps(), steps);
}

}  // namespace
}  // namespace tessvale::testing
