// The painting tools on the real window: the strip and the keys that choose them, what each
// paints with either button, the preview outline, Escape, undo and redo, and saved files.

#include <QAbstractItemView>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "ColorSwatch.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"
#include "ToolIcon.h"
#include "tools/ToolBox.h"

namespace tessvale::testing {
namespace {

class PaintToolsTest : public EditorTest {
protected:
    void SetUp() override {
        // The window is activated and waited for so that key clicks sent to the map view are
        // delivered to it.
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens a map drawn as a picture; a map painted before is dropped.
    void openPicture(const Picture& picture) {
        // With unsaved edits, a queued Discard answers the save-changes question the open would
        // ask, so each case starts from a clean open.
        if (window->document.hasUnsavedChanges()) {
            dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        }
        // The width is the length of the first row and the height is the number of rows; every
        // call rewrites the same map.gat.
        path = writeMap("map.gat", int(picture[0].size()), int(picture.size()), TypesOf(picture));
        openMap(path);
        ASSERT_TRUE(window->mapLoaded);
        // The view takes the focus, so the tool keys sent by key() reach it.
        window->mapDisplay->setFocus();
    }
    void openFresh(int width, int height, char cell = '.') {
        openPicture(Picture(std::size_t(height), std::string(std::size_t(width), cell)));
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->mapDisplay, key, modifiers);
    }
    void chooseBrushSize(const char* typed) {
        // Ctrl+A selects the current text, so the typed size replaces it and is not appended to
        // it.
        QTest::keyClick(window->BrushSize->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->BrushSize->lineEdit(), typed);
    }
    // The drag always ends with a move to its last point before the release, so tools that read
    // the pointer on moves see the end point too.
    void drag(Qt::MouseButton button, QPoint from, std::vector<QPoint> moves, QPoint to) {
        press(button, from);
        for (QPoint via : moves) {
            move(via);
        }
        move(to);
        release(button, to);
    }

    // The number of undo steps in the document's history; each test expects one per stroke.
    std::size_t steps() const { return window->document.history().steps(); }

    QToolButton* buttonOf(QAction* action) const {
        // The tool button the strip made for the action; the cast gives null when the widget is
        // not a QToolButton.
        return qobject_cast<QToolButton*>(window->toolStrip->widgetForAction(action));
    }

