// tessvale-export --diff, the program itself: its lines, its JSON, its picture and its exit
// status, for two maps and for two folders.

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <set>
#include <sstream>

#include "GatBytes.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

namespace fs = std::filesystem;

// Puts the exporter's path and --diff ahead of the given arguments, so each test passes only the
// maps, folders and extra options; folder goes on to RunProgram unchanged.
ProgramRun RunDiff(std::vector<std::string> args, const std::string& folder = {}) {
    args.insert(args.begin(), {TESSVALE_EXPORT_PROGRAM, "--diff"});
    return RunProgram(args, folder);
}

// Splits on newlines and, unlike a filter for blank lines, keeps empty lines in the middle:
// "a\n\nb\n" gives {"a", "", "b"}, while the final newline adds no empty entry.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Maps from rows of the picture, top first: a digit is the cell's type.
class DiffTest : public ::testing::Test {
protected:
    // Writes a map whose rows are given top first, while cell y counts from the bottom: for
    // {"000", "000", "010"}, y 0 reads picture[2], so cell 1,0 gets type 1. The picture must have
    // at least one row, every row must be as long as the first, and each character must be a
    // digit. Cells passed in keep their other values and have only their type set, which is how a
    // test adds heights.
    std::string write(const std::string& name, const std::vector<std::string>& picture,
                      std::vector<GatCell> cells = {}) {
        const auto height = std::int32_t(picture.size());
        const auto width = std::int32_t(picture[0].size());
        // Pads a shorter or empty cells list with default cells, so the caller needs to give only
        // the cells whose heights matter; any extra cells are cut off.
        cells.resize(std::size_t(width) * std::size_t(height));
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                cells[std::size_t(y * width + x)].type =
                    std::uint32_t(picture[std::size_t(height - 1 - y)][std::size_t(x)] - '0');
            }
        }
        // Creates parent folders so that names like "old/sub/changed.gat" can be written.
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        WriteBytes(dir.file(name), GatBytes(width, height, cells));
        // Returns the full path, so a test can run the program without choosing a working folder.
        return dir.file(name);
    }
    // Each test gets a new temporary folder from the fixture, and every map is written under it.
    TempDir dir;
};

TEST_F(DiffTest, EqualMapsListNothing) {
    const std::vector<std::string> map = {"0110", "0000", "5003"};
    const ProgramRun run = RunDiff({write("a.gat", map), write("b.gat", map)});
    // Equal maps give status 0 and print nothing on either stream; status 1 is kept for maps that
    // differ.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(DiffTest, OneChangedCell) {
    write("a.gat", {"000", "000", "000"});
    write("b.gat", {"000", "000", "010"});
    const ProgramRun run = RunDiff({"a.gat", "b.gat"}, dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "b.gat: 1 cell at 1,0-1,0: types 0 -> 1 (1)\n"
              "b.gat: 1 cell differs from a.gat in 1 region (types 1, heights 0)\n");
}

