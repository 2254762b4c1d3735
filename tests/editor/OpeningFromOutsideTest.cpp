// Maps opened from outside the open dialog: the command line and a drop on the window.

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DialogAnswers.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"
#include "RunProgram.h"

namespace tessvale::testing {
namespace {

using OpeningFromOutsideTest = EditorTest;

TEST_F(OpeningFromOutsideTest, AFileFromTheCommandLineOpensOnceTheEditorRuns) {
    // The test expects OpenAtStartUp to defer the open until the event loop runs, so the map must
    // not be loaded yet at the next check and must be loaded after QTest::qWait(0).
    OpenAtStartUp(*window, writeMap("start.gat", 4, 3, {1, 0, 0, 1}));
    EXPECT_FALSE(window->mapLoaded) << "not before the event loop runs";
    QTest::qWait(0);
    EXPECT_TRUE(window->mapLoaded);
    // Panel 0 shows the file name, then the width by the height in cells: the 4 by 3 map written
    // above reads "4 x 3".
    EXPECT_EQ(window->statusBar->panelText(0), "start.gat | 4 x 3");
    EXPECT_TRUE(window->mnSave_->isEnabled());
    EXPECT_EQ(window->zoom, 1);
    EXPECT_TRUE(errors.isEmpty());
}

// A failed start-up open is reported through the fixture's error list and leaves the window usable
// without a map.
TEST_F(OpeningFromOutsideTest, AMissingFileFromTheCommandLineShowsTheErrorAndTheEditorRunsOn) {
    OpenAtStartUp(*window, dir.file("gone.gat"));
    QTest::qWait(0);
    EXPECT_EQ(errors, QStringList{"File not found."});
    EXPECT_FALSE(window->mapLoaded);
    EXPECT_FALSE(window->mnSave_->isEnabled());
    // A later open works normally, so the failed start-up open left nothing behind that blocks it.
    openMap(Fixture("v0102.gat"));
    EXPECT_TRUE(window->mapLoaded) << "the editor goes on";
}

// The name of the map, as the program is started: the file system's bytes, whatever they
// are, made absolute; the window system's own options are let through.
TEST(CommandLine, TheMapsNameReachesTheFileSystemByteForByte) {
    // Relative names are expected to come back prefixed with the working directory and a slash;
    // absolute names come back unchanged.
    const std::string here = std::filesystem::current_path().native() + "/";
    // Each case is the arguments after the program name and the file expected back. The cases
    // check that the -platform option and its value, the --style and --reverse options are passed
    // over, that "--" ends the options so a name starting with a dash is still a file, and that no
    // arguments give an empty file.
    const struct {
        std::vector<std::string> arguments;
        std::string file;
    } cases[] = {
        {{"m\xff.gat"}, here + "m\xff.gat"},
        {{"/maps/d\xe9j\xe0/\x80.gat"}, "/maps/d\xe9j\xe0/\x80.gat"},
        {{"-platform", "offscreen", "x\xfe.gat"}, here + "x\xfe.gat"},
        {{"--style=fusion", "--reverse", "a.gat"}, here + "a.gat"},
        {{"--", "-\xff.gat"}, here + "-\xff.gat"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // The program name goes first, as argv[0], so the cases list only what follows it.
        std::vector<std::string> arguments = {"tessvale"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv = Argv(arguments);
        const StartUpRequest request = ReadCommandLine(int(arguments.size()), argv.data());
        // Every case, including the one with no file, is expected to ask for a normal run; the
        // expected file is printed to tell a failing case apart.
        EXPECT_EQ(request.action, StartUpRequest::Action::Run) << c.file;
        EXPECT_EQ(request.file, c.file);
    }
}

TEST_F(OpeningFromOutsideTest, AMapWhoseNameIsNotUtf8OpensAndShowsTheReplacementCharacter) {
    // The name's bytes are not valid UTF-8, so this checks that the path read from the command
    // line is the same byte string that was written to disk.
    const std::string path = writeMap("m\xff.gat", 4, 3);
    std::vector<std::string> arguments = {"tessvale", path};
    std::vector<char*> argv = Argv(arguments);
    const StartUpRequest request = ReadCommandLine(2, argv.data());
    ASSERT_EQ(request.file, path);
    OpenAtStartUp(*window, request.file);
    QTest::qWait(0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    ASSERT_TRUE(window->mapLoaded);
    // The map keeps the raw bytes as its name, while the status bar decodes them as UTF-8 and
    // shows U+FFFD where they fail.
    EXPECT_EQ(window->map().name, "m\xff.gat");
    EXPECT_EQ(window->statusBar->panelText(0), QString::fromUtf8("m\uFFFD.gat | 4 x 3"));

    // Ctrl+S writes the file it came from, not one named after the text shown.
    const auto before = std::filesystem::last_write_time(path);
    // The file's time is moved back an hour, so a save within the file system's timestamp
    // resolution still shows up as a newer time.
    std::filesystem::last_write_time(path, before - std::chrono::hours(1));
    QTest::keyClick(window->mapDisplay, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    EXPECT_GT(std::filesystem::last_write_time(path), before - std::chrono::hours(1));
    // The folder is expected to hold exactly one entry after the save, so the save must not have
    // made a second file named after the decoded text.
    EXPECT_EQ(std::distance(
                  std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                  std::filesystem::directory_iterator{}),
              1);
}

// The program itself, as a terminal with no display at all runs it (no DISPLAY, no
// WAYLAND_DISPLAY, no QT_QPA_PLATFORM): the command line is answered before any display is
// asked for, and a map to show ends in one line saying a display is needed.
TEST(CommandLine, AnswersOnATerminalWithNoDisplayAtAll) {
    // Each case gives the arguments, the expected exit code, the text the chosen stream must start
    // with, and whether that stream is standard output.
    struct Case {
        QStringList arguments;
        int exitCode;
        QString output;  // the beginning of standard output, or of standard error
        bool onStandardOutput;
    } cases[] = {
        {{"--version"}, 0, "Tessvale 1.0.1.0\n", true},
        {{"-v"}, 0, "Tessvale 1.0.1.0\n", true},
        {{"--help"}, 0, "Usage: ", true},
        {{"one.gat", "two.gat"}, 2, "tessvale: open one map at a time\nUsage: ", false},
        {{"--bogus"}, 2, "tessvale: Unknown option 'bogus'.\nUsage: ", false},
        {{"-hv"}, 2, "tessvale: Unknown option 'hv'.\nUsage: ", false},
        {{"--help=x"}, 2, "tessvale: Unexpected value after '--help'.\nUsage: ", false},
        {{"map.gat"}, 1, "tessvale: needs a display", false},
    };
    // Removing these variables leaves Qt no display or platform to reach, so only answers given
    // before any display is asked for can succeed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    for (const Case& c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        QProcess program;
        program.setProcessEnvironment(environment);
        // The program path comes from the TESSVALE_EDITOR macro; each case runs it in its own
        // process with the stripped environment.
        program.start(TESSVALE_EDITOR, c.arguments);
        // A case that runs past 20 seconds fails here instead of hanging the suite.
        ASSERT_TRUE(program.waitForFinished(20000)) << what;
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(program.exitCode(), c.exitCode) << what;
        EXPECT_TRUE((c.onStandardOutput ? out : err).startsWith(c.output))
            << what << "\nout: " << out.toStdString() << "\nerr: " << err.toStdString();
        // Failing cases, exit codes 1 and 2, must write nothing to standard output; their text
        // goes to standard error.
        if (c.exitCode != 0) {
            EXPECT_TRUE(out.isEmpty()) << what;
        }
        // Exit code 1, the needs-a-display case, must produce exactly one newline-terminated line
        // on standard error.
        if (c.exitCode == 1) {
            EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
            EXPECT_TRUE(err.endsWith('\n'));
        }
    }
}

// The helpers share one QMimeData, so the drop delivers the same payload whose drag-enter the
// window accepted.
class DropTest : public EditorTest {
protected:
    // A drag over the window carrying these files; true when the window takes it.
    bool dragEnters(const QList<QUrl>& urls) {
        data.setUrls(urls);
        // The drag enters at window point (200, 200) offering a copy; the window accepts it or not
        // in its drag-enter handler.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &enter);
        return enter.isAccepted();
    }
    void drop() {
        // QTest::qWait(0) after the drop runs anything the window queued, so the open has happened
        // when drop returns.
        QDropEvent dropped(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &dropped);
        QTest::qWait(0);
    }
    static QUrl file(const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path));
    }

    // The events hold a pointer to this object, so it is a fixture member that lives for the whole
    // test.
    QMimeData data;
};

TEST_F(DropTest, OneMapFileDroppedOpensIt) {
    const std::string path = writeMap("dropped.gat", 5, 2);
    ASSERT_TRUE(dragEnters({file(path)}));
    drop();
    EXPECT_TRUE(window->mapLoaded);
    // Export as image being enabled shows that the drop enables the same actions as any other
    // open.
    EXPECT_EQ(window->map().name, "dropped.gat");
    EXPECT_TRUE(window->mnExportAsImage->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DropTest, SeveralFilesOrAnythingElseAreRefused) {
    const std::string a = writeMap("a.gat", 2, 2), b = writeMap("b.gat", 2, 2);
    WriteBytes(dir.file("notes.txt"), {'h', 'i'});
    // Refused: two files at once, a file that is not a map, a remote URL, and plain text with no
    // URLs.
    EXPECT_FALSE(dragEnters({file(a), file(b)}));
    EXPECT_FALSE(dragEnters({file(dir.file("notes.txt"))}));
    EXPECT_FALSE(dragEnters({QUrl("https://example.org/a.gat")}));
    // clear removes the URLs from the last drag, so the next drag carries only the text.
    data.clear();
    data.setText("a.gat");
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(window->mapLoaded);
}

// Maps often come named in capitals, or in any mix: a drop and File, Open (the real dialog,
// which lists them beside the lower-case ones) take them as maps all the same.
TEST_F(DropTest, AMapNamedInCapitalsIsAcceptedByADropAndByFileOpen) {
    for (const char* name : {"PRONTERA.GAT", "x.Gat"}) {
        SCOPED_TRACE(name);
        // Both an all-capitals name and a mixed-case name must be accepted and opened by a drop.
        ASSERT_TRUE(dragEnters({file(writeMap(name, 3, 2))}));
        drop();
        EXPECT_EQ(window->map().name, name);
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();

    writeMap("small.gat", 2, 2);
    WriteBytes(dir.file("notes.txt"), {'h', 'i'});
    // The real Qt dialogs replace the scripted ones, so File, Open shows a real QFileDialog. The
    // working directory is switched to the maps' folder and put back at the end.
    window->setDialogs(std::make_unique<QtDialogs>());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    for (const char* name : {"PRONTERA.GAT", "x.Gat"}) {
        SCOPED_TRACE(name);
        QStringList listed;
        // The callback gets the dialog, reads the names it lists, then types a name and presses
        // Return as a user would.
        AnswerNextDialog<QFileDialog>([&listed, name](QFileDialog* dialog) {
            // "listView" and "fileNameEdit" are the object names of the list and the name field
            // inside Qt's own file dialog.
            auto* view = dialog->findChild<QListView*>("listView");
            ASSERT_NE(view, nullptr);
            const auto names = [view] {
                QStringList found;
                // Rows under the view's root index are the entries of the folder being shown.
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                    found << view->model()->index(row, 0, view->rootIndex()).data().toString();
                }
                found.sort();
                return found;
            };
            // The listing fills in after the dialog appears, so the test waits for at least the
            // three maps before reading the names.
            EXPECT_TRUE(QTest::qWaitFor([&] { return names().size() >= 3; }));
            listed = names();
            auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(typed, nullptr);
            QTest::keyClicks(typed, name);
            QTest::keyClick(typed, Qt::Key_Return);
        });
        window->mnOpen_->trigger();
        // notes.txt must be filtered out, and both capitalised names must be listed beside
        // small.gat.
        EXPECT_EQ(listed, (QStringList{"PRONTERA.GAT", "small.gat", "x.Gat"}));
        EXPECT_EQ(window->map().name, name);
        // Width 3 tells the opened map apart from small.gat, which is 2 cells wide.
        EXPECT_EQ(window->map().width, 3);
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

TEST_F(DropTest, ADropAsksAboutUnsavedEditsFirst) {
    openMap(writeMap("first.gat", 3, 3));
    // Painting one cell is enough to make the document unsaved, so the next open must ask first.
    window->PaintCells(QPoint(1, 1), window->barrierColor, window->document);
    // Cancel keeps the first map open and leaves the second map unopened.
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
    ASSERT_TRUE(dragEnters({file(writeMap("second.gat", 2, 2))}));
    drop();
    EXPECT_EQ(dialogs->questions,
              QStringList{"The map first.gat has unsaved changes. Save them first?"});
    EXPECT_EQ(window->map().name, "first.gat");

    dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard};
    // second.gat was written by the first drag; dir.file only builds its path again.
    ASSERT_TRUE(dragEnters({file(dir.file("second.gat"))}));
    drop();
    EXPECT_EQ(window->map().name, "second.gat");
}

}  // namespace
}  // namespace tessvale::testing
