// tessvale-export --check, run as a script would run it: the findings of crafted maps as
// lines and as JSON, the exit statuses, and a short file read as the editor reads it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

#include "GatBytes.h"
#include "ReachAnalysis.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

// Puts the exporter's path in front of the arguments and runs it with folder passed to RunProgram,
// so tests can name maps without a path.
ProgramRun RunExporter(std::vector<std::string> args, const std::string& folder = {}) {
    args.insert(args.begin(), TESSVALE_EXPORT_PROGRAM);
    return RunProgram(args, folder);
}

// getline drops each newline, so "a\nb\n" gives two lines and empty output gives none. Tests can
// therefore compare output against an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Rows of the picture from the top: '#' a wall, '.' open ground, 'u' the unknown type 9,
// 'U' 0x100 (upper bytes, walkable lowest byte), '5' a cliff. Written in file order.
std::vector<unsigned char> MapBytes(const std::vector<std::string>& picture) {
    // The picture must have at least one row, and every row must be as wide as the first.
    const int height = int(picture.size()), width = int(picture[0].size());
    std::vector<std::uint32_t> types;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        // File row 0 is the picture's last string. A finding's y therefore counts from the bottom:
        // in a 4-row picture, a cell in string 1 is at y = 2.
        for (const char c : picture[std::size_t(height - 1 - fileRow)]) {
            // Any other character, '.' included, is type 0.
            types.push_back(c == '#' ? 1 : c == 'u' ? 9 : c == 'U' ? 0x100 : c == '5' ? 5 : 0);
        }
    }
    return GatWithTypes(width, height, types);
}

// write stores the map in the temporary folder and returns its bare name. The exporter runs in
// that folder.
class CheckModeTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::vector<std::string>& picture) {
        WriteBytes(dir.file(name), MapBytes(picture));
        return name;
    }
    TempDir dir;
};

// One map, the lines --check must print for it, and its exit status without and with --strict.
struct CheckCase {
    const char* name;
    std::vector<std::string> picture;
    std::vector<std::string> lines;  // the findings, NAME: first
    int status;                      // and with --strict
    int strictStatus;
};

// Errors give status 1 with or without --strict. Warnings give 1 only with --strict. Notes never
// change the status, as the edge case shows.
TEST_F(CheckModeTest, EachFindingAsALineAndTheExitStatusWithAndWithoutStrict) {
    // Pockets under 2 cells, so that the small maps have none but where the case says.
    const CheckCase cases[] = {
        {"clean", {"#####", "#...#", "#...#", "#####"}, {}, 0, 0},
        {"unknown",
         {"#####", "#.u.#", "#...#", "#####"},
         {"unknown: error unknown-type at 2,2: 1 cell of an unknown type (lowest byte not "
          "0-6): servers block them and warn"},
         1,
         1},
        {"pocket",
         {"#####", "#.#.#", "#.###", "#####"},
         {"pocket: warning pocket at 3,2: region 2 of 1 cell, under 2: players there are stuck"},
         0,
         1},
        {"corner",
         {"######", "#.####", "##.###", "######"},
         {"corner: warning pocket at 2,1: region 1 of 1 cell, under 2: players there are stuck",
          "corner: warning pocket at 1,2: region 2 of 1 cell, under 2: players there are stuck",
          "corner: warning corner-only at 1,1: regions 1 and 2 touch only at a corner: they look "
          "joined, players cannot pass"},
         0,
         1},
        {"edge",
         {"#....", "#...#", "#....", "#####"},
         {"edge: note edge at 4,1: 5 cells walkable-looking on the last column or row: players "
          "cannot stand there"},
         0,
         0},
    };
    for (const CheckCase& c : cases) {
        const std::string name = write(c.name, c.picture);
        // With a minimum of 2, only single-cell regions count as pockets.
        const ProgramRun run = RunExporter({"--check", "--min-region", "2", name}, dir.path());
        EXPECT_EQ(Lines(run.out), c.lines) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name << run.err;
        EXPECT_EQ(
            RunExporter({"--check", "--strict", "--min-region", "2", name}, dir.path()).status,
            c.strictStatus)
            << c.name;
    }
}

