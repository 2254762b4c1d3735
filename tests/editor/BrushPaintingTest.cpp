/*
 * Tests of mouse painting on the editor window. Each test opens a small map through the fixture,
 * drives presses, moves and releases at view points, then checks the map's cells, the rendered
 * picture, status panel 1 and the unsaved-changes flag. BrushPaintingTest adds helpers to reopen a
 * map, type into a drop-down box, click, read the status panel and grab what the screen shows. The
 * free functions SamePixels and Changes compare two images pixel by pixel. Picture rows are listed
 * top first, and the map's row 0 is the picture's bottom row.
 */
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ColorSwatch.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"

namespace tessvale::testing {
namespace {

// Fixture helpers shared by every test below; the window, dialogs and map I/O come from
// EditorTest.
class BrushPaintingTest : public EditorTest {
protected:
    // Opens a map of open cells, or of barriers; a map painted before is dropped.
    void openFresh(int width, int height, bool barriers = false) {
        // The Discard answer is queued only when unsaved changes exist, which is when the open
        // asks whether to save.
        if (window->document.hasUnsavedChanges()) {
            dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        }
        // One type per cell: 1 (barrier) or 0 (open). The count is computed in size_t so the
        // product cannot overflow int.
        std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height),
                                         barriers ? 1 : 0);
        openMap(writeMap("map.gat", width, height, types));
        ASSERT_TRUE(window->mapLoaded);
        // A fresh map must start unmodified, or the hasUnsavedChanges checks in the tests would
        // prove nothing.
        ASSERT_FALSE(window->document.hasUnsavedChanges());
    }

    // Types into the box's edit field, as a user who knows the item's first characters.
    void choose(DropDownBox* box, const char* typed) {
        // Ctrl+A selects the field's current text, so the typed characters replace it instead of
        // being appended.
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->lineEdit(), typed);
    }

    void click(Qt::MouseButton button, QPoint viewPoint) {
        press(button, viewPoint);
        release(button, viewPoint);
    }

    // Panel 1 holds the pointer's cell as "column,row", as the status test below shows.
    QString status() const { return window->statusBar->panelText(1); }

    // What the screen shows of these picture pixels, once the pending repaints are done.
    QImage onScreen(const QRect& pixels) const {
        // Lets pending repaints reach the screen before the grab, so the grab does not show an
        // older frame.
        QCoreApplication::processEvents();
        // grabWindow takes coordinates in the window, so the view's picture point is mapped there
        // first.
        const QPoint at = viewSurface()->mapTo(window.get(), pixels.topLeft());
        // Converted to RGB32 so the grabbed pixels compare in one format with mapImage's pixels.
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), pixels.width(), pixels.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

