// The maps in examples/ that the README's quick start opens: each loads whole, and each has
// every kind of cell a view can show.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "uGatPort2.h"

namespace tessvale {
namespace {

class ExampleMapsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleMapsTest, LoadsWholeWithWallsWaterAndCliffs) {
    const std::string path = std::string(TESSVALE_EXAMPLES) + "/" + GetParam() + ".gat";
    TTessvaleMap map;
    LoadMap(path, map);
    EXPECT_EQ(map.name, std::string(GetParam()) + ".gat");
    ASSERT_GT(map.width, 0);
    ASSERT_GT(map.height, 0);
    EXPECT_EQ(map.cellsInFile, std::int64_t(map.width) * map.height) << "a short file";
    std::map<std::uint32_t, std::int64_t> counts;
    for (std::size_t y = 0; y < map.tiles.rows(); ++y) {
        for (std::size_t x = 0; x < map.tiles.size(); ++x) {
            ++counts[map.tiles.row(y)[x].cellType];
        }
    }
    // Open ground, barriers (walls), water and cliffs, and nothing else.
    for (const std::uint32_t type : {0u, 1u, 3u, 5u}) {
        EXPECT_GT(counts[type], 0) << "type " << type;
    }
    EXPECT_EQ(counts.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleMapsTest,
                         ::testing::Values("keep", "harbour", "caves", "bay"));

}  // namespace
}  // namespace tessvale
