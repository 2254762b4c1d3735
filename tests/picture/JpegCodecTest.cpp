/*
 * Tests the JPEG encoder and decoder in five ways: the exact segment layout of a written file, how
 * close a decoded picture comes to its source, that other pixel formats encode as their RGB32
 * conversion, the size limits, and that damaged input raises the library's own message. Two
 * further tests compare against the djpeg and cjpeg command-line programs and are skipped when
 * these are not installed. The helpers build pictures (blocks, noise) and split a file into marker
 * segments. They also write and read binary PPM files so the external programs can share pictures
 * with the codec.
 */
#include "JpegCodec.h"
#include "PictureFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessvale {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::MaxDifference;

// Two colours in 5x5 blocks, as a rendered map looks. They differ in brightness only, so that
// halving the colour planes costs nothing at the block edges.
constexpr QRgb kDark = qRgb(30, 70, 150);
// Each channel is 100 above kDark's.
constexpr QRgb kLight = qRgb(130, 170, 250);

// A cell is light when (x/5 + y/5) % 3 == 0. For example, x 0 to 4 with y 0 to 4 gives 0, so
// light; x 5 gives 1, so dark; x 10 with y 5 gives 3, so light again.
QImage Blocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, (x / 5 + y / 5) % 3 == 0 ? kLight : kDark);
        }
    }
    return image;
}

// A fixed-seed linear congruential generator, so each call makes the same picture. The top 24 bits
// of the state become the RGB and alpha is forced to 0xff.
QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525 + 1013904223;
            image.setPixel(x, y, 0xff000000 | state >> 8);
        }
    }
    return image;
}

QImage Decode(const Bytes& bytes) {
    return DecodeJpeg(bytes.data(), bytes.size());
}

// The marker is the byte after 0xff; the payload leaves out the two length bytes.
struct Segment {
    std::uint8_t marker;
    Bytes payload;
};

// Splits a JPEG file into its marker segments, stepping over the entropy-coded data after
// each SOS. Fails the test on anything malformed, including bytes after EOI.
std::vector<Segment> Segments(const Bytes& file) {
    std::vector<Segment> segments;
    std::size_t at = 0;
    while (at < file.size()) {
        if (file[at] != 0xff || at + 1 >= file.size()) {
            ADD_FAILURE() << "no marker at " << at;
            return segments;
        }
        const std::uint8_t marker = file[at + 1];
        at += 2;
        // SOI, EOI and RST0 to RST7 have no length field.
        if (marker == 0xd8 || marker == 0xd9 || (marker >= 0xd0 && marker <= 0xd7)) {
            segments.push_back({marker, {}});
            // EOI must be the file's last byte.
            if (marker == 0xd9) {
                EXPECT_EQ(at, file.size()) << "bytes after EOI";
                return segments;
            }
            continue;
        }
        // A cut length field or a segment running past the end leaves the loop and reports the
        // missing EOI.
        if (at + 2 > file.size()) {
            break;
        }
        // The big-endian length counts its own two bytes: a length of 0x0010 gives a 14-byte
        // payload.
        const std::size_t length = file[at] << 8 | file[at + 1];
        if (length < 2 || at + length > file.size()) {
            break;
        }
        segments.push_back({marker, Bytes(file.begin() + at + 2, file.begin() + at + length)});
        at += length;
        // After SOS the scan data is skipped. 0xff00 is byte stuffing and 0xffd0 to 0xffd7 are
        // restart markers, so the scan ends at the first 0xff followed by anything else.
        if (marker == 0xda) {
            // Entropy-coded data runs to the first 0xff that is neither stuffing nor RSTn.
            while (at + 1 < file.size() && !(file[at] == 0xff && file[at + 1] != 0 &&
                                             (file[at + 1] < 0xd0 || file[at + 1] > 0xd7))) {
                ++at;
            }
        }
    }
    ADD_FAILURE() << "file ends without EOI";
    return segments;
}