::testing::AssertionResult SamePixels(const QImage& shown, const QImage& expected) {
    // A size mismatch fails at once, before any pixel outside the smaller image is read.
    if (shown.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size";
    }
    // Drops the alpha byte and prints the colour in hex for the failure message.
    const auto rgb = [](QRgb pixel) { return QString::number(pixel & 0xFFFFFF, 16).toStdString(); };
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Only the first differing pixel, in row order, is reported.
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << rgb(shown.pixel(x, y)) << ", not "
                       << rgb(expected.pixel(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The smallest rectangle holding every pixel that differs, and how many differ.
std::pair<QRect, int> Changes(const QImage& before, const QImage& after) {
    // A default QRect is null, and uniting with a null rect yields the other rect, so the first
    // differing pixel sets the bounds. Pixels differing at (8,4) and (13,9) give QRect(8,4,6,6).
    // If nothing differs, the result is a null rect and 0.
    QRect bounds;
    int count = 0;
    // Loops over the size of after, so before must be at least as large.
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                bounds |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    return {bounds, count};
}

// At zoom 1 on a 7 x 5 map, picture row 0 is map row 4 (height - 1 - row), and picture row 4 is
// map row 0.
TEST_F(BrushPaintingTest, TopAndBottomPictureRowsAreTheLastAndFirstMapRows) {
    openFresh(7, 5);
    click(Qt::RightButton, QPoint(3, 0));
    EXPECT_TRUE(window->map().tiles[3][4].blocked);
    EXPECT_FALSE(window->map().tiles[3][0].blocked);
    click(Qt::RightButton, QPoint(3, 4));
    EXPECT_TRUE(window->map().tiles[3][0].blocked);
}

// A real pointer reaches the view through the window, where Qt finds the widget under it.
TEST_F(BrushPaintingTest, TheTopPictureRowIsShownAndTakesPresses) {
    openFresh(7, 5, true);
    // The view point is mapped to window coordinates, because the click below goes to the QWindow
    // and not to the view widget.
    const QPoint top = viewSurface()->mapTo(window.get(), QPoint(3, 0));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, top);
    // The map starts as barriers, so the left button's open paint proves the press on the top row
    // reached the cell.
    EXPECT_FALSE(window->map().tiles[3][4].blocked);
    EXPECT_TRUE(SamePixels(onScreen(window->mapImage.rect()), window->mapImage));
}

// One row of kBrushCases: zoom and brush size are typed as text, the point is in view pixels, and
// pixels is the changed area expected in mapImage.
struct BrushCase {
    const char* what;
    const char* zoom;   // typed into ZoomLevel
    const char* brush;  // typed into BrushSize
    QPoint point;
    Picture expected;
    QRect pixels;  // exactly the pixels that change
};

// Right presses on a 7 x 5 map of open cells.
const BrushCase kBrushCases[] = {
    {"zoom 1, brush 1: one cell, one pixel",
     "1",
     "1",
     {2, 3},
     {".......", ".......", ".......", "..#....", "......."},
     QRect(2, 3, 1, 1)},
    {"zoom 2, brush 3 at (9, 4)",
     "2",
     "3",
     {9, 4},
     {".......", ".......", "....###", "....###", "....###"},
     QRect(8, 4, 6, 6)},
    {"past the last column and below row 0",
     "2",
     "4",
     {11, 7},
     {".......", ".......", ".......", ".....##", ".....##"},
     QRect(10, 6, 4, 4)},
    // The empty area right of and below the picture starts the brush at the corner cell.
    {"beyond the picture's corner",
     "1",
     "2",
     {40, 30},
     {".......", ".......", ".......", ".......", "......#"},
     QRect(6, 4, 1, 1)},
};

// Worked case: at zoom 2, point (9, 4) is cell (4, 2). A size-3 brush covers columns 4 to 6 and
// picture rows 2 to 4, which is pixels 8 to 13 by 4 to 9, so QRect(8,4,6,6). At (11, 7) the start
// cell is (5, 3); size 4 reaches past the map and is clipped to columns 5 to 6 and rows 3 to 4.
TEST_F(BrushPaintingTest, APressPaintsTheBrushFromItsStartCellClippedToTheMap) {
    for (const BrushCase& test : kBrushCases) {
        SCOPED_TRACE(test.what);
        // Each case reopens the map, so no case sees another's paint.
        openFresh(7, 5);
        choose(window->ZoomLevel, test.zoom);
        choose(window->BrushSize, test.brush);
        // copy() takes a snapshot before the click, so the comparison below sees what the click
        // changed.
        const QImage before = window->mapImage.copy();

        click(Qt::RightButton, test.point);
        EXPECT_EQ(cells(), test.expected);
        EXPECT_TRUE(pictureMatchesMap());
        const auto [changed, count] = Changes(before, window->mapImage);
        EXPECT_EQ(changed, test.pixels);
        // The changed count equals the rectangle's area only if every pixel inside changed, so
        // nothing outside it was hit and nothing inside was missed.
        EXPECT_EQ(count, test.pixels.width() * test.pixels.height());
        EXPECT_TRUE(window->document.hasUnsavedChanges());
    }
}

TEST_F(BrushPaintingTest, DraggingBeyondTheRightEdgePaintsTheEdgeCellsWhereTheyAreShown) {
    openFresh(7, 5, true);
    choose(window->ZoomLevel, "2");
    // At zoom 2 these pixels are column 6, picture rows 1 to 4.
    const QRect edgeCells(12, 2, 2, 8);
    // Shown once in full, so that what the screen shows next comes from the strokes.
    ASSERT_TRUE(SamePixels(onScreen(edgeCells), window->mapImage.copy(edgeCells)));
    // Pixel (13, 2) is cell (6, 1). The later moves go past the picture and the view, and the
    // paint stays in column 6, going down to row 4 (9 / 2).
    press(Qt::LeftButton, QPoint(13, 2));
    move(QPoint(60, 2));    // over the view's empty area
    move(QPoint(2000, 9));  // outside the view
    release(Qt::LeftButton, QPoint(2000, 9));

    // Only column 6, rows 1 to 4, are opened; row 0 and the other columns keep their barriers.
    EXPECT_EQ(cells(), (Picture{"#######", "######.", "######.", "######.", "######."}));
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_TRUE(SamePixels(onScreen(edgeCells), window->mapImage.copy(edgeCells)));
}

TEST_F(BrushPaintingTest, StatusShowsTheCellUnderThePointerCappedAtTheMapsSize) {
    openFresh(7, 5);
    choose(window->ZoomLevel, "2");  // a 14 x 10 picture
    const struct {
        bool buttonHeld;
        QPoint point;
        const char* expected;
    } cases[] = {
        // No button held: mouse tracking reports the moves over the view.
        {false, {9, 4}, "4,2"},
        {false, {13, 9}, "6,4"},
        {false, {60, 3}, "7,1"},  // right of the picture: the width
        {false, {3, 50}, "1,5"},  // below it: the height
        {false, {60, 50}, "7,5"},
        // A button held: the view follows the pointer beyond its own edges.
        {true, {-1, 4}, "0,2"},  // less than a cell beyond
        {true, {-2, 4}, "-1,2"},
        {true, {4, -2}, "2,-1"},
        {true, {-30, -7}, "-15,-3"},
        {true, {3000, 3000}, "7,5"},
    };
    // Points divide by the zoom, and past the picture the value caps at the width or height (7 or
    // 5, not 6 or 4). With a button held, negative points divide toward zero: -1 gives 0, -2 gives
    // -1, -7 gives -3.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        if (test.buttonHeld) {
            // The press paints a cell, but only the status text is checked here.
            press(Qt::LeftButton, QPoint(1, 1));
        }
        move(test.point);
        EXPECT_EQ(status(), test.expected);
        if (test.buttonHeld) {
            // Released after each held case, so the next case starts with no button down.
            release(Qt::LeftButton, test.point);
        }
    }
}

