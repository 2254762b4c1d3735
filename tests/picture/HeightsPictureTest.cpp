// The heights view's picture: the hillshade lit from the upper left, the ramp from low to high
// ground over the range of the heights, flat maps, cells without a height, and the states drawn
// over the ground at every zoom by every drawer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "CellTypeColours.h"
#include "HeightMaps.h"
#include "HeightShading.h"
#include "HeightsPicture.h"

namespace tessvale::testing {
namespace {

HeightShading ShadingOf(int width, int height, const std::vector<GatCell>& cells) {
    const std::vector<unsigned char> bytes = CellBytes(width, height, cells);
    return HeightShading(bytes.data(), width, height);
}

// Corner k of the cell in column x of picture row r: top left, top right, bottom left, bottom
// right.
QRgb Corner(const HeightShading& shading, int r, int x, int k) {
    return k < 2 ? shading.upperCorners(r)[2 * x + k] : shading.lowerCorners(r)[2 * x + k - 2];
}

TEST(HeightsPictureTest, SlopesFacingTheUpperLeftAreLit) {
    const double flat = HillShade(0, 0);
    EXPECT_NEAR(flat, std::sqrt(0.5), 1e-12);
    // east, south: how much the ground rises a cell to the right and down the picture.
    const struct {
        double east, south;
        bool lighter;
    } slopes[] = {{1, 0, true}, {0, 1, true}, {-1, 0, false}, {0, -1, false}, {-3, -3, false}};
    for (const auto& s : slopes) {
        SCOPED_TRACE(::testing::Message() << s.east << ", " << s.south);
        EXPECT_EQ(HillShade(s.east, s.south) > flat, s.lighter);
    }
    EXPECT_NEAR(HillShade(std::sqrt(0.5), std::sqrt(0.5)), 1.0, 1e-12);  // facing the light
    EXPECT_EQ(HillShade(-100, -100), 0.0);
}

// Ground rising one way is lit or shaded as the light falls; its mirror image, rising the
// other way, takes the same ramp colours, cell for cell, so only the light tells them apart.
TEST(HeightsPictureTest, ARampIsLighterOrDarkerAlongItsSlopeAsTheLightSays) {
    constexpr int kWidth = 16, kHeight = 10;
    const struct {
        const char* name;
        float perColumn, perRow;
        bool lit;
    } ramps[] = {
        // Smaller values are higher ground: values falling to the east rise toward it.
        {"rising to the east", -2, 0, true},
        {"rising to the west", 2, 0, false},
        {"rising down the picture", 0, 2, true},
        {"rising up the picture", 0, -2, false},
    };
    for (const auto& ramp : ramps) {
        SCOPED_TRACE(ramp.name);
        const HeightShading shading =
            ShadingOf(kWidth, kHeight, PlaneCells(kWidth, kHeight, ramp.perColumn, ramp.perRow));
        const HeightShading mirror =
            ShadingOf(kWidth, kHeight,
                      PlaneCells(kWidth, kHeight, -ramp.perColumn, -ramp.perRow,
                                 ramp.perColumn * kWidth + ramp.perRow * kHeight));
        for (int r = 1; r + 1 < kHeight; ++r) {
            for (int x = 1; x + 1 < kWidth; ++x) {
                const bool alongX = ramp.perRow == 0;
                const QRgb here = shading.row(r)[x];
                const QRgb there =
                    alongX ? mirror.row(r)[kWidth - 1 - x] : mirror.row(kHeight - 1 - r)[x];
                EXPECT_EQ(qGray(here) > qGray(there), ramp.lit) << x << "," << r;
            }
        }
    }
}

// Two level terraces: away from the step each is flat ground, in the colour of its end of the
// ramp: the higher (smaller values) at the high end.
TEST(HeightsPictureTest, HigherGroundTakesTheRampsHighEnd) {
    constexpr int kWidth = 12, kHeight = 6;
    std::vector<GatCell> cells = PlaneCells(kWidth, kHeight, 0, 0, 0.0f);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kWidth / 2; x < kWidth; ++x) {
            for (float& value : cells[std::size_t(y * kWidth + x)].values) {
                value = -10;
            }
        }
    }
    const HeightShading shading = ShadingOf(kWidth, kHeight, cells);
    EXPECT_EQ(shading.highest(), -10.0f);
    EXPECT_EQ(shading.lowest(), 0.0f);
    EXPECT_NE(FlatGroundColour(0), FlatGroundColour(1));
    for (int r = 0; r < kHeight; ++r) {
        EXPECT_EQ(shading.row(r)[1], FlatGroundColour(0)) << r;
        EXPECT_EQ(shading.row(r)[kWidth - 2], FlatGroundColour(1)) << r;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Corner(shading, r, 1, k), FlatGroundColour(0));
            EXPECT_EQ(Corner(shading, r, kWidth - 2, k), FlatGroundColour(1));
        }
    }
}

