// The states-only read is the same reader as LoadMap: it must give the states LoadMap gives,
// made-up cells of short files included.

#include <gtest/gtest.h>

#include <cstring>

#include "GatBytes.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using testing::GatWithTypes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::uint8_t> LoadedStates(const TTessvaleMap& map) {
    const std::size_t count = std::size_t(map.width) * std::size_t(map.height);
    return {map.tiles.states(), map.tiles.states() + count};
}

TEST(LoadMapStates, GivesLoadMapsStatesAlsoForFilesThatEndEarly) {
    const TempDir dir;
    const std::vector<std::uint32_t> types = {0, 1, 5, 0x101, 3, 0xC2200005u, 1, 2, 6, 9, 4, 1};
    std::vector<unsigned char> whole = GatWithTypes(4, 3, types);
    // Whole, cut inside the sixth cell's type, inside its values, at a cell's end, and at the
    // header's end.
    for (const std::size_t cut :
         {whole.size(), std::size_t(14 + 5 * 20 + 17), std::size_t(14 + 5 * 20 + 3),
          std::size_t(14 + 7 * 20), std::size_t(14)}) {
        SCOPED_TRACE(cut);
        WriteBytes(dir.file("m.gat"), {whole.begin(), whole.begin() + std::ptrdiff_t(cut)});
        TTessvaleMap loaded;
        LoadMap(dir.file("m.gat"), loaded);
        TMapStates states;
        LoadMapStates(dir.file("m.gat"), states, true);
        EXPECT_EQ(states.states, LoadedStates(loaded));
        EXPECT_EQ(states.cellsInFile, loaded.cellsInFile);
        EXPECT_EQ(states.width, 4);
        EXPECT_EQ(states.header, loaded.header);
        std::uint64_t counted = 0;
        for (const auto& [type, count] : states.typeCounts) {
            counted += count;
        }
        EXPECT_EQ(counted, std::uint64_t(loaded.cellsInFile)) << "only whole cells are counted";
    }
}

// The read for the heights' picture keeps the cells too, as LoadMap makes them up; its blocks
// serve the next map, larger or smaller.
TEST(LoadMapStates, KeepsTheCellsAsLoadMapHasThemWhenAsked) {
    const TempDir dir;
    const std::vector<std::uint32_t> types = {0, 1, 5, 0x101, 3, 0xC2200005u, 1, 2, 6, 9, 4, 1};
    std::vector<unsigned char> whole = GatWithTypes(4, 3, types);
    for (std::size_t i = 14; i < whole.size(); ++i) {
        if ((i - 14) % 20 < 16) {
            whole[i] = static_cast<unsigned char>(i * 7);  // every value byte different
        }
    }
    TMapStates states;
    std::vector<std::uint8_t> cells;
    for (const std::size_t cut : {whole.size(), std::size_t(14 + 5 * 20 + 3),
                                  std::size_t(14 + 7 * 20), std::size_t(14), whole.size()}) {
        SCOPED_TRACE(cut);
        WriteBytes(dir.file("m.gat"), {whole.begin(), whole.begin() + std::ptrdiff_t(cut)});
        TTessvaleMap loaded;
        LoadMap(dir.file("m.gat"), loaded);
        LoadMapStates(dir.file("m.gat"), states, cells);
        EXPECT_EQ(states.states, LoadedStates(loaded));
        EXPECT_EQ(states.cellsInFile, loaded.cellsInFile);
        EXPECT_EQ(states.header, loaded.header);
        ASSERT_EQ(cells.size(), std::size_t(12 * 20));
        EXPECT_EQ(std::memcmp(cells.data(), loaded.tiles.cellBytes(), cells.size()), 0);
    }
    WriteBytes(dir.file("small.gat"), GatWithTypes(1, 2, {1, 0}));
    LoadMapStates(dir.file("small.gat"), states, cells);
    EXPECT_EQ(cells.size(), std::size_t(2 * 20));
    EXPECT_EQ(states.states, (std::vector<std::uint8_t>{UnpaintedState(1), UnpaintedState(0)}));
}

TEST(LoadMapStates, RefusesAFileTooShortForItsHeader) {
    const TempDir dir;
    WriteBytes(dir.file("m.gat"), {'G', 'R', 'A', 'T', 1, 2, 3});
    TMapStates states;
    try {
        LoadMapStates(dir.file("m.gat"), states, false);
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The file is too short for a map: 7 of the header's 14 bytes.");
    }
}

// Every type a cell can have is saved back as it was, and a state follows its fields.
TEST(TTileRef, FieldsReadAndWriteTheCellWhereItLies) {
    TTileset tiles(2, 1);
    const TTileRef cell = tiles[1][0];
    cell.cellType = 0xC2200005u;
    EXPECT_EQ(StateClass(tiles.states()[1]), kUnknownCellClass);
    cell.values[2] = 7;
    EXPECT_EQ(TTile(tiles.row(0)[1]).values[2], 7u);
    cell.blocked = true;
    EXPECT_EQ(SavedCellType(cell.cellType, tiles.states()[1]), 1u);
    cell.painted = true;
    cell.blocked = false;
    cell.paintedType = 3;
    EXPECT_EQ(SavedCellType(cell.cellType, tiles.states()[1]), 0xC2200003u);
    const TTile copy = cell;
    tiles[0][0] = copy;
    EXPECT_EQ(tiles.states()[0], tiles.states()[1]);
    EXPECT_TRUE(TTile(tiles[0][0]).painted);
}

}  // namespace
}  // namespace tessvale
