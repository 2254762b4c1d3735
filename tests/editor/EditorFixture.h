#pragma once

// A real main window on the offscreen platform, its dialogs answered by the test.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QRegion>
#include <QSettings>
#include <QTest>
#include <QToolTip>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CellTypesPanel.h"
#include "Dialogs.h"
#include "FileCommands.h"
#include "GatBytes.h"
#include "ImageView.h"
#include "MapView.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "TessvaleApplication.h"
#include "ToolStrip.h"
#include "uInterface.h"

namespace tessvale::testing {

// Answers each dialog with the next scripted answer and records what was asked. A dialog
// that comes without an answer waiting is a test failure, answered with "cancel".
class ScriptedDialogs : public Dialogs {
public:
    std::deque<std::optional<FileChoice>> openAnswers, saveAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<SaveChangesAnswer> saveChangesAnswers;
    std::deque<bool> replaceAnswers;
    std::vector<FileDialogOptions> openRequests, saveRequests;
    QStringList messages, questions, replaceQuestions;

    std::optional<FileChoice> openFile(QWidget*, const FileDialogOptions& options) override {
        openRequests.push_back(options);
        return next(openAnswers, "open dialog");
    }
    std::optional<FileChoice> saveFile(QWidget*, const FileDialogOptions& options) override {
        saveRequests.push_back(options);
        return next(saveAnswers, "save dialog");
    }
    std::optional<QColor> pickColor(QWidget*) override {
        return next(colorAnswers, "colour dialog");
    }
    SaveChangesAnswer askSaveChanges(QWidget*, const QString& question) override {
        questions << question;
        if (saveChangesAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return SaveChangesAnswer::Cancel;
        }
        const SaveChangesAnswer answer = saveChangesAnswers.front();
        saveChangesAnswers.pop_front();
        return answer;
    }
    bool askReplace(QWidget*, const QString& question) override {
        replaceQuestions << question;
        return next(replaceAnswers, "replace question");
    }
    void showMessage(const QString& text) override { messages << text; }

private:
    template <class Answer>
    Answer next(std::deque<Answer>& answers, const char* what) {
        // One object returned on every path: GCC at -O1 takes the move of a second one for a
        // read of an empty optional's value (-Wmaybe-uninitialized).
        Answer answer{};
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what;
        } else {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};

// A map or a picture as rows from the top: '#' a barrier, '.' open ground, a digit a type.
using Picture = std::vector<std::string>;

// The types of a picture of cells in file order: '#' a wall, '5' a cliff, 'u' the unknown type
// 9, anything else open ground.
inline std::vector<std::uint32_t> TypesOf(const Picture& picture) {
    const std::size_t height = picture.size(), width = picture[0].size();
    std::vector<std::uint32_t> types(width * height);
    for (std::size_t r = 0; r < height; ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            const char cell = picture[r][c];
            types[(height - 1 - r) * width + c] = cell == '#'   ? 1
                                                  : cell == 'u' ? 9
                                                  : cell == '5' ? 5
                                                                : 0;
        }
    }
    return types;
}

// Every region the view's surface paints, from the moment it is watched.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* surface) { surface->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts as a first run: nothing remembered from another.
        QSettings("tessvale", "tessvale").clear();
        // Nor the pointer where another left it: QTest moves an idle pointer by placing the
        // cursor, which does nothing (and sends no move) where it is already. And no tooltip.
        static const QPoint firstPointer = QCursor::pos();
        QCursor::setPos(firstPointer);
        QToolTip::hideText();
        window = std::make_unique<TfInterface>();
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window->setDialogs(std::move(scripted));
        TessvaleApplication::SetErrorHandler([this](const QString& text) { errors << text; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { TessvaleApplication::SetErrorHandler(nullptr); }

    template <class Part>
    Part* part(const char* name) const {
        Part* found = window->findChild<Part*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QWidget* viewSurface() const { return window->mapDisplay->viewport(); }

    // Writes a .gat file of width x height cells with the given types (row by row).
    std::string writeMap(const std::string& name, int width, int height,
                         std::vector<std::uint32_t> types = {}) {
        types.resize(std::size_t(width) * std::size_t(height), 0);
        WriteBytes(dir.file(name), GatWithTypes(width, height, types));
        return dir.file(name);
    }

    // Chooses a menu item the way a user does: the heading in the menu bar, then the item.
    void chooseMenuItem(QMenu* heading, QAction* item) {
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(heading->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([heading] { return heading->isVisible(); }));
        QTest::mouseClick(heading, Qt::LeftButton, {}, heading->actionGeometry(item).center());
        QTest::qWait(0);
    }

    // File, Open... answered with path.
    void openMap(const std::string& path) {
        dialogs->openAnswers.push_back(FileChoice{QString::fromStdString(path), 1});
        window->mnOpen_->trigger();
    }

    // QTest takes the point (0, 0) for the centre of the widget, so no helper accepts it.
    void press(Qt::MouseButton button, QPoint viewPoint) {
        ASSERT_FALSE(viewPoint.isNull()) << "QTest would press the centre of the view";
        QTest::mousePress(viewSurface(), button, {}, viewPoint);
    }
    void move(QPoint viewPoint) {
        ASSERT_FALSE(viewPoint.isNull()) << "QTest would move to the centre of the view";
        QTest::mouseMove(viewSurface(), viewPoint);
    }
    void release(Qt::MouseButton button, QPoint viewPoint) {
        ASSERT_FALSE(viewPoint.isNull()) << "QTest would release at the centre of the view";
        QTest::mouseRelease(viewSurface(), button, {}, viewPoint);
    }

    // The cell behind picture position (column, picture row).
    TTile cellAt(int column, int pictureRow) const {
        return window->map()
            .tiles[std::size_t(column)][std::size_t(window->map().height - 1 - pictureRow)];
    }

    // The map as rows of the picture from the top, '#' for a barrier and '.' for open ground.
    Picture cells() const {
        Picture rows;
        for (int r = 0; r < window->map().height; ++r) {
            std::string row;
            for (int c = 0; c < window->map().width; ++c) {
                row += cellAt(c, r).blocked ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // True when every pixel of mapImage shows its cell in the current colours.
    ::testing::AssertionResult pictureMatchesMap() const {
        const TfInterface& w = *window;
        const int z = w.zoom;
        if (w.mapImage.size() != QSize(z * w.map().width, z * w.map().height)) {
            return ::testing::AssertionFailure() << "picture size";
        }
        for (int y = 0; y < w.mapImage.height(); ++y) {
            for (int x = 0; x < w.mapImage.width(); ++x) {
                const bool blocked = cellAt(x / z, y / z).blocked;
                const QRgb expected = ToQRgb(blocked ? w.barrierColor : w.openColor);
                if (w.mapImage.pixel(x, y) != expected) {
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    TempDir dir;
    std::unique_ptr<TfInterface> window;
    ScriptedDialogs* dialogs = nullptr;
    QStringList errors;
};

}  // namespace tessvale::testing
