// The exporter's parts that need no program run: the progress line, the text shown for a
// name, a whole map job under a memory limit, and the shell completion of both programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "GatBytes.h"
#include "MapJob.h"
#include "ProgressBar.h"
#include "RunProgram.h"
#include "ShownText.h"
#include "SystemMemory.h"
#include "TempDir.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

// The bar is 30 characters with floor(done / total * 30) of them filled: 40/160 gives 7, 1/3 gives
// 10, 1/100 gives 0. The rate is done / seconds and is left out at 0 s. Time left is remaining /
// rate: at 40/160 after 2 s, 120 / 20 = 6 s; at 1/100 after 40 s, 99 * 40 = 3960 s, shown as 1 h
// 06 min. A finished line has no time left.
TEST(ProgressBarTest, TheLineShowsTheShareDoneAndOnceItCanTheTimeLeft) {
    const struct {
        std::size_t done, total;
        double seconds;
        const char* line;
    } cases[] = {
        {0, 160, 0, "[..............................] 0/160 maps, 0%"},
        {0, 160, 3, "[..............................] 0/160 maps, 0%, 0.0 maps/s"},
        // Too soon for an estimate.
        {40, 160, 0.5, "[#######.......................] 40/160 maps, 25%, 80.0 maps/s"},
        {40, 160, 2, "[#######.......................] 40/160 maps, 25%, 20.0 maps/s, 6 s left"},
        {1, 3, 100, "[##########....................] 1/3 maps, 33%, 0.0 maps/s, 3 min 20 s left"},
        {1, 100, 40,
         "[..............................] 1/100 maps, 1%, 0.0 maps/s, 1 h 06 min left"},
        {160, 160, 8, "[##############################] 160/160 maps, 100%, 20.0 maps/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressBar::Line(c.done, c.total, c.seconds), c.line);
    }
    // Time left rounds up to whole seconds: 0.2 gives 1 s and 59.5 gives 60, written as 1 min 00
    // s.
    EXPECT_EQ(FormatTimeLeft(0.2), "1 s");
    EXPECT_EQ(FormatTimeLeft(59.5), "1 min 00 s") << "rounded up, never a second too few";
    EXPECT_EQ(FormatTimeLeft(61), "1 min 01 s");
}

TEST(ProgressBarTest, ADumbTerminalIsRedrawnWithoutEscapes) {
    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream collects whatever the bar writes in a buffer it allocates, here freed once
    // read.
    std::FILE* terminal = ::open_memstream(&text, &size);
    ASSERT_NE(terminal, nullptr);
    {
        // With false as its third argument, the bar must write no ESC byte at all, only carriage
        // returns to redraw.
        ProgressBar bar(terminal, 12, false);
        bar.show(0, true);
        bar.show(12, true);  // a longer line
        bar.clear();
    }
    // Only after fclose are text and size sure to cover everything written.
    std::fclose(terminal);
    const std::string written(text, size);
    std::free(text);
    EXPECT_EQ(written.find('\033'), std::string::npos);
    // rfind from position 0 matches only at the start, so the first thing written must be this
    // carriage return and line.
    EXPECT_EQ(written.rfind("\r[..............................] 0/12 maps, 0%", 0), 0u) << written;
    EXPECT_NE(written.find("\r[##############################] 12/12 maps, 100%"),
              std::string::npos)
        << written;
    // clear must end on a carriage return, leaving the cursor at the start of the blanked line.
    EXPECT_EQ(written.substr(written.size() - 1), "\r") << "the line is blanked, then left";
}

// Valid UTF-8 passes unchanged. C0 controls, DEL and the C1 control C2 9B become '?', while the
// no-break space stays. Each byte that cannot start or continue a valid sequence becomes U+FFFD
// (EF BF BD): FF FE gives two, the overlong C0 AF two, the cut-off E2 82 two, and the surrogate ED
// A0 80 three.
TEST(ShownTextTest, ControlCharactersAndBytesThatAreNotUtf8) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain/name.gat", "plain/name.gat"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba"},
        {"a\nb\rc\td\x1b[2J", "a?b?c?d?[2J"},
        {"del\x7f c1\xc2\x9b nbsp\xc2\xa0", "del? c1? nbsp\xc2\xa0"},
        {"bad\xff\xfe", "bad\xef\xbf\xbd\xef\xbf\xbd"},
        {"overlong\xc0\xaf cut\xe2\x82",
         "overlong\xef\xbf\xbd\xef\xbf\xbd cut\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate\xed\xa0\x80", "surrogate\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
    }
}

