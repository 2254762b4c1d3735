/*
 * Tests LoadMap, SaveMap and TTileset on .gat files written to temporary folders or taken from
 * fixtures: a 14-byte header of six header bytes and 4-byte width and height, then 20-byte cells
 * in row order. Expect runs a load that must throw, checks its message and then ExpectConsistent,
 * so every failing case also proves the record is left usable. Tests that call
 * SetMemoryLimitForTesting set it back to 0 before they end, since the limit outlives the test.
 * Grids are indexed [column][row], and row(y)[x] reads the same cells by row.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "GatBytes.h"
#include "SystemMemory.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using testing::Fixture;
using testing::GatBytes;
using testing::GatWithTypes;
using testing::TempDir;
using testing::WriteBytes;

// The grid invariant every load must leave, failed loads included.
void ExpectConsistent(const TTessvaleMap& map) {
    ASSERT_GE(map.width, 0);
    ASSERT_GE(map.height, 0);
    ASSERT_EQ(map.tiles.size(), std::size_t(map.width));
    for (std::size_t x = 0; x < map.tiles.size(); ++x) {
        // With width 0 this loop never runs, so an empty grid passes whatever height it claims, as
        // the huge-height case needs.
        ASSERT_EQ(map.tiles[x].size(), std::size_t(map.height));
    }
    // The stored fields must hold the same four bytes as width and height, so they can never drift
    // apart, not even after a failed load.
    EXPECT_EQ(std::memcmp(map.storedWidth.data(), &map.width, 4), 0);
    EXPECT_EQ(std::memcmp(map.storedHeight.data(), &map.height, 4), 0);
}

// Returns the thrown message; if LoadMap returns normally, it records a failure and returns an
// empty string.
std::string Expect(const std::string& path, TTessvaleMap& map, const char* message) {
    try {
        LoadMap(path, map);
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), message) << path;
        ExpectConsistent(map);
        return error.what();
    }
    ADD_FAILURE() << "no error for " << path;
    return {};
}

TEST(LoadMap, FreshRecordIsEmpty) {
    const TTessvaleMap map;
    EXPECT_TRUE(map.name.empty() && map.spareText.empty());
    EXPECT_EQ(map.width, 0);
    EXPECT_EQ(map.height, 0);
    EXPECT_TRUE(map.tiles.empty());
}

TEST(LoadMap, RealFilesLoadWithTheirTypesAndValues) {
    TTessvaleMap map;
    LoadMap(Fixture("v0102.gat"), map);
    EXPECT_EQ(map.name, "v0102.gat");
    EXPECT_EQ(map.header, (std::array<std::uint8_t, 6>{'G', 'R', 'A', 'T', 1, 2}));
    ASSERT_EQ(map.width, 3);
    ASSERT_EQ(map.height, 2);
    for (int i = 0; i < 6; ++i) {
        // Cell i of the 3 x 2 file sits at column i % 3, row i / 3: for example, i = 4 is
        // tiles[1][1].
        const TTile& tile = map.tiles[i % 3][i / 3];
        EXPECT_EQ(tile.cellType, std::uint32_t(i));
        EXPECT_EQ(tile.blocked, i == 1);
        EXPECT_EQ(tile.valuesCopy, tile.values);
        EXPECT_EQ(tile.cellTypeCopy, i);
        float first;
        // memcpy reads the first value's bits as a float, which must be 1.0 in this fixture.
        std::memcpy(&first, &tile.values[0], 4);
        EXPECT_EQ(first, 1.0f);
    }

    LoadMap(Fixture("v0103.gat"), map);
    // High-bit and large types are kept exactly as read, and none of them is a barrier.
    const std::uint32_t types[] = {0x80000001u, 0, 0x80000000u, 0, 0, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(map.tiles[i % 3][i / 3].cellType, types[i]);
        EXPECT_FALSE(map.tiles[i % 3][i / 3].blocked) << "only type 1 exactly is a barrier";
    }
}

TEST(LoadMap, BlockedMeansTypeExactlyOne) {
    // 257 and 0x80000001 share low bits with 1, so they show that blocked compares the full 32-bit
    // type.
    const std::vector<std::uint32_t> types = {0, 1, 2, 5, 256, 257, 0x80000001u, 0xFFFFFFFFu};
    TempDir dir;
    WriteBytes(dir.file("t.gat"), GatWithTypes(4, 2, types));
    TTessvaleMap map;
    LoadMap(dir.file("t.gat"), map);
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(map.tiles[i % 4][i / 4].blocked, types[i] == 1) << "type " << types[i];
    }
}

TEST(LoadMap, RowsComeFirstInTheFile) {
    TempDir dir;
    // With width 2 the file order 10, 11, 20, ... fills rows first: the sixth value, 31, lands in
    // row 5 / 2 = 2, column 5 % 2 = 1.
    WriteBytes(dir.file("t.gat"), GatWithTypes(2, 3, {10, 11, 20, 21, 30, 31}));
    TTessvaleMap map;
    LoadMap(dir.file("t.gat"), map);
    EXPECT_EQ(map.tiles[1][0].cellType, 11u);
    EXPECT_EQ(map.tiles[0][2].cellType, 30u);
    EXPECT_EQ(map.tiles.row(2)[1].cellType, 31u);
}

TEST(LoadMap, NameIsWhatFollowsTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"/maps/prontera.gat", "prontera.gat"},
                 {"C:\\maps\\a.gat", "a.gat"},
                 {"c:a.gat", "a.gat"},
                 {"plain.gat", "plain.gat"},
                 {"/x/y\\z:w.gat", "w.gat"},
                 {"/maps/", ""}};
    for (const Case& c : cases) {
        TTessvaleMap map;
        try {
            LoadMap(c.path, map);
        } catch (const std::exception&) {
            // None of these exist; the name is set before the file is opened.
        }
        // Every load here fails, so this also shows the name is set before the open, and a path
        // ending in a separator gives an empty name.
        EXPECT_EQ(map.name, c.name) << c.path;
    }
}

TEST(LoadMap, ShortFilesKeepEarlierBytes) {
    TempDir dir;
    const auto full = GatBytes(2, 1, {{{1, 2, 3, 4}, 1}, {{5, 6, 7, 8}, 0x0203}});

    // 2 x 1 map of 40 bytes: the second cell has only its first 6 bytes in the file.
    WriteBytes(dir.file("short.gat"), {full.begin(), full.begin() + 40});
    TTessvaleMap map;
    // The full file is 14 + 2 * 20 = 54 bytes, so 40 bytes leave 20 for the first cell and 6 for
    // the second: bytes 34..37 become its values[0], and 38..39 the low half of values[1].
    LoadMap(dir.file("short.gat"), map);
    ASSERT_EQ(map.width, 2);
    const TTile& first = map.tiles[0][0];
    const TTile& second = map.tiles[1][0];
    EXPECT_EQ(second.values[0], full[34] | full[35] << 8 | full[36] << 16 | full[37] << 24);
    EXPECT_EQ(second.values[1] & 0xFFFF, std::uint32_t(full[38] | full[39] << 8));
    // The bytes the second cell lacks keep what the first cell left: the top of values[1],
    // values[2] and type 1, which makes it blocked.
    EXPECT_EQ(second.values[1] >> 16, first.values[1] >> 16);
    EXPECT_EQ(second.values[2], first.values[2]);
    EXPECT_EQ(second.cellType, 1u);
    EXPECT_TRUE(second.blocked);
    EXPECT_EQ(second.valuesCopy, second.values);

    // A file that ends inside the first cell: its missing bytes are 0.
    WriteBytes(dir.file("first.gat"), {full.begin(), full.begin() + 18});
    TTessvaleMap fresh;
    // 18 bytes give the first cell only its values[0]; its other bytes are 0, and the second cell
    // copies it whole.
    LoadMap(dir.file("first.gat"), fresh);
    EXPECT_EQ(fresh.tiles[0][0].values[0], first.values[0]);
    EXPECT_EQ(fresh.tiles[0][0].values[1], 0u);
    EXPECT_EQ(fresh.tiles[0][0].cellType, 0u);
    EXPECT_EQ(fresh.tiles[1][0].values, fresh.tiles[0][0].values) << "copies of the last cell";

    // Only whole 20-byte cells count: 40 bytes hold one (34 bytes reach its end), and 18 hold
    // none.
    EXPECT_EQ(map.cellsInFile, 1) << "one whole cell, one cut short";
    EXPECT_EQ(fresh.cellsInFile, 0);

    // Only the header: every cell is an open cell of zeros.
    WriteBytes(dir.file("header.gat"), {full.begin(), full.begin() + 14});
    // fresh last held cells whose values[0] was not 0, yet every cell now reads as zeros, so what
    // carries from cell to cell starts at zero on each load.
    LoadMap(dir.file("header.gat"), fresh);
    EXPECT_EQ(fresh.tiles[1][0].values, (std::array<std::uint32_t, 4>{}));
    EXPECT_FALSE(fresh.tiles[1][0].blocked);
}

TEST(LoadMap, FileEndingInTheHeaderKeepsTheRecordsBytes) {
    TempDir dir;
    WriteBytes(dir.file("empty.gat"), {});
    TTessvaleMap fresh;
    // An empty file gives a named map with width 0 and no tiles.
    LoadMap(dir.file("empty.gat"), fresh);
    EXPECT_EQ(fresh.name, "empty.gat");
    EXPECT_EQ(fresh.width, 0);
    EXPECT_TRUE(fresh.tiles.empty());

    // Into a record that held a 3 x 2 map: 8 bytes replace the header and half the width.
    TTessvaleMap map;
    LoadMap(Fixture("v0102.gat"), map);
    WriteBytes(dir.file("cut.gat"), {'a', 'b', 'c', 'd', 'e', 'f', 0, 0});
    // The 8 bytes replace the header and the two low bytes of width 3 with zeros, giving width 0,
    // while height keeps its earlier 2; the grid is rebuilt to match.
    LoadMap(dir.file("cut.gat"), map);
    EXPECT_EQ(map.header, (std::array<std::uint8_t, 6>{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(map.width, 0) << "low bytes 0 from the file, high bytes 0 from before";
    EXPECT_EQ(map.height, 2);
    ExpectConsistent(map);
}

TEST(LoadMap, ZeroWidthOrHeightGivesAnEmptyGrid) {
    TempDir dir;
    WriteBytes(dir.file("w0.gat"), GatBytes(0, 5, {}));
    WriteBytes(dir.file("h0.gat"), GatBytes(3, 0, {}));
    TTessvaleMap map;
    // Width 0 gives no columns at all; height 0 gives three empty columns.
    LoadMap(dir.file("w0.gat"), map);
    ExpectConsistent(map);
    EXPECT_TRUE(map.tiles.empty());
    LoadMap(dir.file("h0.gat"), map);
    ExpectConsistent(map);
    EXPECT_EQ(map.tiles.size(), 3u);
    EXPECT_TRUE(map.tiles[2].empty());
}

TEST(LoadMap, BadDimensionsRaiseAndLeaveAConsistentRecord) {
    TempDir dir;
    struct Case {
        std::int32_t width, height;
        const char* message;
    } cases[] = {{-1, 2, "Range check error"},
                 {2, std::int32_t(0x80000000u), "Range check error"},
                 {1, 1 << 30, "Range check error"},
                 {100000, 100000, "Out of memory"},
                 {0x7FFFFFFF, 0x7FFFFFFF, "Range check error"}};
    // A gigabyte to spare, whatever the machine has: the 440 GB grid never fits.
    SetMemoryLimitForTesting(std::uint64_t(1) << 30);
    // Each case loads v0102 first, so a failed load has to bring a full grid back to a consistent
    // state, not just leave an empty one. Negative sizes and a height of 2^30 are range errors,
    // while 100000 x 100000 cells overrun the 1 GiB limit.
    for (const Case& c : cases) {
        WriteBytes(dir.file("bad.gat"), GatBytes(c.width, c.height, {}));
        TTessvaleMap map;
        LoadMap(Fixture("v0102.gat"), map);
        Expect(dir.file("bad.gat"), map, c.message);
        EXPECT_EQ(map.name, "bad.gat");
    }
    SetMemoryLimitForTesting(0);
}

TEST(LoadMap, GridLargerThanTheMemoryLeftIsOutOfMemory) {
    TempDir dir;
    WriteBytes(dir.file("big.gat"), GatBytes(1000, 1000, {}));
    // One byte below the grid's exact size fails and the exact size loads, so the limit is
    // compared with the cell bytes and nothing more.
    SetMemoryLimitForTesting(1000 * 1000 * kMapBytesPerCell - 1);
    TTessvaleMap map;
    Expect(dir.file("big.gat"), map, "Out of memory");
    SetMemoryLimitForTesting(1000 * 1000 * kMapBytesPerCell);
    LoadMap(dir.file("big.gat"), map);
    SetMemoryLimitForTesting(0);
    EXPECT_EQ(map.tiles.size(), 1000u);
}

TEST(LoadMap, FileErrorsCarryTheirMessages) {
    TempDir dir;
    TTessvaleMap map;
    Expect(dir.file("missing.gat"), map, "File not found");
    EXPECT_EQ(map.name, "missing.gat") << "the name is replaced before the open";
    Expect(dir.file("no-such-folder/a.gat"), map, "Invalid filename");
    // A folder as the path gives this I/O error, not one of the named messages.
    Expect(dir.path().string(), map, "I/O error 21");
    WriteBytes(dir.file("file"), {});
    Expect(dir.file("file/a.gat"), map, "Invalid filename");
}

// A writer that keeps a FIFO open would hold a read until it let go. The load refuses the
// FIFO before reading, at once, and the record goes on as it was.
TEST(LoadMap, AFifoHeldOpenByAWriterIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.gat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reading end of our own lets the writer's open return before the load.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false, loaded = false, gaveUp = false;
    std::thread writer([&] {
        // The writer sends six header bytes and keeps its end open until the load has returned, or
        // until 30 seconds pass.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        EXPECT_EQ(::write(fd, "GRAT\x01\x02", 6), 6);
        std::unique_lock lock(mutex);
        writing = true;
        changed.notify_all();
        // A load that blocked is let go in the end, so that it fails below instead of hanging.
        gaveUp = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return loaded; });
        ::close(fd);
    });
    {
        std::unique_lock lock(mutex);
        // The load starts only once a live writer holds the FIFO and data waits in it.
        changed.wait(lock, [&] { return writing; });
    }

    TTessvaleMap map;
    // The v0102 grid loaded here is what must still be present after the refusal.
    LoadMap(Fixture("v0102.gat"), map);
    Expect(fifo, map, "File access denied");
    {
        // loaded is set under the lock, so the writer's wait sees it and closes at once.
        std::lock_guard lock(mutex);
        loaded = true;
    }
    changed.notify_all();
    writer.join();
    ::close(reader);
    // gaveUp is true only if the writer's wait ran out, which means the load had blocked.
    EXPECT_FALSE(gaveUp) << "the load waited for the writer";

    // The refused load still replaced the name, but width 3 and cell 1's barrier from v0102
    // remain.
    EXPECT_EQ(map.name, "pipe.gat");
    EXPECT_EQ(map.width, 3);
    EXPECT_TRUE(map.tiles[1][0].blocked) << "the previous grid is still there";
    LoadMap(Fixture("v0103.gat"), map);
    SaveMap(map, dir.file("out.gat"));
    // A normal load and save after the refusal reproduce v0103 byte for byte.
    EXPECT_EQ(testing::ReadBytes(dir.file("out.gat")), testing::ReadBytes(Fixture("v0103.gat")));
}

TEST(LoadMap, OnlyRegularFilesAreRead) {
    TTessvaleMap map;
    // A character device is refused with the same message as the FIFO.
    Expect("/dev/zero", map, "File access denied");
    TempDir dir;
    Expect(dir.path().string(), map, "I/O error 21");
}

TEST(LoadMap, ReadOnlyFileLoads) {
    TempDir dir;
    WriteBytes(dir.file("ro.gat"), GatWithTypes(1, 1, {1}));
    ::chmod(dir.file("ro.gat").c_str(), 0444);
    TTessvaleMap map;
    LoadMap(dir.file("ro.gat"), map);
    EXPECT_TRUE(map.tiles[0][0].blocked);
}

TEST(LoadMap, CountsTheWholeCellsTheFileHeld) {
    TempDir dir;
    auto bytes = GatWithTypes(3, 2, {0, 1, 2, 3, 4, 5});
    WriteBytes(dir.file("full.gat"), bytes);
    // 14 + 80 + 7 bytes hold four whole cells and 7 bytes of the fifth, which is not counted.
    bytes.resize(14 + 20 * 4 + 7);
    WriteBytes(dir.file("cut.gat"), bytes);
    TTessvaleMap map;
    LoadMap(dir.file("full.gat"), map);
    EXPECT_EQ(map.cellsInFile, 6);
    LoadMap(dir.file("cut.gat"), map);
    EXPECT_EQ(map.cellsInFile, 4);
}

// A file claiming no columns and 2^31 - 1 rows has no cells: loading and saving it does no
// work per row.
TEST(LoadMap, NoColumnsAndAHugeHeightIsAnEmptyMap) {
    TempDir dir;
    WriteBytes(dir.file("tall.gat"), GatBytes(0, 0x7FFFFFFF, {}));
    TTessvaleMap map;
    LoadMap(dir.file("tall.gat"), map);
    ExpectConsistent(map);
    EXPECT_EQ(map.height, 0x7FFFFFFF);
    EXPECT_EQ(map.cellsInFile, 0);
    SaveMap(map, dir.file("out.gat"));
    // The save writes only the 14-byte header, no cell bytes.
    EXPECT_EQ(testing::ReadBytes(dir.file("out.gat")).size(), 14u);
}

TEST(TTileset, AColumnKeepsTheGridAlive) {
    TTessvaleMap map;
    map.width = 2;
    map.height = 3;
    map.tiles = TTileset(2, 3);
    map.tiles[1][2].cellType = 42;
    const TTileColumn column = map.tiles[1];
    // The column still reads its three cells after the map is replaced, so it holds a share of the
    // grid's storage.
    map = TTessvaleMap{};
    EXPECT_EQ(column.size(), 3u);
    EXPECT_EQ(column[2].cellType, 42u);
}

TEST(TTileset, CopiesShareTheCells) {
    TTessvaleMap map;
    map.width = 2;
    map.height = 2;
    map.tiles = TTileset(2, 2);
    TTessvaleMap copy = map;
    // Copying the map shares its cells: a change made through the copy shows in the original, and
    // only in that one cell.
    copy.tiles[1][0].blocked = true;
    EXPECT_TRUE(map.tiles[1][0].blocked);
    EXPECT_FALSE(map.tiles[0][1].blocked);
    // Checked at compile time, this bounds the per-cell size that the memory-limit tests multiply
    // by the cell count.
    static_assert(kMapBytesPerCell <= 26, "a loaded map holds at most 26 bytes a cell");
}

}  // namespace
}  // namespace tessvale
