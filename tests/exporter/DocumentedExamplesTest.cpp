// Every example the README and the manual pages show runs as shown. An example is a block: in
// the README one fenced as ```console, in a manual page one between .EX and .EE. Each line of
// it that starts with "$ " is a command, run by bash in a fresh copy of examples/ (one copy a
// block, so a block's commands build on each other), and the lines after it, up to the next
// command, are what it prints on standard output and error together. Only the seconds of a
// summary ("in 0.0 s") may differ.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

namespace fs = std::filesystem;

struct Example {
    std::string command;
    std::string output;  // lines, each ending in "\n"
};

struct Block {
    std::string where;  // file:line, for the failure's message
    std::vector<Example> examples;
};

std::string Text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What roff's escapes in a manual page's example stand for.
std::string Unroff(std::string line) {
    static const std::pair<const char*, const char*> escapes[] = {
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}, {"\\&", ""}};
    for (const auto& [escape, meant] : escapes) {
        for (std::size_t at; (at = line.find(escape)) != std::string::npos;) {
            line.replace(at, std::string(escape).size(), meant);
        }
    }
    return line;
}

// The blocks of a file, between lines equal to opening and closing.
std::vector<Block> BlocksOf(const fs::path& file, const std::string& opening,
                            const std::string& closing, bool roff) {
    std::vector<Block> blocks;
    std::istringstream in(Text(file));
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!inside) {
            if (line == opening) {
                inside = true;
                blocks.push_back({file.filename().string() + ":" + std::to_string(number), {}});
            }
            continue;
        }
        if (line == closing) {
            inside = false;
            continue;
        }
        if (roff) {
            line = Unroff(line);
        }
        std::vector<Example>& examples = blocks.back().examples;
        if (line.starts_with("$ ")) {
            examples.push_back({line.substr(2), {}});
        } else if (!examples.empty()) {
            examples.back().output += line + "\n";
        }
    }
    return blocks;
}

std::string WithoutSeconds(const std::string& text) {
    static const std::regex seconds(R"( in \d+\.\d s\b)");
    return std::regex_replace(text, seconds, " in #.# s");
}

// Runs the block's commands one after another in one bash, each output told from the next
// by a line of its own; a command's exit status is kept across it, for "echo $?".
std::vector<std::string> RunBlock(const Block& block, const fs::path& folder) {
    constexpr char kBetween[] = "\x01\n";
    std::string script = "exec 2>&1\nexport PATH='" +
                         fs::path(TESSVALE_EXPORT_PROGRAM).parent_path().string() + "':\"$PATH\"\n";
    for (const Example& example : block.examples) {
        script += "__status=$?; printf '\\001\\n'; (exit $__status)\n" + example.command + "\n";
    }
    const std::string out = RunProgram({"bash", "--norc", "--noprofile", "-c", script}, folder).out;
    std::vector<std::string> outputs;
    std::size_t at = out.find(kBetween);
    while (at != std::string::npos) {
        const std::size_t next = out.find(kBetween, at + 2);
        outputs.push_back(
            out.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
        at = next;
    }
    return outputs;
}

void ExpectExamplesRunAsShown(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.where);
        const TempDir dir;
        fs::copy(TESSVALE_SOURCE_DIR "/examples", dir.path(), fs::copy_options::recursive);
        const std::vector<std::string> outputs = RunBlock(block, dir.path());
        ASSERT_EQ(outputs.size(), block.examples.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(WithoutSeconds(outputs[i]), WithoutSeconds(block.examples[i].output))
                << "$ " << block.examples[i].command;
        }
    }
}

TEST(DocumentedExamplesTest, TheReadmesConsoleBlocksRunAsShown) {
    const std::vector<Block> blocks =
        BlocksOf(TESSVALE_SOURCE_DIR "/README.md", "```console", "```", false);
    EXPECT_GE(blocks.size(), 4u) << "the README's examples are found";
    ExpectExamplesRunAsShown(blocks);
}

TEST(DocumentedExamplesTest, TheManualPagesExamplesRunAsShown) {
    std::vector<Block> blocks;
    for (const char* page : {"/exporter/tessvale-export.1", "/editor/tessvale.1"}) {
        for (Block& block : BlocksOf(std::string(TESSVALE_SOURCE_DIR) + page, ".EX", ".EE", true)) {
            blocks.push_back(std::move(block));
        }
    }
    EXPECT_GE(blocks.size(), 4u) << "the manual pages' examples are found";
    ExpectExamplesRunAsShown(blocks);
}

// The pages describe what there is, as man shows them: every button of the tool strip with
// its key, and every mode of the exporter.
std::string ShownPage(const char* page) {
    // Plain text: no bold or underline by overstriking.
    return RunProgram(
               {"groff", "-man", "-Tutf8", "-P", "-cbou", std::string(TESSVALE_SOURCE_DIR) + page})
        .out;
}

TEST(DocumentedExamplesTest, TheManualPagesNameEveryToolViewAndMode) {
    const std::string editor = ShownPage("/editor/tessvale.1");
    for (const char* tool :
         {"Brush (B)", "Line (L)", "Rectangle (R)", "Fill (F)", "Select (S)", "Magic wand (W)",
          "Reach (P)", "Cell types (T)", "Heights (H)", "Check (K)", "Compare (D)"}) {
        EXPECT_NE(editor.find(tool), std::string::npos) << tool << "\n" << editor;
    }
    const std::string exporter = ShownPage("/exporter/tessvale-export.1");
    for (const char* mode : {"--info", "--check", "--heights", "--diff", "--thumbnail"}) {
        EXPECT_NE(exporter.find(mode), std::string::npos) << mode;
    }
}

// The runner itself: a wrong line shows, and so does a command's status.
TEST(DocumentedExamplesTest, AnExampleThatDoesNotMatchIsSeen) {
    const TempDir dir;
    const fs::path readme = dir.path() / "README.md";
    std::ofstream(readme) << "```console\n$ false\n$ echo $?\n1\n$ ls -1 *.gat\nbay.gat\n"
                             "caves.gat\nharbour.gat\nkeep.gat\n$ echo right\nwrong\n```\n";
    const std::vector<Block> blocks = BlocksOf(readme, "```console", "```", false);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].examples.size(), 4u);
    const TempDir run;
    fs::copy(TESSVALE_SOURCE_DIR "/examples", run.path(), fs::copy_options::recursive);
    const std::vector<std::string> outputs = RunBlock(blocks[0], run.path());
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0], "");
    EXPECT_EQ(outputs[1], "1\n");
    EXPECT_EQ(outputs[2], blocks[0].examples[2].output);
    EXPECT_NE(outputs[3], blocks[0].examples[3].output);
    EXPECT_EQ(WithoutSeconds("3 maps exported, 0 failed in 12.5 s\n"),
              WithoutSeconds("3 maps exported, 0 failed in 0.0 s\n"));
}

}  // namespace
}  // namespace tessvale::testing
