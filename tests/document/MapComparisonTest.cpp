// Two maps compared cell by cell: types, heights bit for bit, sizes, the changed regions, and
// the open map's comparison following its strokes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

#include "FileCallSeam.h"
#include "GatBytes.h"
#include "MapDocument.h"
#include "TempDir.h"
#include "compare/ComparedCells.h"
#include "compare/MapComparison.h"
#include "compare/OpenMapComparison.h"

namespace tessvale::testing {
namespace {

// A map from rows of the picture, top first: a digit is the cell's type.
TTessvaleMap MapOf(const std::vector<std::string>& picture, std::vector<GatCell> cells = {}) {
    const auto height = std::int32_t(picture.size());
    const auto width = std::int32_t(picture.empty() ? 0 : picture[0].size());
    if (cells.empty()) {
        cells.resize(std::size_t(width) * std::size_t(height));
    }
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            cells[std::size_t(y * width + x)].type =
                std::uint32_t(picture[std::size_t(height - 1 - y)][std::size_t(x)] - '0');
        }
    }
    const TempDir dir;
    WriteBytes(dir.file("m.gat"), GatBytes(width, height, cells));
    TTessvaleMap map;
    LoadMap(dir.file("m.gat"), map);
    return map;
}

TEST(MapComparisonTest, EqualMapsHaveNothingToList) {
    const TTessvaleMap map = MapOf({"0101", "1100"});
    const MapComparison comparison(map, MapOf({"0101", "1100"}));
    EXPECT_TRUE(comparison.equal());
    EXPECT_TRUE(comparison.sameSize());
    EXPECT_EQ(comparison.changedCells(), 0u);
    EXPECT_TRUE(comparison.regions().empty());
}

// x is the file column, y the file row: 0 at the bottom of the picture.
TEST(MapComparisonTest, OneChangedCellAtTheServersCoordinates) {
    const MapComparison comparison(MapOf({"000", "000", "000", "000"}),
                                   MapOf({"000", "005", "000", "000"}));
    ASSERT_EQ(comparison.changedCells(), 1u);
    const CellDifference cell = comparison.cell(0);
    EXPECT_EQ(cell.x, 2);
    EXPECT_EQ(cell.y, 2);
    EXPECT_EQ(cell.before, MaybeType(0));
    EXPECT_EQ(cell.after, MaybeType(5));
    EXPECT_EQ(cell.what, cellchange::kType);
    ASSERT_EQ(comparison.regions().size(), 1u);
    const ChangedRegion& region = comparison.regions()[0];
    EXPECT_EQ(region.cells, 1u);
    EXPECT_EQ(std::tie(region.x0, region.y0, region.x1, region.y1),
              std::tie(cell.x, cell.y, cell.x, cell.y));
    ASSERT_EQ(region.types.size(), 1u);
    EXPECT_EQ(region.types[0].cells, 1u);
    EXPECT_EQ(comparison.changeAt(2, 2), cellchange::kType);
    EXPECT_EQ(comparison.changeAt(2, 1), 0);
}

// Groups touch by their sides, not their corners; the largest first, its type pairs by count.
TEST(MapComparisonTest, RegionsAreFourConnectedAndLargestFirst) {
    const MapComparison comparison(MapOf({"00000", "00000", "00000", "00000"}),
                                   MapOf({"10000", "01000", "01300", "00003"}));
    EXPECT_EQ(comparison.changedCells(), 5u);
    ASSERT_EQ(comparison.regions().size(), 3u);
    const ChangedRegion& largest = comparison.regions()[0];
    EXPECT_EQ(largest.cells, 3u);
    EXPECT_EQ(std::tie(largest.x0, largest.y0, largest.x1, largest.y1),
              std::make_tuple(1, 1, 2, 2));
    ASSERT_EQ(largest.types.size(), 2u);
    EXPECT_EQ(largest.types[0].after, MaybeType(1));
    EXPECT_EQ(largest.types[0].cells, 2u);
    EXPECT_EQ(largest.types[1].after, MaybeType(3));
    // Two of one cell: the one whose cell comes first in the file, the lower one, first.
    EXPECT_EQ(comparison.regions()[1].y0, 0);
    EXPECT_EQ(comparison.regions()[2].y0, 3);
}

TEST(MapComparisonTest, HeightsAreComparedBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float otherNan = nan;
    std::uint32_t bits;
    std::memcpy(&bits, &otherNan, 4);
    bits |= 1;  // another payload: a NaN, but not the same bits
    std::memcpy(&otherNan, &bits, 4);
    const std::vector<GatCell> before = {
        {{nan, 0, 0, 0}, 0}, {{0, 0, 0, 0}, 0}, {{nan, 1, 2, 3}, 0}, {{0.0f, 0, 0, 0}, 0}};
    const std::vector<GatCell> after = {
        {{nan, 0, 0, 0}, 0}, {{0, 0, 0, 7}, 0}, {{otherNan, 1, 2, 3}, 0}, {{-0.0f, 0, 0, 0}, 0}};
    const MapComparison comparison(MapOf({"0000"}, before), MapOf({"0000"}, after));
    EXPECT_EQ(comparison.changeAt(0, 0), 0) << "the same NaN is equal";
    EXPECT_EQ(comparison.changeAt(1, 0), cellchange::kHeights);
    EXPECT_EQ(comparison.changeAt(2, 0), cellchange::kHeights);
    EXPECT_EQ(comparison.changeAt(3, 0), cellchange::kHeights) << "0 and -0 differ in bits";
    EXPECT_EQ(comparison.typeCells(), 0u);
    EXPECT_EQ(comparison.heightCells(), 3u);
    ASSERT_EQ(comparison.regions().size(), 1u);
    EXPECT_TRUE(comparison.regions()[0].types.empty());
    EXPECT_EQ(comparison.regions()[0].heightCells, 3u);
}

