// The real tessvale-export program, run as a script would run it.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "GatBytes.h"
#include "MapPicture.h"
#include "PictureFile.h"
#include "RunProgram.h"
#include "StateColours.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes RandomMap(std::int32_t width, std::int32_t height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height));
    for (auto& type : types) {
        // Each cell draws once: a draw divisible by 3 gives type 1, otherwise a second draw picks
        // 5 or 0 by its parity, so a draw of 9 gives 1, and 10 then 7 gives 5. The order of draws
        // is fixed, so one seed always yields the same map.
        type = random() % 3 == 0 ? 1 : random() % 2 * 5;
    }
    return GatWithTypes(width, height, types);
}

// The editor's export of the map at path: its loader, its drawing, its file writer.
Bytes EditorExport(const std::string& path, PictureFormat format, int zoom, TColor open,
                   TColor barrier) {
    // Runs the editor's own load, draw and write steps on the map, so the test compares the
    // exporter's file with what the editor would have saved.
    TTessvaleMap map;
    LoadMap(path, map);
    const QImage picture = RenderPicture(StateRowsOf(map), zoom, TwoColourTable(open, barrier));
    // The scratch folder lives only for this call; the bytes are read back before it goes out of
    // scope at the return.
    const TempDir scratch;
    WritePictureFile(picture, format, scratch.file("picture"));
    return ReadBytes(scratch.file("picture"));
}

// Gives the editor's picture without writing a file, for formats whose file bytes are not compared
// directly, where decoded pixels are compared instead.
QImage EditorPicture(const std::string& path, int zoom, TColor open, TColor barrier) {
    TTessvaleMap map;
    LoadMap(path, map);
    return RenderPicture(StateRowsOf(map), zoom, TwoColourTable(open, barrier));
}

// 0x00BBGGRR as the command line writes it, RRGGBB.
std::string Hex(TColor color) {
    char text[8];
    // The lowest byte is printed first, so 0x0000FF gives "FF0000" and 0x10E020 gives "20E010";
    // six digits and the terminator fit in text[8].
    std::snprintf(text, sizeof text, "%02X%02X%02X", color & 0xFF, color >> 8 & 0xFF,
                  color >> 16 & 0xFF);
    return text;
}

// Splits on '\n' only. A final newline adds no empty entry, so "a\nb\n" gives two lines and ""
// gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ReadText(const std::string& path) {
    const Bytes bytes = ReadBytes(path);
    // The bytes are copied unchanged, with no encoding applied, so invalid UTF-8 survives for the
    // comparisons that rely on it.
    return {bytes.begin(), bytes.end()};
}

// Takes its argument by value and returns it sorted, because directory listings come in no fixed
// order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

ProgramRun RunExporter(std::vector<std::string> args, const std::string& folder = {}) {
    // The exporter's path becomes argv[0]. The tests that pass folder give relative map and output
    // names that are written under that folder.
    args.insert(args.begin(), TESSVALE_EXPORT_PROGRAM);
    return RunProgram(args, folder);
}

// TERM as the terminal's own kind says it; "" leaves it unset.
ProgramRun RunExporterOnTerminal(std::vector<std::string> args, const char* term = "xterm") {
    args.insert(args.begin(), TESSVALE_EXPORT_PROGRAM);
    // The old value is copied into a string before setenv runs, since the storage that getenv
    // points to may be reused once TERM changes.
    const char* before = std::getenv("TERM");
    const std::string saved = before != nullptr ? before : "";
    // An empty term unsets TERM, which covers a terminal with no TERM at all.
    if (*term != '\0') {
        ::setenv("TERM", term, 1);
    } else {
        ::unsetenv("TERM");
    }
    ProgramRun run = RunOnTerminal(args);
    // TERM is put back exactly as it was, set or unset, so later tests and runs see this process's
    // original environment.
    if (before != nullptr) {
        ::setenv("TERM", saved.c_str(), 1);
    } else {
        ::unsetenv("TERM");
    }
    return run;
}

// Lists only the folder's own entries, by file name, in directory order. Callers sort the result
// or compare it with at most one name.
std::vector<std::string> TempDirEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Qt names the program as it was started.
const std::regex kUsage(R"(Usage: (.*/)?tessvale-export \[options\] PATH\.\.\.)");
// Matches the whole closing line of a run: "1 map exported, 0 failed in 0.0 s", or "maps read" for
// --info. Lines carrying ", 2 skipped" or "; stopped" do not match, so those tests use patterns of
// their own.
const std::regex kSummary(R"(\d+ maps? (exported|read), \d+ failed in \d+\.\d s)");

// A folder of maps that exercise both ways of reading: whole files, a real one, and one that
// ends inside a cell.
struct MapFolder {
    TempDir dir;
    // The file names each test checks, one picture per map, in the order the tests walk them.
    std::vector<std::string> names = {"random.gat", "v0102.gat", "short.gat"};

    MapFolder() {
        WriteBytes(dir.file("random.gat"), RandomMap(37, 23, 1));
        // A map file from the test fixtures, read alongside the generated ones.
        fs::copy_file(Fixture("v0102.gat"), dir.file("v0102.gat"));
        Bytes cut = RandomMap(19, 11, 2);
        // The full file is 14 + 19 × 11 × 20 = 4194 bytes; removing 607 leaves 3587, which is 178
        // whole 20-byte cells plus 13 bytes, assuming the 14-byte header and 20-byte cells the
        // other tests count on. The file therefore stops partway through a cell.
        cut.resize(cut.size() - 20 * 30 - 7);
        WriteBytes(dir.file("short.gat"), cut);
    }
    std::string path(const std::string& name) const { return dir.file(name); }
};

TEST(ExporterTest, BmpAndJpegAreByteForByteTheEditorsExport) {
    const MapFolder maps;
    const struct {
        const char* format;
        PictureFormat editorFormat;
        const char* suffix;
    } formats[] = {{"bmp", PictureFormat::Bmp, ".bmp"}, {"jpeg", PictureFormat::Jpeg, ".jpg"}};
    const struct {
        int zoom;
        TColor open, barrier;
    } looks[] = {{1, 0xFFFFFF, 0x646464}, {3, 0x0000FF, 0x10E020}};
    for (const auto& format : formats) {
        for (const auto& look : looks) {
            SCOPED_TRACE(::testing::Message() << format.format << " zoom " << look.zoom);
            const TempDir out;
            std::vector<std::string> args = {"-q", "-f", format.format, "-o", out.path()};
            if (look.zoom != 1) {
                args.insert(args.end(), {"-z", std::to_string(look.zoom), "--open-color",
                                         Hex(look.open), "--barrier-color", Hex(look.barrier)});
            }
            // The folder is passed instead of the files, so the run also covers turning a folder
            // into its maps.
            args.push_back(maps.dir.path());
            const ProgramRun run = RunExporter(args);
            ASSERT_EQ(run.status, 0) << run.err;
            for (const std::string& name : maps.names) {
                SCOPED_TRACE(name);
                const std::string picture =
                    out.file(fs::path(name).stem().string() + format.suffix);
                // Whole files are compared, so any change to the header, padding or encoder
                // settings shows up here.
                EXPECT_EQ(ReadBytes(picture), EditorExport(maps.path(name), format.editorFormat,
                                                           look.zoom, look.open, look.barrier));
            }
        }
    }
}

