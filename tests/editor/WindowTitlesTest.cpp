// The titles that the window system shows for the main window and every dialog, read back
// from the X server: each shows exactly its own title, with nothing added by the toolkit.
// Runs under Xvfb on Qt's xcb platform.

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <functional>

#include "DialogAnswers.h"
#include "Dialogs.h"
#include "TempDir.h"
#include "TessvaleApplication.h"
#include "uAbout.h"
#include "uInterface.h"

namespace tessvale::testing {
namespace {

// _NET_WM_NAME of the widget's window, as xprop prints it between its quotes.
QString ShownTitle(const QWidget* widget) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(widget->window()->winId()), "_NET_WM_NAME"});
    if (!xprop.waitForFinished(10000)) {
        return "(xprop did not answer)";
    }
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const auto first = line.indexOf('"');
    const auto last = line.lastIndexOf('"');
    return first >= 0 && last > first ? line.mid(first + 1, last - first - 1) : line;
}

// Answers one dialog of the given kind: notes the title it shows, then closes it. A dialog
// that follows once this one is closed is answered by next.
template <class Dialog>
void NoteTitleOfNext(QStringList& titles, std::function<void()> next = {}) {
    AnswerNextDialog<Dialog>([&titles, next](Dialog* dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        titles << ShownTitle(dialog);
        if (next) {
            next();
        }
    });
}

class ScriptedOpen : public QtDialogs {
public:
    explicit ScriptedOpen(QString path) : path_(std::move(path)) {}
    std::optional<FileChoice> openFile(QWidget*, const FileDialogOptions&) override {
        return FileChoice{path_, 1};
    }

private:
    QString path_;
};

TEST(WindowTitles, EveryWindowShowsExactlyItsOwnTitle) {
    TfInterface window;
    TAboutBox about(&window);
    window.setAboutBox(&about);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(ShownTitle(&window), "Tessvale");

    // The real dialogs once each; a map is opened first, so every command is enabled.
    window.setDialogs(std::make_unique<ScriptedOpen>(TESSVALE_FIXTURES "/v0102.gat"));
    window.mnOpen_->trigger();
    ASSERT_TRUE(window.mapLoaded);
    window.setDialogs(std::make_unique<QtDialogs>());

    QStringList titles;
    NoteTitleOfNext<QFileDialog>(titles);
    window.mnOpen_->trigger();
    // The cancelled save says so in a message box.
    NoteTitleOfNext<QFileDialog>(titles, [&titles] { NoteTitleOfNext<QMessageBox>(titles); });
    window.mnSave_->trigger();
    NoteTitleOfNext<QFileDialog>(titles);
    window.mnExportAsImage->trigger();
    NoteTitleOfNext<QColorDialog>(titles);
    window.ForegroundMouseDown();
    NoteTitleOfNext<QMessageBox>(titles);
    TessvaleApplication::ShowError("File not found");
    window.PaintCells(QPoint(1, 1), window.barrierColor, window.document);  // an edit to ask about
    NoteTitleOfNext<QMessageBox>(titles);
    window.mnExitClick();
    EXPECT_EQ(titles,
              (QStringList{"Tessvale - Open RO .gat file...", "Tessvale - Save RO .gat file...",
                           "Tessvale", "Tessvale - Export to image...", "Select Color", "Tessvale",
                           "Tessvale"}));

    window.mnAboutClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(ShownTitle(&about), "Tessvale - About");
    about.OKButtonClick();
}

}  // namespace
}  // namespace tessvale::testing
