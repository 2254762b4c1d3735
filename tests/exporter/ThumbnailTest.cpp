// The thumbnails file managers ask for: their size, and each pixel the class most of its cells
// have, against a plain count over the map as the editor reads it.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "GatBytes.h"
#include "RunProgram.h"
#include "StateColours.h"
#include "TempDir.h"
#include "Thumbnail.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Rooms of one type in a field of another, with a few stray cells: the blocks of a pixel are
// mostly of one class, but not all.
Bytes Rooms(std::int32_t width, std::int32_t height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t type = (x / 7 + y / 5) % 3 == 0 ? 1 : (x / 11) % 4 == 2 ? 3 : 0;
            if (random() % 9 == 0) {
                type = random() % 2 == 0 ? 5 : 0x105;
            }
            types[std::size_t(y) * std::size_t(width) + std::size_t(x)] = type;
        }
    }
    return GatWithTypes(width, height, types);
}

// The same thumbnail by a plain count over every cell of the editor's reading.
ThumbnailStates Counted(const std::string& path, int size) {
    TTessvaleMap map;
    LoadMap(path, map);
    const StateRows rows = StateRowsOf(map);
    const int longer = std::max(rows.width, rows.height);
    const int block = (longer + size - 1) / size;
    ThumbnailStates result;
    result.zoom = block > 1 ? 1 : std::clamp(size / longer, 1, 16);
    result.width = (rows.width + block - 1) / block;
    result.height = (rows.height + block - 1) / block;
    for (int py = 0; py < result.height; ++py) {
        for (int px = 0; px < result.width; ++px) {
            std::array<std::uint64_t, 8> count{};
            for (int r = py * block; r < std::min(rows.height, (py + 1) * block); ++r) {
                for (int c = px * block; c < std::min(rows.width, (px + 1) * block); ++c) {
                    ++count[StateClass(rows.row(r)[c])];
                }
            }
            result.states.push_back(
                std::uint8_t(std::max_element(count.begin(), count.end()) - count.begin()));
        }
    }
    return result;
}

TEST(ThumbnailTest, EachPixelIsTheClassMostOfItsCellsHave) {
    const TempDir dir;
    const struct {
        std::int32_t width, height;
        int size;
        std::size_t cutTo;  // bytes kept of the file; 0 keeps all
    } cases[] = {
        {40, 30, 128, 0},                      // 3 pixels a cell
        {128, 96, 128, 0},                     // a pixel a cell
        {300, 200, 128, 0},                    // 3 x 3 cells a pixel, the last ones cut by the edge
        {257, 1000, 256, 0},                   // 4 x 4
        {500, 333, 100, 0},                    // 5 x 5
        {300, 200, 128, 14 + 20 * 20000 + 9},  // a short file: the rest made up
        {300, 200, 64, 14 + 20 * 300 * 7},     // one that ends at a row's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << " x " << c.height << " at " << c.size << ", cut to " << c.cutTo);
        Bytes bytes = Rooms(c.width, c.height, unsigned(c.width));
        if (c.cutTo > 0) {
            bytes.resize(c.cutTo);
        }
        WriteBytes(dir.file("map.gat"), bytes);
        const ThumbnailStates made = ThumbnailOf(dir.file("map.gat"), c.size);
        const ThumbnailStates counted = Counted(dir.file("map.gat"), c.size);
        EXPECT_EQ(made.width, counted.width);
        EXPECT_EQ(made.height, counted.height);
        EXPECT_EQ(made.zoom, counted.zoom);
        EXPECT_LE(std::max(made.width, made.height) * made.zoom, c.size);
        EXPECT_EQ(made.states, counted.states);
    }
}

// 14 bytes that claim ten thousand million cells: read as 14 bytes, every pixel made up.
TEST(ThumbnailTest, AHeadersClaimCostsNothing) {
    const TempDir dir;
    Bytes bytes = GatBytes(100000, 50000, {});
    WriteBytes(dir.file("huge.gat"), bytes);
    const auto start = std::chrono::steady_clock::now();
    const ThumbnailStates made = ThumbnailOf(dir.file("huge.gat"), 256);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(made.width, 256);
    EXPECT_EQ(made.height, 128);
    EXPECT_TRUE(
        std::all_of(made.states.begin(), made.states.end(), [](std::uint8_t s) { return s == 0; }));
}

TEST(ThumbnailTest, TheProgramWritesThePngInTheTypesColours) {
    const TempDir dir;
    WriteBytes(dir.file("two.gat"), GatWithTypes(2, 1, {1, 3}));
    ProgramRun run = RunProgram(
        {TESSVALE_EXPORT_PROGRAM, "--thumbnail", "128", dir.file("two.gat"), dir.file("two.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const QImage picture(QString::fromStdString(dir.file("two.png")));
    ASSERT_EQ(picture.size(), QSize(32, 16));  // 16 pixels a cell, the most a cell gets
    const StateColours colours = CellTypesTable(0xFFFFFF, 0x646464);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, colours[1] & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(31, 15) & 0xFFFFFF, colours[3] & 0xFFFFFF);

    // Errors as the other modes give them, and the usage checked.
    run = RunProgram({TESSVALE_EXPORT_PROGRAM, "--thumbnail", "128", dir.file("none.gat"),
                      dir.file("none.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tessvale-export: " + dir.file("none.gat") + ": File not found\n");
    run = RunProgram({TESSVALE_EXPORT_PROGRAM, "--thumbnail", "0", "a.gat", "a.png"});
    EXPECT_EQ(run.status, 2);
    run = RunProgram({TESSVALE_EXPORT_PROGRAM, "--thumbnail", "128", "a.gat"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--thumbnail takes one map and the picture to write"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace tessvale::testing