TEST(ExporterTest, PngIsOneBitIndexedWithTheEditorsPixels) {
    const MapFolder maps;
    const struct {
        int zoom;
        TColor open, barrier;
    } looks[] = {{1, 0xFFFFFF, 0x646464}, {2, 0x0000FF, 0x000000}, {16, 0x123456, 0xABCDEF}};
    for (const auto& look : looks) {
        SCOPED_TRACE(::testing::Message() << "zoom " << look.zoom);
        const TempDir out;
        // PNG is the default format.
        const ProgramRun run =
            RunExporter({"-q", "-z", std::to_string(look.zoom), "--open-color", Hex(look.open),
                         "--barrier-color", Hex(look.barrier), "-o", out.path(), maps.dir.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& name : maps.names) {
            SCOPED_TRACE(name);
            const std::string path = out.file(fs::path(name).stem().string() + ".png");
            const Bytes file = ReadBytes(path);
            // 33 bytes covers the PNG signature (8) and the whole IHDR chunk (25). IHDR's bit
            // depth sits at byte 24 and its colour type at byte 25.
            ASSERT_GT(file.size(), 33u);
            EXPECT_EQ(file[24], 1) << "bit depth";
            EXPECT_EQ(file[25], 3) << "colour type: indexed";
            const QImage decoded(QString::fromStdString(path), "png");
            ASSERT_FALSE(decoded.isNull());
            // Only pixels are compared here: the decoded file, converted to 32-bit RGB, must equal
            // the editor's drawing for the same zoom and colours.
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32),
                      EditorPicture(maps.path(name), look.zoom, look.open, look.barrier));
        }
    }
}

