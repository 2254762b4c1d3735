// tessvale-export --heights: the heights view's picture in each format, decoded and checked
// against the drawers on the ramp and the flat map; --types with it is a usage error.

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "DecodedPicture.h"
#include "HeightMaps.h"
#include "HeightShading.h"
#include "HeightsPicture.h"
#include "PictureFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Puts the exporter's path in front of the arguments as the program to run, then runs it in
// folder; the tests read its status, err and the files it leaves there.
ProgramRun RunExporter(std::vector<std::string> args, const std::string& folder) {
    args.insert(args.begin(), TESSVALE_EXPORT_PROGRAM);
    return RunProgram(args, folder);
}

// The picture the editor's heights view draws of these cells, in the default colours.
QImage Expected(int width, int height, const std::vector<GatCell>& cells, int zoom) {
    // The expected picture is built from the same cell bytes the exporter reads. The loop below
    // lists states top row first, so picture row r takes cell row height - 1 - r; for height 8,
    // row 0 reads cells 56..63. A type of 7 or more becomes state 7, so type 9 is drawn like type
    // 7.
    const Bytes bytes = CellBytes(width, height, cells);
    std::vector<std::uint8_t> states;
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t type = cells[std::size_t((height - 1 - r) * width + x)].type;
            states.push_back(std::uint8_t(type < 7 ? type : 7));
        }
    }
    return RenderHeightsPicture(StateRows::OfPictureOrder(states.data(), width, height),
                                HeightShading(bytes.data(), width, height), zoom,
                                HeightsCoverOf(0xFFFFFF, 0x646464));
}

TEST(ExporterHeightsTest, TheRampAndTheFlatMapAreDrawnAsTheViewDrawsThemInEachFormat) {
    const TempDir dir;
    constexpr int kWidth = 16, kHeight = 8;
    // Beyond the slope, eight cells of row 3 (x 2..9) get type 1, and cells 5 and 6 of row 0 get
    // types 3 and 5, so states other than 0 are drawn over changing heights.
    std::vector<GatCell> ramp = PlaneCells(kWidth, kHeight, -3, 0);  // rising to the east
    for (int x = 2; x < 10; ++x) {
        ramp[std::size_t(3 * kWidth + x)].type = 1;
    }
    ramp[5].type = 3;
    ramp[6].type = 5;
    WriteBytes(dir.file("ramp.gat"), GatBytes(kWidth, kHeight, ramp));
    // The flat map has every height equal, so every one of its pixels must come out the same
    // shade.
    const std::vector<GatCell> flat = PlaneCells(6, 5, 0, 0);  // all heights 0
    WriteBytes(dir.file("flat.gat"), GatBytes(6, 5, flat));
    const struct {
        const char* format;
        const char* suffix;
        int zoom;
    } cases[] = {{"png", "png", 1}, {"png", "png", 4}, {"bmp", "bmp", 3}, {"jpeg", "jpg", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " zoom " << c.zoom);
        // Both maps go through one run, each written beside its source with the format's suffix.
        const ProgramRun run = RunExporter({"-q", "--heights", "-f", c.format, "-z",
                                            std::to_string(c.zoom), "ramp.gat", "flat.gat"},
                                           dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes rampFile = ReadBytes(dir.file(std::string("ramp.") + c.suffix));
        // In a PNG, 8 signature bytes, 4 of chunk length, 4 of "IHDR" and 8 of width and height
        // put bit depth at byte 24 and colour type at byte 25; the size check keeps both in range.
        if (c.format == std::string("png")) {
            ASSERT_GT(rampFile.size(), 26u);
            EXPECT_EQ(rampFile[24], 8) << "bit depth";
            EXPECT_EQ(rampFile[25], 2) << "colour type: truecolour";
        }
        const QImage decoded = DecodePicture(c.format, rampFile);
        const QImage expected = Expected(kWidth, kHeight, ramp, c.zoom);
        ASSERT_EQ(decoded.size(), expected.size());
        // JPEG blurs the edges of cells and quarters; its middles stay near.
        EXPECT_LE(MaxDifference(decoded, expected), c.format == std::string("jpeg") ? 40 : 0);

        const QImage flatPicture =
            DecodePicture(c.format, ReadBytes(dir.file(std::string("flat.") + c.suffix)));
        // Each cell becomes zoom by zoom pixels: 6 by 5 cells at zoom 4 give 24 by 20.
        ASSERT_EQ(flatPicture.size(), QSize(6 * c.zoom, 5 * c.zoom));
        for (int y = 0; y < flatPicture.height(); ++y) {
            for (int x = 0; x < flatPicture.width(); ++x) {
                const QRgb pixel = flatPicture.pixel(x, y);
                const QRgb shade = FlatGroundColour(0.5);
                // The sum of the three channel differences is allowed to reach 0 in PNG and BMP
                // and 6 in JPEG; the first pixel out of bounds stops the case and names its x,y.
                ASSERT_LE(std::abs(qRed(pixel) - qRed(shade)) +
                              std::abs(qGreen(pixel) - qGreen(shade)) +
                              std::abs(qBlue(pixel) - qBlue(shade)),
                          c.format == std::string("jpeg") ? 6 : 0)
                    << x << "," << y;
            }
        }
    }
}

TEST(ExporterHeightsTest, HeightsGoWithAnExportOfTheirOwn) {
    const TempDir dir;
    WriteBytes(dir.file("flat.gat"), GatBytes(2, 2, PlaneCells(2, 2, 0, 0)));
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--heights", "--types", "flat.gat"},
         "--types and --heights are two pictures: choose one."},
        {{"--heights", "--info", "flat.gat"}, "--heights goes with an export, not with --info."},
        {{"--heights", "--whole-palette", "flat.gat"}, "--whole-palette goes with --types."},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunExporter(c.args, dir.path());
        // Each wrong combination exits with status 2 and writes only its message and the hint to
        // --help on standard error.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("tessvale-export: ") + c.error +
                               "\nTry 'tessvale-export --help' for more information.\n");
    }
}

}  // namespace
}  // namespace tessvale::testing
