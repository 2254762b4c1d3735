#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "CrashPoints.h"
#include "MapPicture.h"
#include "PictureFile.h"
#include "RandomCells.h"
#include "TempDir.h"

namespace tessvale {
namespace {

using testing::ForEachCrashPoint;
using testing::kWriteCases;
using testing::RandomCells;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteCaseTest;

class PictureExportCrashPoints : public WriteCaseTest {};

INSTANTIATE_TEST_SUITE_P(Cases, PictureExportCrashPoints, kWriteCases,
                         [](const auto& info) { return NameOf(info.param); });

std::vector<unsigned char> Png(const CellPicture& picture) {
    MemorySink sink;
    WritePng(picture, sink);
    return {sink.bytes().begin(), sink.bytes().end()};
}

// The exporter's write of a picture (unflushed, a link at the name replaced, never in place),
// killed before any one of its file-system calls, leaves the old picture or the new one,
// whole (or, for a first export, none or the new one), and anything else it left in the
// folder is gone once the next export has run.
TEST_P(PictureExportCrashPoints, EveryCrashLeavesTheOldPictureOrTheNewOneAndTheNextClearsUp) {
    const TempDir dir;
    const std::string target = dir.file("m.png");
    const PictureCells oldCells = RandomCells(120, 80, 1), newCells = RandomCells(120, 80, 2);
    const CellPicture oldPicture{oldCells.data(), 120, 80, 2, 0xFFFFFF, 0x000000};
    const CellPicture newPicture{newCells.data(), 120, 80, 2, 0xFFFFFF, 0x000000};
    const std::vector<unsigned char> oldBytes = Png(oldPicture), newBytes = Png(newPicture);
    const auto exportPicture = [&] {
        WritePngFile(newPicture, target, Durability::Unflushed, Links::Replace,
                     InPlaceWrites::Refused);
    };
    const auto reset = [&] {
        std::filesystem::remove(target);
        if (GetParam().replacing) {
            WriteBytes(target, oldBytes);
        }
    };
    reset();

    const int points = ForEachCrashPoint(exportPicture, [&](int point) {
        if (!std::filesystem::exists(target)) {
            EXPECT_FALSE(GetParam().replacing);
            EXPECT_NE(point, 0);
        } else if (point == 0) {
            EXPECT_EQ(ReadBytes(target), newBytes);
        } else {
            const auto bytes = ReadBytes(target);
            EXPECT_TRUE(bytes == oldBytes || bytes == newBytes);
        }
        exportPicture();
        EXPECT_EQ(ReadBytes(target), newBytes);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.png"});
        reset();
    });
    RecordProperty("crashPoints", points);
    std::printf("%s: %d crash points\n", NameOf(GetParam()).c_str(), points);
    EXPECT_GE(points, 5);
}

}  // namespace
}  // namespace tessvale