// The two-colour pictures of an example map, byte for byte as the exporter wrote them before
// it could draw cell types: a change shared by the editor and the exporter shows here too.
// (BMP is our own writer; the PNG's bytes also rest on libspng and zlib.)
TEST(ExporterTest, TwoColourPicturesKeepTheirBytes) {
    const struct {
        const char* format;
        const char* file;
        const char* sha256;
    } pictures[] = {
        {"bmp", "keep.bmp", "ca57f5a708476b87bd6ea6de43589fe25dfcebcbacc634fd39ae663f99810c31"},
        {"png", "keep.png", "d7eea9d1002c34c6b50d999f1e2ba989922dfa52a34e99504fcc5f99f9216058"},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.format);
        TempDir dir;
        // The example map is exported from the source tree at zoom 2 with the default colours,
        // into a fresh folder for each format.
        const ProgramRun run = RunExporter({"-q", "-f", picture.format, "-z", "2", "-o", dir.path(),
                                            TESSVALE_SOURCE_DIR "/examples/keep.gat"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes bytes = ReadBytes(dir.file(picture.file));
        // A SHA-256 of the whole file, compared as lowercase hex, so a change of even one byte
        // fails.
        const QByteArray hash = QCryptographicHash::hash(
            QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256);
        EXPECT_EQ(hash.toHex().toStdString(), picture.sha256);
    }
}

TEST(ExporterTest, PicturesGoBesideEachMapOrIntoTheOutputFolder) {
    const TempDir dir;
    fs::create_directory(dir.path() / "maps");
    WriteBytes(dir.file("maps/a.b.gat"), RandomMap(4, 3, 1));
    WriteBytes(dir.file("c.gat"), RandomMap(5, 2, 2));

    // Without -o each picture goes beside its map. "a.b.gat" becomes "a.b.png", so only the last
    // suffix is replaced.
    ProgramRun run = RunExporter({"-q", "maps/a.b.gat", "c.gat"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir.file("maps/a.b.png")));
    EXPECT_TRUE(fs::exists(dir.file("c.png")));

    // A missing output folder is made, parents and all.
    run =
        RunExporter({"-q", "-f", "bmp", "-o", "new/pictures", "maps/a.b.gat", "c.gat"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Every map lands directly in the output folder, whichever folder the map came from.
    EXPECT_EQ(Sorted(TempDirEntries(dir.path() / "new/pictures")),
              (std::vector<std::string>{"a.b.bmp", "c.bmp"}));

    // An output folder that cannot be made fails the run before any map is read.
    run = RunExporter({"-o", "c.gat/pictures", "c.gat"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tessvale-export: -o c.gat/pictures: Invalid filename (Not a directory)\n");
}

TEST(ExporterTest, FoldersStandForTheirMapsAndRecursiveForTheirSubfolders) {
    const TempDir dir;
    // Parents come before children in this list, because create_directory makes one level at a
    // time.
    for (const char* folder : {"maps", "maps/sub", "maps/sub/deeper", "maps/.hidden"}) {
        fs::create_directory(dir.path() / folder);
    }
    // The hidden folder, the hidden map and the .txt file never appear in the expected lists. Only
    // the maps are read, one level deep without -r and the whole tree with it.
    for (const char* name : {"maps/a.gat", "maps/sub/b.gat", "maps/sub/deeper/c.gat",
                             "maps/.hidden/d.gat", "maps/.e.gat", "maps/notes.txt"}) {
        WriteBytes(dir.file(name), RandomMap(3, 3, 7));
    }
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> info;
    } cases[] = {
        {{}, {"maps/a.gat"}},
        {{"-r"}, {"maps/a.gat", "maps/sub/b.gat", "maps/sub/deeper/c.gat"}},
        {{"--recursive"}, {"maps/a.gat", "maps/sub/b.gat", "maps/sub/deeper/c.gat"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        // With --info --json each map gives one line holding a JSON object. Its "path" is compared
        // in the exact order printed, so the folder's own maps come before its subfolders' maps.
        args.insert(args.end(), {"-q", "--info", "--json", "maps"});
        const ProgramRun run = RunExporter(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> paths;
        for (const std::string& line : Lines(run.out)) {
            const QJsonObject object =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            paths.push_back(object["path"].toString().toStdString());
        }
        EXPECT_EQ(paths, c.info);
    }
}

TEST(ExporterTest, ABadMapFailsAloneAndLeavesNothingBehind) {
    const TempDir dir;
    WriteBytes(dir.file("first.gat"), RandomMap(6, 6, 1));
    Bytes negative = RandomMap(2, 2, 2);
    negative[9] = 0x80;  // a negative width
    WriteBytes(dir.file("second.gat"), negative);
    WriteBytes(dir.file("third.gat"), RandomMap(6, 6, 3));

    // A folder and a missing map, without -q: the two errors come in input order, then the
    // summary.
    const ProgramRun run = RunExporter({dir.path(), dir.file("missing.gat")});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 3u) << run.err;
    EXPECT_EQ(err[0], dir.file("second.gat") + ": Range check error");
    EXPECT_EQ(err[1], dir.file("missing.gat") + ": File not found");
    EXPECT_EQ(err[2].substr(0, 28), "2 maps exported, 2 failed in");
    // The bad map leaves neither a picture nor a leftover file, while its neighbours are still
    // exported.
    EXPECT_EQ(Sorted(dir.entries()),
              (std::vector<std::string>{"first.gat", "first.png", "second.gat", "third.gat",
                                        "third.png"}));
}

TEST(ExporterTest, PicturesTheFormatsCannotHoldOrMapsWithoutCellsFail) {
    const TempDir dir;
    // 4095 cells wide at zoom 16 is 65520 pixels, past JPEG's 65500. For BMP the file would
    // pass 4 GB; the file is cut short, so that it is small on disk.
    WriteBytes(dir.file("wide.gat"), RandomMap(4095, 1, 1));
    // Zoom 16 makes this 38400 × 38400 pixels. The types list has one entry for 5,760,000 cells.
    WriteBytes(dir.file("vast.gat"), GatWithTypes(2400, 2400, {1}));
    // Zero width with seven rows gives a map with no cells.
    WriteBytes(dir.file("empty.gat"), GatWithTypes(0, 7, {}));
    const struct {
        const char* format;
        const char* map;
        const char* message;
    } cases[] = {
        {"jpeg", "wide.gat", "The picture is too large for a JPEG file."},
        {"bmp", "vast.gat", "The picture is too large for a BMP file."},
        {"png", "empty.gat", "The map has no cells, so there is no picture to export."},
        {"bmp", "empty.gat", "The map has no cells, so there is no picture to export."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.map);
        const ProgramRun run = RunExporter({"-q", "-z", "16", "-f", c.format, c.map}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(c.map) + ": " + c.message + "\n");
        // The three maps are all that remain: a failed picture leaves nothing in the folder.
        EXPECT_EQ(dir.entries().size(), 3u);
    }
}

TEST(ExporterTest, UsageErrorsExitTwoWithAReasonAndWhereToLookFurther) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), RandomMap(3, 3, 1));
    // Cases: unknown options; zoom outside 1..16 or not a number; an unknown format; colours that
    // are not exactly six hex digits, or carry a '#'; a jobs count of zero or not a number; --json
    // without --info; an empty -o; --info combined with export-only options; --whole-palette
    // alone; -z with no value; no arguments at all.
    const std::vector<std::string> cases[] = {
        {"--bogus", "a.gat"},
        {"-x", "a.gat"},
        {"-z", "0", "a.gat"},
        {"-z", "17", "a.gat"},
        {"--zoom=two", "a.gat"},
        {"-f", "gif", "a.gat"},
        {"--open-color", "FFF", "a.gat"},
        {"--open-color", "#FFFFFF", "a.gat"},
        {"--barrier-color", "64646G", "a.gat"},
        {"-j", "0", "a.gat"},
        {"-j", "many", "a.gat"},
        {"--json", "a.gat"},
        {"-o", "", "a.gat"},
        {"--info", "--dry-run", "a.gat"},
        {"--info", "--no-clobber", "a.gat"},
        {"--info", "--types", "a.gat"},
        {"--whole-palette", "a.gat"},
        {"-z"},
        {},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProgramRun run = RunExporter(args, dir.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> err = Lines(run.err);
        // A usage error is two lines: the program name and a reason, then where to look for help.
        // Size over 20 guarantees the reason is more than the 17-character prefix.
        ASSERT_EQ(err.size(), 2u) << run.err;
        EXPECT_EQ(err[0].substr(0, 17), "tessvale-export: ");
        EXPECT_GT(err[0].size(), 20u);
        EXPECT_EQ(err[1], "Try 'tessvale-export --help' for more information.");
        // No usage error writes a file.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.gat"});
    }
}

TEST(ExporterTest, HelpAndVersionAnswerOnStandardOutput) {
    ProgramRun run = RunExporter({"--version"});
    EXPECT_EQ(run.status, 0);
    // Both answers go to stdout and leave stderr empty, unlike run summaries, which go to stderr.
    EXPECT_EQ(run.out, "tessvale-export 1.0.1.0\n");
    EXPECT_EQ(run.err, "");

    run = RunExporter({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::regex_match(Lines(run.out).at(0), kUsage)) << run.out;
    for (const char* option :
         {"--format", "--zoom", "--open-color", "--barrier-color", "--types", "--whole-palette",
          "--heights", "--output", "--jobs", "--recursive", "--quiet", "--info", "--json",
          "--no-clobber", "--dry-run", "--help", "--version", "Arguments:", "PATH"}) {
        // Each option, the "Arguments:" heading and PATH must appear somewhere in the help text.
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(ExporterTest, InfoDescribesEachMapAsTextOrJson) {
    const TempDir dir;
    // Row 0: types 0, 1, 5; row 1: 1, 1, 0x01000001 (not a barrier).
    WriteBytes(dir.file("a.gat"), GatWithTypes(3, 2, {0, 1, 5, 1, 1, 0x01000001}));
    WriteBytes(dir.file("b.gat"), GatWithTypes(0, 0, {}));

    ProgramRun run = RunExporter({"--info", "a.gat", "b.gat"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Types are counted per value in numeric order. The three type-1 cells give barriers 3, while
    // types 0, 5 and 16777217 (0x01000001) add none. An empty map prints "types none" and is not
    // an error.
    EXPECT_EQ(run.out,
              "a.gat: header 47 52 41 54 01 02; 3 x 2; types 0: 1, 1: 3, 5: 1, 16777217: 1; "
              "barriers 3\n"
              "b.gat: header 47 52 41 54 01 02; 0 x 0; types none; barriers 0\n");
    // For --info the summary says "read" instead of "exported".
    EXPECT_TRUE(std::regex_match(Lines(run.err).at(0), kSummary)) << run.err;
    // --info writes nothing into the folder.
    EXPECT_EQ(Sorted(dir.entries()), (std::vector<std::string>{"a.gat", "b.gat"}));

    // With -q and --json, stderr stays empty and each map gives exactly one line.
    run = RunExporter({"-q", "--info", "--json", "a.gat"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Types in numeric order, as in the text.
    EXPECT_EQ(run.out,
              R"({"path":"a.gat","name":"a.gat","header":[71,82,65,84,1,2],"width":3,"height":2,)"
              R"("cellsInFile":6,"types":{"0":1,"1":3,"5":1,"16777217":1},"barriers":3})"
              "\n");
    QJsonParseError error;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_EQ(object["path"].toString(), "a.gat");
    EXPECT_EQ(object["width"].toInt(), 3);
    EXPECT_EQ(object["types"].toObject()["16777217"].toInt(), 1);
    EXPECT_EQ(object["barriers"].toInt(), 3);
}

TEST(ExporterTest, JsonStaysValidWhateverTheFileIsCalled) {
    const TempDir dir;
    // The name holds a quote, a backslash, a tab, a byte that is not UTF-8 (0xFF) and a valid é.
    // JSON must escape the first three and still parse with the fourth.
    const std::string name = std::string("quote\"back\\slash\ttab\xff\xc3\xa9.gat");
    WriteBytes(dir.file(name), GatWithTypes(1, 1, {1}));
    // "." makes the path start with "./".
    const ProgramRun run = RunExporter({"-q", "--info", "--json", "."}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    // A backslash ends the folder part of a map's name, as in the editor.
    EXPECT_EQ(object["path"].toString(),
              QString::fromUtf8("./quote\"back\\slash\ttab\uFFFD\u00E9.gat"));
    EXPECT_EQ(object["name"].toString(), QString::fromUtf8("slash\ttab\uFFFD\u00E9.gat"));
}

TEST(ExporterTest, ResultsComeInTheInputOrderWhateverTheJobs) {
    const TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%02d.gat", i);
        // Widths 40 to 63 give each map a different amount of work, so with several jobs the maps
        // finish out of order.
        Bytes map = RandomMap(40 + i, 30, unsigned(i));
        // Maps 2, 7, 12, 17 and 22 fail, which is five failures; zero-padded names keep name order
        // equal to number order.
        if (i % 5 == 2) {
            map[13] = 0xFF;  // a negative height: this one fails
        }
        WriteBytes(dir.file(name), map);
    }
    // Runs the exporter on the whole folder and returns stdout with the error lines. The summary
    // line is checked and then dropped, because its time differs from run to run.
    const auto results = [&](std::vector<std::string> args, bool info) {
        args.push_back(".");
        if (info) {
            args.insert(args.begin(), "--info");
        }
        const ProgramRun run = RunExporter(args, dir.path());
        EXPECT_EQ(run.status, 1);
        std::vector<std::string> err = Lines(run.err);
        EXPECT_TRUE(std::regex_match(err.back(), kSummary)) << err.back();
        err.pop_back();
        return std::make_pair(run.out, err);
    };
    for (const bool info : {false, true}) {
        SCOPED_TRACE(info ? "info" : "export");
        const auto one = results({"-j", "1"}, info);
        EXPECT_EQ(one.second.size(), 5u);
        EXPECT_EQ(one.second.at(0), "./m02.gat: Range check error");
        // Output and errors under four jobs, and under three set with the long form, must equal
        // the single-job run exactly.
        EXPECT_EQ(results({"-j", "4"}, info), one);
        EXPECT_EQ(results({"--jobs=3"}, info), one);
    }
}

TEST(ExporterTest, AMapWhosePictureIsTakenOrWouldReplaceAMapFails) {
    const TempDir dir;
    for (const char* folder : {"a", "b"}) {
        fs::create_directory(dir.path() / folder);
        WriteBytes(dir.file(std::string(folder) + "/x.gat"), RandomMap(5, 5, 1));
    }
    WriteBytes(dir.file("y.png"), RandomMap(5, 5, 2));  // a map that happens to be named so

    const ProgramRun run =
        RunExporter({"-o", "out", "a/x.gat", "b/x.gat", "a/../a/x.gat"}, dir.path());
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 3u) << run.err;
    EXPECT_EQ(err[0], "b/x.gat: The picture out/x.png is already written for a/x.gat.");
    EXPECT_EQ(err[1], "a/../a/x.gat: The picture out/x.png is already written for a/x.gat.");
    // Only the first picture is written, and the failures leave nothing in out.
    EXPECT_EQ(TempDirEntries(dir.path() / "out"), std::vector<std::string>{"x.png"});

    // The same picture named in other ways, from the folder itself.
    WriteBytes(dir.file("z.gat"), RandomMap(5, 5, 3));
    // Both spellings reach the same z.png as z.gat, so each second map fails however its path is
    // written.
    for (const char* other : {"./z.gat", "a/../z.gat"}) {
        const ProgramRun again = RunExporter({"-q", "z.gat", other}, dir.path());
        EXPECT_EQ(again.status, 1) << other;
        EXPECT_NE(again.err.find("is already written for z.gat."), std::string::npos)
            << other << ": " << again.err;
    }

    const Bytes map = ReadBytes(dir.file("y.png"));
    // The map's own name is its picture's name, so writing would destroy the input. The run fails
    // and the file's bytes stay unchanged.
    const ProgramRun self = RunExporter({"-q", "y.png"}, dir.path());
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(self.err, "y.png: The picture y.png would replace a map of this run.\n");
    EXPECT_EQ(ReadBytes(dir.file("y.png")), map);
}

TEST(ExporterTest, AnExistingPictureIsReplacedWhole) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), RandomMap(9, 9, 1));
    // An existing file much larger than any picture of this map; a picture written over it in
    // place would keep a stale tail.
    WriteBytes(dir.file("a.png"), Bytes(100000, 0x55));
    const ProgramRun run = RunExporter({"-q", "a.gat"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(QImage(QString::fromStdString(dir.file("a.png")), "png").isNull());
    // A picture of a 9 × 9 map is far smaller than 100000 bytes, so the new file was not laid over
    // the old one.
    EXPECT_LT(ReadBytes(dir.file("a.png")).size(), 1000u);
    EXPECT_EQ(Sorted(dir.entries()), (std::vector<std::string>{"a.gat", "a.png"}));
}

// A link at a picture's name is replaced itself: whoever may write the maps' folder cannot
// make the export overwrite a file elsewhere.
TEST(ExporterTest, ALinkWhereAPictureGoesIsReplacedNotFollowed) {
    const TempDir dir, elsewhere;
    WriteBytes(dir.file("a.gat"), RandomMap(4, 3, 1));
    const Bytes precious = {'k', 'e', 'e', 'p'};
    WriteBytes(elsewhere.file("precious.txt"), precious);
    for (const char* format : {"png", "bmp", "jpeg"}) {
        const std::string picture =
            dir.file(std::string("a.") + (format[0] == 'j' ? "jpg" : format));
        // Each format starts with the link alone at its picture's name; remove returns false
        // without throwing when nothing is there.
        fs::remove(picture);
        fs::create_symlink(elsewhere.file("precious.txt"), picture);
        const ProgramRun run = RunExporter({"-q", "-f", format, "a.gat"}, dir.path());
        EXPECT_EQ(run.status, 0) << format << ": " << run.err;
        // The link's target is unchanged, the name now holds a regular file, and that file has
        // contents.
        EXPECT_EQ(ReadBytes(elsewhere.file("precious.txt")), precious) << format;
        EXPECT_FALSE(fs::is_symlink(picture)) << format;
        EXPECT_GT(ReadBytes(picture).size(), 0u) << format;
    }
}

// Pictures are never written in place. Where the folder will not let nobody replace a
// picture of root's, the picture fails and its name is left alone: a hard link to another
// file there keeps that file's bytes, and another user's picture in a sticky folder stays
// theirs, untouched.
TEST(ExporterTest, APictureThatCannotBeReplacedFailsAndWhatIsAtItsNameIsLeftAlone) {
    // Runs only as root, as its name says: the test needs files owned by root in folders that an
    // unprivileged user cannot change.
    TESSVALE_REQUIRE_ROOT();
    const TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const Bytes notes = {'n', 'o', 't', 'e', 's'};
    for (const char* folder : {"other", "locked", "sticky"}) {
        fs::create_directory(dir.path() / folder);
    }
    ::chmod(dir.file("sticky").c_str(), 01777);
    WriteBytes(dir.file("locked/a.gat"), RandomMap(9, 9, 1));
    WriteBytes(dir.file("sticky/b.gat"), RandomMap(9, 9, 2));
    for (const char* format : {"png", "bmp"}) {
        SCOPED_TRACE(format);
        const std::string linked = dir.file(std::string("locked/a.") + format);
        const std::string theirs = dir.file(std::string("sticky/b.") + format);
        WriteBytes(dir.file("other/notes.txt"), notes);
        ::chmod(dir.file("other/notes.txt").c_str(), 0666);
        // locked keeps its default mode, so the unprivileged run cannot create files in it. The
        // picture's name is a second link to notes, which is writable by all, so writing in place
        // would change notes.
        fs::create_hard_link(dir.file("other/notes.txt"), linked);
        // A root-owned picture that anyone may write, in the sticky folder: replacing it means
        // renaming over root's file, which the sticky bit forbids.
        WriteBytes(theirs, notes);
        ::chmod(theirs.c_str(), 0666);

        // The lambda returns whether the unprivileged run failed as expected, with both maps
        // denied. Its stderr is echoed so that a failure can be read in the test log.
        AsUnprivileged([&] {
            const ProgramRun run = RunExporter(
                {"-q", "-f", format, dir.file("locked/a.gat"), dir.file("sticky/b.gat")});
            const std::vector<std::string> err = Lines(run.err);
            std::fprintf(stderr, "%s", run.err.c_str());
            return run.status == 1 && err.size() == 2 &&
                   std::all_of(err.begin(), err.end(), [](const std::string& line) {
                       return line.find("File access denied") != std::string::npos;
                   });
        });
        EXPECT_EQ(ReadBytes(dir.file("other/notes.txt")), notes);
        // Two links show that the picture's name still shares notes' file.
        EXPECT_EQ(fs::hard_link_count(linked), 2u);
        EXPECT_EQ(ReadBytes(theirs), notes);
        struct stat info {};
        ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
        // The file in the sticky folder still belongs to root, so it was not replaced by the other
        // user's file.
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(Sorted(dir.entries()), (std::vector<std::string>{"locked", "other", "sticky"}));
        for (const char* folder : {"locked", "sticky"}) {
            for (const std::string& name : TempDirEntries(dir.path() / folder)) {
                EXPECT_FALSE(name.starts_with(".")) << "a temporary file is left: " << name;
            }
        }
        // Both names are removed so that the next format starts from the same state.
        fs::remove(linked);
        fs::remove(theirs);
    }
}

TEST(ExporterTest, QuietLeavesOnlyErrorsAndTheTerminalGetsAProgressBar) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), RandomMap(9, 9, 1));
    ProgramRun run = RunExporter({dir.file("a.gat")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // stderr is a pipe here, so it gets only the summary line and no progress bar.
    ASSERT_EQ(Lines(run.err).size(), 1u);  // no progress bar into a pipe
    EXPECT_TRUE(std::regex_match(Lines(run.err)[0], kSummary)) << run.err;
    EXPECT_EQ(Lines(run.err)[0].substr(0, 28), "1 map exported, 0 failed in ");

    run = RunExporter({"-q", dir.file("a.gat")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    // --quiet keeps errors but drops the summary, and a missing map still makes the status 1.
    run = RunExporter({"--quiet", dir.file("a.gat"), dir.file("none.gat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, dir.file("none.gat") + ": File not found\n");

    // The same map twice: the second fails because its picture is already written, so the bar and
    // the summary both show one failure.
    run = RunExporterOnTerminal({dir.file("a.gat"), dir.file("a.gat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("] 0/2 maps"), std::string::npos) << run.err;
    // Carriage return followed by the erase-to-end-of-line sequence clears the bar before the
    // summary is printed.
    EXPECT_NE(run.err.find("\r\033[K"), std::string::npos) << "the bar is cleared";
    EXPECT_NE(run.err.find("1 map exported, 1 failed in "), std::string::npos) << run.err;
    run = RunExporterOnTerminal({"-q", dir.file("a.gat")});
    EXPECT_EQ(run.err, "");

    // A name with an escape sequence in it does not reach the terminal as one.
    run = RunExporterOnTerminal({"-q", dir.file("\033[2Jgone.gat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("?[2Jgone.gat: File not found"), std::string::npos) << run.err;
}

// Whether the events of watch tell of a write to a file under a temporary name. An unnamed
// temporary file is written before it has a name, so only a named one shows.
bool WrittenUnderATemporaryName(int watch) {
    bool seen = false;
    // The buffer is aligned for inotify_event, so each record can be read in place.
    alignas(inotify_event) char buffer[16384];
    ssize_t got;
    // The descriptor is non-blocking, so read fails once the queued events are drained and the
    // loop ends.
    while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events about the watched folder itself carry no name (len 0). A name is padded with
            // NULs, which the string construction stops at.
            const std::string name = event->len > 0 ? event->name : "";
            seen = seen || (name.starts_with(".") && name.ends_with(".tmp"));
            // Each record is the fixed header followed by len bytes of name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return seen;
}

void ExpectCtrlCFinishesThePicturesBeingWritten(bool namedTemporaryFiles) {
    // Noise at zoom 16 takes a while to compress, so the run is still going when stopped.
    const TempDir dir;
    fs::create_directory(dir.path() / "maps");
    // Thirty 300 × 300 maps at zoom 16 give 4800 × 4800-pixel pictures each, so the run lasts long
    // enough to be interrupted.
    for (int i = 0; i < 30; ++i) {
        WriteBytes(dir.file("maps/m" + std::to_string(100 + i) + ".gat"),
                   RandomMap(300, 300, unsigned(i)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null and stderr goes to a file that is read afterwards, while stdout
    // is inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("err").c_str(), O_WRONLY | O_CREAT,
                                     0644);
    std::vector<std::string> args = {
        TESSVALE_EXPORT_PROGRAM, "-j", "2", "-z", "16", "-o", dir.file("out"), dir.file("maps")};
    std::vector<char*> argv;
    // args must stay alive and unchanged until the spawn, since argv points into its strings.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // The child gets this process's environment, plus the variable that asks for named temporary
    // files when that is wanted.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    if (namedTemporaryFiles) {
        environment.emplace_back("TESSVALE_TEST_NAMED_TEMPORARY_FILES=1");
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // The folder is watched from before the run: a file written while it had a temporary
    // name shows in its events, however short its life.
    fs::create_directory(dir.path() / "out");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_MODIFY reports writes to files inside the folder.
    ASSERT_GE(::inotify_add_watch(watch, dir.file("out").c_str(), IN_MODIFY), 0);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto pictures = [&] {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir.path() / "out", ignored)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto anyPicture = [&] {
        const std::vector<std::string> names = pictures();
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.ends_with(".png"); });
    };
    // Poll every 5 ms until the first picture appears, or 20 seconds pass, so the interrupt
    // arrives while pictures are still being written.
    while (!anyPicture() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGINT);
    // After its clean-up the program dies of the signal, so that a shell loop stops too.
    int status = 0;
    // waitpid is retried until it succeeds, for example after an EINTR.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(WrittenUnderATemporaryName(watch), namedTemporaryFiles)
        << "the kind of temporary file asked for";
    ::close(watch);

    const std::vector<std::string> left = pictures();
    // Fewer than thirty pictures shows the run stopped early.
    EXPECT_LT(left.size(), 30u);
    for (const std::string& name : left) {
        EXPECT_FALSE(name.starts_with(".")) << "a temporary file is left: " << name;
    }
    const std::vector<std::string> err = Lines(ReadText(dir.file("err")));
    // The program's only stderr line is the summary, ending with how many maps were not done.
    ASSERT_EQ(err.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        err[0], std::regex(R"(\d+ maps? exported, 0 failed in \d+\.\d s; stopped, \d+ not done)")))
        << err[0];
    // The exported count equals the pictures present, so every picture counted was finished and
    // nothing half-written remains.
    EXPECT_EQ(err[0].substr(0, err[0].find(' ')), std::to_string(left.size()));
}

TEST(ExporterTest, TheFormatIsTakenInAnyLetterCaseAndJpgIsJpeg) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), RandomMap(4, 3, 1));
    const struct {
        const char* format;
        const char* picture;
    } cases[] = {{"png", "a.png"},  {"PNG", "a.png"},  {"Bmp", "a.bmp"}, {"BMP", "a.bmp"},
                 {"jpeg", "a.jpg"}, {"JPEG", "a.jpg"}, {"jpg", "a.jpg"}, {"JpG", "a.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // The earlier case's picture is removed, so the folder shows only the picture this format
        // produced.
        for (const char* picture : {"a.png", "a.bmp", "a.jpg"}) {
            fs::remove(dir.file(picture));
        }
        const ProgramRun run = RunExporter({"-q", "-f", c.format, "a.gat"}, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Sorted(dir.entries()), Sorted({"a.gat", c.picture}));
    }
    const Bytes jpeg = ReadBytes(dir.file("a.jpg"));
    ASSERT_GT(jpeg.size(), 2u);
    // 0xFF 0xD8 is the start-of-image marker that every JPEG file begins with.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8) << "a JPEG file";
}

// Two maps of one name in different folders get pictures of their own.
TEST(ExporterTest, RecursiveWithAnOutputFolderKeepsTheFolderTree) {
    const TempDir dir;
    for (const char* folder : {"maps/a", "maps/b/deep"}) {
        fs::create_directories(dir.path() / folder);
    }
    for (const char* name : {"maps/x.gat", "maps/a/x.gat", "maps/b/deep/x.gat"}) {
        WriteBytes(dir.file(name), RandomMap(3, 3, 1));
    }
    // With -r and -o, each picture keeps its map's place relative to the folder given, so the
    // three x.gat maps do not collide.
    ProgramRun run = RunExporter({"-q", "-r", "-o", "out", "maps"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "out")) {
        if (entry.is_regular_file()) {
            pictures.push_back(fs::relative(entry.path(), dir.path() / "out").string());
        }
    }
    EXPECT_EQ(Sorted(pictures), (std::vector<std::string>{"a/x.png", "b/deep/x.png", "x.png"}));

    // Without -r the folder given stands for its own maps, into the output folder itself.
    run = RunExporter({"-q", "-f", "bmp", "-o", "flat", "maps/a", "maps/b/deep"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "maps/b/deep/x.gat: The picture flat/x.bmp is already written for maps/a/x.gat.\n");

    // A folder of the tree that cannot be made fails its map, named by its picture.
    fs::create_directory(dir.path() / "blocked-out");
    // A file named a sits where the subfolder a must go, so only maps/a/x.gat fails. The message
    // names the map and then the picture, and the file keeps its contents.
    WriteBytes(dir.file("blocked-out/a"), {'n', 'o'});
    run = RunExporter({"-q", "-r", "-o", "blocked-out", "maps"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "maps/a/x.gat: blocked-out/a/x.png: Invalid filename (Not a directory)\n");
    EXPECT_EQ(ReadText(dir.file("blocked-out/a")), "no");
}

TEST(ExporterTest, NoClobberKeepsPicturesThatAreThereAndCountsThemSkipped) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), RandomMap(4, 3, 1));
    WriteBytes(dir.file("b.gat"), RandomMap(4, 3, 2));
    WriteBytes(dir.file("a.png"), {'o', 'l', 'd'});
    // A dangling link at c.png still counts as a picture that is there, so c is skipped and the
    // link is left as it was.
    fs::create_symlink("nowhere", dir.file("c.png"));  // a dangling link is there too
    WriteBytes(dir.file("c.gat"), RandomMap(4, 3, 3));

    const ProgramRun run = RunExporter({"--no-clobber", "a.gat", "b.gat", "c.gat"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(dir.file("a.png")), "old");
    EXPECT_TRUE(fs::is_symlink(dir.file("c.png")));
    EXPECT_FALSE(QImage(QString::fromStdString(dir.file("b.png")), "png").isNull());
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(std::regex_match(Lines(run.err)[0],
                                 std::regex(R"(1 map exported, 2 skipped, 0 failed in \d+\.\d s)")))
        << run.err;

    // The next run finds every picture there.
    const ProgramRun again = RunExporter({"--no-clobber", "."}, dir.path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.substr(0, 36), "0 maps exported, 3 skipped, 0 failed");
}

TEST(ExporterTest, DryRunNamesEachPictureAndWritesNothing) {
    const TempDir dir;
    fs::create_directories(dir.path() / "maps/sub");
    WriteBytes(dir.file("maps/a.gat"), RandomMap(4, 3, 1));
    WriteBytes(dir.file("maps/sub/b.gat"), RandomMap(4, 3, 2));
    WriteBytes(dir.file("maps/a.jpg"), {'o', 'l', 'd'});
    Bytes negative = RandomMap(2, 2, 3);
    // A byte of the height set to 0x80, so this map fails to read.
    negative[13] = 0x80;
    WriteBytes(dir.file("maps/bad.gat"), negative);
    const auto everything = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            names.push_back(fs::relative(entry.path(), dir.path()).string());
        }
        return Sorted(names);
    };
    const std::vector<std::string> before = everything();
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{"--dry-run", "-r", "maps"}, "maps/a.png\nmaps/sub/b.png\n", 1},
        {{"--dry-run", "-f", "jpg", "-r", "-o", "new/out", "maps"},
         "new/out/a.jpg\nnew/out/sub/b.jpg\n",
         1},
        {{"--dry-run", "--no-clobber", "-f", "jpeg", "-r", "maps/sub", "maps/a.gat"},
         "maps/sub/b.jpg\n",
         0},
        {{"--dry-run", "maps/a.gat", "maps/missing.gat", "maps/bad.gat"}, "maps/a.png\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun run = RunExporter(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        // No case adds, removes or renames anything in the tree.
        EXPECT_EQ(everything(), before);
    }
    // A map fails as it would before its cells are read.
    const ProgramRun failed =
        RunExporter({"--dry-run", "maps/missing.gat", "maps/bad.gat", "maps/a.gat"}, dir.path());
    EXPECT_EQ(Lines(failed.err).at(0), "maps/missing.gat: File not found");
    EXPECT_EQ(Lines(failed.err).at(1), "maps/bad.gat: Range check error");
    EXPECT_EQ(Lines(failed.err).at(2).substr(0, 29), "1 map to export, 2 failed in ");
}

TEST(ExporterTest, InfoAsJsonHasALineForEveryMapThatFails) {
    const TempDir dir;
    fs::create_directory(dir.path() / "maps");
    WriteBytes(dir.file("maps/a.gat"), GatWithTypes(1, 1, {1}));
    Bytes negative = GatWithTypes(1, 1, {1});
    negative[9] = 0x80;
    WriteBytes(dir.file("maps/b.gat"), negative);
    // Two bytes, far short of the 14-byte header.
    WriteBytes(dir.file("maps/c.gat"), {'G', 'R'});
    const ProgramRun run =
        RunExporter({"-q", "--info", "--json", "maps", "missing.gat"}, dir.path());
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    // One line per input: a's normal object, then errors for b, c and the missing file, in that
    // order.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[1], R"({"path":"maps/b.gat","error":"Range check error"})");
    EXPECT_EQ(lines[2],
              R"({"path":"maps/c.gat","error":"The file is too short for a map: 2 of the )"
              R"(header's 14 bytes."})");
    EXPECT_EQ(lines[3], R"({"path":"missing.gat","error":"File not found"})");
    for (const std::string& line : lines) {
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    }
    // Standard error still has its own line for each.
    EXPECT_EQ(Lines(run.err).size(), 3u) << run.err;
}

// A terminal that takes no escape sequences, or no terminal, gets none; a real one gets the
// bar, the share done and, once it can be told, the time left.
TEST(ExporterTest, ProgressOnADumbTerminalHasNoEscapeSequences) {
    const TempDir dir;
    for (int i = 0; i < 6; ++i) {
        WriteBytes(dir.file("m" + std::to_string(i) + ".gat"), RandomMap(40, 40, unsigned(i)));
    }
    const struct {
        const char* term;
        bool escapes;
    } cases[] = {{"dumb", false}, {"", false}, {"xterm-256color", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const ProgramRun run = RunExporterOnTerminal({"-o", dir.file("out"), dir.path()}, c.term);
        // Each case must finish; only the real terminal type may receive ESC bytes.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find('\033') != std::string::npos, c.escapes) << run.err;
        // Even without escapes the bar text is printed, beginning at 0 of 6 and 0%.
        EXPECT_NE(run.err.find("] 0/6 maps, 0%"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("6 maps exported, 0 failed in "), std::string::npos) << run.err;
    }
    // Piped, there is only the summary line, with neither ESC nor carriage return.
    const ProgramRun piped = RunExporter({"-o", dir.file("out"), dir.path()});
    EXPECT_EQ(Lines(piped.err).size(), 1u) << piped.err;
    EXPECT_EQ(piped.err.find_first_of("\033\r"), std::string::npos);
}

// Bytes that are not UTF-8 stay as they are on their way to the file system.
TEST(ExporterTest, NamesThatAreNotUtf8NameTheirFiles) {
    const TempDir dir;
    const std::string map = "m\xff\xfe.gat", folder = "out\xe9";
    WriteBytes(dir.file(map), RandomMap(3, 3, 1));
    // Options may follow paths. The folder name, which is not UTF-8, is created with its bytes
    // unchanged, and so is the picture name taken from the map.
    ProgramRun run = RunExporter({"-q", map, "-o", folder}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir.path() / folder / "m\xff\xfe.png"));

    run = RunExporter({"-q", "--info", map}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The --info text shows each invalid byte as U+FFFD (EF BF BD in UTF-8).
    EXPECT_EQ(run.out.rfind("m\xEF\xBF\xBD\xEF\xBF\xBD.gat: header ", 0), 0u) << run.out;

    // Shown with the replacement character, as everywhere else.
    run = RunExporter({"-q", "gone\xff.gat", "-f", "gif\xff"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.err).at(0),
              "tessvale-export: Unknown format 'gif\xEF\xBF\xBD': choose png, bmp, jpeg or jpg.");
    run = RunExporter({"-q", "gone\xff.gat"}, dir.path());
    EXPECT_EQ(run.err, "gone\xEF\xBF\xBD.gat: File not found\n");
    // The option is quoted without its dashes, with the escape shown as '?' and the invalid byte
    // as U+FFFD.
    run = RunExporter({"--bo\x1b[2Jgus\xff", "a.gat"}, dir.path());
    EXPECT_EQ(Lines(run.err).at(0), "tessvale-export: Unknown option 'bo?[2Jgus\xEF\xBF\xBD'.");
}

// Into a pipe as onto a terminal, a name can neither split a line nor drive the terminal;
// JSON keeps its own escapes.
TEST(ExporterTest, ControlCharactersInNamesShowAsQuestionMarksInText) {
    const TempDir dir;
    // The name holds a newline, ESC, DEL and the two-byte character U+009B, each of which a
    // terminal or a reader of lines could act on.
    const std::string name = "two\nlines\x1b[31m\x7f\xc2\x9b.gat";
    WriteBytes(dir.file(name), GatWithTypes(1, 1, {1}));
    ProgramRun run = RunExporter({"-q", "--info", name, "gone\r.gat"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // Each control character becomes one '?', including U+009B, whose two bytes become a single
    // mark; the trailing "types 1: 1" line stays whole.
    EXPECT_EQ(run.out,
              "two?lines?[31m??.gat: header 47 52 41 54 01 02; 1 x 1; types 1: 1; "
              "barriers 1\n");
    EXPECT_EQ(run.err, "gone?.gat: File not found\n");

    run = RunExporter({"-q", "--info", "--json", name}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("{\"path\":\"two\\u000alines\\u001b[31m\x7f\xc2\x9b.gat\",", 0), 0u)
        << run.out;
}

// A map that reads fine is not blamed for a picture that cannot be written.
TEST(ExporterTest, AFailureOnThePicturesSideNamesThePicture) {
    TESSVALE_REQUIRE_ROOT();
    const TempDir dir;
    // Others may enter and read the test folder but not write into it, so the unprivileged run
    // reads good.gat and fails only at the picture.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir.path() / "ro");
    // Mode 0555 lets no one but root create files in ro.
    fs::permissions(dir.path() / "ro", fs::perms(0555));
    WriteBytes(dir.file("good.gat"), RandomMap(4, 4, 1));
    fs::permissions(dir.file("good.gat"), fs::perms(0644));
    AsUnprivileged([&] {
        const ProgramRun run = RunExporter({"-q", "-o", "ro/", "good.gat"}, dir.path());
        // The trailing slash of "ro/" is not doubled in the picture's path within the message.
        return run.status == 1 && run.err == "good.gat: ro/good.png: File access denied\n";
    });
    // The failed picture leaves nothing in ro.
    EXPECT_EQ(TempDirEntries(dir.path() / "ro"), std::vector<std::string>{});
}

TEST(ExporterTest, MessagesAddTheSystemsReason) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), RandomMap(2, 2, 1));
    // A link to itself: opening it fails with ELOOP, which is shown with its number and the
    // system's text.
    fs::create_symlink("loop.gat", dir.file("loop.gat"));
    // A FIFO is refused as not a regular file, instead of being opened and read.
    ASSERT_EQ(::mkfifo(dir.file("z.gat").c_str(), 0644), 0);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"loop.gat"}, "loop.gat: I/O error 40 (Too many levels of symbolic links)\n"},
        {{"z.gat"}, "z.gat: File access denied (not a regular file)\n"},
        {{"none/a.gat"}, "none/a.gat: Invalid filename (No such file or directory)\n"},
        {{"missing.gat"}, "missing.gat: File not found\n"},
        {{"-o", "a.gat", "a.gat"}, "tessvale-export: -o a.gat: not a folder\n"},
        {{"--dry-run", "-o", "a.gat", "a.gat"}, "tessvale-export: -o a.gat: not a folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // -q leaves only the error line to compare.
        args.insert(args.begin(), "-q");
        const ProgramRun run = RunExporter(args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(ExporterTest, InfoSaysHowManyCellsAShortFileHolds) {
    const TempDir dir;
    // Row 0: 0, 1, 5; row 1: 1, 1, 0. The file ends inside the fifth cell's type.
    Bytes bytes = GatWithTypes(3, 2, {0, 1, 5, 1, 1, 0});
    // 14 + 80 + 18 = 112 bytes: the header, four whole 20-byte cells, and 18 bytes of the fifth.
    bytes.resize(14 + 20 * 4 + 18);
    WriteBytes(dir.file("short.gat"), bytes);
    WriteBytes(dir.file("tiny.gat"), Bytes(bytes.begin(), bytes.begin() + 13));
    WriteBytes(dir.file("empty.gat"), {});

    ProgramRun run = RunExporter({"-q", "--info", "short.gat"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "short.gat: header 47 52 41 54 01 02; 3 x 2; holds 4 of 6 cells; types 0: 1, 1: 2, "
              "5: 1; barriers 2\n");
    run = RunExporter({"-q", "--info", "--json", "short.gat"}, dir.path());
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(object["cellsInFile"].toInt(), 4) << run.out;
    EXPECT_EQ(object["types"].toObject(), (QJsonObject{{"0", 1}, {"1", 2}, {"5", 1}}));

    // Too short for a header: an error, as an export says.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--info"}, std::vector<std::string>{}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-q", "tiny.gat", "empty.gat"});
        run = RunExporter(all, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "tiny.gat: The file is too short for a map: 13 of the header's 14 bytes.\n"
                  "empty.gat: The file is too short for a map: 0 of the header's 14 bytes.\n");
    }
}

TEST(ExporterTest, AShortFileExportsAsTheEditorShowsItWithItsWarning) {
    const TempDir dir;
    Bytes bytes = RandomMap(30, 20, 5);
    // 30 × 20 = 600 cells; 14 + 5000 + 17 bytes hold 250 whole cells and part of the next.
    bytes.resize(14 + 20 * 250 + 17);
    WriteBytes(dir.file("cut.gat"), bytes);
    // Without -q the warning about missing cells is printed, but the status stays 0.
    const ProgramRun run = RunExporter({"-f", "bmp", "-z", "2", "cut.gat"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0],
              "cut.gat holds only 250 of its 30 x 20 cells; the missing cells were filled in.");
    EXPECT_EQ(err[1].substr(0, 28), "1 map exported, 0 failed in ");
    // The picture equals the editor's export of the same short file with the default colours, so
    // both fill the missing cells the same way.
    EXPECT_EQ(ReadBytes(dir.file("cut.bmp")),
              EditorExport(dir.file("cut.gat"), PictureFormat::Bmp, 2, 0xFFFFFF, 0x646464));
}

// Run with unnamed temporary files (O_TMPFILE) and with the named ones of file systems
// without them, which the writer takes when the program's environment asks: only named ones
// could be left behind, so only they show that every picture begun was finished or dropped.
TEST(ExporterTest, CtrlCFinishesOrDropsThePicturesBeingWrittenAndStops) {
    // Each kind of temporary file is run as its own case, with its own folder and its own child
    // process.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
        ExpectCtrlCFinishesThePicturesBeingWritten(named);
    }
}

}  // namespace
}  // namespace tessvale::testing
