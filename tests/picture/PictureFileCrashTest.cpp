#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "CrashPoints.h"
#include "PictureFile.h"
#include "StateTables.h"
#include "TempDir.h"

namespace tessvale {
namespace {

using testing::ForEachCrashPoint;
using testing::kWriteCases;
using testing::RandomStates;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteCaseTest;

class PictureExportCrashPoints : public WriteCaseTest {};

INSTANTIATE_TEST_SUITE_P(Cases, PictureExportCrashPoints, kWriteCases,
                         [](const auto& info) { return NameOf(info.param); });

std::vector<unsigned char> Png(const StatePicture& picture) {
    MemorySink sink;
    WritePng(picture, PngPalette::TwoColour, sink);
    return {sink.bytes().begin(), sink.bytes().end()};
}

// The exporter's write of a picture (unflushed, a link at the name replaced, never in place),
// killed before any one of its file-system calls, leaves the old picture or the new one,
// whole (or, for a first export, none or the new one), and anything else it left in the
// folder is gone once the next export has run.
TEST_P(PictureExportCrashPoints, EveryCrashLeavesTheOldPictureOrTheNewOneAndTheNextClearsUp) {
    const TempDir dir;
    const std::string target = dir.file("m.png");
    const std::vector<std::uint8_t> oldStates = RandomStates(120 * 80, 1),
                                    newStates = RandomStates(120 * 80, 2);
    const StateColours colours = TwoColourTable(0xFFFFFF, 0x000000);
    const StatePicture oldPicture{StateRows::OfFileOrder(oldStates.data(), 120, 80), 2, colours};
    const StatePicture newPicture{StateRows::OfFileOrder(newStates.data(), 120, 80), 2, colours};
    const std::vector<unsigned char> oldBytes = Png(oldPicture), newBytes = Png(newPicture);
    const auto exportPicture = [&] {
        WritePngFile(newPicture, PngPalette::TwoColour, target, Durability::Unflushed,
                     Links::Replace, InPlaceWrites::Refused);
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
