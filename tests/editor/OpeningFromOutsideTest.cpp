// Maps opened from outside the open dialog: the command line and a drop on the window.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include "CommandLine.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"

namespace tessvale::testing {
namespace {

using OpeningFromOutsideTest = EditorTest;

TEST_F(OpeningFromOutsideTest, AFileFromTheCommandLineOpensOnceTheEditorRuns) {
    OpenAtStartUp(*window, QString::fromStdString(writeMap("start.gat", 4, 3, {1, 0, 0, 1})));
    EXPECT_FALSE(window->mapLoaded) << "not before the event loop runs";
    QTest::qWait(0);
    EXPECT_TRUE(window->mapLoaded);
    EXPECT_EQ(window->statusBar->panelText(0), "start.gat | 4 x 3");
    EXPECT_TRUE(window->mnSave_->isEnabled());
    EXPECT_EQ(window->zoom, 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(OpeningFromOutsideTest, AMissingFileFromTheCommandLineShowsTheErrorAndTheEditorRunsOn) {
    OpenAtStartUp(*window, QString::fromStdString(dir.file("gone.gat")));
    QTest::qWait(0);
    EXPECT_EQ(errors, QStringList{"File not found."});
    EXPECT_FALSE(window->mapLoaded);
    EXPECT_FALSE(window->mnSave_->isEnabled());
    openMap(Fixture("v0102.gat"));
    EXPECT_TRUE(window->mapLoaded) << "the editor goes on";
}

// The program itself, as a terminal runs it: no display needed for these.
TEST(CommandLine, VersionHelpAndUsageErrorsAnswerAsQtProgramsDo) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString output;  // the beginning of standard output, or of standard error
        bool onStandardOutput;
    } cases[] = {
        {{"--version"}, 0, "Tessvale 1.0.1.0\n", true},
        {{"-v"}, 0, "Tessvale 1.0.1.0\n", true},
        {{"--help"}, 0, "Usage: ", true},
        {{"one.gat", "two.gat"}, 1, "tessvale: open one map at a time", false},
        {{"--no-such-option"}, 1, "Unknown option 'no-such-option'.", false},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        // Errors other than --help and --version come from a started program, so those get a
        // platform that needs no display.
        QProcessEnvironment forCase = environment;
        forCase.remove("QT_QPA_PLATFORM");
        if (c.exitCode != 0) {
            forCase.insert("QT_QPA_PLATFORM", "offscreen");
        }
        QProcess program;
        program.setProcessEnvironment(forCase);
        program.start(TESSVALE_EDITOR, c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000)) << c.arguments.join(' ').toStdString();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE((c.onStandardOutput ? out : err).contains(c.output))
            << c.arguments.join(' ').toStdString() << "\nout: " << out.toStdString()
            << "\nerr: " << err.toStdString();
    }
}

class DropTest : public EditorTest {
protected:
    // A drag over the window carrying these files; true when the window takes it.
    bool dragEnters(const QList<QUrl>& urls) {
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &enter);
        return enter.isAccepted();
    }
    void drop() {
        QDropEvent dropped(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &dropped);
        QTest::qWait(0);
    }
    static QUrl file(const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path));
    }

    QMimeData data;
};

TEST_F(DropTest, OneMapFileDroppedOpensIt) {
    const std::string path = writeMap("dropped.gat", 5, 2);
    ASSERT_TRUE(dragEnters({file(path)}));
    drop();
    EXPECT_TRUE(window->mapLoaded);
    EXPECT_EQ(window->map.name, "dropped.gat");
    EXPECT_TRUE(window->mnExportAsImage->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DropTest, SeveralFilesOrAnythingElseAreRefused) {
    const std::string a = writeMap("a.gat", 2, 2), b = writeMap("b.gat", 2, 2);
    WriteBytes(dir.file("notes.txt"), {'h', 'i'});
    EXPECT_FALSE(dragEnters({file(a), file(b)}));
    EXPECT_FALSE(dragEnters({file(dir.file("notes.txt"))}));
    EXPECT_FALSE(dragEnters({QUrl("https://example.org/a.gat")}));
    data.clear();
    data.setText("a.gat");
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(window->mapLoaded);
}

TEST_F(DropTest, ADropAsksAboutUnsavedEditsFirst) {
    openMap(writeMap("first.gat", 3, 3));
    window->PaintCells(QPoint(1, 1), window->barrierColor, window->document);
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
    ASSERT_TRUE(dragEnters({file(writeMap("second.gat", 2, 2))}));
    drop();
    EXPECT_EQ(dialogs->questions,
              QStringList{"The map first.gat has unsaved changes. Save them first?"});
    EXPECT_EQ(window->map.name, "first.gat");

    dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard};
    ASSERT_TRUE(dragEnters({file(dir.file("second.gat"))}));
    drop();
    EXPECT_EQ(window->map.name, "second.gat");
}

}  // namespace
}  // namespace tessvale::testing