// -q prints only findings that make the run fail. Warnings only fail under --strict, and
// --min-region sets which regions are pockets.
TEST_F(CheckModeTest, QuietPrintsOnlyWhatFailsAndMinRegionSetsThePockets) {
    // Its regions are the 2 cells of column 1 and the 4 cells of columns 3 and 4.
    const std::string name = write("two.gat", {"######", "#.#..#", "#.#..#", "######"});
    const std::string unknown = write("unknown.gat", {"#####", "#.u.#", "#...#", "#####"});
    ProgramRun run = RunExporter({"--check", "-q", name, unknown}, dir.path());
    // Two pockets under 10 and an error: only the error.
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  "unknown.gat: error unknown-type at 2,2: 1 cell of an unknown "
                                  "type (lowest byte not 0-6): servers block them and warn"}));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    // Under --strict the two pocket warnings fail the run, so -q prints both.
    run = RunExporter({"--check", "-q", "--strict", name}, dir.path());
    EXPECT_EQ(Lines(run.out).size(), 2u);
    EXPECT_EQ(run.status, 1);
    // With a minimum of 3, only the 2-cell region is a pocket. It is reported as region 2, after
    // the 4-cell region.
    run = RunExporter({"--check", "--min-region", "3", name}, dir.path());
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  "two.gat: warning pocket at 1,1: region 2 of 2 cells, under 3: "
                                  "players there are stuck"}));
    // The summary goes to standard error, so standard output holds only the findings.
    EXPECT_EQ(run.err, "1 map checked, 0 with errors, 0 failed in 0.0 s\n");
}

