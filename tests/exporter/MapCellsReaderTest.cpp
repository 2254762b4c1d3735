#include "MapCellsReader.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

#include "CellTypeColours.h"
#include "GatBytes.h"
#include "SystemMemory.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// What the editor gets from the same file: LoadMap into a fresh record.
struct Loaded {
    std::optional<std::string> error;
    TTessvaleMap map;
    PictureCells barriers;
    PictureCells typeClasses;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> typeCounts;
};

Loaded LoadTheEditorsWay(const std::string& path) {
    Loaded loaded;
    try {
        LoadMap(path, loaded.map);
    } catch (const std::exception& error) {
        loaded.error = error.what();
        return loaded;
    }
    loaded.barriers = PictureCellsOf(loaded.map);
    loaded.typeClasses = TypeCellsOf(loaded.map);
    // The types of the cells the file holds, not of those made up after its end.
    std::map<std::uint32_t, std::uint64_t> counts;
    const auto count = std::size_t(loaded.map.cellsInFile);
    for (std::size_t i = 0; i < count; ++i) {
        ++counts[loaded.map.tiles.row(0)[i].cellType];
    }
    loaded.typeCounts.assign(counts.begin(), counts.end());
    return loaded;
}

// A file too short for its header, which the editor opens all the same, is refused.
void ExpectSameAsLoadMap(MapCellsReader& reader, CellBytes cellBytes, const std::string& path) {
    const Loaded expected = LoadTheEditorsWay(path);
    MapCells cells;
    if (const std::size_t size = ReadBytes(path).size(); !expected.error && size < 14) {
        try {
            reader.read(path, true, cells);
            ADD_FAILURE() << "a file of " << size << " bytes is read";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), "The file is too short for a map: " + std::to_string(size) +
                                        " of the header's 14 bytes.");
        }
        return;
    }
    try {
        reader.read(path, true, cells);
    } catch (const std::exception& error) {
        ASSERT_TRUE(expected.error) << "LoadMap succeeds, the reader says " << error.what();
        EXPECT_EQ(error.what(), *expected.error);
        return;
    }
    ASSERT_FALSE(expected.error) << "LoadMap fails with " << *expected.error;
    EXPECT_EQ(cells.name, expected.map.name);
    EXPECT_EQ(cells.header, expected.map.header);
    EXPECT_EQ(cells.width, expected.map.width);
    EXPECT_EQ(cells.height, expected.map.height);
    EXPECT_EQ(cells.cellsInFile, expected.map.cellsInFile);
    EXPECT_EQ(cells.cells,
              cellBytes == CellBytes::Barriers ? expected.barriers : expected.typeClasses);
    EXPECT_EQ(cells.typeCounts, expected.typeCounts);
}

constexpr CellBytes kBothKinds[] = {CellBytes::Barriers, CellBytes::TypeClasses};

// Types that are barriers, open, and open but close to 1 in some byte; and for the type
// classes, known ones and values that are known types only in their lowest byte.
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

TEST(MapCellsReaderTest, ReadsWhatLoadMapReads) {
    const Bytes map = Map(7, 5, 1);
    const Bytes headerOnly = GatWithTypes(3, 2, {});
    Bytes trailing = Map(4, 3, 2);
    trailing.insert(trailing.end(), {1, 0, 0, 0, 9, 9});
    Bytes negative = Map(2, 2, 3);
    negative[9] = 0xFF;  // width -2147483646
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"whole.gat", map},
        {"trailing.gat", trailing},
        {"one-cell.gat", Map(1, 1, 4)},
        {"one-row.gat", Map(9, 1, 5)},
        {"one-column.gat", Map(1, 9, 6)},
        {"no-width.gat", GatWithTypes(0, 5, {})},
        {"no-height.gat", GatWithTypes(5, 0, {})},
        {"empty.gat", {}},
        {"header-cut.gat", Cut(map, 9)},
        {"dimensions-cut.gat", Cut(map, 12)},
        {"no-cells.gat", headerOnly},
        {"first-cell-cut.gat", Cut(map, 14 + 17)},
        {"cell-cut-in-its-type.gat", Cut(map, 14 + 20 * 8 + 18)},
        {"cell-cut-before-its-type.gat", Cut(map, 14 + 20 * 20 + 6)},
        {"rows-missing.gat", Cut(map, 14 + 20 * 14)},
        {"negative.gat", negative},
        {"too-big.gat", GatWithTypes(0x7FFFFFFF, 0x7FFFFFFF, {})},
        {"column-too-big.gat", GatWithTypes(1, 0x7FFFFFF0, {})},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        WriteBytes(dir.file(c.name), c.bytes);
    }
    for (const CellBytes cellBytes : kBothKinds) {
        SCOPED_TRACE(cellBytes == CellBytes::Barriers ? "barriers" : "type classes");
        MapCellsReader reader(cellBytes);  // one reader for all, as a job keeps it
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ExpectSameAsLoadMap(reader, cellBytes, dir.file(c.name));
        }
        SCOPED_TRACE("missing");
        ExpectSameAsLoadMap(reader, cellBytes, dir.file("missing.gat"));
    }
}