// The whole 32 bits of the type count, also above the lowest byte.
TEST(MapComparisonTest, TheWholeTypeCounts) {
    TTessvaleMap changed = MapOf({"0"});
    changed.tiles[0][0].cellType = 0x100;
    const MapComparison comparison(MapOf({"0"}), changed);
    EXPECT_EQ(comparison.changeAt(0, 0), cellchange::kType);
    EXPECT_EQ(comparison.cell(0).after, MaybeType(0x100));
}

// Over the part both have; every cell only one of them has differs, with no type on the
// other side.
TEST(MapComparisonTest, DifferentSizesCountTheRestAsChanged) {
    const MapComparison comparison(MapOf({"000", "000"}), MapOf({"00", "01", "00"}));
    EXPECT_FALSE(comparison.sameSize());
    EXPECT_EQ(comparison.width(), 3);
    EXPECT_EQ(comparison.height(), 3);
    // The changed cell (1, 1), column 2 of the old map's two rows, the new map's top row.
    EXPECT_EQ(comparison.changedCells(), 1u + 2u + 2u);
    EXPECT_EQ(comparison.changeAt(2, 0), cellchange::kType | cellchange::kHeights);
    EXPECT_EQ(comparison.cell(0).after, std::nullopt);
    EXPECT_EQ(comparison.cell(1).after, MaybeType(1));
    EXPECT_EQ(comparison.changeAt(2, 2), 0) << "in neither map";
    std::uint64_t cells = 0;
    for (const ChangedRegion& region : comparison.regions()) {
        cells += region.cells;
    }
    EXPECT_EQ(cells, comparison.changedCells());
}

// Another program may cut a map short while --diff reads it: what is compared is then what
// the loader makes of the file as it is now, and a failing read gives the loader's error.
TEST(MapComparisonTest, AFileCutWhileItIsReadIsTakenAsItIsNow) {
    struct HookRemoved {
        ~HookRemoved() { SetFileCallHookForTesting({}); }
    } removed;
    const TempDir dir;
    const std::string path = dir.file("m.gat");
    std::vector<GatCell> cells(6 * 5);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].values[0] = float(i);
        cells[i].type = std::uint32_t(i % 3);
    }
    const std::vector<unsigned char> whole = GatBytes(6, 5, cells);
    // Left as it was; cut within its eighth cell; cut within the header.
    for (const std::size_t left : {whole.size(), std::size_t(14 + 7 * 20 + 9), std::size_t(5)}) {
        SCOPED_TRACE(left);
        WriteBytes(path, whole);
        bool cut = false;
        SetFileCallHookForTesting([&](std::string_view call) {
            if (call == "read" && !cut) {
                cut = true;  // after the file was opened and its size taken
                std::filesystem::resize_file(path, left);
            }
            return 0;
        });
        const ComparedCells read = ReadMapCells(path);
        EXPECT_TRUE(cut);
        TTessvaleMap loaded;
        LoadMap(path, loaded);
        ASSERT_EQ(std::tie(read.width, read.height), std::tie(loaded.width, loaded.height));
        const std::size_t bytes = std::size_t(read.width) * std::size_t(read.height) * 20;
        EXPECT_TRUE(bytes == 0 ||
                    std::memcmp(read.cells.get(), loaded.tiles.cellBytes(), bytes) == 0);
    }

    WriteBytes(path, whole);
    SetFileCallHookForTesting([](std::string_view call) { return call == "read" ? EIO : 0; });
    try {
        ReadMapCells(path);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "I/O error 5");
    }
}

// The open map as painted now: a cell painted back to the other map's type stops differing.
TEST(OpenMapComparisonTest, FollowsPaintingAndUndo) {
    MapDocument document(MapOf({"000", "000"}));
    OpenMapComparison comparison(document, MapOf({"010", "000"}));
    EXPECT_EQ(comparison.changedCells(), 1u);
    EXPECT_EQ(comparison.changeAt(QPoint(1, 0)), cellchange::kType);

    document.paintBlock(QRect(1, 0, 1, 1), PaintValue::Wall());
    comparison.update(QRect(1, 0, 1, 1));
    EXPECT_EQ(comparison.changedCells(), 0u);
    EXPECT_TRUE(comparison.regions().empty());

    document.paintBlock(QRect(0, 1, 2, 1), PaintValue::Wall());
    comparison.update(QRect(0, 1, 2, 1));
    EXPECT_EQ(comparison.changedCells(), 2u);
    ASSERT_EQ(comparison.regions().size(), 1u);
    EXPECT_EQ(comparison.regions()[0], QRect(0, 1, 2, 1));

    document.undo();
    comparison.update(QRect(0, 1, 2, 1));
    EXPECT_EQ(comparison.changedCells(), 0u);
}

TEST(OpenMapComparisonTest, CellsTheOtherMapLacksDiffer) {
    MapDocument document(MapOf({"00", "00"}));
    const OpenMapComparison comparison(document, MapOf({"0", "0", "0"}));
    EXPECT_EQ(comparison.changeAt(QPoint(1, 1)), cellchange::kType | cellchange::kHeights);
    EXPECT_EQ(comparison.changeAt(QPoint(0, 1)), 0);
    // The open map's two cells of column 1, and the other map's top cell.
    EXPECT_EQ(comparison.changedCells(), 3u);
}

}  // namespace
}  // namespace tessvale::testing