// The button decides what is painted, not the colour: the right button paints barrier
// also when both colours are the same.
TEST_F(BrushPaintingTest, EqualColoursLeaveEachButtonItsOwnValue) {
    openFresh(7, 5);
    dialogs->colorAnswers.push_back(QColor(Qt::white));
    // A left click on the Background swatch takes the queued white as the barrier colour, making
    // both colours equal.
    QTest::mouseClick(window->Background, Qt::LeftButton);
    ASSERT_EQ(window->barrierColor, window->openColor);

    click(Qt::RightButton, QPoint(1, 1));
    press(Qt::RightButton, QPoint(3, 3));
    move(QPoint(5, 3));
    release(Qt::RightButton, QPoint(5, 3));
    click(Qt::LeftButton, QPoint(1, 1));
    click(Qt::RightButton, QPoint(6, 0));
    // Right click (1, 1), the right drag over row 3, columns 3 to 5, and right click (6, 0) paint
    // barrier. The left click reopens (1, 1).
    EXPECT_EQ(cells(), (Picture{"......#", ".......", ".......", "...###.", "......."}));
    EXPECT_TRUE(pictureMatchesMap());
}

TEST_F(BrushPaintingTest, BothButtonsHeldPaintOpenAndAnyReleaseEndsAllPainting) {
    for (Qt::MouseButton released : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(released);
        openFresh(7, 5, true);
        // The map starts as barriers: the left press opens cell (1, 0).
        press(Qt::LeftButton, QPoint(1, 0));
        press(Qt::RightButton, QPoint(3, 0));
        // With both held, the move opens cells 4 and 5 of row 0, while cell 3 keeps the right
        // press's barrier, as "#.##..#" below shows.
        move(QPoint(5, 0));
        EXPECT_TRUE(window->paintingOpen);
        EXPECT_TRUE(window->paintingBarrier);
        // Any one of the three buttons, including the middle one that was never pressed, clears
        // both painting flags.
        release(released, QPoint(5, 0));
        EXPECT_FALSE(window->paintingOpen);
        EXPECT_FALSE(window->paintingBarrier);
        move(QPoint(4, 2));  // paints nothing
        release(Qt::LeftButton, QPoint(4, 2));
        release(Qt::RightButton, QPoint(4, 2));

        EXPECT_EQ(cells(), (Picture{"#.##..#", "#######", "#######", "#######", "#######"}));
        EXPECT_TRUE(pictureMatchesMap());
    }
}

