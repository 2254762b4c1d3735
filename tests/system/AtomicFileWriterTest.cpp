#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileCallSeam.h"
#include "FileIo.h"
#include "TempDir.h"
#include "TemporaryFileNames.h"
#include "Unprivileged.h"

namespace tessvale {
namespace {

using testing::AsUnprivileged;
using testing::ChildEnd;
using testing::kNobody;
using testing::ReadBytes;
using testing::RunInChild;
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
std::string WriteThrough(const std::string& path, Durability durability,
                         Links links = Links::Follow,
                         InPlaceWrites inPlace = InPlaceWrites::Allowed) {
    const auto bytes = NewBytes();
    try {
        AtomicFileWriter file(path, durability, links, inPlace);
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

// Kept, a file at the name is never replaced: not one there from the start, and not one that
// arrives while the new file is written (put there by the hook just before the naming).
TEST_P(AtomicFileWriterTest, AFileToBeKeptIsNeverReplaced) {
    const std::string target = dir.file("picture.png");
    WriteBytes(target, kOld);
    const auto keeping = [&] {
        return AtomicFileWriter(target, GetParam().durability, Links::Replace,
                                InPlaceWrites::Refused, Existing::Keep);
    };
    try {
        keeping();
        ADD_FAILURE() << "a file at the name is taken";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.errorCode, EEXIST);
    }
    ::unlink(target.c_str());
    {
        AtomicFileWriter file = keeping();
        file.write("new", 3);
        SetFileCallHookForTesting([&](std::string_view call) {
            if (call == "renameat2" && ::access(target.c_str(), F_OK) != 0) {
                WriteBytes(target, kOld);
            }
            return 0;
        });
        try {
            file.commit();
            ADD_FAILURE() << "the file that arrived is replaced";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.errorCode, EEXIST);
        }
        SetFileCallHookForTesting({});
    }
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"picture.png"});
    ::unlink(target.c_str());
    {
        AtomicFileWriter file = keeping();
        file.write("new", 3);
        file.commit();
    }
    EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"picture.png"});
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

// Written in place, the target changes only at the commit, which gives it exactly the new
// length: a writer dropped before that leaves it whole, even after its writes, and shorter
// content leaves nothing of the old behind.
TEST_P(AtomicFileWriterTest, InPlaceTheTargetChangesOnlyAtTheCommitAndEndsWithTheNewBytes) {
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
    AsUnprivileged([&] {
        AtomicFileWriter dropped(target, durability);
        const std::vector<unsigned char> zeros(old.size() + 1000);
        dropped.write(zeros.data(), zeros.size());
        return ReadBytes(target) == old;  // written, not committed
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

// What the editor's save and the exporter's pictures ask of the writer.
struct Caller {
    const char* name;
    Links links;
    InPlaceWrites inPlace;
};
constexpr Caller kMapSave{"map", Links::Follow, InPlaceWrites::Allowed};
constexpr Caller kPictureExport{"picture", Links::Replace, InPlaceWrites::Refused};

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A name that is a second hard link to another file gets a file of its own, for a map as for
// a picture; the other name keeps its bytes.
TEST_P(AtomicFileWriterTest, AHardLinkedNameGetsAFileOfItsOwn) {
    std::filesystem::create_directory(dir.file("other"));
    const std::string notes = dir.file("other/notes.txt");
    const std::string target = dir.file("a.png");
    for (const Caller& caller : {kMapSave, kPictureExport}) {
        WriteBytes(notes, kOld);
        std::filesystem::remove(target);
        std::filesystem::create_hard_link(notes, target);
        EXPECT_EQ(WriteThrough(target, GetParam().durability, caller.links, caller.inPlace),
                  "saved")
            << caller.name;
        EXPECT_EQ(ReadBytes(target), NewBytes()) << caller.name;
        EXPECT_EQ(ReadBytes(notes), kOld) << caller.name;
        EXPECT_EQ(StatOf(notes).st_nlink, 1u) << caller.name;
        EXPECT_EQ(EntriesOf(dir.path().string()), (std::vector<std::string>{"a.png", "other"}));
    }
}

// Root's files, written by nobody. Where the folder will not let a picture be replaced, the
// picture is not written at all: not in place, so not through a hard link to another file
// and not into another user's file in a sticky folder. (A map is written in place there.)
TEST_P(AtomicFileWriterTest, APictureThatCannotBeReplacedIsRefusedAndLeftAlone) {
    TESSVALE_REQUIRE_ROOT();
    struct Case {
        const char* folder;
        mode_t folderMode;
        bool hardLink;  // the picture's name is a second link to other/notes.txt
    } cases[] = {
        {"locked", 0755, false},
        {"locked-link", 0755, true},
        {"sticky", 01777, false},
        {"sticky-link", 01777, true},
    };
    std::filesystem::create_directory(dir.file("other"));
    const std::string notes = dir.file("other/notes.txt");
    for (const Case& c : cases) {
        const std::string folder = dir.file(c.folder);
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), c.folderMode);
        const std::string target = folder + "/a.png";
        WriteBytes(notes, kOld);
        ::chmod(notes.c_str(), 0666);
        if (c.hardLink) {
            std::filesystem::create_hard_link(notes, target);
        } else {
            WriteBytes(target, kOld);
            ::chmod(target.c_str(), 0666);
        }
        const struct stat before = StatOf(target);

        const auto durability = GetParam().durability;
        AsUnprivileged([&] {
            const std::string message =
                WriteThrough(target, durability, Links::Replace, InPlaceWrites::Refused);
            std::fprintf(stderr, "%s\n", message.c_str());
            return message == "File access denied";
        });
        const struct stat after = StatOf(target);
        EXPECT_EQ(ReadBytes(target), kOld) << c.folder;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.folder;
        EXPECT_EQ(after.st_uid, 0u) << c.folder;
        EXPECT_TRUE(SameTime(after.st_mtim, before.st_mtim)) << c.folder;
        EXPECT_EQ(ReadBytes(notes), kOld) << c.folder;
        EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"a.png"}) << c.folder;
    }
}

