// The Debian package, made by CPack from this build as scripts/package makes it (the test
// package_made, which CTest runs first).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

const std::string kDeb = TESSVALE_PACKAGE_FOLDER "/tessvale_1.0.1.0_amd64.deb";

// `dpkg-deb -f`: every field, by name.
std::map<std::string, std::string> Fields() {
    const ProgramRun run = RunProgram({"dpkg-deb", "-f", kDeb});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> fields;
    std::string name;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(" ")) {
            fields[name] += "\n" + line;  // a continuation of the field before
        } else if (const auto colon = line.find(": "); colon != std::string::npos) {
            name = line.substr(0, colon);
            fields[name] = line.substr(colon + 2);
        }
    }
    return fields;
}

TEST(PackageTest, HoldsBothProgramsAndEverythingTheDesktopNeeds) {
    const ProgramRun run = RunProgram({"dpkg-deb", "-c", kDeb});
    ASSERT_EQ(run.status, 0) << run.err;
    const struct {
        const char* path;
        const char* mode;
    } files[] = {
        {"./usr/bin/tessvale", "-rwxr-xr-x root/root"},
        {"./usr/bin/tessvale-export", "-rwxr-xr-x root/root"},
        {"./usr/share/applications/tessvale.desktop", "-rw-r--r-- root/root"},
        {"./usr/share/mime/packages/tessvale-gat.xml", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/tessvale-export.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/16x16/apps/tessvale.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/48x48/apps/tessvale.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/256x256/apps/tessvale.png", "-rw-r--r-- root/root"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        const auto at = run.out.find(std::string(" ") + file.path + "\n");
        ASSERT_NE(at, std::string::npos) << run.out;
        const auto lineStart = run.out.rfind('\n', at) + 1;
        EXPECT_EQ(run.out.substr(lineStart, 20), file.mode);
    }
    // Nothing outside /usr, and nothing of the build or the tests.
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.find(" ./usr/"), std::string::npos) << line;
        EXPECT_EQ(line.find("test"), std::string::npos) << line;
        EXPECT_EQ(line.find("bench"), std::string::npos) << line;
    }
}

TEST(PackageTest, FieldsNameThePackageAndTheLibrariesItNeeds) {
    const std::map<std::string, std::string> fields = Fields();
    EXPECT_EQ(fields.at("Package"), "tessvale");
    EXPECT_EQ(fields.at("Version"), "1.0.1.0");
    EXPECT_EQ(fields.at("Architecture"), "amd64");
    EXPECT_EQ(fields.at("Section"), "graphics");
    EXPECT_FALSE(fields.at("Maintainer").empty());
    // A summary line, then a longer text that speaks of both programs.
    const std::string& description = fields.at("Description");
    EXPECT_EQ(description.substr(0, description.find('\n')),
              "editor for the cell grid of .gat map files");
    EXPECT_NE(description.find("tessvale-export"), std::string::npos) << description;
    EXPECT_GT(description.size(), 300u);
    // Found by dpkg-shlibdeps in the programs themselves, with their versions.
    for (const char* library : {"libc6 (>=", "libstdc++6 (>=", "libqt6core6 (>=", "libqt6gui6 (>=",
                                "libqt6widgets6 (>=", "libjpeg62-turbo (>=", "libspng0 (>="}) {
        EXPECT_NE(fields.at("Depends").find(library), std::string::npos)
            << library << " in " << fields.at("Depends");
    }
}

TEST(PackageTest, InstallsIntoAFolderWithWorkingPrograms) {
    // Unpacked, not installed: the test leaves the machine as it was.
    const TempDir root;
    ProgramRun run = RunProgram({"dpkg-deb", "-x", kDeb, root.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunProgram({root.file("usr/bin/tessvale-export"), "--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tessvale-export 1.0.1.0\n");
    run = RunProgram({"gzip", "-t", root.file("usr/share/man/man1/tessvale-export.1.gz")});
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace tessvale::testing
