// tessvale-export as a command-line tool among others: how it ends on a signal, what it says
// when its standard output cannot be written, what a header's claims cost, and where its
// pictures may go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ExportOptions.h"
#include "FileCallSeam.h"
#include "FileIo.h"
#include "GatBytes.h"
#include "MapJob.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

std::vector<std::string> TempDirEntriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A whole header that claims width x height cells, and not one cell after it.
Bytes ClaimingHeader(std::int32_t width, std::int32_t height) {
    Bytes bytes = GatBytes(width, height, {});
    bytes.resize(14);
    return bytes;
}

ProgramRun RunExporter(std::vector<std::string> args, const std::string& folder = {}) {
    args.insert(args.begin(), TESSVALE_EXPORT_PROGRAM);
    return RunProgram(args, folder);
}

// The exporter under a limit of address space of about 1 GB, far below a byte for each cell a
// test's header claims.
ProgramRun RunUnderAddressLimit(std::vector<std::string> args, const std::string& folder) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves terabytes of address space for its books: only the time tells.
    const char* limit = "exec \"$@\"";
#else
    const char* limit = "ulimit -v 1000000; exec \"$@\"";
#endif
    args.insert(args.begin(), {"sh", "-c", limit, "sh", TESSVALE_EXPORT_PROGRAM});
    return RunProgram(args, folder);
}

// The exporter run by sh with its standard output sent where redirection says ("> /dev/full",
// ">&-").
ProgramRun RunRedirected(const std::string& redirection, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"sh", "-c", "exec \"$0\" \"$@\" " + redirection,
                                    TESSVALE_EXPORT_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all);
}

TEST(CommandLineToolTest, AFailedWriteOnStandardOutputIsReportedAndFailsTheRun) {
    const TempDir dir;
    WriteBytes(dir.file("a.gat"), GatWithTypes(2, 1, {0, 1}));
    const std::string map = dir.file("a.gat");
    const struct {
        const char* redirection;
        std::vector<std::string> args;
        int status;
        const char* reason;
    } cases[] = {
        {">/dev/full", {"--info", map}, 1, "No space left on device"},
        {">/dev/full", {"--info", "--json", map}, 1, "No space left on device"},
        {">/dev/full", {"--help"}, 2, "No space left on device"},
        {">/dev/full", {"--version"}, 1, "No space left on device"},
        {">&-", {"--info", map}, 1, "Bad file descriptor"},
        {">&-", {"--help"}, 2, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.redirection) + " " + c.args[0]);
        const ProgramRun run = RunRedirected(c.redirection, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(std::string("tessvale-export: write error: ") + c.reason + "\n"),
                  std::string::npos)
            << run.err;
    }
    // Nothing written, nothing to report: an export with its standard output closed.
    const ProgramRun quiet = RunRedirected(">&-", {"-q", map});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(fs::exists(dir.file("a.png")));
}

