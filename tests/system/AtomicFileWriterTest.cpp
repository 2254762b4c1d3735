#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "FileIo.h"
#include "TempDir.h"
#include "Unprivileged.h"

namespace tessvale {
namespace {

using testing::AsUnprivileged;
using testing::kNobody;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::vector<unsigned char> kOld = {7, 7, 7};

std::vector<unsigned char> NewBytes() {
    std::vector<unsigned char> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 31 + i / 977);
    }
    return bytes;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// "saved", or the message of the error that stopped the write.
std::string WriteThrough(const std::string& path, Durability durability) {
    const auto bytes = NewBytes();
    try {
        AtomicFileWriter file(path, durability);
        file.write(bytes.data(), bytes.size() / 2);
        file.write(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
        file.commit();
    } catch (const EInOutError& error) {
        return error.what();
    }
    return "saved";
}

// The modes of the files this process holds open in folder, named or not.
std::vector<mode_t> ModesOfOpenFilesIn(const std::filesystem::path& folder) {
    std::vector<mode_t> modes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const auto target = std::filesystem::read_symlink(entry.path(), ignored);
        if (target.parent_path() == folder) {
            modes.push_back(StatOf(entry.path().string()).st_mode & 07777);
        }
    }
    return modes;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool HasUnnamedFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Saves (flushed) and exports (unflushed) take the same paths; every file system this runs
// on has O_TMPFILE, so the named temporary file that others fall back on is forced as well.
struct WriterMode {
    bool unnamed;
    Durability durability;
};

class AtomicFileWriterTest : public ::testing::TestWithParam<WriterMode> {
protected:
    void SetUp() override {
        SetUnnamedTemporaryFilesForTesting(GetParam().unnamed);
        ::chmod(dir.path().c_str(), 0755);
    }
    void TearDown() override { SetUnnamedTemporaryFilesForTesting(true); }

    std::string write(const std::string& path) const {
        return WriteThrough(path, GetParam().durability);
    }

    TempDir dir;
};

std::string NameOf(const WriterMode& mode) {
    return std::string(mode.unnamed ? "Unnamed" : "Named") +
           (mode.durability == Durability::Flushed ? "Flushed" : "Unflushed");
}

// Names the case in test output; printing its bytes would show the padding too.
void PrintTo(const WriterMode& mode, std::ostream* out) {
    *out << NameOf(mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileWriterTest,
                         ::testing::Values(WriterMode{true, Durability::Flushed},
                                           WriterMode{true, Durability::Unflushed},
                                           WriterMode{false, Durability::Flushed},
                                           WriterMode{false, Durability::Unflushed}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_P(AtomicFileWriterTest, ReplacesTheFileKeepingItsModeAndLeavesNothingElse) {
    for (const mode_t mode : {0600, 0640, 0604, 0755, 04755}) {
        const std::string target = dir.file("map.gat");
        WriteBytes(target, kOld);
        ::chmod(target.c_str(), mode);
        EXPECT_EQ(write(target), "saved");
        EXPECT_EQ(ReadBytes(target), NewBytes());
        EXPECT_EQ(StatOf(target).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.gat"});
    }
    // A new file gets what any new file gets here.
    const mode_t mask = ::umask(027);
    EXPECT_EQ(write(dir.file("new.gat")), "saved");
    ::umask(mask);
    EXPECT_EQ(StatOf(dir.file("new.gat")).st_mode & 07777, 0640u);
}

// Root passes every permission check, but a file that no one may write is read-only.
TEST_P(AtomicFileWriterTest, AFileWithNoWriteBitIsRefusedEvenForRoot) {
    const std::string target = dir.file("ro.gat");
    for (const mode_t mode : {0444, 0400, 0555, 0000, 04444}) {
        WriteBytes(target, kOld);
        ::chmod(target.c_str(), mode);
        const struct stat fileBefore = StatOf(target);
        const struct stat folderBefore = StatOf(dir.path().string());

        EXPECT_EQ(write(target), "File access denied") << std::oct << mode;
        const struct stat file = StatOf(target);
        const struct stat folder = StatOf(dir.path().string());
        EXPECT_EQ(ReadBytes(target), kOld);
        EXPECT_EQ(file.st_ino, fileBefore.st_ino);
        EXPECT_EQ(file.st_mode, fileBefore.st_mode);
        EXPECT_TRUE(SameTime(file.st_mtim, fileBefore.st_mtim));
        EXPECT_TRUE(SameTime(folder.st_mtim, folderBefore.st_mtim)) << "folder unchanged";
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"ro.gat"});
        ::chmod(target.c_str(), 0600);
    }
}

// Root's files, written by nobody: where the folder forbids a new file or replacing this one,
// a writable file is written in place (same file, owner and mode); elsewhere it is replaced.
TEST_P(AtomicFileWriterTest, AWritableFileIsWrittenWhereverItsFolderLetsIt) {
    TESSVALE_REQUIRE_ROOT();
    struct Case {
        const char* folder;
        mode_t folderMode, fileMode;
        const char* message;
        bool inPlace;
    } cases[] = {
        {"locked", 0755, 0666, "saved", true},
        {"sticky", 01777, 0666, "saved", true},
        {"open", 0777, 0666, "saved", false},
        {"locked-ro", 0755, 0644, "File access denied", true},
        {"open-ro", 0777, 0644, "File access denied", true},
    };
    for (const Case& c : cases) {
        const std::string folder = dir.file(c.folder);
        const std::string target = folder + "/map.gat";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), c.folderMode);
        WriteBytes(target, kOld);
        ::chmod(target.c_str(), c.fileMode);
        const struct stat before = StatOf(target);

        const auto durability = GetParam().durability;
        AsUnprivileged([&] { return WriteThrough(target, durability) == c.message; });
        const struct stat after = StatOf(target);
        EXPECT_EQ(ReadBytes(target), c.message == std::string("saved") ? NewBytes() : kOld)
            << c.folder;
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << c.folder;
        EXPECT_EQ(after.st_uid, c.inPlace ? 0 : kNobody) << c.folder;
        EXPECT_EQ(after.st_mode & 07777, c.fileMode) << c.folder;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1)
            << c.folder << ": no temporary file left";
    }
}

// Written in place, the target changes only with the first write, and the commit gives it
// exactly the new length: a writer dropped before that leaves it whole, and shorter content
// leaves nothing of the old behind.
TEST_P(AtomicFileWriterTest, InPlaceTheTargetChangesFromTheFirstWriteAndEndsWithTheNewBytes) {
    TESSVALE_REQUIRE_ROOT();
    const std::string folder = dir.file("locked");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    const std::string target = folder + "/map.gat";
    const std::vector<unsigned char> old = NewBytes();
    WriteBytes(target, old);
    ::chmod(target.c_str(), 0666);
    const auto durability = GetParam().durability;

    AsUnprivileged([&] {
        const AtomicFileWriter dropped(target, durability);  // made, then let go
        return true;
    });
    EXPECT_EQ(ReadBytes(target), old);

    const std::vector<unsigned char> shorter = {1, 2, 3, 4, 5};
    AsUnprivileged([&] {
        AtomicFileWriter file(target, durability);
        file.write(shorter.data(), shorter.size());
        file.commit();
        return true;
    });
    EXPECT_EQ(ReadBytes(target), shorter);
}

// Asked to replace links, the writer puts its file where the link was and leaves the file
// the link names alone.
TEST_P(AtomicFileWriterTest, ALinkToBeReplacedIsReplacedItself) {
    const std::string elsewhere = dir.file("elsewhere.txt");
    WriteBytes(elsewhere, kOld);
    const std::string link = dir.file("picture.png");
    std::filesystem::create_symlink(elsewhere, link);
    const auto bytes = NewBytes();
    AtomicFileWriter file(link, GetParam().durability, Links::Replace);
    file.write(bytes.data(), bytes.size());
    file.commit();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(link), bytes);
    EXPECT_EQ(ReadBytes(elsewhere), kOld);
    EXPECT_EQ(dir.entries().size(), 2u) << "no temporary file left";
}