TEST(HeightsPictureTest, AFlatMapIsOneShade) {
    for (const float level : {0.0f, -7.5f, 1e6f}) {
        SCOPED_TRACE(level);
        const HeightShading shading = ShadingOf(9, 7, PlaneCells(9, 7, 0, 0, level));
        EXPECT_TRUE(shading.hasHeights());
        EXPECT_EQ(shading.highest(), level);
        EXPECT_EQ(shading.lowest(), level);
        EXPECT_EQ(shading.noHeightCells(), 0);
        for (int r = 0; r < 7; ++r) {
            for (int x = 0; x < 9; ++x) {
                EXPECT_EQ(shading.row(r)[x], FlatGroundColour(0.5));
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(Corner(shading, r, x, k), FlatGroundColour(0.5));
                }
            }
        }
    }
}

// NaN and the infinities mark a cell as having no height; one deep hole among 400 cells is
// past the 99th percentile. Neither moves the range of the rest, which is flat here.
TEST(HeightsPictureTest, CellsWithoutAHeightAreGreyAndLeaveTheRangeAlone) {
    constexpr int kSide = 20;
    std::vector<GatCell> cells = PlaneCells(kSide, kSide, 0, 0);
    const float damaged[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 3; ++i) {
        cells[std::size_t(i * 7)].values[std::size_t(i)] = damaged[i];
    }
    for (float& value : cells[std::size_t(10 * kSide + 10)].values) {
        value = 1e6f;  // the hole
    }
    const HeightShading shading = ShadingOf(kSide, kSide, cells);
    EXPECT_EQ(shading.noHeightCells(), 3);
    EXPECT_EQ(shading.highest(), 0.0f);
    EXPECT_EQ(shading.lowest(), 0.0f);
    for (int i = 0; i < 3; ++i) {
        const int r = kSide - 1;  // file row 0 is the picture's bottom row
        EXPECT_EQ(shading.row(r)[i * 7], kNoHeightColour) << i;
        EXPECT_EQ(Corner(shading, r, i * 7, 3), kNoHeightColour) << i;
        // Its neighbours count it as level with them.
        EXPECT_EQ(shading.row(r)[i * 7 + 1], FlatGroundColour(0.5)) << i;
    }
    EXPECT_EQ(shading.row(0)[0], FlatGroundColour(0.5));
    EXPECT_NE(shading.row(kSide - 1 - 10)[10], kNoHeightColour);  // the hole has a height

    EXPECT_TRUE(std::isnan(MeanHeight({0, 0, 0x7FC00000u, 0})));
    EXPECT_TRUE(std::isnan(MeanHeight({0x7F800000u, 0, 0, 0})));
    EXPECT_EQ(MeanHeight({0x3F800000u, 0x40000000u, 0, 0x40400000u}), 1.5);  // 1, 2, 0, 3
}