TEST(MapCellsReaderTest, LargeMapsOverManyBlocksInAnyOrderOfSizes) {
    // Sizes whose rows end inside the reader's blocks, read one after another by one reader,
    // so that buffers kept from a larger map never show through.
    const struct {
        std::int32_t width, height;
    } sizes[] = {{611, 389}, {40, 30}, {1000, 1001}, {3, 70000}, {611, 389}};
    const TempDir dir;
    MapCellsReader barriers(CellBytes::Barriers), typeClasses(CellBytes::TypeClasses);
    unsigned seed = 10;
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        const std::string path = dir.file("map.gat");
        WriteBytes(path, Map(size.width, size.height, seed++));
        ExpectSameAsLoadMap(barriers, CellBytes::Barriers, path);
        ExpectSameAsLoadMap(typeClasses, CellBytes::TypeClasses, path);
        const Bytes whole = ReadBytes(path);
        WriteBytes(path, Cut(whole, whole.size() - 31));
        ExpectSameAsLoadMap(barriers, CellBytes::Barriers, path);
        ExpectSameAsLoadMap(typeClasses, CellBytes::TypeClasses, path);
    }
}

// The reader holds one byte a cell, not the editor's grid of 44-byte cells: a map the editor
// could not hold is read, and only one too large for the reader itself is refused.
TEST(MapCellsReaderTest, ChecksOnlyWhatItHoldsAgainstTheMemoryLeft) {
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
    MapCellsReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        SetMemoryLimitForTesting(c.limit);
        MapCells map;
        try {
            reader.read(path, true, map);
            EXPECT_TRUE(c.read);
            EXPECT_EQ(map.cells.size(), cells);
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

TEST(MapCellsReaderTest, CountsTypesOnlyWhenAsked) {
    const TempDir dir;
    const std::string path = dir.file("map.gat");
    WriteBytes(path, GatWithTypes(3, 2, {0, 1, 1, 5, 0, 1}));
    MapCellsReader reader;
    MapCells cells;
    reader.read(path, true, cells);
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> counts = {{0, 2}, {1, 3}, {5, 1}};
    EXPECT_EQ(cells.typeCounts, counts);
    reader.read(path, false, cells);
    EXPECT_TRUE(cells.typeCounts.empty());
    // Picture order: map row 1 (types 5, 0, 1) on top.
    EXPECT_EQ(cells.cells, (PictureCells{0, 0, 1, 0, 1, 1}));
}

// A cell's class is that of its whole type: a value that is a known type only in its lowest
// byte is unknown.
TEST(MapCellsReaderTest, TypeClassesAreThoseOfTheWholeTypes) {
    const TempDir dir;
    const std::string path = dir.file("map.gat");
    WriteBytes(path, GatWithTypes(4, 2, {0, 2, 3, 7, 0x80000001, 0xC2200005, 6, 256}));
    MapCellsReader reader(CellBytes::TypeClasses);
    MapCells cells;
    reader.read(path, false, cells);
    // Picture order: map row 1 on top.
    EXPECT_EQ(cells.cells, (PictureCells{7, 7, 6, 7, 0, 2, 3, 7}));
}

}  // namespace
}  // namespace tessvale::testing
