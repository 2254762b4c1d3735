// The selection's bits across word edges, and a large paste and move on a document of a
// million cells: one step each, whose history stays under a byte a changed cell.

#include <gtest/gtest.h>

#include "CellClip.h"
#include "MapDocument.h"
#include "Selection.h"
#include "tools/RegionFlood.h"

namespace tessvale::testing {
namespace {

// Checks the Selection's cell set on a 130-column map, and how PlaceClip writes a CellClip into a
// MapDocument. It checks that a million-cell paste and a move each add one history step, and the
// JoinedCells and SameCells searches. Ground builds a named document with one type in every cell;
// each test then works through that document and its selection only.
MapDocument Ground(int width, int height, std::uint32_t type = 0) {
    TTessvaleMap map;
    map.name = "ground.gat";
    map.width = width;
    map.height = height;
    map.tiles = TTileset(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            map.tiles[std::size_t(x)][std::size_t(y)].cellType = type;
        }
    }
    return MapDocument(std::move(map));
}

TEST(SelectionModelTest, RectanglesCombineAndMoveAcrossWordEdgesAndOffTheMap) {
    // Combining clips to the map. Adding columns 120 to 159 adds only 120 to 129, 10x5 = 50.
    // Intersecting with columns 0 to 124 keeps the first 20 and columns 120 to 124, 25.
    // Subtracting those 25 leaves the first rectangle.
    Selection s(130, 5);
    s.combine(QRect(60, 1, 10, 2), Selection::Combine::Replace);
    EXPECT_EQ(s.bounds(), QRect(60, 1, 10, 2));
    EXPECT_EQ(s.count(), 20u);
    s.combine(QRect(120, 0, 40, 5), Selection::Combine::Add);  // clipped to the map
    EXPECT_EQ(s.bounds(), QRect(60, 0, 70, 5));
    EXPECT_EQ(s.count(), 20u + 50u);
    s.combine(QRect(0, 0, 125, 5), Selection::Combine::Intersect);
    EXPECT_EQ(s.count(), 20u + 25u);
    s.combine(QRect(120, 0, 5, 5), Selection::Combine::Subtract);
    EXPECT_EQ(s.bounds(), QRect(60, 1, 10, 2));
    s.translate(QPoint(65, 3));  // columns 125 to 134, rows 4 and 5: half stays
    EXPECT_EQ(s.bounds(), QRect(125, 4, 5, 1));
    EXPECT_TRUE(s.contains(QPoint(129, 4)));
    s.selectAll();
    EXPECT_EQ(s.count(), 650u) << "no bits past the last column";
    s.clear();
    EXPECT_TRUE(s.empty());
}

TEST(SelectionModelTest, APlacedCellTakesTheLowestByteAndKeepsItsUpperBytes) {
    MapDocument document = Ground(4, 1, 0x0300);
    CellClip clip(4, 1);
    clip.set(0, 0, 5);
    clip.set(1, 0, 0x12340001);  // a wall: exactly 1
    clip.set(2, 0, 200);         // no tool paints it: the cell stays
    PlaceClip(document, clip, QPoint(0, 0));
    EXPECT_EQ(document.typeAt(QPoint(0, 0)), 0x0305u);
    EXPECT_EQ(document.typeAt(QPoint(1, 0)), 1u);
    EXPECT_EQ(document.typeAt(QPoint(2, 0)), 0x0300u);
    EXPECT_EQ(document.typeAt(QPoint(3, 0)), 0x0300u) << "not part of the copy";
    // The whole placement, the unchanged cells included, is one history step.
    EXPECT_EQ(document.history().steps(), 1u);
}

TEST(SelectionModelTest, ALargePasteAndMoveAreOneStepUnderAByteACell) {
    constexpr int kSide = 1024;
    MapDocument document = Ground(kSide, kSide);
    // A chequer of walls in the top-left quarter, copied to the bottom right.
    CellClip clip(kSide / 2, kSide / 2);
    for (int r = 0; r < kSide / 2; ++r) {
        for (int c = 0; c < kSide / 2; ++c) {
            // 8x8 squares alternate between wall (1) and ground (0). The ground squares already
            // match the target, so only the walls change: 512*512/2 = 131072 cells.
            clip.set(c, r, (r / 8 + c / 8) % 2);
        }
    }
    PlaceClip(document, clip, QPoint(kSide / 2, kSide / 2));
    ASSERT_EQ(document.history().steps(), 1u);
    const std::uint64_t changed = std::uint64_t(kSide / 2) * (kSide / 2) / 2;
    EXPECT_EQ(document.typeCounts()[1], std::int64_t(changed));
    EXPECT_LT(document.history().bytes(), changed);

    document.selection().combine(QRect(kSide / 2, kSide / 2, kSide / 2, kSide / 2),
                                 Selection::Combine::Replace);
    const std::size_t before = document.history().bytes();
    // The wall count stays the same, so the walls leave the bottom right as they land at the top
    // left. (8,0) lies in the first wall square, and the move may take up to two bytes per changed
    // cell.
    MoveSelectedCells(document, QPoint(-kSide / 2, -kSide / 2), false);
    EXPECT_EQ(document.history().steps(), 2u);
    EXPECT_EQ(document.typeCounts()[1], std::int64_t(changed));
    EXPECT_EQ(document.typeAt(QPoint(0, 0)), 0u);
    EXPECT_EQ(document.typeAt(QPoint(8, 0)), 1u);
    EXPECT_EQ(document.selection().bounds(), QRect(0, 0, kSide / 2, kSide / 2));
    EXPECT_LT(document.history().bytes() - before, 2 * changed);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.typeAt(QPoint(kSide / 2 + 8, kSide / 2)), 1u);
    // Undo brings back the wall square at (520,512) and clears (8,0).
    EXPECT_EQ(document.typeAt(QPoint(8, 0)), 0u);
}

TEST(SelectionModelTest, TheWandFindsTheJoinedRegionAndSameCellsFindEveryOne) {
    MapDocument document = Ground(200, 3);
    // A wall down column 100 splits the open ground in two.
    document.paintBlock(QRect(100, 0, 1, 3), PaintValue::Wall());
    Selection found;
    // From (150,1) under Barriers, JoinedCells stops at the wall column: columns 101 to 199, 297
    // cells. SameCells takes every cell like the start on both sides, 597. A within selection
    // limits the search to row 1.
    JoinedCells(document, QPoint(150, 1), CellView::Barriers, nullptr, found);
    EXPECT_EQ(found.bounds(), QRect(101, 0, 99, 3));
    EXPECT_EQ(found.count(), 99u * 3u);
    SameCells(document, QPoint(150, 1), CellView::Barriers, nullptr, found);
    EXPECT_EQ(found.count(), 199u * 3u);
    Selection within(200, 3);
    within.combine(QRect(0, 1, 200, 1), Selection::Combine::Replace);
    JoinedCells(document, QPoint(150, 1), CellView::Barriers, &within, found);
    EXPECT_EQ(found.bounds(), QRect(101, 1, 99, 1));
}

}  // namespace
}  // namespace tessvale::testing