// In place, the new length is checked against the file size limit and reserved on disk before
// the first byte, so those failures leave the old file whole; a failure after the first byte
// says that the file may be damaged. Nobody writes root's 0666 map in root's 0755 folder.
TEST_P(AtomicFileWriterTest, InPlaceFailuresComeBeforeTheFirstByteOrSayTheFileMayBeDamaged) {
    TESSVALE_REQUIRE_ROOT();
    const std::string folder = dir.file("locked");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    const std::string target = folder + "/map.gat";
    const std::string damaged = ". The file on disk may now be damaged.";
    struct Case {
        const char* call;  // the call made to fail, its nth time, with error
        int nth;
        int error;
        rlim_t sizeLimit;  // 0: none
        std::string message;
        bool whole;  // the old file is as it was
    } cases[] = {
        {"fallocate", 1, ENOSPC, 0, "Disk full", true},
        {"fallocate", 1, EDQUOT, 0, "Disk full", true},
        // Above the old length, below the new; SIGXFSZ is not ignored, so a write past the
        // limit would kill the child.
        {"", 0, 0, 100000, "I/O error 27", true},
        // No reservation on this file system: the free space, which holds the file, is asked.
        {"fallocate", 1, EOPNOTSUPP, 0, "saved", false},
        // The two writes before it go to the bytes held aside.
        {"write", 3, EIO, 0, "I/O error 5" + damaged, false},
        {"ftruncate", 1, EIO, 0, "I/O error 5" + damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.call << " " << c.error << " " << c.sizeLimit);
        WriteBytes(target, kOld);
        ::chmod(target.c_str(), 0666);
        const ino_t inode = StatOf(target).st_ino;
        const auto durability = GetParam().durability;
        AsUnprivileged([&] {
            if (c.sizeLimit != 0) {
                const rlimit limit = {c.sizeLimit, c.sizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            int seen = 0;
            SetFileCallHookForTesting([&](std::string_view call) {
                return call == c.call && ++seen == c.nth ? c.error : 0;
            });
            const std::string message = WriteThrough(target, durability);
            std::fprintf(stderr, "%s\n", message.c_str());
            return message == c.message;
        });
        if (c.whole) {
            EXPECT_EQ(ReadBytes(target), kOld);
        } else if (c.message == "saved") {
            EXPECT_EQ(ReadBytes(target), NewBytes());
        }
        EXPECT_EQ(StatOf(target).st_ino, inode);
        EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"map.gat"});
    }
}

// A real full disk, as nobody, in place: nothing of the old file changes, whether the file
// system reserves the length or only says how much room is left.
TEST(AtomicFileWriter, InPlaceOnAFullDiskTheOldFileStaysWhole) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    ::chmod(mountPoint.c_str(), 0755);
    const std::string target = mountPoint + "/map.gat";
    WriteBytes(target, kOld);
    ::chmod(target.c_str(), 0666);
    for (const bool reserves : {true, false}) {
        AsUnprivileged([&] {
            if (!reserves) {
                SetFileCallHookForTesting(
                    [](std::string_view call) { return call == "fallocate" ? EOPNOTSUPP : 0; });
            }
            const std::string message = WriteThrough(target, Durability::Flushed);
            std::fprintf(stderr, "%s\n", message.c_str());
            return message == "Disk full";
        });
        EXPECT_EQ(ReadBytes(target), kOld) << reserves;
        EXPECT_EQ(EntriesOf(mountPoint), std::vector<std::string>{"map.gat"});
    }
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