TEST(HeightsPictureTest, AMapWithoutFiniteHeightsHasNoRange) {
    std::vector<GatCell> cells = PlaneCells(3, 2, 0, 0);
    for (GatCell& cell : cells) {
        cell.values[0] = std::numeric_limits<float>::quiet_NaN();
    }
    const HeightShading shading = ShadingOf(3, 2, cells);
    EXPECT_FALSE(shading.hasHeights());
    EXPECT_EQ(shading.noHeightCells(), 6);
    EXPECT_EQ(shading.row(1)[2], kNoHeightColour);
}

// Walls in the barrier colour over about 60 % of the ground, water and cliffs in their types
// colours over about 40 %, every other class the ground itself; painted states alike.
// A shading worked out again for other cells, in the blocks of an earlier one, is the one a
// new shading gives: over maps of other sizes, with and without the corners, with cells
// without a height, and past the size where the range is taken from a sample.
TEST(HeightsPictureTest, AShadingWorkedAgainIsThatOfItsNewCells) {
    std::mt19937 random(7);
    const auto noisy = [&random](int width, int height, bool holes) {
        std::vector<GatCell> cells = PlaneCells(width, height, 0.5f, -0.25f);
        for (GatCell& cell : cells) {
            for (float& value : cell.values) {
                value += float(random() % 100) / 10.0f;
            }
            if (holes && random() % 13 == 0) {
                cell.values[random() % 4] = std::numeric_limits<float>::quiet_NaN();
            }
        }
        return cells;
    };
    const struct {
        int width, height;
        bool holes;
        HeightShading::Corners corners;
    } maps[] = {
        {37, 23, true, HeightShading::Corners::Made},
        {150, 130, false, HeightShading::Corners::Left},
        {150, 130, true, HeightShading::Corners::Made},
        {9, 1, false, HeightShading::Corners::Left},
        {1, 5, true, HeightShading::Corners::Made},
    };
    HeightShading reused;
    for (const auto& m : maps) {
        SCOPED_TRACE(::testing::Message() << m.width << " x " << m.height);
        const std::vector<unsigned char> bytes =
            CellBytes(m.width, m.height, noisy(m.width, m.height, m.holes));
        reused.shade(bytes.data(), m.width, m.height, m.corners);
        const HeightShading fresh(bytes.data(), m.width, m.height, m.corners);
        EXPECT_EQ(reused.highest(), fresh.highest());
        EXPECT_EQ(reused.lowest(), fresh.lowest());
        EXPECT_EQ(reused.noHeightCells(), fresh.noHeightCells());
        ASSERT_EQ(reused.hasCorners(), m.corners == HeightShading::Corners::Made);
        for (int r = 0; r < m.height; ++r) {
            EXPECT_TRUE(std::equal(fresh.row(r), fresh.row(r) + m.width, reused.row(r)));
            if (reused.hasCorners()) {
                EXPECT_TRUE(std::equal(fresh.upperCorners(r), fresh.upperCorners(r) + 4 * m.width,
                                       reused.upperCorners(r)));
            }
        }
    }
}

TEST(HeightsPictureTest, WallsWaterAndCliffsCoverTheGround) {
    const TColor open = 0x00FFFF, barrier = 0x204060;  // 0x00BBGGRR
    const HeightsCover cover = HeightsCoverOf(open, barrier);
    const QRgb ground = qRgb(200, 120, 40);
    const struct {
        std::uint8_t cellClass;
        double amount;
    } classes[] = {{0, 0}, {1, 0.6}, {2, 0}, {3, 0.4}, {4, 0}, {5, 0.4}, {6, 0}, {7, 0}};
    for (const auto& c : classes) {
        const QRgb colour = CellClassColour(c.cellClass, open, barrier);
        for (const std::uint8_t high : {0x00, 0x08, 0x58, 0xF8}) {
            SCOPED_TRACE(::testing::Message()
                         << "class " << int(c.cellClass) << " bits " << int(high));
            const QRgb shown = CoveredPixel(ground, std::uint8_t(c.cellClass | high), cover);
            const auto expect = [&](int from, int to) { return from + (to - from) * c.amount; };
            EXPECT_NEAR(qRed(shown), expect(qRed(ground), qRed(colour)), 1.0);
            EXPECT_NEAR(qGreen(shown), expect(qGreen(ground), qGreen(colour)), 1.0);
            EXPECT_NEAR(qBlue(shown), expect(qBlue(ground), qBlue(colour)), 1.0);
            EXPECT_EQ(qAlpha(shown), 255);
            if (c.amount == 0) {
                EXPECT_EQ(shown, ground);
            }
        }
    }
}