// In a shared folder a member of the file's group saves it: the file stays the group's.
TEST_P(AtomicFileWriterTest, TheGroupIsKeptWhenTheOwnerCannotBe) {
    TESSVALE_REQUIRE_ROOT();
    constexpr gid_t kShared = 2000;
    struct Case {
        mode_t folderMode;
        std::vector<gid_t> groups;  // of the user who saves; empty: root saves
        uid_t owner;
        gid_t group;
    } cases[] = {
        {0775, {kShared}, kNobody, kShared},
        {0777, {4000}, kNobody, kNobody},  // not a member: the group cannot be kept either
        {0775, {}, 1000, kShared},         // root keeps both, as before
    };
    const std::string folder = dir.file("shared");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, kShared), 0);
    const std::string target = folder + "/map.gat";
    for (const Case& c : cases) {
        ::chmod(folder.c_str(), c.folderMode);
        WriteBytes(target, kOld);
        ASSERT_EQ(::chown(target.c_str(), 1000, kShared), 0);
        ::chmod(target.c_str(), 0666);
        const auto durability = GetParam().durability;
        if (c.groups.empty()) {
            EXPECT_EQ(WriteThrough(target, durability), "saved");
        } else {
            AsUnprivileged([&] { return WriteThrough(target, durability) == "saved"; }, c.groups);
        }
        const struct stat info = StatOf(target);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, 0666u);
        EXPECT_EQ(ReadBytes(target), NewBytes());
    }
}

