// tessvale-export --types: the cell-types picture in each format, decoded and checked pixel by
// pixel against the type table.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DecodedPicture.h"
#include "GatBytes.h"
#include "PictureFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TypeColours.h"

namespace tessvale::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// The two-colour view: a barrier is a cell of type 1 exactly.
QRgb TwoColour(std::uint32_t type, QRgb open, QRgb barrier) {
    return type == 1 ? barrier : open;
}

// The picture of width x height cells of these types (map row 0 first), each a zoom x zoom
// square, map row 0 at the bottom.
QImage Expected(const std::vector<std::uint32_t>& types, int width, int height, int zoom,
                QRgb (*colourOf)(std::uint32_t, QRgb, QRgb), QRgb open, QRgb barrier) {
    QImage picture(width * zoom, height * zoom, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const int row = height - 1 - y / zoom;
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t type = types[std::size_t(row * width + x / zoom)];
            picture.setPixel(x, y, colourOf(type, open, barrier));
        }
    }
    return picture;
}

std::string Hex(QRgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", qRed(colour), qGreen(colour), qBlue(colour));
    return text;
}

// The entries of a PNG's PLTE chunk.
std::vector<QRgb> PngPaletteOf(const Bytes& file) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        if (type == "PLTE" && at + 8 + length <= file.size()) {
            std::vector<QRgb> entries;
            for (std::size_t i = at + 8; i + 3 <= at + 8 + length; i += 3) {
                entries.push_back(qRgb(file[i], file[i + 1], file[i + 2]));
            }
            return entries;
        }
        at += 12 + length;
    }
    ADD_FAILURE() << "no PLTE chunk";
    return {};
}

// One pixel a cell, from the cell's centre: JPEG's decoder blends colours across the edges of
// cells, but not into the middle of a cell that fills its own blocks.
QImage CellCentres(const QImage& picture, int zoom) {
    QImage centres(picture.width() / zoom, picture.height() / zoom, QImage::Format_RGB32);
    for (int y = 0; y < centres.height(); ++y) {
        for (int x = 0; x < centres.width(); ++x) {
            centres.setPixel(x, y, picture.pixel(x * zoom + zoom / 2, y * zoom + zoom / 2));
        }
    }
    return centres;
}

ProgramRun RunExporter(std::vector<std::string> args, const std::string& folder) {
    args.insert(args.begin(), TESSVALE_EXPORT_PROGRAM);
    return RunProgram(args, folder);
}

// Every known type, and values that are a known type in some of their bytes only.
const std::vector<std::uint32_t> kEveryType = {0, 1, 2,   3,   4,          5,
                                               6, 7, 255, 256, 0x80000001, 0xC2200005};
constexpr int kWidth = 4, kHeight = 3;
const QRgb kOpen = qRgb(0xFF, 0xFF, 0xFF), kBarrier = qRgb(0x64, 0x64, 0x64);

TEST(ExporterTypesTest, EveryTypeIsDrawnInItsColourInEachFormat) {
    const TempDir dir;
    WriteBytes(dir.file("types.gat"), GatWithTypes(kWidth, kHeight, kEveryType));
    const QRgb open = qRgb(0x10, 0x20, 0x30), barrier = qRgb(0xA0, 0xB0, 0xC0);
    // JPEG is checked at zoom 16, where each cell fills whole blocks of its own.
    const struct {
        const char* format;
        int zoom;
        bool types;
        bool colours;  // --open-color and --barrier-color given
        int bitDepth;  // PNG's
    } cases[] = {
        {"png", 1, true, false, 4},
        {"png", 3, true, true, 4},
        {"bmp", 1, true, true, 0},
        {"bmp", 5, true, false, 0},
        {"jpeg", 16, true, false, 0},
        {"jpeg", 16, true, true, 0},
        // Without --types the same map is the two-colour picture it always was.
        {"png", 2, false, true, 1},
        {"bmp", 1, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.format << " zoom " << c.zoom << (c.types ? " types" : "")
                     << (c.colours ? " colours" : ""));
        std::vector<std::string> args = {"-q", "-f", c.format, "-z", std::to_string(c.zoom)};
        if (c.types) {
            args.push_back("--types");
        }
        if (c.colours) {
            args.insert(args.end(), {"--open-color", Hex(open), "--barrier-color", Hex(barrier)});
        }
        args.push_back("types.gat");
        const ProgramRun run = RunExporter(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;

        const std::string suffix = c.format == std::string("jpeg") ? "jpg" : c.format;
        const Bytes file = ReadBytes(dir.file("types." + suffix));
        if (c.bitDepth != 0) {
            ASSERT_GT(file.size(), 26u);
            EXPECT_EQ(file[24], c.bitDepth) << "bit depth";
            EXPECT_EQ(file[25], 3) << "colour type: indexed";
        }
        const QImage expected =
            Expected(kEveryType, kWidth, kHeight, c.zoom, c.types ? TypeViewColour : TwoColour,
                     c.colours ? open : kOpen, c.colours ? barrier : kBarrier);
        const QImage decoded = DecodePicture(c.format, file);
        if (c.format == std::string("jpeg")) {
            EXPECT_EQ(decoded.size(), expected.size());
            EXPECT_LE(MaxDifference(CellCentres(decoded, c.zoom), CellCentres(expected, c.zoom)),
                      2);
        } else {
            EXPECT_EQ(MaxDifference(decoded, expected), 0);
        }
    }
}

TEST(ExporterTypesTest, APngsPaletteHoldsTheTypesPresentOrTheWholeTable) {
    const TempDir dir;
    // Types 0, 5 and unknown ones; no barrier.
    const std::vector<std::uint32_t> types = {0, 5, 300, 5, 0, 0x80000001};
    WriteBytes(dir.file("few.gat"), GatWithTypes(3, 2, types));
    const QRgb cliff = TypeViewColour(5, 0, 0), unknown = TypeViewColour(7, 0, 0);
    const QRgb open = qRgb(0x01, 0x02, 0x03), barrier = qRgb(0xFE, 0xFD, 0xFC);
    const struct {
        bool whole;
        std::vector<QRgb> palette;
    } cases[] = {
        {false, {open, cliff, unknown}},
        {true,
         {open, barrier, TypeViewColour(2, 0, 0), TypeViewColour(3, 0, 0), TypeViewColour(4, 0, 0),
          cliff, TypeViewColour(6, 0, 0), unknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whole ? "whole table" : "types present");
        std::vector<std::string> args = {
            "-q", "--types", "--open-color", Hex(open), "--barrier-color", Hex(barrier), "few.gat"};
        if (c.whole) {
            args.insert(args.begin(), "--whole-palette");
        }
        const ProgramRun run = RunExporter(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes file = ReadBytes(dir.file("few.png"));
        EXPECT_EQ(PngPaletteOf(file), c.palette);
        EXPECT_EQ(MaxDifference(DecodePicture("png", file),
                                Expected(types, 3, 2, 1, TypeViewColour, open, barrier)),
                  0);
    }
}

}  // namespace
}  // namespace tessvale::testing