    std::string path;
};

// Points in view coordinates at zoom 1 are cells: (column, picture row).
struct ToolCase {
    // Each case has a label, the key that chooses the tool, the typed brush size, the press point,
    // the points passed through, the release point and the expected picture after a right-button
    // drag.
    const char* what;
    Qt::Key key;
    const char* brush;
    QPoint from;
    std::vector<QPoint> moves;
    QPoint to;
    Picture painted;
};

// Brush 2 covers a cell and the cells to its right and below: dragging from (1, 1) to (4, 1)
// paints columns 1 to 5 on rows 1 and 2. The first line paints one cell a column from (1, 0) to
// (7, 5), seven cells, whatever the moves passed through. Brush 2 gives the second line two rows.
// The rectangle covers columns 2 to 5 and rows 1 to 4 whichever corner comes first.
const ToolCase kToolCases[] = {
    {"brush 2, a drag",
     Qt::Key_B,
     "2",
     {1, 1},
     {{2, 1}, {3, 1}},
     {4, 1},
     {"........", ".#####..", ".#####..", "........", "........", "........"}},
    // Only the release counts: the moves on the way paint nothing.
    {"line, brush 1, corner to corner",
     Qt::Key_L,
     "1",
     {7, 5},
     {{3, 4}, {6, 1}},
     {1, 0},
     {".#......", "..#.....", "...##...", ".....#..", "......#.", ".......#"}},
    {"line, brush 2",
     Qt::Key_L,
     "2",
     {1, 3},
     {{5, 0}},
     {4, 3},
     {"........", "........", "........", ".#####..", ".#####..", "........"}},
    {"rectangle, corners given backwards; the brush does not matter",
     Qt::Key_R,
     "3",
     {5, 4},
     {{7, 5}},
     {2, 1},
     {"........", "..####..", "..####..", "..####..", "..####..", "........"}},
};

TEST_F(PaintToolsTest, EachToolPaintsItsCellsWithEitherButton) {
    for (const ToolCase& test : kToolCases) {
        // The right button runs on open ground and the left on an all-barrier map. Left-button
        // results are the right-button picture with every cell swapped, so one table serves both.
        for (const bool right : {true, false}) {
            SCOPED_TRACE(::testing::Message() << test.what << (right ? ", right" : ", left"));
            // The right button paints barrier on open ground, the left open on barriers.
            openFresh(8, 6, right ? '.' : '#');
            chooseBrushSize(test.brush);
            window->mapDisplay->setFocus();
            key(test.key);
            drag(right ? Qt::RightButton : Qt::LeftButton, test.from, test.moves, test.to);

            Picture expected = test.painted;
            if (!right) {
                for (std::string& row : expected) {
                    for (char& cell : row) {
                        cell = cell == '#' ? '.' : '#';
                    }
                }
            }
            EXPECT_EQ(cells(), expected);
            EXPECT_TRUE(pictureMatchesMap());
            // One step, however many cells the drag painted or passed through.
            EXPECT_EQ(steps(), 1u);
        }
    }
}

// Walls split the map into a pocket at top left, a large room and a pocket at bottom right; two
// separate wall pieces make the third case possible.
const Picture kWalledRooms = {
    "..#.....",  //
    "..#.....",  //
    "###.....",  //
    "....####",  //
    "....#...",  //
    "....#...",  //
};

TEST_F(PaintToolsTest, FillPaintsTheRegionOfTheCellUpToWallsAndTheMapsEdges) {
    const struct {
        const char* what;
        Qt::MouseButton button;
        QPoint at;
        Picture expected;
    } cases[] = {
        {"a pocket in the corner",
         Qt::RightButton,
         {1, 1},
         {"###.....", "###.....", "###.....", "....####", "....#...", "....#..."}},
        // Corners do not join cells: the pocket bottom right stays open.
        {"the big room",
         Qt::RightButton,
         {6, 1},
         {"..######", "..######", "########", "########", "#####...", "#####..."}},
        {"a wall, opened",
         Qt::LeftButton,
         {4, 4},
         {"..#.....", "..#.....", "###.....", "........", "........", "........"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        openPicture(kWalledRooms);
        key(Qt::Key_F);
        // The press is followed by a move and a release one cell to the right; each case still
        // fills one region and makes one step.
        drag(test.button, test.at, {test.at + QPoint(1, 0)}, test.at + QPoint(1, 0));
        EXPECT_EQ(cells(), test.expected);
        EXPECT_TRUE(pictureMatchesMap());
        EXPECT_EQ(steps(), 1u);
    }
}

TEST_F(PaintToolsTest, FillingARegionWithTheValueItHasChangesNothingAndMakesNoStep) {
    openPicture(kWalledRooms);
    key(Qt::Key_F);
    // A barrier fill on a wall and an open fill on open ground both find nothing to change, so no
    // step is recorded and the document stays unmodified.
    press(Qt::RightButton, QPoint(2, 1));  // a wall, with the barrier button
    release(Qt::RightButton, QPoint(2, 1));
    press(Qt::LeftButton, QPoint(6, 1));  // open ground, with the open button
    release(Qt::LeftButton, QPoint(6, 1));
    EXPECT_EQ(cells(), kWalledRooms);
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(window->document.hasUnsavedChanges());
}

TEST_F(PaintToolsTest, ShiftPressDrawsALineFromTheLastCellPaintedAndGoesOnAsAStroke) {
    openFresh(8, 6);
    // The brush is the tool after an open here. The click paints (1, 1) and makes the first step.
    press(Qt::RightButton, QPoint(1, 1));
    release(Qt::RightButton, QPoint(1, 1));
    // The Shift press joins (1, 1) to (5, 3) with the cells (2, 2), (3, 2), (4, 3) and (5, 3); the
    // drag on to (5, 5) adds (5, 4) and (5, 5).
    QTest::mousePress(viewSurface(), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 3));
    move(QPoint(5, 5));
    release(Qt::RightButton, QPoint(5, 5));
    EXPECT_EQ(cells(),
              (Picture{"........", ".#......", "..##....", "....##..", ".....#..", ".....#.."}));
    // The Shift line and the stroke after it are one step, so one Ctrl+Z removes them together and
    // leaves only the first click.
    EXPECT_EQ(steps(), 2u);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells(),
              (Picture{"........", ".#......", "........", "........", "........", "........"}));
}

TEST_F(PaintToolsTest, EscapeDropsALineOrRectangleBeingDragged) {
    for (const Qt::Key tool : {Qt::Key_L, Qt::Key_R}) {
        SCOPED_TRACE(tool == Qt::Key_L ? "line" : "rectangle");
        openFresh(8, 6);
        key(tool);
        press(Qt::RightButton, QPoint(1, 1));
        move(QPoint(6, 4));
        EXPECT_FALSE(window->mapView().previewRegion().isEmpty());
        // Escape ends the drag: paintingBarrier goes false and the later move and release paint
        // nothing and record no step.
        key(Qt::Key_Escape);
        EXPECT_FALSE(window->paintingBarrier);
        move(QPoint(7, 5));
        release(Qt::RightButton, QPoint(7, 5));
        EXPECT_EQ(cells(), Picture(6, "........"));
        EXPECT_EQ(steps(), 0u);
        EXPECT_FALSE(window->document.hasUnsavedChanges());
        // The next drag paints again.
        drag(Qt::RightButton, QPoint(1, 1), {}, QPoint(1, 2));
        EXPECT_EQ(steps(), 1u);
    }
}

// After Escape drops a shape, its outline is gone at once, and the next drag, elsewhere and
// with the other button, paints its own shape only: the cells tell.
TEST_F(PaintToolsTest, AfterEscapeTheNextDragPaintsOnlyItsOwnShape) {
    struct Case {
        const char* what;
        Qt::Key tool;
        QPoint from, to;  // the next drag, in the upper half
        Picture upper;    // the upper half after it, where the lower half was left alone
    };
    // Each next-drag case paints inside the upper three rows: the rectangle from (6, 1) to (3, 2)
    // covers columns 3 to 6 on rows 1 and 2, the line from (2, 1) to (6, 1) covers columns 2 to 6
    // on row 1. The expected rows are for the left button on barrier.
    const Case cases[] = {
        {"rectangle", Qt::Key_R, {6, 1}, {3, 2}, {"########", "###....#", "###....#"}},
        {"line", Qt::Key_L, {2, 1}, {6, 1}, {"########", "##.....#", "########"}},
    };
    const auto flipped = [](Picture picture) {
        for (std::string& row : picture) {
            for (char& cell : row) {
                cell = cell == '#' ? '.' : '#';
            }
        }
        return picture;
    };
    for (const Case& c : cases) {
        for (const bool droppedRight : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (droppedRight ? ", right" : ", left") << " dropped");
            // The next drag's button paints over the upper half; the dropped one would have
            // painted over the lower half.
            const char upper = droppedRight ? '#' : '.', lower = droppedRight ? '.' : '#';
            Picture before(3, std::string(8, upper));
            before.insert(before.end(), 3, std::string(8, lower));
            openPicture(before);
            key(c.tool);
            const Qt::MouseButton dropped = droppedRight ? Qt::RightButton : Qt::LeftButton;
            const Qt::MouseButton next = droppedRight ? Qt::LeftButton : Qt::RightButton;
            press(dropped, QPoint(1, 4));
            move(QPoint(6, 5));
            // At zoom 1 a view point is a cell, so the dropped outline must cover the press cell
            // (1, 4) before Escape.
            ASSERT_TRUE(window->mapView().previewRegion().contains(QPoint(1, 4)));
            key(Qt::Key_Escape);
            EXPECT_FALSE(window->mapView().previewRegion().contains(QPoint(1, 4)))
                << "the dropped outline stays";
            release(dropped, QPoint(6, 5));

            press(next, c.from);
            move(c.to);
            // Only the new shape is outlined: the upper half, at zoom 1 a pixel a cell.
            EXPECT_TRUE(window->mapView().previewRegion().subtracted(QRect(0, 0, 8, 3)).isEmpty());
            release(next, c.to);

            // When the right button draws the next shape, it paints barrier on open ground, so the
            // expected upper rows are the table's rows with the cells swapped.
            Picture expected = droppedRight ? c.upper : flipped(c.upper);
            expected.insert(expected.end(), 3, std::string(8, lower));
            EXPECT_EQ(cells(), expected);
            EXPECT_TRUE(pictureMatchesMap());
            EXPECT_EQ(steps(), 1u);
        }
    }
}

TEST_F(PaintToolsTest, AReleaseOutsideTheViewEndsTheShapeAtTheNearestCell) {
    openFresh(8, 6);
    key(Qt::Key_L);
    // The release far above and to the right is taken to the nearest cell, (7, 0), so the line
    // runs from (2, 2) to the top-right corner, two cells a row.
    drag(Qt::RightButton, QPoint(2, 2), {QPoint(900, -20)}, QPoint(2000, -50));
    EXPECT_EQ(cells(),
              (Picture{"......##", "....##..", "..##....", "........", "........", "........"}));
    openFresh(8, 6);
    key(Qt::Key_R);
    // Far below and to the left is taken to (0, 5): the rectangle covers columns 0 to 2 and rows 2
    // to 5.
    drag(Qt::RightButton, QPoint(2, 2), {}, QPoint(-40, 3000));
    EXPECT_EQ(cells(),
              (Picture{"........", "........", "###.....", "###.....", "###.....", "###....."}));
}

TEST_F(PaintToolsTest, EveryToolsStrokeIsOneStepForUndoAndRedo) {
    const struct {
        Qt::Key key;
        QPoint from, to;
    } strokes[] = {
        {Qt::Key_B, {1, 1}, {6, 2}},
        {Qt::Key_L, {0, 5}, {7, 0}},
        {Qt::Key_R, {2, 1}, {5, 4}},
        {Qt::Key_F, {6, 1}, {6, 1}},
    };
    openPicture(kWalledRooms);
    // states holds the picture before the strokes and after each one, so undo and redo can be
    // checked against each saved picture in turn.
    std::vector<Picture> states{cells()};
    for (const auto& stroke : strokes) {
        key(stroke.key);
        // The fill uses the left button; the check below makes sure each stroke changed the
        // picture, so every state differs from the one before.
        drag(stroke.key == Qt::Key_F ? Qt::LeftButton : Qt::RightButton, stroke.from,
             {(stroke.from + stroke.to) / 2}, stroke.to);
        ASSERT_NE(cells(), states.back());
        states.push_back(cells());
    }
    EXPECT_EQ(steps(), 4u);
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cells(), states[i - 1]) << "undo to " << i - 1;
        EXPECT_TRUE(pictureMatchesMap());
    }
    // Undoing every step brings the document back to its saved state, so it no longer counts as
    // changed.
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    for (std::size_t i = 1; i < states.size(); ++i) {
        key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(cells(), states[i]) << "redo to " << i;
        EXPECT_TRUE(pictureMatchesMap());
    }
}