// Misused options give status 2 and a pointer to --help. A missing map gives status 1 on its own
// line, while the readable map is still checked.
TEST_F(CheckModeTest, UsageErrorsAndUnreadableMaps) {
    const std::string name = write("a.gat", {"###", "#.#", "###"});
    // --strict, --min-region and --json without --check, a minimum of 0, and --check combined with
    // --info, --types or -o.
    const std::vector<std::vector<std::string>> usage = {
        {"--strict", name},
        {"--min-region", "5", name},
        {"--check", "--min-region", "0", name},
        {"--check", "--info", name},
        {"--check", "--types", name},
        {"--check", "-o", "out", name},
        {"--json", name},
    };
    for (const auto& args : usage) {
        const ProgramRun run = RunExporter(args, dir.path());
        EXPECT_EQ(run.status, 2) << args[0] << " " << args[1];
        EXPECT_NE(run.err.find("Try 'tessvale-export --help'"), std::string::npos);
    }
    const ProgramRun missing = RunExporter({"--check", name, "missing.gat"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "missing.gat: File not found\n1 map checked, 0 with errors, 1 failed "
              "in 0.0 s\n");
    EXPECT_EQ(RunExporter({"--check", name}, dir.path()).status, 0);
}

// Each map a line, which jq reads, with its regions largest first and its findings.
TEST_F(CheckModeTest, JsonLinesThatJqParses) {
    // Its regions are a 3 x 2 block of 6 cells and 2 cells in column 5, and only the 2-cell region
    // is under 3.
    write("a.gat", {"#######", "#...#.#", "#...#.#", "#######"});
    write("b.gat", {"#####", "#.u.#", "#...#", "#####"});
    // The maps are checked with two jobs, yet the lines are expected in argument order.
    const ProgramRun run = RunExporter(
        {"--check", "--json", "--min-region", "3", "-j", "2", "a.gat", "b.gat", "missing.gat"},
        dir.path());
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    WriteBytes(dir.file("out.json"), std::vector<unsigned char>(run.out.begin(), run.out.end()));
    // The // [] fallbacks give empty arrays for the missing map, which has no regions or findings.
    // Maps that were read have a null .error.
    const ProgramRun jq =
        RunProgram({"jq", "-c",
                    "[.path, (.regions // [] | map(.cells)), (.findings // [] | map(.kind)), "
                    ".error]",
                    dir.file("out.json")});
    EXPECT_EQ(jq.status, 0) << jq.err;
    EXPECT_EQ(Lines(jq.out),
              (std::vector<std::string>{R"(["a.gat",[6,2],["pocket"],null])",
                                        R"(["b.gat",[5],["unknown-type"],null])",
                                        R"(["missing.gat",[],[],"File not found"])"}));
    const QJsonObject a = QJsonDocument::fromJson(QByteArray::fromStdString(lines[0])).object();
    EXPECT_EQ(a["width"].toInt(), 7);
    EXPECT_EQ(a["height"].toInt(), 4);
    const QJsonObject first = a["regions"].toArray()[0].toObject();
    EXPECT_EQ(first["x"].toInt(), 1);
    EXPECT_EQ(first["y"].toInt(), 1);
    EXPECT_EQ(first["bounds"].toArray(), (QJsonArray{1, 1, 3, 2}));
    const QJsonObject pocket = a["findings"].toArray()[0].toObject();
    EXPECT_EQ(pocket["level"].toString(), "warning");
    EXPECT_EQ(pocket["cells"].toInt(), 2);
    // The pocket is reported at the 2-cell region's first cell, column 5 of file row 1.
    EXPECT_EQ(pocket["x"].toInt(), 5);
    EXPECT_EQ(pocket["y"].toInt(), 1);
    EXPECT_EQ(pocket["region"].toInt(), 2);
}

// A file that ends early is checked as the editor shows it, with the editor's warning; a type
// with upper bytes goes by its lowest byte, which only the file's bytes tell.
TEST_F(CheckModeTest, AShortFileAsTheEditorShowsItAndUpperBytesByTheFile) {
    std::vector<unsigned char> bytes =
        MapBytes({"########", "#......#", "#.U#...#", "#......#", "#......#", "########"});
    // The picture has 8 x 6 = 48 cells. Removing 13 cells' worth of bytes and 7 more leaves 34
    // whole cells, as the warning expected below says.
    bytes.resize(bytes.size() - 20 * 13 - 7);
    WriteBytes(dir.file("short.gat"), bytes);
    const ProgramRun run = RunExporter({"--check", "--json", "short.gat"}, dir.path());
    EXPECT_EQ(Lines(run.err).at(0),
              "short.gat holds only 34 of its 8 x 6 cells; the missing cells were filled in.");
    // The same file goes through the editor's loader and analysis. The exporter's regions must
    // match them cell count for cell count, and its findings in number.
    TTessvaleMap map;
    LoadMap(dir.file("short.gat"), map);
    ReachAnalysis editor;
    editor.analyse(StateRowsOf(map), map.tiles.cellBytes());
    const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonArray regions = line["regions"].toArray();
    ASSERT_EQ(std::size_t(regions.size()), editor.regions().size());
    for (int i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i].toObject()["cells"].toInteger(),
                  qint64(editor.regions()[std::size_t(i)].cells));
    }
    const QJsonArray findings = line["findings"].toArray();
    ASSERT_EQ(std::size_t(findings.size()), editor.findings().size());

    // 'U' has lowest byte 0, so it is walkable and joins its neighbours in a 3-cell region. That
    // region is under the default minimum of 10, and the cell also gets the upper-bytes warning.
    write("upper.gat", {"#####", "#.U.#", "#####"});
    EXPECT_EQ(Lines(RunExporter({"--check", "upper.gat"}, dir.path()).out),
              (std::vector<std::string>{
                  "upper.gat: warning pocket at 1,1: region 1 of 3 cells, under 10: players "
                  "there are stuck",
                  "upper.gat: warning upper-bytes at 2,1: 1 cell whose type has upper bytes set: "
                  "servers disagree on them, the lowest byte decides here"}));
}

}  // namespace
}  // namespace tessvale::testing
