/*
 * Tests for SaveMap and LoadMap on real files in scratch folders. Most save tests load a map,
 * optionally change or paint cells, save it and compare the bytes with the input or with
 * GatWithTypes output. The rest check error messages and that a failed save leaves the old file in
 * place with no extra directory entries. Some tests drop privileges through AsUnprivileged, and
 * some need root to mount a file system or to run at all.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "GatBytes.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

using testing::AsUnprivileged;
using testing::Fixture;
using testing::GatWithTypes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Any exception from LoadMap reaches the caller.
TTessvaleMap Load(const std::string& path) {
    TTessvaleMap map;
    LoadMap(path, map);
    return map;
}

// Returns the EInOutError message, or "saved" on success. Other exception types, such as the
// ERangeError expected further down, pass through to the caller.
std::string SaveError(const TTessvaleMap& map, const std::string& path) {
    try {
        SaveMap(map, path);
    } catch (const EInOutError& error) {
        return error.what();
    }
    return "saved";
}

// Uses up every descriptor the process may still open, then loads.
bool OpensWithNoDescriptorsLeft() {
    // UBSan's type check opens a pipe the first time it meets a type; meet it beforehand.
    const EInOutError warmUp("", 0);
    (void)warmUp.errorCode;
    (void)warmUp.what();
    // Soft and hard limit are both 64, so the open loop below ends after a few dozen descriptors.
    // Lowering the hard limit cannot be undone, so this runs only inside the EXPECT_EXIT child.
    const rlimit few = {64, 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    // Opens until open fails, so LoadMap's own open must be the first to fail.
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    TTessvaleMap map;
    try {
        LoadMap(Fixture("v0102.gat"), map);
    } catch (const EInOutError& error) {
        return std::string(error.what()) == "Too many open files";
    }
    return false;
}

TEST(SaveMap, UnpaintedMapComesBackByteForByte) {
    TempDir dir;
    const std::vector<std::uint32_t> types = {0, 1, 2, 3, 4, 5, 6, 259, 0x80000001u, 0x101, 7, 1};
    auto bytes = GatWithTypes(4, 3, types);
    // Unusual header bytes; the save must write the loaded header back unchanged rather than build
    // a new one.
    const char header[] = "\x00\xFFxy\x7F\x80";
    std::copy(header, header + 6, bytes.begin());
    // Three extra bytes after the last cell are accepted on load and are absent from the saved
    // file.
    auto withTrailer = bytes;
    withTrailer.insert(withTrailer.end(), {9, 9, 9});
    WriteBytes(dir.file("in.gat"), withTrailer);

    SaveMap(Load(dir.file("in.gat")), dir.file("out.gat"));
    EXPECT_EQ(ReadBytes(dir.file("out.gat")), bytes) << "same bytes, trailer dropped";

    for (const char* fixture : {"v0102.gat", "v0103.gat"}) {
        SaveMap(Load(Fixture(fixture)), dir.file(fixture));
        EXPECT_EQ(ReadBytes(dir.file(fixture)), ReadBytes(Fixture(fixture))) << fixture;
    }
}

TEST(SaveMap, CellsWhoseFlagChangedTakeTheirNewStateAndLoadBackInIt) {
    TempDir dir;
    WriteBytes(dir.file("in.gat"), GatWithTypes(3, 2, {5, 1, 0x80000001u, 259, 1, 0}));
    TTessvaleMap map = Load(dir.file("in.gat"));
    map.tiles[0][0].blocked = true;   // type 5 becomes a barrier
    map.tiles[1][0].blocked = false;  // the barrier becomes open
    map.tiles[2][0].blocked = true;   // 0x80000001 must load back as a barrier too
    map.tiles[0][1].blocked = false;  // already open: keeps 259

    SaveMap(map, dir.file("out.gat"));
    // Traced per cell: 5 with blocked set gives 1, 1 cleared gives 0, 0x80000001 blocked gives 1,
    // 259 already open stays 259, and the last two cells were not touched.
    const std::vector<std::uint32_t> expected = {1, 0, 1, 259, 1, 0};
    EXPECT_EQ(ReadBytes(dir.file("out.gat")), GatWithTypes(3, 2, expected))
        << "each cell's new type, every other byte as loaded";
    EXPECT_EQ(map.tiles[0][0].cellType, 5u) << "the map in memory keeps the loaded type";
    // A second save gives the same bytes, because the first save left the types in memory as they
    // were.
    SaveMap(map, dir.file("again.gat"));
    EXPECT_EQ(ReadBytes(dir.file("again.gat")), ReadBytes(dir.file("out.gat")));

    const TTessvaleMap back = Load(dir.file("out.gat"));
    for (int i = 0; i < 6; ++i) {
        // Index i is in file order: x = i % 3, y = i / 3, so i = 4 is tiles[1][1].
        const TTile& tile = back.tiles[i % 3][i / 3];
        EXPECT_EQ(tile.cellType, expected[i]) << "cell " << i;
        EXPECT_EQ(tile.blocked, map.tiles[i % 3][i / 3].blocked) << "cell " << i;
        EXPECT_EQ(tile.values, map.tiles[i % 3][i / 3].values);
    }
}

// What the user painted is what the file says, whatever type the cell had: painted open is
// walkable for every reader of the format (lowest byte 0), painted barrier is exactly 1.
TEST(SaveMap, PaintedCellsAreSavedAsPainted) {
    // loaded is the type in the input file, paint says whether the cell is painted, blocked is the
    // painted state, and saved is the type expected in the output. For example, 0xc2200005 painted
    // open is saved as 0xc2200000 and 0x80000001 as 0x80000000, while every painted barrier is
    // saved as 1.
    struct Case {
        std::uint32_t loaded;
        bool paint, blocked;
        std::uint32_t saved;
    } cases[] = {
        {0, false, false, 0},
        {1, false, true, 1},
        {3, false, false, 3},
        {5, false, false, 5},
        {6, false, false, 6},
        {0x80000000u, false, false, 0x80000000u},
        {0x80000001u, false, false, 0x80000001u},
        {0xc2200005u, false, false, 0xc2200005u},
        {0, true, false, 0},
        {1, true, false, 0},
        {3, true, false, 0},
        {5, true, false, 0},
        {6, true, false, 0},
        {0x80000000u, true, false, 0x80000000u},
        {0x80000001u, true, false, 0x80000000u},
        {0xc2200005u, true, false, 0xc2200000u},
        {0, true, true, 1},
        {1, true, true, 1},
        {5, true, true, 1},
        {0x80000001u, true, true, 1},
        {0xc2200005u, true, true, 1},
    };
    std::vector<std::uint32_t> types;
    for (const Case& c : cases) {
        types.push_back(c.loaded);
    }
    TempDir dir;
    // 21 cases, one cell each, in a single-row map.
    const int count = int(std::size(cases));
    WriteBytes(dir.file("in.gat"), GatWithTypes(count, 1, types));
    TTessvaleMap map = Load(dir.file("in.gat"));
    for (int i = 0; i < count; ++i) {
        // TTileRef writes through to the grid even though it is const, so the assignments below
        // change the map itself.
        const TTileRef tile = map.tiles[std::size_t(i)][0];
        EXPECT_FALSE(tile.painted) << "a load leaves no cell painted";
        if (cases[i].paint) {
            tile.painted = true;
            tile.blocked = cases[i].blocked;
        }
    }
    SaveMap(map, dir.file("out.gat"));

    const TTessvaleMap back = Load(dir.file("out.gat"));
    for (int i = 0; i < count; ++i) {
        const TTile& tile = back.tiles[std::size_t(i)][0];
        EXPECT_EQ(tile.cellType, cases[i].saved) << "case " << i;
        EXPECT_EQ(tile.blocked, cases[i].blocked) << "case " << i;
        EXPECT_EQ(tile.values, map.tiles[std::size_t(i)][0].values) << "case " << i;
        // The painted flag is not written to the file.
        EXPECT_FALSE(tile.painted);
    }
}

// An undone stroke is saved as loaded, also after a save in between: the save does not
// replace the types held in memory.
TEST(SaveMap, AStrokeUndoneAfterASaveSavesTheLoadedTypeAgain) {
    TempDir dir;
    WriteBytes(dir.file("in.gat"), GatWithTypes(2, 1, {5, 0xc2200005u}));
    TTessvaleMap map = Load(dir.file("in.gat"));
    for (std::size_t x = 0; x < 2; ++x) {
        map.tiles[x][0].painted = true;
        map.tiles[x][0].blocked = x == 0;
    }
    SaveMap(map, dir.file("out.gat"));
    for (std::size_t x = 0; x < 2; ++x) {
        // Undoes the paint. Cell 0 (type 5, open) and cell 1 keep their loaded types, so the
        // second save must reproduce the input file.
        map.tiles[x][0].painted = false;
        map.tiles[x][0].blocked = false;
    }
    SaveMap(map, dir.file("out.gat"));
    EXPECT_EQ(ReadBytes(dir.file("out.gat")), ReadBytes(dir.file("in.gat")));
}

TEST(SaveMap, EmptyMapsWriteTheHeaderAlone) {
    TempDir dir;
    // Width 0 and height 7 give no cells, so only the 14-byte header is written.
    WriteBytes(dir.file("w0.gat"), testing::GatBytes(0, 7, {}));
    SaveMap(Load(dir.file("w0.gat")), dir.file("out.gat"));
    EXPECT_EQ(ReadBytes(dir.file("out.gat")), ReadBytes(dir.file("w0.gat")));
    EXPECT_EQ(ReadBytes(dir.file("out.gat")).size(), 14u);
}

TEST(SaveMap, ReplacesTheFileBehindALinkAndKeepsItsPermissions) {
    TempDir dir;
    WriteBytes(dir.file("real.gat"), {1, 2, 3});
    ::chmod(dir.file("real.gat").c_str(), 0640);
    // The link is relative to the folder. The save must write through it to real.gat and not
    // replace the link itself.
    std::filesystem::create_symlink("real.gat", dir.file("link.gat"));

    SaveMap(Load(Fixture("v0102.gat")), dir.file("link.gat"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.gat")));
    EXPECT_EQ(ReadBytes(dir.file("real.gat")), ReadBytes(Fixture("v0102.gat")));
    struct stat info {};
    ::stat(dir.file("real.gat").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Only real.gat and the link remain in the folder.
    EXPECT_EQ(dir.entries().size(), 2u) << "no temporary file left";
}

TEST(SaveMap, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const TTessvaleMap map = Load(Fixture("v0102.gat"));
    // The missing folder makes the save fail before any file is made.
    EXPECT_EQ(SaveError(map, dir.file("missing/a.gat")), "Invalid filename");
    EXPECT_EQ(SaveError(map, dir.path().string()), "I/O error 21");
    EXPECT_TRUE(dir.entries().empty());

    // A record whose grid does not match its size is refused before anything is written.
    TTessvaleMap broken = map;
    // Four columns claimed over the grid v0102.gat loaded.
    broken.width = 4;
    EXPECT_THROW(SaveMap(broken, dir.file("b.gat")), ERangeError);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SaveMap, AccessIsCheckedBeforeTheRename) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::vector<unsigned char> old = {7, 7, 7};
    WriteBytes(dir.file("ro.gat"), old);
    ::chmod(dir.file("ro.gat").c_str(), 0444);
    std::filesystem::create_directory(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    const TTessvaleMap map = Load(Fixture("v0102.gat"));

    AsUnprivileged([&] {
        return SaveError(map, dir.file("ro.gat")) == "File access denied" &&
               SaveError(map, dir.file("locked/new.gat")) == "File access denied";
    });
    EXPECT_EQ(ReadBytes(dir.file("ro.gat")), old);
    // Only ro.gat and locked are in the folder.
    EXPECT_EQ(dir.entries().size(), 2u);

    // Root passes every permission check, but a file without a write bit stays as it is.
    EXPECT_EQ(SaveError(map, dir.file("ro.gat")), "File access denied");
    EXPECT_EQ(ReadBytes(dir.file("ro.gat")), old);
    EXPECT_EQ(dir.entries().size(), 2u);
}

// A map the user may write, in a folder the user may not: root's folder 0755 holding a 0666
// map. The save writes the file in place.
TEST(SaveMap, AWritableMapInALockedFolderIsSavedInPlace) {
    TESSVALE_REQUIRE_ROOT();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string target = dir.file("map.gat");
    WriteBytes(target, {7, 7, 7});
    ::chmod(target.c_str(), 0666);
    const TTessvaleMap map = Load(Fixture("v0103.gat"));
    // The unprivileged user may write the file but cannot create anything in the root-owned 0755
    // folder. Success, with map.gat as the only entry, shows the file was written in place.
    AsUnprivileged([&] { return SaveError(map, target) == "saved"; });
    EXPECT_EQ(ReadBytes(target), ReadBytes(Fixture("v0103.gat")));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.gat"});
}

TEST(SaveMap, ANameOfTheLongestLengthSaves) {
    TempDir dir;
    // 251 + 4 = 255 bytes, the usual per-name limit of Linux file systems, leaving no room for a
    // longer name in the same folder.
    const std::string target = dir.file(std::string(251, 'm') + ".gat");
    SaveMap(Load(Fixture("v0102.gat")), target);
    // Loads the saved file and saves it over itself.
    SaveMap(Load(target), target);
    EXPECT_EQ(ReadBytes(target), ReadBytes(Fixture("v0102.gat")));
    EXPECT_EQ(dir.entries().size(), 1u);
}

TEST(LoadMap, UnreadableFileIsAccessDenied) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    WriteBytes(dir.file("secret.gat"), {1});
    ::chmod(dir.file("secret.gat").c_str(), 0);
    AsUnprivileged([&] {
        TTessvaleMap map;
        try {
            LoadMap(dir.file("secret.gat"), map);
        } catch (const EInOutError& error) {
            // The code must be EACCES as well as the message.
            return std::string(error.what()) == "File access denied" && error.errorCode == EACCES;
        }
        return false;
    });
}

TEST(LoadMap, TooManyOpenFiles) {
    // A death-test child keeps the lowered limit and the used-up descriptors out of this process.
    // _Exit ends the child at once with the result.
    EXPECT_EXIT(std::_Exit(OpensWithNoDescriptorsLeft() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A tiny file system of its own shows a full disk; mounting one needs root.
TEST(SaveMap, FullDiskIsReportedAndTheOldFileSurvives) {
    TempDir dir;
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    // Skips when not root, or when the mount is refused.
    if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    const std::string target = mountPoint + "/map.gat";
    WriteBytes(target, {1, 2, 3});

    TempDir source;
    // 4096 cells at 20 bytes each, after the 14-byte header: 14 + 4096 × 20 = 81,934 bytes, more
    // than the 16k mount holds.
    WriteBytes(source.file("big.gat"),
               GatWithTypes(64, 64, std::vector<std::uint32_t>(64 * 64, 0)));
    const std::string message = SaveError(Load(source.file("big.gat")), target);
    // Counted before unmounting, because afterwards the folder shows the empty directory
    // underneath.
    const auto survivors = std::distance(std::filesystem::directory_iterator(mountPoint),
                                         std::filesystem::directory_iterator());
    const auto old = ReadBytes(target);
    ::umount(mountPoint.c_str());

    EXPECT_EQ(message, "Disk full");
    EXPECT_EQ(old, (std::vector<unsigned char>{1, 2, 3}));
    // Only map.gat remains on the small file system.
    EXPECT_EQ(survivors, 1);
}

}  // namespace
}  // namespace tessvale
