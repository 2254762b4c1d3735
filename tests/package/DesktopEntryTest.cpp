// The desktop entry and the MIME type that let a file manager open a map with the editor, and
// the AppStream metainfo that lists it in software centres.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunProgram.h"
#include "TempDir.h"

namespace tessvale::testing {
namespace {

const std::string kResources = TESSVALE_RESOURCES;
const std::string kAppId = TESSVALE_APP_ID;
const std::string kDesktopEntry = kResources + "/" + kAppId + ".desktop";

std::string Text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DesktopEntryTest, PassesDesktopFileValidateWithoutAWord) {
    const ProgramRun run = RunProgram({"desktop-file-validate", kDesktopEntry});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "") << "errors, warnings and hints all count";
}

TEST(DesktopEntryTest, OpensTheFileItIsGivenAndNamesTheMapType) {
    const std::string entry = Text(kDesktopEntry);
    EXPECT_NE(entry.find("\nExec=tessvale %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-gat;\n"), std::string::npos) << entry;
}

TEST(DesktopEntryTest, MimeTypeCoversGatNamesAndTheGratMagic) {
    // The database built from our file alone, as update-mime-database builds the system's.
    const TempDir dir;
    std::filesystem::create_directory(dir.path() / "packages");
    std::filesystem::copy_file(kResources + "/tessvale-gat.xml",
                               dir.path() / "packages/tessvale-gat.xml");
    const ProgramRun run = RunProgram({"update-mime-database", dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // It may note that the folder is not one the desktop searches; nothing worse.
    EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("rror"), std::string::npos) << run.err;

    EXPECT_NE(Text(dir.file("globs2")).find(":application/x-gat:*.gat\n"), std::string::npos);
    EXPECT_NE(Text(dir.file("types")).find("application/x-gat\n"), std::string::npos);
    // The rule: at offset 0 (">0="), 4 bytes (big-endian 0x0004), "GRAT".
    const std::string magic = Text(dir.file("magic"));
    EXPECT_NE(magic.find(std::string("[50:application/x-gat]\n>0=\0\4GRAT\n", 33)),
              std::string::npos);
}

TEST(MetainfoTest, PassesAppstreamValidation) {
    const ProgramRun run =
        RunProgram({"appstreamcli", "validate", "--pedantic", "--no-net", TESSVALE_METAINFO});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Errors and warnings fail the run; infos ("I: ...") and pedantic notes ("P: ...") would
    // not, and are not wanted either.
    EXPECT_EQ(("\n" + run.out).find("\nI: "), std::string::npos) << run.out;
    EXPECT_EQ(("\n" + run.out).find("\nP: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Validation was successful"), std::string::npos) << run.out;
}

TEST(MetainfoTest, NamesTheDesktopEntryTheMapTypeAndTheLicence) {
    // The ID is the desktop entry's name without ".desktop", as software centres match them.
    const std::string metainfo = Text(TESSVALE_METAINFO);
    for (const std::string& part :
         {"<id>" + kAppId + "</id>",
          "<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>",
          std::string("<binary>tessvale</binary>"), std::string("<binary>tessvale-export</binary>"),
          // The id as it was, before it took only small letters.
          std::string("<replaces>\n    <id>org.tessvale.Tessvale</id>"),
          std::string("<mediatype>application/x-gat</mediatype>"),
          std::string("<project_license>MIT</project_license>"),
          std::string("<screenshot type=\"default\">")}) {
        EXPECT_NE(metainfo.find(part), std::string::npos) << part << "\n" << metainfo;
    }
    EXPECT_TRUE(std::filesystem::exists(kDesktopEntry));
    EXPECT_EQ(kAppId, "org.tessvale.tessvale") << "software centres want small letters";
}

// What software centres show: every tool of the strip, the three views and what the batch
// tool does.
TEST(MetainfoTest, DescribesTheToolsAndViewsThereAre) {
    const std::string metainfo = Text(TESSVALE_METAINFO);
    for (const char* word :
         {"Brush", "Line", "Rectangle", "Fill", "Select", "Magic wand", "Reach", "Check", "Compare",
          "two colours", "cell type", "heights", "undo", "tessvale-export", "thumbnails"}) {
        EXPECT_NE(metainfo.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace tessvale::testing