// The lines and the JSON say the same as the cells that were changed: two regions, the larger
// first, its type pairs by count, a heights-only change counted in its region.
TEST_F(DiffTest, RegionLinesAndJsonMatchTheCellsChanged) {
    // 5 x 4 = 20 cells; index 3 * 5 + 0 = 15 is x 0, y 3, which is the top row because y counts
    // from the bottom. Only a height is set there, so that cell's change concerns heights alone.
    std::vector<GatCell> heights(5 * 4);
    heights[3 * 5 + 0].values[2] = 2.5f;  // x 0, y 3: the top left cell
    write("old.gat", {"00000", "00000", "00000", "00000"});
    // Read bottom up: "00011" puts type 1 at 3,0 and 4,0, "00031" puts 3 at 3,1 and 1 at 4,1, and
    // "00001" puts 1 at 4,2. That makes five type cells in bounds 3,0-4,2: four of 0 -> 1 and one
    // of 0 -> 3.
    write("new.gat", {"00000", "00001", "00031", "00011"}, heights);
    ProgramRun run = RunDiff({"old.gat", "new.gat"}, dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LinesOf(run.out),
              (std::vector<std::string>{
                  "new.gat: 5 cells at 3,0-4,2: types 0 -> 1 (4), 0 -> 3 (1)",
                  "new.gat: 1 cell at 0,3-0,3: heights 1",
                  "new.gat: 6 cells differ from old.gat in 2 regions (types 5, heights 1)"}));

    run = RunDiff({"old.gat", "new.gat", "--json"}, dir.path().string());
    EXPECT_EQ(run.status, 1);
    // With --json, the whole report for the pair is a single line of text.
    ASSERT_EQ(LinesOf(run.out).size(), 1u);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["old"].toString(), "old.gat");
    EXPECT_EQ(json["new"].toString(), "new.gat");
    EXPECT_EQ(json["width"].toInt(), 5);
    EXPECT_EQ(json["height"].toInt(), 4);
    EXPECT_EQ(json["sizes"].toString(), "same");
    EXPECT_EQ(json["typeCells"].toInt(), 5);
    EXPECT_EQ(json["heightCells"].toInt(), 1);
    EXPECT_FALSE(json.contains("truncated"));
    const QJsonArray regions = json["regions"].toArray();
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[0].toObject()["cells"].toInt(), 5);
    EXPECT_EQ(regions[0].toObject()["bounds"].toArray(), (QJsonArray{3, 0, 4, 2}));
    EXPECT_EQ(regions[0].toObject()["types"].toArray(),
              (QJsonArray{QJsonArray{0, 1, 4}, QJsonArray{0, 3, 1}}));
    // The heights-only region has an empty list of type pairs rather than no key at all.
    EXPECT_EQ(regions[1].toObject()["types"].toArray(), QJsonArray());
    // Every cell, in file order, with its old and new type.
    EXPECT_EQ(json["cells"].toArray(),
              (QJsonArray{QJsonArray{3, 0, 0, 1}, QJsonArray{4, 0, 0, 1}, QJsonArray{3, 1, 0, 3},
                          QJsonArray{4, 1, 0, 1}, QJsonArray{4, 2, 0, 1}, QJsonArray{0, 3, 0, 0}}));
    // The text's spacing is that of the lines people read, too.
    EXPECT_EQ(run.out.rfind("{\"old\": \"old.gat\", \"new\": \"new.gat\", \"width\": 5, ", 0), 0u);
}

