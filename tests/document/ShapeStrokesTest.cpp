// Shape tools on a document of a million cells: a fill of one region that covers the whole
// map needs no deep call stack, and a large stroke over even ground keeps a small step.

#include <gtest/gtest.h>

#include "MapDocument.h"
#include "tools/FillTool.h"
#include "tools/RectangleTool.h"

namespace tessvale::testing {
namespace {

constexpr int kSide = 1024;

MapDocument OpenGround() {
    TTessvaleMap map;
    map.name = "large.gat";
    map.width = kSide;
    map.height = kSide;
    map.tiles = TTileset(kSide, kSide);
    return MapDocument(std::move(map));
}

std::size_t BarrierCells(const MapDocument& document) {
    std::size_t count = 0;
    const StateRows rows = document.rows();
    for (int r = 0; r < rows.height; ++r) {
        for (int c = 0; c < rows.width; ++c) {
            count += StateIsBarrier(rows.row(r)[c]) ? 1 : 0;
        }
    }
    return count;
}

TEST(ShapeStrokesTest, AFillOfOneRegionOverTheWholeMapIsOneSmallStep) {
    MapDocument document = OpenGround();
    FillTool fill(document);
    document.beginStroke();
    fill.press(QPoint(kSide / 2, kSide / 3), PaintValue::Wall(), {});
    document.endStroke();
    EXPECT_EQ(BarrierCells(document), std::size_t(kSide) * kSide);
    ASSERT_EQ(document.history().steps(), 1u);
    EXPECT_LE(double(document.history().bytes()) / (double(kSide) * kSide), 0.1);
    document.undo();
    EXPECT_EQ(BarrierCells(document), 0u);
    EXPECT_FALSE(document.hasUnsavedChanges());
}

// Walls every 64 cells, as rooms are drawn: a rectangle over all of them.
TEST(ShapeStrokesTest, ARectangleOverRoomsKeepsLessThanATenthOfAByteACell) {
    MapDocument document = OpenGround();
    document.beginStroke();
    for (int i = 0; i < kSide; i += 64) {
        document.paintBlock(QRect(i, 0, 1, kSide), PaintValue::Wall());
        document.paintBlock(QRect(0, i, kSide, 1), PaintValue::Wall());
    }
    document.endStroke();
    const std::size_t walls = document.history().bytes();
    RectangleTool rectangle(document);
    document.beginStroke();
    rectangle.press(QPoint(-5, -5), PaintValue::Wall(), {});
    rectangle.release(QPoint(kSide + 5, kSide + 5));
    document.endStroke();
    EXPECT_EQ(BarrierCells(document), std::size_t(kSide) * kSide);
    EXPECT_LE(double(document.history().bytes() - walls) / (double(kSide) * kSide), 0.1);
    document.undo();
    EXPECT_EQ(BarrierCells(document), std::size_t(kSide / 64) * (2 * kSide - kSide / 64));
}

}  // namespace
}  // namespace tessvale::testing