// Open cells of types 0 and 5 look the same; every cell a tool covers is saved as painted.
TEST_F(PaintToolsTest, TheSavedFileHoldsExactlyTheCellsOfOneStrokeOfEachTool) {
    // '5' marks open cells of type 5 among the type-0 open cells; the expected file keeps those
    // types wherever no tool painted.
    const Picture map = {
        "..5#....",  //
        "5..#.5..",  //
        "####..5.",  //
        "...5#...",  //
        ".5..#.5.",  //
        "....#...",  //
    };
    const struct {
        const char* what;
        Qt::Key key;
        const char* brush;
        Qt::MouseButton button;
        QPoint from, to;
        Picture painted;  // 'x' painted barrier, 'o' painted open
    } cases[] = {
        {"brush",
         Qt::Key_B,
         "2",
         Qt::RightButton,
         {5, 0},
         {5, 0},
         {".....xx.", ".....xx.", "........", "........", "........", "........"}},
        {"line",
         Qt::Key_L,
         "1",
         Qt::RightButton,
         {4, 5},
         {7, 2},
         {"........", "........", ".......x", "......x.", ".....x..", "....x..."}},
        {"rectangle",
         Qt::Key_R,
         "1",
         Qt::LeftButton,
         {1, 3},
         {4, 4},
         {"........", "........", "........", ".oooo...", ".oooo...", "........"}},
        {"fill",
         Qt::Key_F,
         "1",
         Qt::RightButton,
         {1, 1},
         {1, 1},
         {"xxx.....", "xxx.....", "........", "........", "........", "........"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        openPicture(map);
        chooseBrushSize(test.brush);
        window->mapDisplay->setFocus();
        key(test.key);
        drag(test.button, test.from, {}, test.to);

        std::vector<std::uint32_t> types = TypesOf(map);
        const std::size_t height = map.size(), width = map[0].size();
        for (std::size_t r = 0; r < height; ++r) {
            for (std::size_t c = 0; c < width; ++c) {
                // The file stores picture rows from the bottom up: with height 6, picture row 0 is
                // file row 5, index 5 * 8 + c.
                std::uint32_t& type = types[(height - 1 - r) * width + c];
                // 'x' cells become type 1 and 'o' cells type 0; the rest keep their type, so a
                // fill over type-5 cells must turn them to barrier too.
                type = test.painted[r][c] == 'x' ? 1 : test.painted[r][c] == 'o' ? 0 : type;
            }
        }
        // Each case saves to a new file named after it; the queued answer picks that path in the
        // save dialog.
        const std::string saved = dir.file(std::string(test.what) + ".gat");  // a new file each
        dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(saved), 1});
        window->mnSave_->trigger();
        EXPECT_EQ(ReadBytes(saved), GatWithTypes(int(width), int(height), types));
    }
}