// A read-only bind mount refuses saves and exports alike, new files and old, even to root,
// and keeps every byte.
TEST_P(AtomicFileWriterTest, AReadOnlyFileSystemIsAccessDenied) {
    const std::string source = dir.file("rw");
    const std::string mountPoint = dir.file("ro");
    std::filesystem::create_directory(source);
    std::filesystem::create_directory(mountPoint);
    WriteBytes(source + "/a.gat", kOld);
    if (::geteuid() != 0 ||
        ::mount(source.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        FAIL() << "cannot make the bind mount read-only";
    }
    for (const Caller& caller : {kMapSave, kPictureExport}) {
        for (const char* name : {"a.gat", "new.gat"}) {
            EXPECT_EQ(WriteThrough(mountPoint + "/" + name, GetParam().durability, caller.links,
                                   caller.inPlace),
                      "File access denied")
                << caller.name << " " << name;
            EXPECT_EQ(ReadBytes(source + "/a.gat"), kOld);
            EXPECT_EQ(EntriesOf(source), std::vector<std::string>{"a.gat"});
        }
    }
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST(TemporaryFileNames, SayWhichProcessMadeThem) {
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(TemporaryNameFor("maps/m.png", 0x1f2e3d4cu),
              "maps/.m.png.tessvale-" + pid + ".1f2e3d4c.tmp");
    EXPECT_EQ(WriterOfTemporaryName(".m.png.tessvale-" + pid + ".1f2e3d4c.tmp"), ::getpid());
    EXPECT_EQ(WriterOfTemporaryName(".a.tessvale-1.tessvale-77.00000000.tmp"), 77);
    EXPECT_EQ(WriterOfTemporaryName("..tessvale-5.0000abcd.tmp"), 5);  // a name cut to nothing
    for (const char* other : {
             ".m.png.ff458b60.tmp",             // no owner
             "m.png.tessvale-12.1f2e3d4c.tmp",  // not hidden
             ".m.png.tessvale-12.1F2E3D4C.tmp",
             ".m.png.tessvale-012.1f2e3d4c.tmp",
             ".m.png.tessvale-.1f2e3d4c.tmp",
             ".m.png.tessvale-12.1f2e3d4.tmp",
             ".m.png.tessvale-12.1f2e3d4c.tmp~",
             ".m.png.tessvale12.1f2e3d4c.tmp",
             ".m.png.other-12.1f2e3d4c.tmp",
             ".m.png.tessvale-1234567890.1f2e3d4c.tmp",
         }) {
        EXPECT_EQ(WriterOfTemporaryName(other), std::nullopt) << other;
    }
}

// A writer killed once its file has a name, before the rename (or, swapping names with the
// old file, before the old one goes), leaves that name. The next write in the folder removes
// it, and only it: files of running processes and names of another form stay.
TEST_P(AtomicFileWriterTest, AFileLeftByAKilledWriterGoesWithTheNextWrite) {
    const std::string target = dir.file("map.gat");
    const auto durability = GetParam().durability;
    struct Case {
        bool replacing;
        const char* stopAt;  // the first call whose name starts so
        std::vector<unsigned char> left, atTarget;
    };
    std::vector<Case> cases = {{false, "rename", NewBytes(), {}},
                               {true, "rename", NewBytes(), kOld}};
    if (durability == Durability::Unflushed) {
        cases.push_back({true, "unlink", kOld, NewBytes()});  // after the swap
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stopAt << (c.replacing ? ", replacing" : ""));
        std::filesystem::remove(target);
        if (c.replacing) {
            WriteBytes(target, kOld);
        }
        const ChildEnd killed = RunInChild([&] {
            SetFileCallHookForTesting([&](std::string_view call) {
                if (call.starts_with(c.stopAt)) {
                    std::raise(SIGKILL);
                }
                return 0;
            });
            WriteThrough(target, durability);
            return true;
        });
        ASSERT_TRUE(killed.killed());
        const std::string dead = std::to_string(killed.pid);
        std::vector<std::string> names = dir.entries();
        std::erase(names, "map.gat");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with(".map.gat.tessvale-" + dead + ".")) << names[0];
        EXPECT_EQ(WriterOfTemporaryName(names[0]), killed.pid);
        EXPECT_EQ(ReadBytes(dir.file(names[0])), c.left);
        EXPECT_EQ(std::filesystem::exists(target), !c.atTarget.empty());
        if (!c.atTarget.empty()) {
            EXPECT_EQ(ReadBytes(target), c.atTarget);
        }

        const pid_t live = ::fork();
        if (live == 0) {
            ::pause();
            std::_Exit(0);
        }
        const std::string ofLive = ".map.gat.tessvale-" + std::to_string(live) + ".0000abcd.tmp";
        std::vector<std::string> kept = {
            ofLive,
            ".map.gat.tessvale-" + std::to_string(::getpid()) + ".0000abcd.tmp",
            ".map.gat.tessvale-" + dead + ".tmp",
            "map.gat.tessvale-" + dead + ".0000abcd.tmp",
            ".map.gat.tessvale-" + dead + ".0000ABCD.tmp",
            ".map.gat.0000abcd.tmp",
        };
        for (const std::string& name : kept) {
            WriteBytes(dir.file(name), kOld);
        }
        EXPECT_EQ(write(target), "saved");
        kept.push_back("map.gat");
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(EntriesOf(dir.path().string()), kept);

        // Once that process has gone too, its file goes with the next write.
        ::kill(live, SIGKILL);
        ::waitpid(live, nullptr, 0);
        EXPECT_EQ(write(target), "saved");
        std::erase(kept, ofLive);
        EXPECT_EQ(EntriesOf(dir.path().string()), kept);
        EXPECT_EQ(ReadBytes(target), NewBytes());
        for (const std::string& name : kept) {
            if (name != "map.gat") {
                std::filesystem::remove(dir.file(name));
            }
        }
    }
}