// The NaN heights sit in the same places in both maps; a plain float == would call them different,
// since NaN never equals itself.
TEST_F(DiffTest, NaNHeightsThatAreTheSameAreEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<GatCell> cells = {{{nan, 1, nan, 2}, 0}, {{0, nan, 0, 0}, 1}};
    const ProgramRun run = RunDiff({write("a.gat", {"01"}, cells), write("b.gat", {"01"}, cells)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

// The part both have is compared; the rest counts as changed, with no type on the side that
// lacks it.
TEST_F(DiffTest, DifferentSizes) {
    // Only b has column x 2, so its 2 cells count as changed. Each gets type none -> 0, and since
    // the side that lacks them has no heights, each also counts as a heights change.
    write("a.gat", {"00", "00"});
    write("b.gat", {"000", "000"});
    ProgramRun run = RunDiff({"a.gat", "b.gat"}, dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LinesOf(run.out),
              (std::vector<std::string>{"b.gat: 2 cells at 2,0-2,1: types none -> 0 (2); heights 2",
                                        "b.gat: 2 cells differ from a.gat in 1 region (types 2, "
                                        "heights 2); sizes 2 x 2 vs 3 x 2"}));
    run = RunDiff({"a.gat", "b.gat", "--json"}, dir.path().string());
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["sizes"].toString(), "2 x 2 vs 3 x 2");
    // The reported width is the larger of the two, 3, and the missing old type is JSON null.
    EXPECT_EQ(json["width"].toInt(), 3);
    EXPECT_EQ(json["cells"].toArray()[0].toArray(), (QJsonArray{2, 0, QJsonValue::Null, 0}));
}

TEST_F(DiffTest, TheCellsListIsCapped) {
    // b holds seven cells of type 1 and one of type 0. A cap of 3 lists 3 and is truncated; a cap
    // of 7 lists all 7 and is not truncated, because the cap is not below the count; a cap of 0
    // lists none and is truncated. typeCells counts all 7 whatever the cap.
    write("a.gat", {"0000", "0000"});
    write("b.gat", {"1111", "1110"});
    for (const auto& [cap, listed, truncated] : {std::tuple{"--max-cells=3", 3, true},
                                                 {"--max-cells=7", 7, false},
                                                 {"--max-cells=0", 0, true}}) {
        const ProgramRun run = RunDiff({"a.gat", "b.gat", "--json", cap}, dir.path().string());
        EXPECT_EQ(run.status, 1) << cap;
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        EXPECT_EQ(json["cells"].toArray().size(), listed) << cap;
        EXPECT_EQ(json["truncated"].toBool(), truncated) << cap;
        EXPECT_EQ(json["typeCells"].toInt(), 7) << cap;
    }
}

// Folders pair their maps by the path under them; a map on one side only is listed, and
// counts as a difference.
TEST_F(DiffTest, FolderPairsWithMapsOnOneSide) {
    write("old/same.gat", {"01"});
    write("new/same.gat", {"01"});
    write("old/sub/changed.gat", {"00"});
    write("new/sub/changed.gat", {"03"});
    write("old/gone.gat", {"0"});
    write("new/sub/added.gat", {"0"});
    // The run uses three jobs, yet the lines are expected in one fixed order, so the output cannot
    // depend on which job finishes first. Of the four pairs, gone, added and changed differ; same
    // does not.
    ProgramRun run = RunDiff({"old", "new", "-r", "-j", "3"}, dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LinesOf(run.out),
              (std::vector<std::string>{"Only in old: gone.gat", "Only in new/sub: added.gat",
                                        "new/sub/changed.gat: 1 cell at 1,0-1,0: types 0 -> 3 (1)",
                                        "new/sub/changed.gat: 1 cell differs from "
                                        "old/sub/changed.gat in 1 region (types 1, heights 0)"}));
    // Checks only the start of the summary on standard error.
    EXPECT_EQ(run.err.substr(0, 30), "4 pairs compared, 3 differ, 0 ");

    // Without -r the subfolders stay out; the rest is the same.
    run = RunDiff({"old", "new"}, dir.path().string());
    // Without -r, only same.gat and gone.gat are paired, and of these only gone.gat is printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LinesOf(run.out), (std::vector<std::string>{"Only in old: gone.gat"}));

    run = RunDiff({"old", "new", "-r", "--json"}, dir.path().string());
    const std::vector<std::string> lines = LinesOf(run.out);
    ASSERT_EQ(lines.size(), 4u);
    // In JSON, a map found on one side only is an object whose other side is null.
    EXPECT_EQ(lines[0], "{\"old\": \"old/gone.gat\", \"new\": null}");
    EXPECT_EQ(lines[2], "{\"old\": null, \"new\": \"new/sub/added.gat\"}");
}

// As an export's, the pictures under -r -o never go through a link someone left inside the
// output folder: that pair fails, and nothing is written where the link points.
TEST_F(DiffTest, PicturesUnderTheOutputFolderNeverFollowALinkInIt) {
    write("old/sub/m.gat", {"00"});
    write("new/sub/m.gat", {"01"});
    fs::create_directories(dir.path() / "out");
    fs::create_directories(dir.path() / "elsewhere");
    // The link target is resolved from inside out, so "../elsewhere" leads to the test's elsewhere
    // folder.
    fs::create_directory_symlink("../elsewhere", dir.path() / "out" / "sub");
    const ProgramRun run = RunDiff({"-r", "-q", "-o", "out", "old", "new"}, dir.path().string());
    // Status 2, the status of a failure, takes precedence over 1, the status of a difference
    // found.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("File access denied (a folder is a link)"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));

    // Without the link the picture lands in the tree.
    fs::remove(dir.path() / "out" / "sub");
    const ProgramRun again = RunDiff({"-r", "-q", "-o", "out", "old", "new"}, dir.path().string());
    // With the link removed, the run reports only the difference (status 1), and the picture is
    // written in a real sub folder.
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "sub" / "m.png"));
}