TEST_F(PaintToolsTest, EqualColoursLeaveEachButtonItsOwnValue) {
    openFresh(8, 6);
    // Picking white for the background makes the barrier and open colours equal, as the next line
    // asserts. The later checks look at cell values, not colours.
    dialogs->colorAnswers.push_back(QColor(Qt::white));
    QTest::mouseClick(window->Background, Qt::LeftButton);
    ASSERT_EQ(window->barrierColor, window->openColor);
    window->mapDisplay->setFocus();
    for (const Qt::Key tool : {Qt::Key_B, Qt::Key_R}) {
        key(tool);
        drag(Qt::RightButton, QPoint(1, 1), {}, QPoint(3, 1));
    }
    key(Qt::Key_F);
    // The left fill on a painted barrier cell opens its region, and the right fill then makes the
    // whole map barrier; all-barrier rows show each button still painted its own value.
    drag(Qt::LeftButton, QPoint(2, 1), {}, QPoint(2, 1));
    drag(Qt::RightButton, QPoint(7, 5), {}, QPoint(7, 5));
    EXPECT_EQ(cells(), Picture(6, "########"));
}

TEST_F(PaintToolsTest, TheStripAndTheKeysChooseTheToolOnceAMapIsOpen) {
    // Each entry gives the action, its object name, its tooltip, its key, the tool it chooses and
    // the pointer shape the view shows for it.
    const struct {
        QAction* action;
        const char* name;
        const char* hint;
        Qt::Key key;
        ToolKind kind;
        Qt::CursorShape pointer;
    } tools[] = {
        {window->toolBrush, "toolBrush", "Brush (B)", Qt::Key_B, ToolKind::Brush, Qt::ArrowCursor},
        {window->toolLine, "toolLine", "Line (L)", Qt::Key_L, ToolKind::Line, Qt::CrossCursor},
        {window->toolRectangle, "toolRectangle", "Rectangle (R)", Qt::Key_R, ToolKind::Rectangle,
         Qt::CrossCursor},
        {window->toolFill, "toolFill", "Fill (F)", Qt::Key_F, ToolKind::Fill,
         Qt::PointingHandCursor},
    };
    QToolBar* strip = part<QToolBar>("toolStrip");
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isEnabled());
    // With no map open, the strip is disabled and the keys leave the brush chosen.
    key(Qt::Key_L);
    EXPECT_EQ(window->mapView().currentTool(), ToolKind::Brush) << "no map open";

    openFresh(8, 6);
    EXPECT_TRUE(strip->isEnabled());
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        EXPECT_EQ(part<QAction>(tool.name), tool.action);
        EXPECT_EQ(tool.action->toolTip(), tool.hint);
        EXPECT_TRUE(tool.action->isCheckable());
        EXPECT_FALSE(tool.action->icon().isNull());
    }
    // The keys, with the view or the window itself holding the focus.
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        key(tool.key);
        EXPECT_EQ(window->mapView().currentTool(), tool.kind);
        EXPECT_TRUE(tool.action->isChecked());
        EXPECT_EQ(viewSurface()->cursor().shape(), tool.pointer);
        // After each tool key, B sent to the window itself must choose the brush again, so the
        // keys work with the focus on the window as well as on the view.
        window->setFocus();
        QTest::keyClick(window.get(), Qt::Key_B);
        EXPECT_EQ(window->mapView().currentTool(), ToolKind::Brush);
        window->mapDisplay->setFocus();
    }
    // The buttons.
    for (const auto& tool : tools) {
        QTest::mouseClick(buttonOf(tool.action), Qt::LeftButton);
        EXPECT_EQ(window->mapView().currentTool(), tool.kind) << tool.name;
    }
    // The tool stays chosen across opens.
    key(Qt::Key_R);
    openFresh(5, 5);
    EXPECT_EQ(window->mapView().currentTool(), ToolKind::Rectangle);
    EXPECT_TRUE(window->toolRectangle->isChecked());
}

