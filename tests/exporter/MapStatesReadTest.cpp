// The exporter reads maps through the map library's states-only read: what it refuses, what it
// checks against the memory left, and that maps read one after another are as read alone.

#include "ShortMapWarning.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CellState.h"
#include "GatBytes.h"
#include "SystemMemory.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Types that are barriers, open, and open but close to 1 in some byte; known ones and values
// that are known types only in their lowest byte.
Bytes Map(std::int32_t width, std::int32_t height, unsigned seed) {
    static const std::uint32_t kTypes[] = {0, 1, 1, 3, 5, 6, 7, 256, 257, 0x01000001, 0xFFFFFFFF};
    std::mt19937 random(seed);
    std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height));
    for (auto& type : types) {
        type = kTypes[random() % std::size(kTypes)];
    }
    return GatWithTypes(width, height, types);
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The message LoadMapStates raises for the file, or "" when it reads it.
std::string ReadError(const std::string& path) {
    TMapStates map;
    try {
        LoadMapStates(path, map, true);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// A file too short for its header, which the editor opens all the same, is refused; one that
// holds the header reads as a map; sizes the format refuses, and missing files, raise what
// LoadMap raises. A dry run's check of the header gives the same answer.
TEST(MapStatesReadTest, RefusesWhatLoadMapRefusesAndFilesTooShortForAHeader) {
    const Bytes map = Map(7, 5, 1);
    Bytes negative = Map(2, 2, 3);
    negative[9] = 0xFF;  // width -2147483646
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"whole.gat", map, ""},
        {"no-cells.gat", GatWithTypes(3, 2, {}), ""},
        {"no-width.gat", GatWithTypes(0, 5, {}), ""},
        {"empty.gat", {}, "The file is too short for a map: 0 of the header's 14 bytes."},
        {"header-cut.gat", Cut(map, 9),
         "The file is too short for a map: 9 of the header's 14 bytes."},
        {"dimensions-cut.gat", Cut(map, 12),
         "The file is too short for a map: 12 of the header's 14 bytes."},
        {"negative.gat", negative, "Range check error"},
        {"too-big.gat", GatWithTypes(0x7FFFFFFF, 0x7FFFFFFF, {}), "Range check error"},
        {"column-too-big.gat", GatWithTypes(1, 0x7FFFFFF0, {}), "Range check error"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.file(c.name), c.bytes);
        EXPECT_EQ(ReadError(dir.file(c.name)), c.error);
        std::string checked;
        try {
            ReadMapSize(dir.file(c.name));
        } catch (const std::exception& error) {
            checked = error.what();
        }
        EXPECT_EQ(checked, c.error);
    }
    TTessvaleMap loaded;
    try {
        LoadMap(dir.file("missing.gat"), loaded);
        ADD_FAILURE() << "LoadMap reads a missing file";
    } catch (const std::exception& error) {
        EXPECT_EQ(ReadError(dir.file("missing.gat")), error.what());
    }
}

// One map read over another, larger or smaller, whole or cut: nothing of the map before
// shows through the buffers kept from it.
TEST(MapStatesReadTest, MapsReadOneAfterAnotherAreAsReadAlone) {
    const struct {
        std::int32_t width, height;
    } sizes[] = {{611, 389}, {40, 30}, {1000, 1001}, {3, 70000}, {611, 389}};
    const TempDir dir;
    TMapStates kept;  // as a job keeps it
    unsigned seed = 10;
    for (const auto& size : sizes) {
        const Bytes whole = Map(size.width, size.height, seed++);
        for (const Bytes& bytes : {whole, Cut(whole, whole.size() - 31)}) {
            SCOPED_TRACE(::testing::Message()
                         << size.width << " x " << size.height << ", " << bytes.size() << " bytes");
            const std::string path = dir.file("map.gat");
            WriteBytes(path, bytes);
            TMapStates alone;
            LoadMapStates(path, alone, true);
            LoadMapStates(path, kept, true);
            EXPECT_EQ(kept.name, alone.name);
            EXPECT_EQ(kept.header, alone.header);
            EXPECT_EQ(kept.width, alone.width);
            EXPECT_EQ(kept.height, alone.height);
            EXPECT_EQ(kept.cellsInFile, alone.cellsInFile);
            EXPECT_EQ(kept.states, alone.states);
            EXPECT_EQ(kept.typeCounts, alone.typeCounts);
        }
    }
}