TEST(HeightsPictureTest, EveryDrawerDrawsTheSameRow) {
    const HeightsCover cover = HeightsCoverOf(0xFFFFFF, 0x646464);
    std::mt19937 random(27);
    std::vector<std::uint8_t> states(67);
    std::vector<QRgb> ground(67);
    for (std::size_t i = 0; i < states.size(); ++i) {
        states[i] = std::uint8_t(random());
        ground[i] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    const HeightsRowFunction avx2 = DrawHeightsRowAvx2IfSupported();
    if (avx2 == nullptr) {
        GTEST_SKIP() << "no AVX2 drawer here";
    }
    for (int width = 0; width <= 67; ++width) {
        std::vector<QRgb> portable(std::size_t(width) + 1, 1), vector(std::size_t(width) + 1, 1);
        DrawHeightsRowPortable(states.data(), ground.data(), width, cover, portable.data());
        avx2(states.data(), ground.data(), width, cover, vector.data(), states.data());
        EXPECT_EQ(portable, vector) << width;
    }
}

// At zoom 3 and above each quarter of a cell shows its corner; a rectangle drawn again is
// what the whole picture has there.
TEST(HeightsPictureTest, ThePictureShowsCellsAndTheirCornersAtEveryZoom) {
    constexpr int kWidth = 11, kHeight = 5;
    const HeightShading shading = ShadingOf(kWidth, kHeight, PlaneCells(kWidth, kHeight, -1.5f, 2));
    std::vector<std::uint8_t> states(kWidth * kHeight);
    for (std::size_t i = 0; i < states.size(); ++i) {
        states[i] = std::uint8_t(i * 37 % 256);
    }
    const StateRows rows = StateRows::OfPictureOrder(states.data(), kWidth, kHeight);
    const HeightsCover cover = HeightsCoverOf(0xFFFFFF, 0x646464);
    for (const int zoom : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(zoom);
        const QImage picture = RenderHeightsPicture(rows, shading, zoom, cover);
        ASSERT_EQ(picture.size(), QSize(kWidth * zoom, kHeight * zoom));
        const int half = zoom / 2;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int c = x / zoom, r = y / zoom;
                QRgb ground = shading.row(r)[c];
                if (zoom >= 3) {
                    const int corner = (y % zoom < half ? 0 : 2) + (x % zoom < half ? 0 : 1);
                    ground = Corner(shading, r, c, corner);
                }
                ASSERT_EQ(picture.pixel(x, y), CoveredPixel(ground, rows.row(r)[c], cover))
                    << x << "," << y;
            }
        }
        QImage redrawn = picture.copy();
        redrawn.fill(0);
        DrawHeightsRect(rows, shading, zoom, cover, QRect(0, 0, kWidth, kHeight), redrawn);
        QImage part = redrawn.copy();
        part.fill(0);
        const QRect cells(3, 1, 5, 3);
        DrawHeightsRect(rows, shading, zoom, cover, cells, part);
        EXPECT_EQ(redrawn, picture);
        EXPECT_EQ(part.copy(QRect(cells.topLeft() * zoom, cells.size() * zoom)),
                  picture.copy(QRect(cells.topLeft() * zoom, cells.size() * zoom)));
    }
}

}  // namespace
}  // namespace tessvale::testing