TEST_F(PaintToolsTest, TheKeysDoNotActWhileAComboBoxsEditFieldHasTheFocus) {
    openFresh(8, 6);
    key(Qt::Key_L);
    for (DropDownBox* box : {window->BrushSize, window->ZoomLevel}) {
        QLineEdit* field = box->lineEdit();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        for (const Qt::Key letter : {Qt::Key_B, Qt::Key_R, Qt::Key_F}) {
            // Letters typed into the field go to the field, so the line tool chosen before stays
            // chosen.
            QTest::keyClick(field, letter);
            EXPECT_EQ(window->mapView().currentTool(), ToolKind::Line);
        }
    }
    // Typing there still chooses items.
    QTest::keyClick(window->ZoomLevel->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->ZoomLevel->lineEdit(), "3");
    EXPECT_EQ(window->zoom, 3);
}

// Typing that chooses nothing, then each way of ending it: the keys act on the window again
// and the field shows the current item's text.
TEST_F(PaintToolsTest, AComboBoxGivesTheKeysBackOnceTheTypingEnds) {
    openFresh(8, 6);
    enum class End { Enter, Escape, MapClick, StatusBarClick, ItemChosen };
    const std::pair<End, const char*> ends[] = {{End::Enter, "Enter"},
                                                {End::Escape, "Escape"},
                                                {End::MapClick, "a click on the map"},
                                                {End::StatusBarClick, "a click on the status bar"},
                                                {End::ItemChosen, "an item chosen"}};
    for (DropDownBox* box : {window->BrushSize, window->ZoomLevel}) {
        for (const auto& [end, what] : ends) {
            SCOPED_TRACE(::testing::Message() << box->objectName().toStdString() << ", " << what);
            key(Qt::Key_L);
            ASSERT_EQ(window->mapView().currentTool(), ToolKind::Line);
            QLineEdit* field = box->lineEdit();
            field->setFocus();
            ASSERT_TRUE(field->hasFocus());
            // "t3t" matches no item; the test expects the tool to stay the same while the field
            // takes the keys.
            QTest::keyClicks(field, "t3t");
            EXPECT_EQ(window->mapView().currentTool(), ToolKind::Line) << "the field takes them";
            switch (end) {
                case End::Enter:
                    QTest::keyClick(field, Qt::Key_Return);
                    break;
                case End::Escape:
                    QTest::keyClick(field, Qt::Key_Escape);
                    break;
                case End::MapClick:
                    press(Qt::LeftButton, QPoint(3, 3));
                    release(Qt::LeftButton, QPoint(3, 3));
                    break;
                case End::StatusBarClick:
                    QTest::mouseClick(window->statusBar->panel(1), Qt::LeftButton);
                    break;
                case End::ItemChosen: {
                    box->showPopup();
                    QAbstractItemView* list = box->view();
                    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
                    const QRect item = list->visualRect(list->model()->index(0, 0));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
                    EXPECT_EQ(box->currentIndex(), 0);
                    break;
                }
            }
            // Every way of ending takes the focus from the field and puts its text back to the
            // current item's.
            EXPECT_FALSE(field->hasFocus());
            EXPECT_EQ(field->text(), box->currentText());
            QWidget* keys = QApplication::focusWidget();
            // The focus may belong to no widget, so R goes to the window in that case.
            QTest::keyClick(keys != nullptr ? keys : window.get(), Qt::Key_R);
            EXPECT_EQ(window->mapView().currentTool(), ToolKind::Rectangle);
        }
    }
}