TEST_F(DiffTest, ExitStatuses) {
    const std::string map = write("a.gat", {"0"});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // how standard error begins
    };
    // Wrong use and an unreadable map both end with status 2; only the start of standard error is
    // compared, so the rest of each message may vary.
    const Case cases[] = {
        {{map, map}, 0, ""},
        {{map, dir.file("missing.gat")}, 2, dir.file("missing.gat") + ": File not found"},
        {{map}, 2, "tessvale-export: --diff compares two maps or two folders"},
        {{map, map, map}, 2, "tessvale-export: --diff compares two maps or two folders"},
        {{map, map, "--info"}, 2, "tessvale-export: --info and --diff do not go together."},
        {{map, map, "--check"}, 2, "tessvale-export: --check and --diff do not go together."},
        {{map, map, "--max-cells=2"}, 2, "tessvale-export: --max-cells goes with --diff --json."},
        {{map, map, "--json", "--max-cells=x"}, 2, "tessvale-export: The number of cells"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunDiff(c.args);
        // Each case's last argument labels a failure, which is enough to tell the cases apart.
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args.back();
    }
    // A map that cannot be read gives a line of JSON too.
    const ProgramRun run = RunDiff({map, dir.file("missing.gat"), "--json"});
    // The error comes with a JSON object holding it, so a reader of the JSON lines still gets one
    // line for the pair.
    EXPECT_EQ(run.status, 2);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["error"].toString(), "File not found");
}

// The new map dimmed, the changed cells in full colour, outlined at zoom 2 and more: every
// pixel checked.
TEST_F(DiffTest, ThePicturesChangedPixels) {
    write("a.gat", {"0000", "0000", "0000"});
    write("b.gat", {"0000", "0110", "0000"});
    const QRgb barrier = qRgb(100, 100, 100);
    // Open cells are assumed to be white, dimmed to 3/16: 765 / 16 = 47 in integer division, on
    // each channel. The changed cells hold type 1 in the new map and are drawn in full colour,
    // here the barrier grey.
    const QRgb dimOpen = qRgb(255 * 3 / 16, 255 * 3 / 16, 255 * 3 / 16);
    const QRgb red = qRgb(255, 0, 0);
    for (const int zoom : {1, 3}) {
        const ProgramRun run = RunDiff(
            {"a.gat", "b.gat", "-o", "pictures", "-z", std::to_string(zoom)}, dir.path().string());
        ASSERT_EQ(run.status, 1) << run.err;
        const QImage picture(QString::fromStdString(dir.file("pictures/b.png")));
        ASSERT_EQ(picture.size(), QSize(4 * zoom, 3 * zoom));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int c = x / zoom, r = y / zoom;
                const bool changed = r == 1 && (c == 1 || c == 2);
                QRgb expected = changed ? barrier : dimOpen;
                if (changed && zoom >= 2) {
                    const int inX = x % zoom, inY = y % zoom;
                    // The outline goes around the two-cell region as a whole: the top and bottom
                    // pixel rows of both cells, the left column only of cell 1 and the right
                    // column only of cell 2, with no line between them. At zoom 3, pixel 3,3 is c
                    // 1, r 1, inX 0, inY 0, so it is red.
                    const bool edge = inY == 0 || inY == zoom - 1 || (c == 1 && inX == 0) ||
                                      (c == 2 && inX == zoom - 1);
                    if (edge) {
                        expected = red;
                    }
                }
                // Setting the alpha byte to full makes the comparison ignore whatever alpha the
                // file stores.
                EXPECT_EQ(picture.pixel(x, y) | 0xFF000000, expected)
                    << zoom << ": " << x << "," << y;
            }
        }
    }
    // --output names the file itself; --types draws the types.
    write("c.gat", {"0000", "0310", "0000"});
    const ProgramRun run =
        RunDiff({"a.gat", "c.gat", "--output", "diff.bmp", "--types"}, dir.path().string());
    ASSERT_EQ(run.status, 1) << run.err;
    const QImage picture(QString::fromStdString(dir.file("diff.bmp")));
    ASSERT_EQ(picture.size(), QSize(4, 3));
    // With --types, cell 1,1, whose type is 3 in c.gat, takes that type's colour, while the
    // unchanged cell at 0,0 is still dimmed open.
    EXPECT_EQ(picture.pixel(1, 1) | 0xFF000000, qRgb(0x4A, 0x86, 0xE8));
    EXPECT_EQ(picture.pixel(0, 0) | 0xFF000000, dimOpen);
}

}  // namespace
}  // namespace tessvale::testing
