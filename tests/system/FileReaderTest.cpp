#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "FileIo.h"
#include "TempDir.h"

namespace tessvale {
namespace {

using testing::TempDir;
using testing::WriteBytes;

std::string OpenError(const std::string& path) {
    try {
        FileReader file(path);
    } catch (const EInOutError& error) {
        return error.what();
    }
    return "opened";
}

// A socket file in the folder, bound for as long as the test needs it.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~BoundSocket() { ::close(fd_); }

private:
    int fd_;
};

// Only a regular file is read: reading anything else could wait for ever (a FIFO, a
// terminal) or never end (/dev/zero). A folder says what a read of it says.
TEST(FileReader, OpensOnlyRegularFiles) {
    TempDir dir;
    WriteBytes(dir.file("map.gat"), {1, 2, 3});
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const BoundSocket socket(dir.file("socket"));
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.file("map.gat"), "opened"},
        {dir.file("fifo"), "File access denied"},
        {dir.file("socket"), "File access denied"},
        {"/dev/zero", "File access denied"},
        {"/dev/null", "File access denied"},
        {dir.path().string(), "I/O error 21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenError(c.path), c.message) << c.path;
    }
}

TEST(FileReader, ReadsToTheEndOfTheFile) {
    TempDir dir;
    WriteBytes(dir.file("map.gat"), {1, 2, 3});
    FileReader file(dir.file("map.gat"));
    unsigned char bytes[8] = {};
    EXPECT_EQ(file.read(bytes, sizeof bytes), 3u);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(file.read(bytes, sizeof bytes), 0u);
}

}  // namespace
}  // namespace tessvale