TEST_F(BrushPaintingTest, TheMiddleButtonPaintsNothing) {
    openFresh(7, 5);
    press(Qt::MiddleButton, QPoint(1, 1));
    move(QPoint(5, 3));
    EXPECT_FALSE(window->paintingOpen);
    EXPECT_FALSE(window->paintingBarrier);
    release(Qt::MiddleButton, QPoint(5, 3));
    // Five rows, all open.
    EXPECT_EQ(cells(), Picture(5, "......."));
    EXPECT_FALSE(window->document.hasUnsavedChanges());
}

TEST_F(BrushPaintingTest, BeforeAMapIsOpenThePointerChangesNothing) {
    const QString before = status();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        press(button, QPoint(2, 2));
        move(QPoint(10, 12));
        EXPECT_FALSE(window->paintingOpen);
        EXPECT_FALSE(window->paintingBarrier);
        release(button, QPoint(10, 12));
    }
    move(QPoint(20, 20));  // no button: mouse tracking still reports it
    EXPECT_EQ(status(), before);
    // No picture is built before a map is opened.
    EXPECT_TRUE(window->mapImage.isNull());
    EXPECT_FALSE(window->document.hasUnsavedChanges());
}

TEST_F(BrushPaintingTest, AColourPickedBeforeOpeningChangesOnlyTheColourAndItsSwatch) {
    const QString panels[] = {window->statusBar->panelText(0), status()};
    // The first answer, nullopt, stands for a cancelled dialog. It leaves the default grey,
    // 0x646464.
    dialogs->colorAnswers = {std::nullopt, QColor(10, 20, 30)};
    QTest::mouseClick(window->Background, Qt::RightButton);  // cancelled
    EXPECT_EQ(window->barrierColor, 0x646464u);
    QTest::mouseClick(window->Background, Qt::RightButton);
    // QColor(10, 20, 30) is stored as 0x1E140A, with red in the low byte and blue in the high one.
    EXPECT_EQ(window->barrierColor, 0x1E140Au);
    EXPECT_EQ(window->Background->color(), QColor(10, 20, 30));
    EXPECT_EQ(window->openColor, 0xFFFFFFu);
    EXPECT_EQ(window->Foreground->color(), QColor(Qt::white));
    EXPECT_TRUE(window->mapImage.isNull());
    EXPECT_EQ(window->statusBar->panelText(0), panels[0]);
    EXPECT_EQ(status(), panels[1]);
    EXPECT_TRUE(dialogs->openRequests.empty());
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(dialogs->messages.isEmpty());

    // The file's first cell is a barrier, and the file's first row is the picture's bottom row, so
    // it shows at pixel (0, 1).
    openMap(writeMap("map.gat", 3, 2, {1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_EQ(window->mapImage.pixel(0, 1), qRgb(10, 20, 30));
}

TEST_F(BrushPaintingTest, AColourPickedAfterOpeningRendersAgainAtTheCurrentZoomAndKeepsTheBrush) {
    openFresh(7, 5, true);
    choose(window->ZoomLevel, "4");
    choose(window->BrushSize, "3");
    ASSERT_EQ(window->brushSize, 3);
    const QImage before = window->mapImage.copy();

    dialogs->colorAnswers = {std::nullopt, QColor(200, 0, 50)};
    QTest::mouseClick(window->Foreground, Qt::LeftButton);  // cancelled
    EXPECT_TRUE(SamePixels(window->mapImage, before));
    // At zoom 4, pixel (1, 1) is cell (0, 0). Brush 3 opens columns 0 to 2 of picture rows 0 to 2,
    // which includes pixel (0, 0) checked below.
    click(Qt::LeftButton, QPoint(1, 1));  // an open cell to show the new colour
    QTest::mouseClick(window->Foreground, Qt::LeftButton);

    // (200, 0, 50) is stored as 0x3200C8, blue in the high byte.
    EXPECT_EQ(window->openColor, 0x3200C8u);
    EXPECT_EQ(window->Foreground->color(), QColor(200, 0, 50));
    EXPECT_EQ(window->zoom, 4);
    EXPECT_EQ(window->ZoomLevel->currentText(), "4 pix/tile");
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_EQ(window->mapImage.pixel(0, 0), qRgb(200, 0, 50));
    EXPECT_EQ(window->brushSize, 3);
    EXPECT_EQ(window->BrushSize->currentText(), "3x");

    click(Qt::LeftButton, QPoint(16, 8));  // cell (4, 2)
    // The second click opens columns 4 to 6 of rows 2 to 4. Column 3 of row 2 lies between the two
    // brushes and stays a barrier.
    EXPECT_EQ(cells(), (Picture{"...####", "...####", "...#...", "####...", "####..."}));
}

// A drag reported as one far move paints a stroke without gaps: along its longer axis every
// cell between the ends is painted, and each painted cell lies on the line between them.
TEST_F(BrushPaintingTest, AFastDragPaintsEveryCellOnTheLine) {
    const struct {
        QPoint from, to;
    } cases[] = {
        {{0, 5}, {29, 5}}, {{1, 0}, {11, 10}}, {{0, 1}, {29, 11}},
        {{2, 0}, {7, 11}}, {{29, 11}, {0, 2}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.from.x() << "," << test.from.y() << " to "
                                          << test.to.x() << "," << test.to.y());
        openFresh(30, 12);
        press(Qt::RightButton, test.from);
        move(test.to);
        release(Qt::RightButton, test.to);

        const QPoint d = test.to - test.from;
        // The longer axis is the one that steps; a tie, as in (10, 10), goes to x.
        const bool alongX = std::abs(d.x()) >= std::abs(d.y());
        const int length = alongX ? std::abs(d.x()) : std::abs(d.y());
        const int forward = (alongX ? d.x() : d.y()) < 0 ? -1 : 1;
        std::vector<int> paintedPerStep(std::size_t(length) + 1, 0);
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < 30; ++c) {
                if (!cellAt(c, r).blocked) {
                    continue;
                }
                const QPoint q = QPoint(c, r) - test.from;
                const int step = forward * (alongX ? q.x() : q.y());
                const double across = alongX ? q.y() : q.x();
                // Example: from (1, 0) to (11, 10), cell (4, 3) has q = (3, 3), step 3, across 3,
                // and onLine 10 * 3 / 10 = 3. The 0.5 allows rounding to the nearest cell.
                const double onLine = double(alongX ? d.y() : d.x()) * step / length;
                // A painted cell behind the start or past the end aborts the test, since its step
                // would index outside paintedPerStep.
                ASSERT_TRUE(step >= 0 && step <= length) << c << "," << r;
                EXPECT_LE(std::abs(across - onLine), 0.5) << c << "," << r;
                ++paintedPerStep[std::size_t(step)];
            }
        }
        // Exactly one painted cell per step: none missing, which would be a gap, and none doubled.
        EXPECT_EQ(paintedPerStep, std::vector<int>(std::size_t(length) + 1, 1));
        EXPECT_TRUE(pictureMatchesMap());
    }
}

// A drag of many moves that turns corners: each move paints on from the point before it, so
// the cells painted are the pointer's path, corners included, and nothing across them.
TEST_F(BrushPaintingTest, ADragThatTurnsCornersPaintsThePathThePointerTook) {
    openFresh(24, 18, true);
    window->ZoomLevel->setCurrentIndex(2);  // 3 pixels a cell
    // setCurrentIndex does not emit activated, so the signal the window reacts to is sent by hand.
    emit window->ZoomLevel->activated(2);
    ASSERT_EQ(window->zoom, 3);
    // The middle pixel of each cell's 3 x 3 block.
    const auto pointAt = [](QPoint cell) { return cell * 3 + QPoint(1, 1); };
    // Right, down, left, then up and right at 45 degrees, and a last step back down.
    const QPoint path[] = {{2, 2}, {20, 2}, {20, 15}, {5, 15}, {12, 8}, {12, 11}};
    press(Qt::LeftButton, pointAt(path[0]));
    for (std::size_t i = 1; i < std::size(path); ++i) {
        move(pointAt(path[i]));
    }
    release(Qt::LeftButton, pointAt(path[std::size(path) - 1]));

    Picture expected(18, std::string(24, '#'));
    for (std::size_t i = 1; i < std::size(path); ++i) {
        const QPoint from = path[i - 1], to = path[i];
        // Each component is -1, 0 or 1. Every segment of path is straight or at 45 degrees, so
        // stepping reaches to exactly; any other segment would never end the loop.
        const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                          (to.y() > from.y()) - (to.y() < from.y()));
        for (QPoint cell = from;; cell += step) {
            expected[std::size_t(cell.y())][std::size_t(cell.x())] = '.';
            if (cell == to) {
                break;
            }
        }
    }
    EXPECT_EQ(cells(), expected);
    EXPECT_TRUE(pictureMatchesMap());
    window->undoShortcutActivated();
    // A single undo must restore every barrier the drag opened.
    EXPECT_EQ(cells(), Picture(18, std::string(24, '#'))) << "the whole path is one stroke";
}