TEST_F(PaintToolsTest, AtTheSmallestWindowTheStripOverflowsInsteadOfCoveringTheLabel) {
    openFresh(8, 6);
    ToolStrip* strip = window->toolStrip;
    auto* more = strip->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    // The strip must lie between the brush-size box and the warning label and stay inside the tool
    // panel.
    const auto insideTheBand = [&] {
        EXPECT_GT(strip->geometry().left(), window->BrushSize->geometry().right());
        EXPECT_LT(strip->geometry().right(), window->WarningLabel->geometry().left());
        EXPECT_TRUE(window->toolPanel->rect().contains(strip->geometry()));
    };
    // Room at the first size for every tool's button; the toggles and the Paint type after
    // them may already be behind the overflow button.
    insideTheBand();
    // At the first window size, the buttons for the first kToolCount actions must all be shown.
    for (QAction* tool : strip->buttons().mid(0, kToolCount)) {
        EXPECT_TRUE(buttonOf(tool)->isVisible()) << tool->text().toStdString();
    }

    window->resize(window->minimumSize());
    QTest::qWait(0);
    // The minimum size gives a client width of 500; the positions and sizes below are the expected
    // layout at that width.
    ASSERT_EQ(window->ClientWidth(), 500);
    insideTheBand();
    EXPECT_EQ(window->WarningLabel->x(), 185);
    EXPECT_EQ(window->BrushSize->geometry(), QRect(72, 8, 89, 21));
    EXPECT_TRUE(more->isVisible());
    EXPECT_TRUE(strip->rect().contains(more->geometry()));
    // The tools behind the overflow button are still there to be chosen. Its menu runs a loop
    // of its own, so the choice is made from a timer.
    bool chosen = false;
    // The overflow menu runs its own event loop, so the choice is queued on a timer before the
    // click. The callback clicks Fill's entry if the menu lists it, and otherwise closes the menu
    // so the loop ends and the test goes on.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
        auto* hidden = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (hidden == nullptr) {
            return;
        }
        const QRect fill = hidden->actionGeometry(window->toolFill);
        chosen = !fill.isEmpty();
        if (chosen) {
            QTest::mouseClick(hidden, Qt::LeftButton, {}, fill.center());
        } else {
            hidden->close();
        }
    });
    QTest::mouseClick(more, Qt::LeftButton);
    // The popup must be gone before the results are checked.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(window->mapView().currentTool(), ToolKind::Fill);
}

