// The map's picture: every cell a zoom x zoom square, map row height - 1 on top.

#include "MapPicture.h"

#include <gtest/gtest.h>

#include <random>

namespace tessvale {
namespace {

constexpr TColor kOpen = 0xFFFFFF, kBarrier = 0x646464;

PictureCells RandomCells(std::size_t count, unsigned seed) {
    PictureCells cells(count);
    std::mt19937 random(seed);
    for (auto& cell : cells) {
        cell = random() % 3 == 0 ? 1 : 0;
    }
    return cells;
}

// What every drawer must give for one row at zoom 1.
std::vector<QRgb> ExpectedRow(const PictureCells& cells, QRgb open, QRgb barrier) {
    std::vector<QRgb> row;
    for (std::uint8_t cell : cells) {
        row.push_back(cell ? barrier : open);
    }
    return row;
}

// Each drawer the processor has, on the same rows: every width up to several vector steps,
// and colour pairs that differ in every bit or in one.
TEST(MapPicture, EveryRowDrawerGivesTheSamePixels) {
    std::vector<std::pair<const char*, DrawRowFunction>> drawers = {{"portable", DrawRowPortable}};
    if (DrawRowFunction avx2 = DrawRowAvx2IfSupported()) {
        drawers.emplace_back("avx2", avx2);
    } else {
        std::cout << "this processor has no AVX2; only the portable drawer runs\n";
    }
    const std::pair<QRgb, QRgb> colours[] = {
        {0xFFFFFFFFu, 0xFF646464u}, {0xFF000000u, 0xFFFFFFFFu}, {0xFF123456u, 0xFF123457u}};
    for (int width = 0; width <= 70; ++width) {
        const PictureCells cells = RandomCells(std::size_t(width), unsigned(width));
        for (const auto& [open, barrier] : colours) {
            const std::vector<QRgb> expected = ExpectedRow(cells, open, barrier);
            for (const auto& [name, draw] : drawers) {
                std::vector<QRgb> line(std::size_t(width) + 1, 0xDEADBEEFu);
                draw(cells.data(), width, open, barrier, line.data());
                EXPECT_EQ(std::vector<QRgb>(line.begin(), line.end() - 1), expected)
                    << name << ", width " << width;
                EXPECT_EQ(line.back(), 0xDEADBEEFu) << name << " wrote past the row";
            }
        }
    }
}

TEST(MapPicture, CellsAreSquaresWithTheTopMapRowOnTop) {
    TTessvaleMap map;
    map.width = 3;
    map.height = 2;
    map.tiles = TTileset(3, 2);
    map.tiles[0][0].blocked = true;  // bottom left
    map.tiles[2][1].blocked = true;  // top right
    const PictureCells cells = PictureCellsOf(map);
    EXPECT_EQ(cells, (PictureCells{0, 0, 1, 1, 0, 0}));
    for (int zoom = 1; zoom <= 5; ++zoom) {
        const QImage picture = RenderPicture(cells.data(), 3, 2, zoom, kOpen, kBarrier);
        ASSERT_EQ(picture.size(), QSize(3 * zoom, 2 * zoom));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool barrier = cells[std::size_t(y / zoom * 3 + x / zoom)] != 0;
                EXPECT_EQ(picture.pixel(x, y), ToQRgb(barrier ? kBarrier : kOpen))
                    << "zoom " << zoom << " at " << x << "," << y;
            }
        }
    }
}

// Redrawing part of the picture gives what a whole render gives there, and nothing else.
TEST(MapPicture, ARectangleOfCellsIsDrawnAloneAndAsTheWholePictureWould) {
    const int width = 37, height = 23;
    PictureCells cells = RandomCells(std::size_t(width * height), 5);
    for (int zoom : {1, 2, 5}) {
        QImage picture = RenderPicture(cells.data(), width, height, zoom, kOpen, kBarrier);
        const QImage before = picture.copy();
        for (auto& cell : cells) {
            cell ^= 1;
        }
        const QRect part(3, 4, 29, 7);
        DrawCellRect(cells.data(), width, zoom, kOpen, kBarrier, part, picture);
        const QImage whole = RenderPicture(cells.data(), width, height, zoom, kOpen, kBarrier);
        const QRect pixels(part.topLeft() * zoom, part.size() * zoom);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QImage& expected = pixels.contains(x, y) ? whole : before;
                ASSERT_EQ(picture.pixel(x, y), expected.pixel(x, y))
                    << "zoom " << zoom << " at " << x << "," << y;
            }
        }
    }
}

TEST(MapPicture, PicturesTooLargeForAnImageAreRefusedBeforeAllocating) {
    EXPECT_THROW(NewPicture(std::int64_t(1) << 31, 1), EOutOfMemory);
    EXPECT_THROW(NewPicture(2, std::int64_t(5) * 0x7FFFFFFF), EOutOfMemory);
    EXPECT_TRUE(RenderPicture(nullptr, 0, 0x7FFFFFFF, 5, kOpen, kBarrier).isNull());
}

}  // namespace
}  // namespace tessvale