TEST(JpegCodecTest, WritesABaselineJfifAtQualityHundred) {
    const int width = 37;
    const int height = 21;
    // 37 wide and 21 high, both small enough that each size's high byte in SOF0 is 0.
    const std::vector<Segment> segments = Segments(EncodeJpeg(Blocks(width, height)));

    // SOI APP0 DQT DQT SOF0 DHT x4 SOS EOI: one scan, no restart interval, nothing else.
    std::vector<int> markers;
    for (const Segment& s : segments) {
        markers.push_back(s.marker);
    }
    EXPECT_EQ(markers,
              (std::vector<int>{0xd8, 0xe0, 0xdb, 0xdb, 0xc0, 0xc4, 0xc4, 0xc4, 0xc4, 0xda, 0xd9}));
    // The payload checks below index by position and need exactly these 11 segments.
    if (markers.size() != 11) {
        return;
    }

    // The identifier with its trailing zero, version 1.01, units 0, density 1 by 1, and a 0 by 0
    // thumbnail.
    const Bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(segments[1].payload, jfif) << "version 1.01, no units, density 1:1, no thumbnail";

    for (int table = 0; table < 2; ++table) {
        // One precision-and-table byte, then 64 entries, all 1, as quality 100 gives.
        Bytes dqt(65, 1);
        dqt[0] = static_cast<std::uint8_t>(table);  // 8-bit entries, table number
        EXPECT_EQ(segments[2 + table].payload, dqt);
    }

    // Per component: id, sampling byte, table. Y at 0x22 against 0x11 for chroma halves the colour
    // planes both ways.
    const Bytes sof = {8, 0, height, 0, width, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(segments[4].payload, sof) << "8 bits, size, Y 2x2 with table 0, Cb Cr 1x1 table 1";

    std::vector<int> huffmanTables;
    // A DHT's first byte holds the class in the high nibble (0 DC, 1 AC) and the table number in
    // the low one: DC 0, AC 0, DC 1, AC 1.
    for (int i = 5; i < 9; ++i) {
        huffmanTables.push_back(segments[i].payload.at(0));
    }
    EXPECT_EQ(huffmanTables, (std::vector<int>{0x00, 0x10, 0x01, 0x11}));

    const Bytes sos = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(segments[9].payload, sos) << "all components, coefficients 0 to 63, no approximation";
}

TEST(JpegCodecTest, DecodesCloseToTheSource) {
    const struct {
        int width, height;
        // The 0 sentinel cannot clash with black, since qRgb(0, 0, 0) is 0xFF000000.
        QRgb colour;  // 0 for the two-colour blocks
    } cases[] = {
        {30, 30, 0},
        {64, 48, 0},
        {7, 3, 0},
        {700, 800, 0},  // several blocks of rows
        {1, 1, qRgb(200, 30, 90)},
        {17, 9, qRgb(255, 0, 0)},
        {16, 16, qRgb(0, 255, 0)},
        {9, 17, qRgb(0, 0, 255)},
        {5, 5, qRgb(0, 0, 0)},
        {3, 8, qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " " << std::hex << c.colour);
        QImage source = Blocks(c.width, c.height);
        if (c.colour != 0) {
            source.fill(c.colour);
        }
        const QImage decoded = Decode(EncodeJpeg(source));
        ASSERT_EQ(decoded.format(), QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_LE(MaxDifference(decoded, source), 3);
    }
}

TEST(JpegCodecTest, OtherFormatsEncodeAsTheirRgb32Conversion) {
    // More than one block of rows.
    const QImage source = Noise(600, 500);
    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_RGB888,
                                      QImage::Format_Indexed8, QImage::Format_Grayscale8};
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(format);
        const QImage image = source.convertToFormat(format);
        EXPECT_EQ(EncodeJpeg(image), EncodeJpeg(image.convertToFormat(QImage::Format_RGB32)));
    }
}

TEST(JpegCodecTest, RefusesPicturesTheFormatCannotHold) {
    EXPECT_THROW(EncodeJpeg(QImage()), std::invalid_argument);

    const struct {
        int width, height;
        bool fits;
    } cases[] = {{65500, 1, true}, {1, 65500, true}, {65501, 1, false}, {1, 65501, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(kDark);
        if (c.fits) {
            EXPECT_EQ(Decode(EncodeJpeg(image)).size(), image.size());
            continue;
        }
        try {
            EncodeJpeg(image);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "The picture is too large for a JPEG file.");
        }
    }
}

