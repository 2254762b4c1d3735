// Compare (D) in the real window: the dialog, the overlay and its counts, N and Shift+N, the
// strokes it follows, and nothing of it in the picture or an export.

#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>

#include "CompareMode.h"
#include "DialogAnswers.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"
#include "compare/MapComparison.h"
#include "compare/OpenMapComparison.h"

namespace tessvale::testing {
namespace {

class CompareTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens a map of width x height cells, all open but the walls listed (picture columns
    // and rows), and starts comparing it with one whose walls are otherWalls.
    void compare(int width, int height, const std::vector<QPoint>& walls,
                 const std::vector<QPoint>& otherWalls) {
        openMap(writeMap("open.gat", width, height, typesOf(width, height, walls)));
        ASSERT_TRUE(window->mapLoaded);
        const std::string other =
            writeMap("other.gat", width, height, typesOf(width, height, otherWalls));
        dialogs->openAnswers.push_back(FileChoice{QString::fromStdString(other), 1});
        window->mapDisplay->setFocus();
        key(Qt::Key_D);
        ASSERT_TRUE(window->compareMode().active());
    }
    static std::vector<std::uint32_t> typesOf(int width, int height,
                                              const std::vector<QPoint>& walls) {
        std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height), 0);
        for (const QPoint& wall : walls) {
            types[std::size_t(height - 1 - wall.y()) * std::size_t(width) + std::size_t(wall.x())] =
                1;
        }
        return types;
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->mapDisplay, key, modifiers);
    }
    void click(Qt::MouseButton button, QPoint cell) {
        const QPoint at = window->mapView().viewRectOf(cell).center();
        press(button, at);
        release(button, at);
    }
    QString panel2() const { return window->statusBar->panelText(2); }
    QRgb shownAt(QPoint cell) const {
        const QPoint at = window->mapView().viewRectOf(cell).center();
        return viewSurface()->grab().toImage().pixel(at) & 0xFFFFFF;
    }
    std::uint8_t marked(QPoint cell) const {
        return window->compareMode().comparison()->changeAt(cell);
    }
};

// The real dialog, its caption and its folder, the map's own; D again ends the comparison.
TEST_F(CompareTest, DAsksWithTheRealDialogAndDAgainEnds) {
    openMap(writeMap("open.gat", 4, 3));
    writeMap("other.gat", 4, 3, {0, 0, 1, 0, 0, 0, 0, 5});
    window->setDialogs(std::make_unique<QtDialogs>());
    QString title, folder;
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "other.gat");
        QTest::keyClick(name, Qt::Key_Return);
    });
    window->mapDisplay->setFocus();
    key(Qt::Key_D);
    EXPECT_EQ(title, "Tessvale - Compare with RO .gat file...");
    EXPECT_EQ(folder, QDir(QString::fromStdString(dir.path().string())).canonicalPath());
    EXPECT_TRUE(window->compareMode().active());
    EXPECT_TRUE(window->toolCompare->isChecked());
    EXPECT_EQ(panel2(), "2 cells differ");
    EXPECT_EQ(window->toolCompare->toolTip(), "Compare (D)");
    EXPECT_EQ(window->toolCompare->objectName(), "toolCompare");

    key(Qt::Key_D);
    EXPECT_FALSE(window->compareMode().active());
    EXPECT_FALSE(window->toolCompare->isChecked());
    EXPECT_EQ(panel2(), "");
}

// Changed types in full colour, outlined; the rest dimmed; the picture itself and an export
// hold none of it.
TEST_F(CompareTest, TheOverlayIsOverTheViewOnly) {
    ASSERT_NO_FATAL_FAILURE(compare(6, 4, {{1, 1}}, {{4, 2}}));
    EXPECT_EQ(panel2(), "2 cells differ");
    EXPECT_EQ(marked({1, 1}), cellchange::kType);
    EXPECT_EQ(marked({4, 2}), cellchange::kType);
    EXPECT_EQ(marked({0, 0}), 0);
    window->ZoomLevel->setCurrentIndex(3);
    emit window->ZoomLevel->activated(3);
    ASSERT_GE(window->zoom, 4);
    QTest::qWait(0);
    EXPECT_EQ(shownAt({1, 1}), 0x646464u) << "a changed wall in its own colour";
    EXPECT_EQ(shownAt({4, 2}), 0xFFFFFFu) << "a changed open cell in its own colour";
    const QRgb dimmed = shownAt({0, 0});
    EXPECT_LT(qRed(dimmed), 0xC0) << "the rest dimmed";
    // The outline along the changed cell's edge.
    const QRect shown = window->mapView().viewRectOf({4, 2});
    EXPECT_EQ(viewSurface()->grab().toImage().pixel(shown.topLeft()) & 0xFFFFFF, 0xFF0000u);

    EXPECT_TRUE(pictureMatchesMap());
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("shown.bmp")), 1});
    window->mnExportAsImage->trigger();
    const QImage exported(QString::fromStdString(dir.file("shown.bmp")));
    ASSERT_FALSE(exported.isNull());
    EXPECT_EQ(exported.convertToFormat(QImage::Format_RGB32),
              window->RenderMap().convertToFormat(QImage::Format_RGB32));
}