// Every tool and toggle has an icon of its own at each size the strip uses: drawn, and unlike
// every other. The strip's buttons show theirs.
TEST_F(PaintToolsTest, EachToolHasAnIconOfItsOwnAtEverySize) {
    const char* const names[] = {"brush", "line",    "rectangle", "fill",    "select", "wand",
                                 "reach", "heights", "check",     "compare", "types"};
    // Each of the eleven icons, at 16, 24 and 32 pixels, must have the size available, have more
    // than size*size/20 pixels with alpha over 128 (more than 12 at 16), and differ from every
    // icon checked before it at that size.
    for (const int size : {16, 24, 32}) {
        std::vector<QImage> drawn;
        for (const char* name : names) {
            const QIcon icon = ToolIcon(name);
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << name << " " << size;
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            ASSERT_EQ(image.size(), QSize(size, size)) << name;
            int opaque = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    opaque += qAlpha(image.pixel(x, y)) > 128;
                }
            }
            EXPECT_GT(opaque, size * size / 20) << name << " is all but blank at " << size;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                EXPECT_NE(image, drawn[i]) << name << " looks like " << names[i];
            }
            drawn.push_back(image);
        }
    }
    const std::pair<QAction*, const char*> shown[] = {{window->toolBrush, "brush"},
                                                      {window->toolLine, "line"},
                                                      {window->toolRectangle, "rectangle"},
                                                      {window->toolFill, "fill"},
                                                      {window->toolCellTypes, "types"}};
    for (const auto& [action, name] : shown) {
        // The actions on the strip must show the same 24-pixel images as ToolIcon gives for their
        // names.
        EXPECT_EQ(action->icon().pixmap(QSize(24, 24)).toImage(),
                  ToolIcon(name).pixmap(QSize(24, 24)).toImage())
            << name;
    }
}

// At every width from the smallest window to the first size, each button of the strip is
// either shown whole, within the strip, or left to the overflow list; never cut or lost. The
// same with six more buttons, as more tools come.
TEST_F(PaintToolsTest, AtEveryWidthEachButtonIsWholeOrInTheOverflow) {
    openFresh(8, 6);
    ToolStrip* strip = window->toolStrip;
    auto* more = strip->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    const int height = window->height();
    // The second pass inserts six more actions before PaintType; the strip owns them.
    for (const int added : {0, 6}) {
        for (int i = 0; i < added; ++i) {
            strip->insertAction(window->PaintType, new QAction(QString("More %1").arg(i), strip));
        }
        QList<QAction*> hiddenAtTheSmallest;
        // The width goes down one pixel at a time from 700 to 500, so after the loop
        // hiddenAtTheSmallest holds the buttons hidden at 500.
        for (int width = 700; width >= 500; --width) {
            window->resize(width, height);
            QTest::qWait(0);
            hiddenAtTheSmallest.clear();
            for (QAction* action : strip->buttons()) {
                QToolButton* button = buttonOf(action);
                ASSERT_NE(button, nullptr);
                if (!button->isVisible()) {
                    hiddenAtTheSmallest << action;
                    continue;
                }
                const std::string name = action->text().toStdString();
                // A shown button must not be narrower than its size hint, must lie inside the
                // strip and must not be under the overflow button.
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << name << " cut at " << width;
                EXPECT_TRUE(strip->rect().contains(button->geometry()))
                    << name << " outside at " << width;
                if (more->isVisible()) {
                    EXPECT_FALSE(button->geometry().intersects(more->geometry()))
                        << name << " under the overflow button at " << width;
                }
            }
            // The overflow button must show exactly when at least one button is hidden.
            EXPECT_EQ(more->isVisible(), !hiddenAtTheSmallest.isEmpty()) << "at " << width;
        }
        // Every button not shown is in the overflow list.
        ASSERT_TRUE(more->isVisible());
        QList<QAction*> listed;
        // As above, the menu runs its own loop, so a queued callback reads the entries that have a
        // geometry in the menu and then closes it.
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
            if (auto* list = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : list->actions()) {
                    if (!list->actionGeometry(action).isEmpty()) {
                        listed << action;
                    }
                }
                list->close();
            }
        });
        QTest::mouseClick(more, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        // The menu must list the hidden buttons and only them, in strip order; at 500 the brush is
        // among them.
        EXPECT_EQ(listed, hiddenAtTheSmallest) << added << " buttons added";
        EXPECT_TRUE(hiddenAtTheSmallest.contains(window->toolBrush));
        // The window is widened again before the next pass.
        window->resize(678, height);
    }
}

// The squares of a diagonal line are drawn into the picture one by one, not as the whole
// picture they span; a rectangle is drawn whole. A marked picture shows what was drawn.
TEST_F(PaintToolsTest, AShapeDrawsOnlyTheCellsItPaintedIntoThePicture) {
    openMap(writeMap("map.gat", 300, 200));
    // Counts the pixels that no longer have the marker colour the picture was filled with, that
    // is, the pixels drawn since.
    const auto drawnCells = [&] {
        int drawn = 0;
        for (int y = 0; y < window->mapImage.height(); ++y) {
            for (int x = 0; x < window->mapImage.width(); ++x) {
                drawn += window->mapImage.pixel(x, y) != qRgb(1, 2, 3);
            }
        }
        return drawn;
    };
    key(Qt::Key_L);
    window->mapImage.fill(qRgb(1, 2, 3));
    press(Qt::RightButton, QPoint(1, 1));
    // At zoom 1 the release far outside is taken to (299, 199), so the line from (1, 1) draws one
    // cell in each of columns 1 to 299: 299 pixels.
    release(Qt::RightButton, QPoint(20000, 20000));
    ASSERT_EQ(window->zoom, 1);
    EXPECT_EQ(drawnCells(), 299) << "the line's cells, (1, 1) to (299, 199), one a column";
    // ShowMap redraws the whole picture from the map, so the marker fill leaves nothing wrong
    // behind.
    window->ShowMap();
    key(Qt::Key_R);
    window->mapImage.fill(qRgb(1, 2, 3));
    press(Qt::RightButton, QPoint(10, 10));
    release(Qt::RightButton, QPoint(59, 29));
    // The rectangle from (10, 10) to (59, 29) covers 50 by 20 cells, so exactly 1000 pixels
    // change.
    EXPECT_EQ(drawnCells(), 50 * 20);
    window->ShowMap();
    EXPECT_TRUE(pictureMatchesMap());
}

