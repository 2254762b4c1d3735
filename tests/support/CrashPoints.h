#pragma once

// Crash points: a write is run again and again, each time in a child process killed just
// before its next file-system call (through the writer's test seam), so that a test can look
// at what every possible crash of that write leaves on disk.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>

#include "ChildProcess.h"
#include "FileCallSeam.h"
#include "FileIo.h"

namespace tessvale::testing {

// The four ways a write runs: with an unnamed temporary file (O_TMPFILE) or the named one of
// file systems without it, and onto no file yet or over one that is there.
struct WriteCase {
    bool unnamed;
    bool replacing;
};

inline std::string NameOf(const WriteCase& c) {
    return std::string(c.unnamed ? "Unnamed" : "Named") + (c.replacing ? "Replace" : "FirstWrite");
}

inline const auto kWriteCases = ::testing::Values(WriteCase{true, false}, WriteCase{true, true},
                                                  WriteCase{false, false}, WriteCase{false, true});

// A crash-point suite runs each case with the writer's temporary files of that kind.
class WriteCaseTest : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override { SetUnnamedTemporaryFilesForTesting(GetParam().unnamed); }
    void TearDown() override { SetUnnamedTemporaryFilesForTesting(true); }
};

// Runs write in a child killed before its first, second, ... file-system call, calling
// afterEach(point) after each crash, until a run goes through to the end; then calls
// afterEach(0) for the run that completed. Returns the number of crash points.
template <class Write, class AfterEach>
int ForEachCrashPoint(Write write, AfterEach afterEach) {
    for (int point = 1; point < 1000; ++point) {
        const ChildEnd end = RunInChild([&] {
            int calls = 0;
            SetFileCallHookForTesting([&](std::string_view) {
                if (++calls == point) {
                    std::raise(SIGKILL);
                }
                return 0;
            });
            write();
            return true;
        });
        if (end.succeeded()) {
            afterEach(0);
            return point - 1;
        }
        EXPECT_TRUE(end.killed()) << "the write failed at crash point " << point;
        if (!end.killed()) {
            return point;
        }
        SCOPED_TRACE(::testing::Message() << "crash point " << point);
        afterEach(point);
    }
    ADD_FAILURE() << "the write never completed";
    return 0;
}

}  // namespace tessvale::testing