TEST_F(BrushPaintingTest, APaintedMapIsEditedAndSavesTheCellsItShows) {
    openFresh(7, 5);
    move(QPoint(3, 3));
    EXPECT_FALSE(window->document.hasUnsavedChanges()) << "a move without a button";
    // Brush 2 paints a 2 x 2 block right and down from each cell.
    choose(window->BrushSize, "2");
    click(Qt::RightButton, QPoint(1, 1));
    EXPECT_TRUE(window->document.hasUnsavedChanges());
    press(Qt::RightButton, QPoint(6, 4));
    move(QPoint(4, 4));
    release(Qt::RightButton, QPoint(4, 4));
    click(Qt::LeftButton, QPoint(2, 2));
    const Picture painted = cells();
    // The right click fills (1..2, 1..2). The drag paints row 4, columns 4 to 6; the block's
    // second row is clipped away. The left click reopens (2..3, 2..3).
    ASSERT_EQ(painted, (Picture{".......", ".##....", ".#.....", ".......", "....###"}));

    const std::string saved = dir.file("saved.gat");
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(saved), 1});
    window->mnSave_->trigger();
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    // Reopening the saved file reads its bytes back, so the cells must survive the round trip.
    openMap(saved);
    EXPECT_EQ(cells(), painted);
    EXPECT_TRUE(pictureMatchesMap());
    // No question was asked, so the save left no unsaved changes for the reopen to raise.
    EXPECT_TRUE(dialogs->questions.isEmpty());
}

}  // namespace
}  // namespace tessvale::testing
