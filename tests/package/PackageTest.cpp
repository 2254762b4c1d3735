// The Debian package, made by CPack from this build as scripts/package makes it (the test
// package_made, which CTest runs first).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

const std::string kDeb = TESSVALE_PACKAGE_FOLDER "/tessvale_1.0.1.0_amd64.deb";
// The packager MakePackage.cmake names, as DEBFULLNAME and DEBEMAIL.
const std::string kTestPackager = "Tessvale Test Packager <packager@example.org>";

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The package unpacked into a scratch folder: unpacked, not installed, so the tests leave the
// machine as it was.
class UnpackedPackage {
public:
    UnpackedPackage() {
        const ProgramRun run = RunProgram({"dpkg-deb", "-x", kDeb, root_.path().string()});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    std::string file(const std::string& path) const { return root_.file(path); }

private:
    TempDir root_;
};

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
        {"./usr/share/applications/org.tessvale.tessvale.desktop", "-rw-r--r-- root/root"},
        {"./usr/share/metainfo/org.tessvale.tessvale.metainfo.xml", "-rw-r--r-- root/root"},
        {"./usr/share/mime/packages/tessvale-gat.xml", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/tessvale.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/tessvale-export.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/tessvale/copyright", "-rw-r--r-- root/root"},
        {"./usr/share/doc/tessvale/changelog.gz", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/16x16/apps/tessvale.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/48x48/apps/tessvale.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/256x256/apps/tessvale.png", "-rw-r--r-- root/root"},
        {"./usr/share/thumbnailers/tessvale.thumbnailer", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/16x16/mimetypes/application-x-gat.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/48x48/mimetypes/application-x-gat.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/256x256/mimetypes/application-x-gat.png",
         "-rw-r--r-- root/root"},
        {"./usr/share/bash-completion/completions/tessvale-export", "-rw-r--r-- root/root"},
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
    EXPECT_EQ(fields.at("Maintainer"), kTestPackager);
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
    const UnpackedPackage root;
    ProgramRun run = RunProgram({root.file("usr/bin/tessvale-export"), "--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "tessvale-export 1.0.1.0\n");
    run = RunProgram({root.file("usr/bin/tessvale"), "--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Tessvale 1.0.1.0\n");
}

// The width and height in a PNG's header, or 0 x 0 for a file that is not one.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
    const std::string bytes = Text(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    const auto at = [&](std::size_t i) {
        return std::uint32_t(std::uint8_t(bytes[i])) << 24 |
               std::uint32_t(std::uint8_t(bytes[i + 1])) << 16 |
               std::uint32_t(std::uint8_t(bytes[i + 2])) << 8 | std::uint8_t(bytes[i + 3]);
    };
    return {at(16), at(20)};
}

// As a file manager runs a thumbnailer (GNOME's, for one): the Exec line's words with %s the
// size, %i the map's path and %o where the PNG goes, each a word of its own, the program found
// in PATH as TryExec names it.
TEST(PackageTest, TheThumbnailerMakesAPictureOfAMapAsAFileManagerAsks) {
    const UnpackedPackage root;
    const std::string entry = Text(root.file("usr/share/thumbnailers/tessvale.thumbnailer"));
    EXPECT_EQ(entry.rfind("[Thumbnailer Entry]\n", 0), 0u) << entry;
    EXPECT_NE(entry.find("\nTryExec=tessvale-export\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-gat;\n"), std::string::npos) << entry;
    const std::string key = "\nExec=";
    const auto exec = entry.find(key);
    ASSERT_NE(exec, std::string::npos) << entry;
    const std::string line =
        entry.substr(exec + key.size(), entry.find('\n', exec + 1) - exec - key.size());
    EXPECT_EQ(line, "tessvale-export --thumbnail %s %i %o");

    const TempDir dir;
    // A name as a user gives one, with a space and a letter beyond ASCII.
    const std::string map = dir.file("the h\xC3\xA4rbour.gat");
    std::filesystem::copy_file(TESSVALE_SOURCE_DIR "/examples/harbour.gat", map);
    const std::string path = root.file("usr/bin") + ":/usr/bin:/bin";
    for (const int size : {128, 256}) {
        SCOPED_TRACE(size);
        const std::string out = dir.file("thumbnail-" + std::to_string(size) + ".png");
        std::vector<std::string> args = {"env", "PATH=" + path};
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            args.push_back(word == "%s"   ? std::to_string(size)
                           : word == "%i" ? map
                           : word == "%o" ? out
                                          : word);
        }
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        // harbour.gat is 128 x 96 cells: a pixel a cell, or two.
        const auto expected = size == 128 ? std::pair<std::uint32_t, std::uint32_t>{128, 96}
                                          : std::pair<std::uint32_t, std::uint32_t>{256, 192};
        EXPECT_EQ(PngSize(out), expected);
    }
}

TEST(PackageTest, LintianFindsNoErrorOrWarning) {
    const ProgramRun run = RunProgram({"lintian", "--fail-on", "error,warning", kDeb});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
}

TEST(PackageTest, ProgramsAreHardenedAndStrippedAsDebianBuildsThem) {
    const UnpackedPackage root;
    for (const char* program : {"usr/bin/tessvale", "usr/bin/tessvale-export"}) {
        SCOPED_TRACE(program);
        const std::string path = root.file(program);
        // Relocations read-only after start-up (-z relro), and all of them bound then (-z now).
        const ProgramRun segments = RunProgram({"readelf", "--wide", "--segments", path});
        EXPECT_NE(segments.out.find("GNU_RELRO"), std::string::npos) << segments.out;
        const ProgramRun dynamic = RunProgram({"readelf", "--wide", "--dynamic", path});
        EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << dynamic.out;
        // The stack protector and _FORTIFY_SOURCE's checked functions.
        const ProgramRun symbols = RunProgram({"readelf", "--wide", "--dyn-syms", path});
        EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos);
        EXPECT_NE(symbols.out.find("_chk@"), std::string::npos) << "no fortified function";
        // What dh_strip leaves: no symbol table, no debug information, no compiler notes.
        const ProgramRun sections = RunProgram({"readelf", "--wide", "--section-headers", path});
        ASSERT_EQ(sections.status, 0) << sections.err;
        for (const char* section : {" .symtab ", " .comment ", " .note ", " .debug_info "}) {
            EXPECT_EQ(sections.out.find(section), std::string::npos) << section;
        }
    }
}

TEST(PackageTest, CarriesTheCopyrightAndTheChangelogAsDebianReadsThem) {
    const UnpackedPackage root;
    const std::string copyright = Text(root.file("usr/share/doc/tessvale/copyright"));
    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << copyright;
    for (const char* line : {"\nFiles: *\n", "\nCopyright: 2026 The Tessvale developers\n",
                             "\nLicense: Expat\n Permission is hereby granted"}) {
        EXPECT_NE(copyright.find(line), std::string::npos) << line;
    }
    // The changelog as Debian's own parser reads it: the release of this package, newest first.
    ProgramRun run = RunProgram({"gzip", "-dc", root.file("usr/share/doc/tessvale/changelog.gz")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("tessvale (1.0.1.0) unstable; urgency=medium\n")) << run.out;
    EXPECT_NE(run.out.find("  * Undo and redo"), std::string::npos) << run.out;
    const TempDir scratch;
    std::ofstream(scratch.file("changelog")) << run.out;
    run = RunProgram(
        {"dpkg-parsechangelog", "-l", scratch.file("changelog"), "--show-field", "Version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1.0.1.0\n");
}

TEST(PackageTest, CompressesItsFilesAsDhCompressDoes) {
    // gzip -9n: the best compression, and neither the file's name nor its time in the header,
    // so the same sources give the same package.
    const UnpackedPackage root;
    for (const char* file :
         {"usr/share/doc/tessvale/changelog.gz", "usr/share/man/man1/tessvale.1.gz",
          "usr/share/man/man1/tessvale-export.1.gz"}) {
        SCOPED_TRACE(file);
        const std::string bytes = Text(root.file(file));
        ASSERT_GE(bytes.size(), 10u);
        EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3));
        EXPECT_EQ(bytes[3] & 0x08, 0) << "the file's name is stored";
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a time is stored";
        EXPECT_EQ(bytes[8], 2) << "not compressed with -9";
    }
}

// The maintainer cpack puts in the package, from the packager's environment.
std::string MaintainerFor(const std::vector<std::string>& environment) {
    std::vector<std::string> args = {"env", "-u", "DEBEMAIL", "-u", "DEBFULLNAME"};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), {TESSVALE_CMAKE, "-DCPACK_PACKAGE_CONTACT=" TESSVALE_CONTACT,
                             "-DSCRIPT=" TESSVALE_SOURCE_DIR "/cmake/PackageMaintainer.cmake", "-P",
                             TESSVALE_SOURCE_DIR "/tests/package/PrintMaintainer.cmake"});
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(PackageTest, MaintainerIsThePackagerAsDebianToolsNameThem) {
    const struct {
        std::vector<std::string> environment;
        std::string maintainer;
    } cases[] = {
        {{}, TESSVALE_CONTACT},
        {{"DEBFULLNAME=Ada Packer", "DEBEMAIL=ada@example.org"}, "Ada Packer <ada@example.org>"},
        {{"DEBEMAIL=Ada Packer <ada@example.org>"}, "Ada Packer <ada@example.org>"},
        // DEBFULLNAME wins over the name in DEBEMAIL, as dch has it.
        {{"DEBFULLNAME=Ada P.", "DEBEMAIL=Ada Packer <ada@example.org>"},
         "Ada P. <ada@example.org>"},
        // No name to go with the address, an address that reaches no one, or one that would
        // add a line to the control file: the project's own address.
        {{"DEBEMAIL=ada@example.org"}, TESSVALE_CONTACT},
        {{"DEBFULLNAME=root", "DEBEMAIL=root@localhost"}, TESSVALE_CONTACT},
        {{"DEBFULLNAME=Ada\nDepends: evil", "DEBEMAIL=ada@example.org"}, TESSVALE_CONTACT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maintainer);
        EXPECT_EQ(MaintainerFor(c.environment), c.maintainer + "\n");
    }
    EXPECT_EQ(std::string(TESSVALE_CONTACT).find("localhost"), std::string::npos);
}

}  // namespace
}  // namespace tessvale::testing