// While it is written, the new file is private whatever the umask, and unnamed where it can
// be; it takes the target's mode only at the commit.
TEST_P(AtomicFileWriterTest, TheNewFileIsPrivateUntilTheCommit) {
    const std::string target = dir.file("map.gat");
    WriteBytes(target, kOld);
    ::chmod(target.c_str(), 0644);
    const mode_t mask = ::umask(0);
    {
        AtomicFileWriter file(target, GetParam().durability);
        file.write(kOld.data(), kOld.size());
        EXPECT_EQ(ModesOfOpenFilesIn(dir.path()), std::vector<mode_t>{0600});
        EXPECT_EQ(dir.entries().size(), GetParam().unnamed ? 1u : 2u);
        file.commit();
    }
    ::umask(mask);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0644u);
    EXPECT_TRUE(ModesOfOpenFilesIn(dir.path()).empty());
}

// Temporary names stay within the folder's limit for names (255 bytes here), also when the
// target's name takes all of it, in one-byte or in two-byte characters.
TEST_P(AtomicFileWriterTest, NamesOfTheLongestLengthSave) {
    std::string twoByte;
    for (int i = 0; i < 125; ++i) {
        twoByte += "\xC3\xA9";
    }
    for (const std::string& name : {std::string(251, 'a') + ".gat", twoByte + "x.gat"}) {
        ASSERT_EQ(name.size(), 255u);
        const std::string target = dir.file(name);
        EXPECT_EQ(write(target), "saved") << "new";
        EXPECT_EQ(write(target), "saved") << "replacing";
        EXPECT_EQ(ReadBytes(target), NewBytes());
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
        std::filesystem::remove(target);
    }
}

TEST_P(AtomicFileWriterTest, AWriterDroppedBeforeTheCommitLeavesTheTargetAsItWas) {
    const std::string target = dir.file("map.gat");
    WriteBytes(target, kOld);
    {
        AtomicFileWriter file(target, GetParam().durability);
        file.write(NewBytes().data(), 1000);
    }
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.gat"});
}

// A process killed in the middle of writing leaves no file behind: the new bytes never had
// a name. (A named temporary file, where there is no O_TMPFILE, would be left.)
TEST(AtomicFileWriter, AKilledWriterLeavesNothingBehind) {
    TempDir dir;
    if (!HasUnnamedFiles(dir.path().string())) {
        GTEST_SKIP() << "no O_TMPFILE on this file system";
    }
    const std::string target = dir.file("map.gat");
    WriteBytes(target, kOld);
    for (const std::string& path : {target, dir.file("new.gat")}) {
        EXPECT_EXIT(
            {
                AtomicFileWriter file(path);
                const auto bytes = NewBytes();
                file.write(bytes.data(), bytes.size() / 2);
                std::raise(SIGKILL);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.gat"});
        EXPECT_EQ(ReadBytes(target), kOld);
    }
}

}  // namespace
}  // namespace tessvale