// 14 bytes that claim ten thousand million cells cost what 14 bytes cost: --info holds no cell
// of them (run here under a limit of address space far below one byte a claimed cell), and an
// export that could not hold its picture says so before reading any.
TEST(CommandLineToolTest, AHeadersClaimsCostNothingUntilThePictureIsMade) {
    const TempDir dir;
    WriteBytes(dir.file("huge.gat"), ClaimingHeader(100000, 100000));
    const auto start = Clock::now();
    const ProgramRun info = RunUnderAddressLimit({"-j", "1", "--info", "huge.gat"}, dir.path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out,
              "huge.gat: header 47 52 41 54 01 02; 100000 x 100000; holds 0 of 10000000000 "
              "cells; types none; barriers 0\n");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

    // The picture alone would be 10 TB at zoom 16, beside the cells' 10 GB.
    WriteBytes(dir.file("wide.gat"), ClaimingHeader(100000, 100000));
    const ProgramRun bmp = RunExporter({"-f", "bmp", "-z", "16", "-q", "wide.gat"}, dir.path());
    EXPECT_EQ(bmp.status, 1);
    EXPECT_EQ(bmp.err, "wide.gat: Out of memory\n");
    EXPECT_FALSE(fs::exists(dir.file("wide.bmp")));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

// A header of no columns and a hundred million rows holds no cell: the check answers at once,
// in little memory, with the size's error and no bounds to show.
TEST(CommandLineToolTest, ACheckOfAMapWithNoColumnsCostsNothingOfItsRows) {
    const TempDir dir;
    WriteBytes(dir.file("tall.gat"), ClaimingHeader(0, 100000000));
    const auto start = Clock::now();
    const ProgramRun check =
        RunUnderAddressLimit({"-q", "--check", "--json", "tall.gat"}, dir.path());
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.out.find("\"width\": 0, \"height\": 100000000"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("\"kind\": \"too-large\", \"level\": \"error\""), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("\"bounds\": null"), std::string::npos) << check.out;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// Ctrl+C in a shell loop: the signal goes to the loop's shell and to the exporter, which
// dies of it once it has cleaned up, so the shell stops too instead of starting the next
// pass. Each pass is one map whose header claims 600 million cells: the stop is heard inside
// it, not after it.
TEST(CommandLineToolTest, CtrlCStopsAShellLoopInsideOneLargeMap) {
    const TempDir dir;
    WriteBytes(dir.file("large.gat"), ClaimingHeader(30000, 20000));
    const std::string loop =
        "for pass in 1 2 3; do echo pass $pass; \"$0\" -q -o out large.gat; "
        "done; echo finished";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file("said").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // a job of its own
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> args = {"bash", "-c", loop, TESSVALE_EXPORT_PROGRAM};
    std::vector<char*> argv = Argv(args);
    pid_t shell = -1;
    ASSERT_EQ(::posix_spawnp(&shell, "bash", &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // Until the first pass is running, then a moment more to be well inside its map.
    fs::create_directory(dir.path() / "out");
    const std::string children =
        "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (std::string child; Clock::now() < deadline;) {
        std::ifstream(children) >> child;
        std::string name;
        std::ifstream("/proc/" + child + "/comm") >> name;
        if (name == "tessvale-export") {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto signalled = Clock::now();
    ::kill(-shell, SIGINT);  // as the terminal sends Ctrl+C to its foreground job
    int status = 0;
    while (::waitpid(shell, &status, 0) < 0) {
    }
    const auto took = Clock::now() - signalled;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    std::ifstream said(dir.file("said"));
    const std::string text{std::istreambuf_iterator<char>(said), {}};
    EXPECT_EQ(text, "pass 1\n");
    EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "nothing of the dropped picture is left";
}

// A link inside OUT cannot take a picture outside it, while OUT itself may be one.
TEST(CommandLineToolTest, FoldersUnderTheOutputFolderAreNeverLinksFollowed) {
    const TempDir dir;
    fs::create_directories(dir.path() / "maps/sub");
    fs::create_directories(dir.path() / "elsewhere");
    fs::create_directories(dir.path() / "out/deep");
    WriteBytes(dir.file("maps/top.gat"), GatWithTypes(2, 2, {0, 1, 1, 0}));
    WriteBytes(dir.file("maps/sub/avatar.gat"), GatWithTypes(2, 1, {0, 1}));
    fs::create_directories(dir.path() / "maps/deep/er");
    WriteBytes(dir.file("maps/deep/er/new.gat"), GatWithTypes(1, 1, {1}));
    WriteBytes(dir.file("elsewhere/avatar.png"), Bytes{'o', 'l', 'd'});
    fs::create_directory_symlink("../../elsewhere", dir.path() / "out/sub");
    fs::create_directory_symlink("../../elsewhere", dir.path() / "out/deep/er");

    const ProgramRun run = RunExporter({"-r", "-o", "out", "maps"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("maps/sub/avatar.gat: out/sub/avatar.png: File access denied (a "
                           "folder is a link)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("maps/deep/er/new.gat: out/deep/er/new.png: File access denied (a "
                           "folder is a link)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 map exported, 2 failed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir.file("elsewhere/avatar.png")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(TempDirEntriesOf(dir.path() / "elsewhere"), std::vector<std::string>{"avatar.png"});
    EXPECT_TRUE(fs::exists(dir.file("out/top.png")));

    // OUT named by the user as a link: that is where the pictures go.
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink("real", dir.path() / "linked");
    const ProgramRun linked = RunExporter({"-q", "-r", "-o", "linked", "maps"}, dir.path());
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::exists(dir.file("real/top.png")));
    EXPECT_TRUE(fs::exists(dir.file("real/sub/avatar.png")));
    EXPECT_TRUE(fs::exists(dir.file("real/deep/er/new.png")));
}

// Between the look for a picture and the naming of the new one, someone else's picture
// appears: it is kept, and the map counts as skipped. The hook puts it there just before the
// writer names its file.
TEST(CommandLineToolTest, NoClobberKeepsAPictureThatAppearsWhileTheNewOneIsMade) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        SetUnnamedTemporaryFilesForTesting(unnamed);
        const TempDir dir;
        WriteBytes(dir.file("a.gat"), GatWithTypes(2, 1, {0, 1}));
        SetFileCallHookForTesting([&](std::string_view call) {
            if (call == "renameat2" && !fs::exists(dir.file("a.png"))) {
                WriteBytes(dir.file("a.png"), Bytes{'t', 'h', 'e', 'i', 'r', 's'});
            }
            return 0;
        });
        ExportOptions options;
        options.noClobber = true;
        MapJob job(options);
        const MapResult result = job.run({dir.file("a.gat"), dir.file("a.png"), {}, {}});
        SetFileCallHookForTesting({});
        EXPECT_TRUE(result.skipped);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(ReadBytes(dir.file("a.png")), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
        EXPECT_EQ(dir.entries().size(), 2u) << "no temporary file is left";
    }
    SetUnnamedTemporaryFilesForTesting(true);

    // Without a race, the picture is made and named.
    const TempDir dir;
    WriteBytes(dir.file("b.gat"), GatWithTypes(2, 1, {0, 1}));
    ExportOptions options;
    options.noClobber = true;
    MapJob job(options);
    const MapResult made = job.run({dir.file("b.gat"), dir.file("b.png"), {}, {}});
    EXPECT_FALSE(made.skipped);
    EXPECT_EQ(made.error, "");
    EXPECT_TRUE(fs::exists(dir.file("b.png")));
}

TEST(CommandLineToolTest, ADryRunFlagsTwoMapsThatWouldMakeTheSamePicture) {
    const TempDir dir;
    fs::create_directories(dir.path() / "one");
    fs::create_directories(dir.path() / "two/three");
    for (const char* name : {"one/m.gat", "two/m.gat", "two/three/m.gat"}) {
        WriteBytes(dir.file(name), GatWithTypes(1, 1, {0}));
    }
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-o", "out", "one/m.gat", "two/m.gat"},
         "two/m.gat: The picture out/m.png is already written for one/m.gat.\n"},
        {{"-o", "new/../out", "one", "two/./m.gat"},
         "two/./m.gat: The picture new/../out/m.png is already written for one/m.gat.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        for (const bool dry : {true, false}) {
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), {"-q"});
            if (dry) {
                args.insert(args.begin(), "--dry-run");
            }
            const ProgramRun run = RunExporter(args, dir.path());
            EXPECT_EQ(run.status, 1) << dry;
            EXPECT_EQ(run.err, c.err) << (dry ? "dry run" : "real run");
        }
    }
}

}  // namespace
}  // namespace tessvale::testing
