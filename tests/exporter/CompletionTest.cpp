// The bash completion of both programs: what each command line is offered, through
// bash-completion's own helpers, and what a person typing Tab in a real interactive bash sees
// on the terminal, names with spaces, quotes and letters beyond ASCII among them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GatBytes.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";
const char* const kExporterCompletion = TESSVALE_SOURCE_DIR "/exporter/tessvale-export.bash";
const char* const kEditorCompletion = TESSVALE_SOURCE_DIR "/resources/tessvale.bash";

bool HaveProgram(const char* name) {
    return RunProgram({"sh", "-c", std::string("command -v ") + name}).status == 0;
}

Words NonEmptyLines(const std::string& text) {
    Words lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// What bash offers after each command line, through the completion files as installed.
Words Completions(const char* file, const char* function, const Words& words,
                  const std::string& folder) {
    std::string line;
    std::string script =
        std::string("source ") + kBashCompletion + "; source '" + file + "'; COMP_WORDS=(";
    for (const std::string& word : words) {
        script += "'" + word + "' ";
        line += (line.empty() ? "" : " ") + word;
    }
    script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMP_LINE='" + line +
              "'; COMP_POINT=" + std::to_string(line.size()) + "; " + function + " " + words[0] +
              " '" + words.back() + "' '" + (words.size() > 1 ? words[words.size() - 2] : "") +
              "'; printf '%s\\n' \"${COMPREPLY[@]}\"";
    Words offered = NonEmptyLines(RunProgram({"bash", "--norc", "-c", script}, folder).out);
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(CompletionTest, BothProgramsCompleteTheirOptionsAndMaps) {
    if (!fs::exists(kBashCompletion)) {
        GTEST_SKIP() << "bash-completion is not installed (scripts/setup installs it)";
    }
    const TempDir dir;
    WriteBytes(dir.file("harbour.gat"), GatWithTypes(1, 1, {0}));
    WriteBytes(dir.file("HILL.GAT"), GatWithTypes(1, 1, {0}));
    WriteBytes(dir.file("notes.txt"), {});
    fs::create_directory(dir.path() / "maps");
    const char* exporter = kExporterCompletion;
    const char* editor = kEditorCompletion;
    const struct {
        const char* file;
        const char* function;
        Words words;
        Words offered;
    } cases[] = {
        {exporter, "_tessvale_export", {"tessvale-export", "--no"}, {"--no-clobber"}},
        {exporter, "_tessvale_export", {"tessvale-export", "--d"}, {"--diff", "--dry-run"}},
        {exporter,
         "_tessvale_export",
         {"tessvale-export", "--"},
         {"--barrier-color", "--check",     "--diff",          "--dry-run",    "--format",
          "--heights",       "--help",      "--help-all",      "--info",       "--jobs",
          "--json",          "--max-cells", "--min-region",    "--no-clobber", "--open-color",
          "--output",        "--quiet",     "--recursive",     "--strict",     "--thumbnail",
          "--types",         "--version",   "--whole-palette", "--zoom"}},
        {exporter, "_tessvale_export", {"tessvale-export", "--check", "--st"}, {"--strict"}},
        {exporter, "_tessvale_export", {"tessvale-export", "--min-region", ""}, {}},
        {exporter, "_tessvale_export", {"tessvale-export", "-f", "j"}, {"jpeg", "jpg"}},
        {exporter, "_tessvale_export", {"tessvale-export", "-o", ""}, {"maps"}},
        {exporter, "_tessvale_export", {"tessvale-export", "-z", ""}, {}},
        // With --diff, -o may name the picture itself.
        {exporter, "_tessvale_export", {"tessvale-export", "--diff", "-o", "h"}, {"harbour.gat"}},
        {exporter,
         "_tessvale_export",
         {"tessvale-export", "-q", ""},
         {"HILL.GAT", "harbour.gat", "maps"}},
        {editor, "_tessvale", {"tessvale", "-"}, {"--help", "--version", "-h", "-v"}},
        {editor, "_tessvale", {"tessvale", "h"}, {"harbour.gat"}},
        {editor, "_tessvale", {"tessvale", "harbour.gat", ""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(Completions(c.file, c.function, c.words, dir.path()), c.offered);
    }
}

// An interactive bash in tmux, on a terminal of its own, with a server of its own.
class TerminalShell {
public:
    TerminalShell(const fs::path& folder, const std::string& completionFile)
        : socket_("tessvale-test-" + std::to_string(::getpid())) {
        const std::string rc = (folder / ".bashrc-test").string();
        std::ofstream(rc) << "source " << kBashCompletion << "\nsource '" << completionFile
                          << "'\nPS1='$ '\n";
        const std::string shell = "env -i HOME='" + folder.string() +
                                  "' TERM=xterm LANG=C.UTF-8 PATH=/usr/bin:/bin "
                                  "INPUTRC=/dev/null bash --noprofile --rcfile '" +
                                  rc + "' -i";
        tmux({"new-session", "-d", "-x", "200", "-y", "40", "-c", folder.string(), shell});
        waitForLastLine("$ ");
    }
    ~TerminalShell() { tmux({"kill-server"}); }

    // Types text as it is, then presses each key (tmux's names: Tab, C-c).
    void type(const std::string& text, const Words& keys) {
        if (!text.empty()) {
            tmux({"send-keys", "-t", "0", "-l", text});
        }
        for (const std::string& key : keys) {
            tmux({"send-keys", "-t", "0", key});
        }
    }

    // The terminal's lines with text, waiting up to five seconds for the last to be expected
    // (the terminal keeps no spaces at the end of a line) and for at least least lines.
    Words waitForLastLine(std::string expected, std::size_t least = 1) {
        while (expected.ends_with(' ')) {
            expected.pop_back();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Words lines;
        do {
            lines = NonEmptyLines(tmux({"capture-pane", "-p", "-t", "0"}));
            if (lines.size() >= least && lines.back() == expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return lines;
    }

    // A fresh prompt for the next command line.
    void clearLine() {
        type("", {"C-c"});
        type("clear", {"Enter"});
        waitForLastLine("$ ");
    }

private:
    std::string tmux(Words args) {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
        return RunProgram(args).out;
    }

    std::string socket_;
};

TEST(CompletionTest, TabInARealShellKeepsNamesWithSpacesQuotesAndAccentsWhole) {
    if (!fs::exists(kBashCompletion) || !HaveProgram("tmux")) {
        GTEST_SKIP() << "bash-completion or tmux is not installed (scripts/setup installs them)";
    }
    const TempDir dir;
    fs::create_directory(dir.path() / "my maps");
    WriteBytes(dir.file("my notes.txt"), {});
    WriteBytes(dir.file("top.gat"), GatWithTypes(1, 1, {0}));
    WriteBytes(dir.file("my maps/K\xC3\xB6ln 'alt'.gat"), GatWithTypes(1, 1, {0}));
    WriteBytes(dir.file("my maps/readme.txt"), {});
    TerminalShell shell(dir.path(), kExporterCompletion);
    const struct {
        std::string typed;
        Words keys;
        std::string shown;  // the command line after the keys
    } cases[] = {
        // The folder, whole, and not the text file beside it.
        {"tessvale-export my", {"Tab"}, "$ tessvale-export my\\ maps/"},
        // On into it: the map, quoted as the shell reads it back.
        {"tessvale-export my\\ maps/",
         {"Tab"},
         "$ tessvale-export my\\ maps/K\xC3\xB6ln\\ \\'alt\\'.gat"},
        {"tessvale-export \"my maps/K",
         {"Tab"},
         "$ tessvale-export \"my maps/K\xC3\xB6ln 'alt'.gat\""},
        // Only folders after -o, not the map beside them.
        {"tessvale-export -o ", {"Tab"}, "$ tessvale-export -o my\\ maps/"},
        {"tessvale-export --output=", {"Tab"}, "$ tessvale-export --output=my\\ maps/"},
        {"tessvale-export --format=b", {"Tab"}, "$ tessvale-export --format=bmp"},
        {"tessvale-export -f j", {"Tab", "Tab"}, "$ tessvale-export -f jp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        shell.type(c.typed, c.keys);
        const Words lines = shell.waitForLastLine(c.shown);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.shown);
        shell.clearLine();
    }

    // Two Tabs list the formats after --format=.
    shell.type("tessvale-export --format=", {"Tab", "Tab"});
    const Words lines = shell.waitForLastLine("$ tessvale-export --format=", 3);
    ASSERT_GE(lines.size(), 2u);
    std::istringstream listed(lines[lines.size() - 2]);
    Words formats{std::istream_iterator<std::string>(listed), {}};
    std::sort(formats.begin(), formats.end());
    EXPECT_EQ(formats, (Words{"bmp", "jpeg", "jpg", "png"}));
}

}  // namespace
}  // namespace tessvale::testing