// A writer whose process id means nothing here (in a sandbox, on another machine sharing the
// folder) still holds its file locked; that file stays until the lock goes.
TEST(AtomicFileWriter, ALockedTemporaryFileStaysWhateverItsProcessId) {
    TempDir dir;
    const ChildEnd gone = RunInChild([] { return true; });
    const std::string left =
        dir.file(".m.png.tessvale-" + std::to_string(gone.pid) + ".0000abcd.tmp");
    WriteBytes(left, kOld);
    const int holder = ::open(left.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(WriteThrough(dir.file("m.png"), Durability::Unflushed), "saved");
    EXPECT_TRUE(std::filesystem::exists(left));
    ::close(holder);
    ASSERT_EQ(WriteThrough(dir.file("m.png"), Durability::Unflushed), "saved");
    EXPECT_FALSE(std::filesystem::exists(left));
}

// A folder of thousands of files is not read through at every write, but a left file still
// goes within a few: one a few hundred entries.
TEST(AtomicFileWriter, InAFolderOfManyFilesALeftFileGoesWithinAFewWrites) {
    TempDir dir;
    for (int i = 0; i < 2000; ++i) {
        WriteBytes(dir.file("m" + std::to_string(i) + ".png"), {});
    }
    const ChildEnd gone = RunInChild([] { return true; });
    const std::string left = ".m0.png.tessvale-" + std::to_string(gone.pid) + ".0000abcd.tmp";
    for (int round = 0; round < 3; ++round) {
        WriteBytes(dir.file(left), kOld);
        int writes = 0;
        while (std::filesystem::exists(dir.file(left)) && writes < 100) {
            ASSERT_EQ(WriteThrough(dir.file("m" + std::to_string(writes) + ".png"),
                                   Durability::Unflushed),
                      "saved");
            ++writes;
        }
        EXPECT_LE(writes, round == 0 ? 1 : 2000 / 64 + 1) << "round " << round;
    }
}

// The writer's own file is locked for as long as it has its name and the writer holds it.
TEST_P(AtomicFileWriterTest, TheWritersTemporaryFileIsLockedWhileItHasAName) {
    int seen = 0, free = 0;
    SetFileCallHookForTesting([&](std::string_view call) {
        if (call != "close") {
            return 0;
        }
        for (const std::string& name : dir.entries()) {
            if (WriterOfTemporaryName(name)) {
                ++seen;
                const int fd = ::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    ++free;
                }
                ::close(fd);
            }
        }
        return 0;
    });
    EXPECT_EQ(write(dir.file("m.png")), "saved");
    SetFileCallHookForTesting({});
    EXPECT_GT(seen, 0);
    EXPECT_EQ(free, 0);
}

}  // namespace
}  // namespace tessvale