// A PNG of a 6000 x 6000 map needs its cells and little more; the editor's grid of the same
// map would not fit. Here the same at a smaller scale.
TEST(MapJobTest, AMapTheEditorCouldNotHoldIsExported) {
    const TempDir dir;
    // Every seventh cell gets type 1, so the map has cells of two types.
    const std::int32_t width = 600, height = 500;
    std::vector<std::uint32_t> types(std::size_t(width) * height);
    for (std::size_t i = 0; i < types.size(); ++i) {
        types[i] = i % 7 == 0 ? 1 : 0;
    }
    WriteBytes(dir.file("big.gat"), GatWithTypes(width, height, types));
    const std::uint64_t editorsGrid = std::uint64_t(width) * height * sizeof(TTile);
    ExportOptions options;
    options.format = ExportFormat::Png;
    MapJob job(options);
    // The limit is a twentieth of what the editor's grid of this map would take. The checks below
    // use EXPECT, not ASSERT, so the limit is always reset at the end of the test.
    SetMemoryLimitForTesting(editorsGrid / 20);
    const MapResult png = job.run({dir.file("big.gat"), dir.file("big.png"), {}, {}});
    EXPECT_EQ(png.error, "");
    EXPECT_TRUE(std::filesystem::exists(dir.file("big.png")));

    // A BMP needs its picture as well, four bytes a pixel, which does not fit.
    options.format = ExportFormat::Bmp;
    MapJob bmpJob(options);
    const MapResult bmp = bmpJob.run({dir.file("big.gat"), dir.file("big.bmp"), {}, {}});
    // Failing for memory names the source map and leaves no partial BMP behind.
    EXPECT_EQ(bmp.error, dir.file("big.gat") + ": Out of memory");
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.bmp")));
    SetMemoryLimitForTesting(0);
}

// What bash offers after each command line, through the completion files as installed.
std::vector<std::string> Completions(const char* file, const char* function,
                                     const std::vector<std::string>& words,
                                     const std::string& folder) {
    // The script sources the completion file, sets COMP_WORDS to the words and COMP_CWORD to the
    // index of the last one, which is the word being completed, calls the function and prints each
    // COMPREPLY entry on its own line. For {"tessvale-export", "-q", ""}, COMP_CWORD is 2.
    std::string script = std::string("source '") + file + "'; COMP_WORDS=(";
    for (const std::string& word : words) {
        script += "'" + word + "' ";
    }
    script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; " + function +
              "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ProgramRun run = RunProgram({"bash", "--norc", "-c", script}, folder);
    std::vector<std::string> lines;
    std::string line;
    for (const char c : run.out) {
        if (c == '\n') {
            // Empty lines are dropped, so an empty COMPREPLY, printed by printf as one empty line,
            // gives an empty list.
            if (!line.empty()) {
                lines.push_back(line);
            }
            line.clear();
        } else {
            line += c;
        }
    }
    // Sorting makes the order bash offers irrelevant; std::sort compares bytes, so "HILL.GAT"
    // sorts before "harbor.gat".
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(CompletionTest, BothProgramsCompleteTheirOptionsAndMaps) {
    const TempDir dir;
    // The folder holds a lower-case and an upper-case map, a text file that must never be offered,
    // and a folder.
    WriteBytes(dir.file("harbor.gat"), GatWithTypes(1, 1, {0}));
    WriteBytes(dir.file("HILL.GAT"), GatWithTypes(1, 1, {0}));
    WriteBytes(dir.file("notes.txt"), {});
    std::filesystem::create_directory(dir.path() / "maps");
    using Words = std::vector<std::string>;
    const char* exporter = TESSVALE_SOURCE_DIR "/exporter/tessvale-export.bash";
    const char* editor = TESSVALE_SOURCE_DIR "/resources/tessvale.bash";
    const struct {
        const char* file;
        const char* function;
        Words words;
        Words offered;
    } cases[] = {
        {exporter, "_tessvale_export", {"tessvale-export", "--no"}, {"--no-clobber"}},
        {exporter, "_tessvale_export", {"tessvale-export", "--d"}, {"--dry-run"}},
        {exporter,
         "_tessvale_export",
         {"tessvale-export", "--"},
         {"--barrier-color", "--dry-run", "--format", "--heights", "--help", "--help-all", "--info",
          "--jobs", "--json", "--no-clobber", "--open-color", "--output", "--quiet", "--recursive",
          "--types", "--version", "--whole-palette", "--zoom"}},
        {exporter, "_tessvale_export", {"tessvale-export", "-f", "j"}, {"jpeg", "jpg"}},
        {exporter, "_tessvale_export", {"tessvale-export", "-o", ""}, {"maps"}},
        {exporter,
         "_tessvale_export",
         {"tessvale-export", "-q", ""},
         {"HILL.GAT", "harbor.gat", "maps"}},
        {editor, "_tessvale", {"tessvale", "-"}, {"--help", "--version", "-h", "-v"}},
        {editor, "_tessvale", {"tessvale", "h"}, {"harbor.gat"}},
        {editor, "_tessvale", {"tessvale", "harbor.gat", ""}, {}},
    };
    // After -o only the folder is offered; after an option that takes no value, maps and folders
    // are offered; after the editor's first map, nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(Completions(c.file, c.function, c.words, dir.path()), c.offered);
    }
}

}  // namespace
}  // namespace tessvale::testing