// The brush preview shows over the comparison in its own two tones, not dimmed with the
// cells under it.
TEST_F(CompareTest, ThePreviewOutlineIsDrawnOverTheComparison) {
    ASSERT_NO_FATAL_FAILURE(compare(8, 6, {}, {{3, 2}}));
    window->ZoomLevel->setCurrentIndex(3);
    emit window->ZoomLevel->activated(3);
    ASSERT_GE(window->zoom, 4);
    move(window->mapView().viewRectOf({1, 1}).center());
    const QRegion preview = window->mapView().previewRegion();
    ASSERT_FALSE(preview.isEmpty());
    QCoreApplication::processEvents();
    const QImage shown = viewSurface()->grab().toImage();
    const QPoint scroll = window->mapDisplay->scrollPosition();
    const QRegion inner = preview.translated(1, 0) & preview.translated(-1, 0) &
                          preview.translated(0, 1) & preview.translated(0, -1);
    int white = 0;
    for (const QRect& part : preview.subtracted(inner)) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                const QRgb pixel = shown.pixel(QPoint(x, y) - scroll) & 0xFFFFFF;
                EXPECT_TRUE(pixel == 0xFFFFFFu || pixel == 0u) << x << "," << y;
                white += pixel == 0xFFFFFFu;
            }
        }
    }
    EXPECT_GT(white, 0);
    ASSERT_FALSE(inner.isEmpty());
    const QPoint within = inner.boundingRect().topLeft() - scroll;
    EXPECT_LT(qRed(shown.pixel(within)), 0xC0) << "the cell under it still dimmed";
}

TEST_F(CompareTest, HeightsOnlyAreMarkedApart) {
    std::vector<GatCell> cells(4), other(4);
    other[1].values[3] = 7;  // file row 0, column 1: the bottom row of the picture
    WriteBytes(dir.file("open.gat"), GatBytes(2, 2, cells));
    WriteBytes(dir.file("other.gat"), GatBytes(2, 2, other));
    openMap(dir.file("open.gat"));
    dialogs->openAnswers.push_back(FileChoice{QString::fromStdString(dir.file("other.gat")), 1});
    window->toolCompare->trigger();
    ASSERT_TRUE(window->compareMode().active());
    EXPECT_EQ(marked({1, 1}), cellchange::kHeights);
    EXPECT_EQ(panel2(), "1 cell differs");
}

// N goes to the largest group first, then the next; Shift+N back, and round.
TEST_F(CompareTest, NAndShiftNScrollFromGroupToGroup) {
    const int size = 900;
    ASSERT_NO_FATAL_FAILURE(compare(
        size, size, {}, {{850, 860}, {851, 860}, {852, 860}, {40, 30}, {500, 10}, {501, 10}}));
    EXPECT_EQ(panel2(), "6 cells differ");
    ImageView* view = window->mapDisplay;
    const QSize shown = view->viewport()->size();
    const auto centreShown = [&] {
        return view->scrollPosition() + QPoint(shown.width() / 2, shown.height() / 2);
    };
    // The scroll range keeps a group near the edge from the centre; the group is in view.
    const auto inView = [&](QPoint cell) {
        return QRect(view->scrollPosition(), shown).contains(cell);
    };
    key(Qt::Key_N);
    EXPECT_TRUE(inView({851, 860}));
    key(Qt::Key_N);
    EXPECT_TRUE(inView({500, 10}));
    EXPECT_EQ(centreShown().x(), 501);
    key(Qt::Key_N);
    EXPECT_TRUE(inView({40, 30}));
    key(Qt::Key_N);
    EXPECT_TRUE(inView({851, 860}));
    key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_TRUE(inView({40, 30}));
    key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_TRUE(inView({500, 10}));
}

// A cell painted back to the other map's type stops being marked; undo and redo follow, and
// another map opened ends the comparison.
TEST_F(CompareTest, StrokesUndoAndRedoAreFollowed) {
    ASSERT_NO_FATAL_FAILURE(compare(8, 6, {}, {{3, 2}}));
    EXPECT_EQ(panel2(), "1 cell differs");
    click(Qt::RightButton, {3, 2});
    EXPECT_TRUE(cellAt(3, 2).blocked);
    EXPECT_EQ(marked({3, 2}), 0);
    EXPECT_EQ(panel2(), "0 cells differ");
    click(Qt::RightButton, {5, 5});
    EXPECT_EQ(marked({5, 5}), cellchange::kType);
    EXPECT_EQ(panel2(), "1 cell differs");

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(marked({5, 5}), 0);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(marked({3, 2}), cellchange::kType);
    EXPECT_EQ(panel2(), "1 cell differs");
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(marked({3, 2}), 0);
    EXPECT_EQ(panel2(), "0 cells differ");

    dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
    openMap(writeMap("third.gat", 3, 3));
    EXPECT_FALSE(window->compareMode().active());
    EXPECT_FALSE(window->toolCompare->isChecked());
}

}  // namespace
}  // namespace tessvale::testing