TEST_F(PaintToolsTest, ThePreviewOutlinesTheCellsAPressWouldPaintOverTheViewOnly) {
    openFresh(20, 15);
    window->ZoomLevel->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to apply the
    // zoom.
    emit window->ZoomLevel->activated(1);
    ASSERT_EQ(window->zoom, 2);
    chooseBrushSize("3");
    window->mapDisplay->setFocus();
    const QImage picture = window->mapImage.copy();

    move(QPoint(9, 4));  // cell (4, 2)
    // At zoom 2, point (9, 4) is cell (4, 2); brush 3 covers cells 4 to 6 and 2 to 4, which are
    // the view pixels from (8, 4), 6 by 6.
    EXPECT_EQ(window->mapView().previewRegion(), QRegion(QRect(8, 4, 6, 6)));
    EXPECT_TRUE(pictureMatchesMap());
    // The outline exists only in the view: the map and the picture are unchanged.
    EXPECT_EQ(window->mapImage, picture);
    // On screen the outline shows, in a tone unlike the open cells under it.
    QCoreApplication::processEvents();
    const QPoint corner = viewSurface()->mapTo(window.get(), QPoint(8, 4));
    const QImage shown =
        window->screen()->grabWindow(window->winId(), corner.x(), corner.y(), 6, 6).toImage();
    // The grab's top-left pixel, with alpha masked off, must not be white, so the outline shows
    // over the open cells.
    EXPECT_NE(shown.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);

    // A move repaints only the outline's old and new squares.
    PaintWatcher watcher(viewSurface());
    move(QPoint(15, 10));  // cell (7, 5)
    QCoreApplication::processEvents();
    EXPECT_EQ(window->mapView().previewRegion(), QRegion(QRect(14, 10, 6, 6)));
    EXPECT_FALSE(watcher.painted.isEmpty());
    // Every repainted pixel must fall in the old square or the new one.
    EXPECT_TRUE(
        watcher.painted.subtracted(QRegion(QRect(8, 4, 6, 6)) + QRect(14, 10, 6, 6)).isEmpty())
        << "painted " << watcher.painted.boundingRect().x() << ","
        << watcher.painted.boundingRect().y() << " " << watcher.painted.boundingRect().width()
        << "x" << watcher.painted.boundingRect().height();

    // Beyond the picture, and once the pointer has left the view, there is none.
    move(QPoint(200, 200));
    // At zoom 2 the 20 by 15 map spans 40 by 30 pixels, so (200, 200) is outside it and shows no
    // outline.
    EXPECT_TRUE(window->mapView().previewRegion().isEmpty());
    move(QPoint(15, 10));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewSurface(), &leave);
    EXPECT_TRUE(window->mapView().previewRegion().isEmpty());

    // A rectangle and a line show the shape being dragged; a fill shows nothing.
    key(Qt::Key_R);
    press(Qt::RightButton, QPoint(3, 3));
    move(QPoint(10, 7));
    // The rectangle's cells run from (1, 1) to (5, 3), which is 10 by 6 pixels from (2, 2).
    EXPECT_EQ(window->mapView().previewRegion(), QRegion(QRect(2, 2, 10, 6)));
    release(Qt::RightButton, QPoint(10, 7));
    key(Qt::Key_L);
    chooseBrushSize("1");
    window->mapDisplay->setFocus();
    press(Qt::RightButton, QPoint(21, 3));
    move(QPoint(21, 11));
    // Brush 1 makes the line one cell wide: column 10, rows 1 to 5, which is pixels 20 to 21
    // across and 2 to 11 down.
    EXPECT_EQ(window->mapView().previewRegion(), QRegion(QRect(20, 2, 2, 10)));
    release(Qt::RightButton, QPoint(21, 11));
    key(Qt::Key_F);
    move(QPoint(30, 20));
    EXPECT_TRUE(window->mapView().previewRegion().isEmpty());
    EXPECT_TRUE(pictureMatchesMap());
}

}  // namespace
}  // namespace tessvale::testing