// The reader holds one byte a cell, not the editor's grid of cells: a map the editor could
// not hold is read, and only one too large for the reader itself is refused.
TEST(MapStatesReadTest, ChecksOnlyWhatItHoldsAgainstTheMemoryLeft) {
    const TempDir dir;
    const std::string path = dir.file("map.gat");
    WriteBytes(path, Map(300, 200, 20));
    const std::uint64_t cells = 300 * 200, block = 6553 * 20;  // the reader's block of cells
    const std::uint64_t editorsGrid = cells * kMapBytesPerCell;
    const struct {
        std::uint64_t limit;
        bool read;
    } cases[] = {
        {editorsGrid - 1, true},
        {cells + block, true},
        {cells + block - 1, false},
        {cells / 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        SetMemoryLimitForTesting(c.limit);
        TMapStates map;
        try {
            LoadMapStates(path, map, true);
            EXPECT_TRUE(c.read);
            EXPECT_EQ(map.states.size(), cells);
        } catch (const EOutOfMemory&) {
            EXPECT_FALSE(c.read);
        }
    }
    SetMemoryLimitForTesting(0);
    TTessvaleMap loaded;
    SetMemoryLimitForTesting(editorsGrid - 1);
    EXPECT_THROW(LoadMap(path, loaded), EOutOfMemory) << "the editor could not hold it";
    SetMemoryLimitForTesting(0);
}

// f of each cell's state, in picture order (the map's last row first).
template <class Of>
std::vector<int> InPictureOrder(const TMapStates& map, Of of) {
    std::vector<int> values;
    const StateRows rows = StateRowsOf(map);
    for (int r = 0; r < rows.height; ++r) {
        for (int x = 0; x < rows.width; ++x) {
            values.push_back(of(rows.row(r)[x]));
        }
    }
    return values;
}

TEST(MapStatesReadTest, CountsTypesOnlyWhenAsked) {
    const TempDir dir;
    const std::string path = dir.file("map.gat");
    WriteBytes(path, GatWithTypes(3, 2, {0, 1, 1, 5, 0, 1}));
    TMapStates map;
    LoadMapStates(path, map, true);
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> counts = {{0, 2}, {1, 3}, {5, 1}};
    EXPECT_EQ(map.typeCounts, counts);
    LoadMapStates(path, map, false);
    EXPECT_TRUE(map.typeCounts.empty());
    // Picture order: map row 1 (types 5, 0, 1) on top.
    EXPECT_EQ(InPictureOrder(map, [](std::uint8_t s) { return int(StateIsBarrier(s)); }),
              (std::vector<int>{0, 0, 1, 0, 1, 1}));
}

// A cell's class is that of its whole type: a value that is a known type only in its lowest
// byte is unknown.
TEST(MapStatesReadTest, TypeClassesAreThoseOfTheWholeTypes) {
    const TempDir dir;
    const std::string path = dir.file("map.gat");
    WriteBytes(path, GatWithTypes(4, 2, {0, 2, 3, 7, 0x80000001, 0xC2200005, 6, 256}));
    TMapStates map;
    LoadMapStates(path, map, false);
    // Picture order: map row 1 on top.
    EXPECT_EQ(InPictureOrder(map, [](std::uint8_t s) { return int(StateClass(s)); }),
              (std::vector<int>{7, 7, 6, 7, 0, 2, 3, 7}));
}

// The scan hands on the states LoadMapStates keeps, a block at a time, and the cells a short
// file lacks as one state from a cell on, keeping nothing; its counts are the same.
TEST(MapStatesReadTest, AScanSeesWhatAReadHoldsWithoutKeepingIt) {
    const TempDir dir;
    const Bytes whole = Map(301, 97, 9);
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"whole", whole.size()},
        {"cut between cells", 14 + 20 * 12345},
        {"cut inside a cell", 14 + 20 * 12345 + 11},
        {"header only", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.file("map.gat"), Cut(whole, c.size));
        TMapStates read;
        LoadMapStates(dir.file("map.gat"), read, true);
        TMapStates scanned;
        scanned.states = {1, 2, 3};  // left from an earlier map: gone after the scan
        std::vector<std::uint8_t> seen;
        const MadeUpCells madeUp =
            ScanMapStates(dir.file("map.gat"), scanned, true,
                          [&](std::size_t first, const std::uint8_t* states, std::size_t count) {
                              EXPECT_EQ(first, seen.size());
                              seen.insert(seen.end(), states, states + count);
                          });
        EXPECT_TRUE(scanned.states.empty());
        EXPECT_EQ(scanned.header, read.header);
        EXPECT_EQ(scanned.width, read.width);
        EXPECT_EQ(scanned.height, read.height);
        EXPECT_EQ(scanned.cellsInFile, read.cellsInFile);
        EXPECT_EQ(scanned.typeCounts, read.typeCounts);
        EXPECT_EQ(madeUp.first, seen.size());
        seen.resize(read.states.size(), madeUp.state);
        EXPECT_EQ(seen, read.states);
    }
}

}  // namespace
}  // namespace tessvale::testing