TEST(JpegCodecTest, DamagedDataRaisesTheLibraryMessage) {
    const Bytes good = EncodeJpeg(Noise(40, 40));
    Bytes noWidth = good;
    // SOI is 2 bytes, APP0 18 (marker, length, 14-byte payload) and each DQT 69 (marker, length,
    // 65-byte payload). In SOF0 the width then follows the marker, length, precision and height,
    // at offsets 7 and 8.
    noWidth[2 + 18 + 2 * 69 + 7] = 0;  // SOF0 width, after SOI, APP0 and both DQT
    noWidth[2 + 18 + 2 * 69 + 8] = 0;
    // Confirms that the patched bytes fell inside SOF0.
    ASSERT_EQ(Segments(noWidth)[4].marker, 0xc0);

    const struct {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"empty", {}, "Empty input file"},
        {"not a JPEG", {'G', 'A', 'T', 'T', 1, 2, 3}, "Not a JPEG file: starts with 0x47 0x41"},
        {"start marker only", {0xff, 0xd8}, "Premature end of input file"},
        {"cut in the tables", Bytes(good.begin(), good.begin() + 100),
         "Premature end of input file"},
        {"cut in the pixels", Bytes(good.begin(), good.begin() + good.size() / 2),
         "Premature end of input file"},
        {"no end marker", Bytes(good.begin(), good.end() - 2), "Premature end of input file"},
        {"zero width", noWidth, "Empty JPEG image (DNL not supported)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.data);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// ---- Against the libjpeg-turbo command-line programs

using testing::TempDir;

// Asks the shell for the program; any nonzero status counts as absent.
bool HaveProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields no bytes.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Binary P6 with a maximum of 255: three bytes per pixel, red, green, blue, row by row.
Bytes Ppm(const QImage& image) {
    const std::string header =
        "P6\n" + std::to_string(image.width()) + " " + std::to_string(image.height()) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            ppm.insert(ppm.end(),
                       {static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                        static_cast<std::uint8_t>(qBlue(p))});
        }
    }
    return ppm;
}

// A null picture when the file is no 8-bit P6.
QImage FromPpm(const Bytes& ppm) {
    std::istringstream in(std::string(ppm.begin(), ppm.end()));
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Consumes the single whitespace byte after the maximum, so tellg points at the first pixel
    // byte.
    in.get();
    const std::size_t at = static_cast<std::size_t>(in.tellg());
    // The pixel bytes must be exactly width * height * 3, computed in size_t.
    if (!in || magic != "P6" || maximum != 255 ||
        ppm.size() - at != static_cast<std::size_t>(width) * height * 3) {
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    const std::uint8_t* p = ppm.data() + at;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 3) {
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    }
    return image;
}

TEST(JpegCodecTest, DjpegReadsTheFileAsWeDo) {
    if (!HaveProgram("djpeg")) {
        GTEST_SKIP() << "djpeg is not installed";
    }
    // Noise compresses badly; from a first buffer of one page the output grows many times.
    MemorySink grown;
    // Starting from a 4096-byte buffer forces the sink to grow many times; the result must still
    // equal the one-shot encoding.
    EncodeJpeg(Noise(511, 383), grown, 4096);
    const Bytes& jpeg = grown.bytes();
    EXPECT_EQ(jpeg, EncodeJpeg(Noise(511, 383)));
    // Makes sure the output really outgrew the first buffer.
    ASSERT_GT(jpeg.size(), 300'000u);
    const TempDir dir;
    WriteFile(dir.file("in.jpg"), jpeg);
    ASSERT_EQ(
        std::system(
            ("djpeg -ppm -outfile " + dir.file("out.ppm") + " " + dir.file("in.jpg")).c_str()),
        0);

    const QImage theirs = FromPpm(ReadFile(dir.file("out.ppm")));
    ASSERT_EQ(theirs.size(), QSize(511, 383));
    // The decoder must match djpeg pixel for pixel, not merely come close.
    EXPECT_EQ(Decode(jpeg), theirs);
}

TEST(JpegCodecTest, DecodesWhatCjpegWrites) {
    if (!HaveProgram("cjpeg")) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    const QImage source = Blocks(45, 31);
    const TempDir dir;
    WriteFile(dir.file("in.ppm"), Ppm(source));
    const struct {
        const char* options;
        bool grey;
    } cases[] = {{"-quality 100 -progressive", false},
                 {"-quality 100 -restart 1B", false},
                 {"-quality 100 -sample 1x1", false},
                 {"-quality 100 -grayscale", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(std::system(("cjpeg " + std::string(c.options) + " -outfile " +
                               dir.file("out.jpg") + " " + dir.file("in.ppm"))
                                  .c_str()),
                  0);
        const QImage decoded = Decode(ReadFile(dir.file("out.jpg")));
        ASSERT_EQ(decoded.size(), source.size());
        if (!c.grey) {
            EXPECT_LE(MaxDifference(decoded, source), 3);
            continue;
        }
        QImage grey = source;
        for (int y = 0; y < grey.height(); ++y) {
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb p = grey.pixel(x, y);
                // The standard luma weights, 0.299, 0.587 and 0.114, give the grey the decoded
                // picture is compared with.
                const int luma = qRound(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
                grey.setPixel(x, y, qRgb(luma, luma, luma));
            }
        }
        EXPECT_LE(MaxDifference(decoded, grey), 3);
    }
}

}  // namespace
}  // namespace tessvale
