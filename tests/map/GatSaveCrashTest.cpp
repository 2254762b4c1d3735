#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CrashPoints.h"
#include "FileIo.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using testing::Fixture;
using testing::ForEachCrashPoint;
using testing::kWriteCases;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteCaseTest;

class SaveMapCrashPoints : public WriteCaseTest {};

INSTANTIATE_TEST_SUITE_P(Cases, SaveMapCrashPoints, kWriteCases,
                         [](const auto& info) { return NameOf(info.param); });

// A save killed before any one of its file-system calls leaves the old map or the new one,
// whole (or, for a first save, none or the new one), and anything else it left in the
// folder is gone once the next save has run.
TEST_P(SaveMapCrashPoints, EveryCrashLeavesTheOldMapOrTheNewOneAndTheNextSaveClearsUp) {
    const TempDir dir;
    const std::string target = dir.file("map.gat");
    const std::vector<unsigned char> oldBytes = ReadBytes(Fixture("v0102.gat"));
    const std::vector<unsigned char> newBytes = ReadBytes(Fixture("v0103.gat"));
    TTessvaleMap map;
    LoadMap(Fixture("v0103.gat"), map);
    const auto reset = [&] {
        std::filesystem::remove(target);
        if (GetParam().replacing) {
            WriteBytes(target, oldBytes);
        }
    };
    reset();

    const int points =
        ForEachCrashPoint([&] { SaveMap(map, target); },
                          [&](int point) {
                              if (!std::filesystem::exists(target)) {
                                  EXPECT_FALSE(GetParam().replacing);
                                  EXPECT_NE(point, 0);
                              } else if (point == 0) {
                                  EXPECT_EQ(ReadBytes(target), newBytes);
                              } else {
                                  const auto bytes = ReadBytes(target);
                                  EXPECT_TRUE(bytes == oldBytes || bytes == newBytes);
                              }
                              SaveMap(map, target);
                              EXPECT_EQ(ReadBytes(target), newBytes);
                              EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.gat"});
                              reset();
                          });
    RecordProperty("crashPoints", points);
    std::printf("%s: %d crash points\n", NameOf(GetParam()).c_str(), points);
    EXPECT_GE(points, 5);
}

}  // namespace
}  // namespace tessvale
