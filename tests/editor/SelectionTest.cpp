// The select and wand tools, the clipboard, moving cells, Shift+fill and the eyedropper on the
// real window, with real pointer and key events; saved files checked byte for byte.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>

#include "CellClipboard.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"
#include "SelectionCommands.h"
#include "tools/ToolBox.h"

namespace tessvale::testing {
namespace {

// A map as picture rows: '.' 0, '#' 1, a digit its type, 'u' 0x100 (upper bytes, lowest 0),
// 'v' 0x105 and 'z' 200 (a lowest byte no tool paints).
std::uint32_t TypeOf(char cell) {
    // Each picture character maps to one type: the named letters by the cases, and any other
    // character by subtracting '0', so '3' gives 3 and '6' gives 6.
    switch (cell) {
        case '.':
            return 0;
        case '#':
            return 1;
        case 'u':
            return 0x100;
        case 'v':
            return 0x105;
        case 'z':
            return 200;
        default:
            return std::uint32_t(cell - '0');
    }
}
// Inverts TypeOf by trying each listed character in turn and taking the first whose type matches,
// so 0x105 gives 'v' and 4 gives '4'. A type none of them gives, such as 7, comes back as '?',
// which then shows up as a mismatch in a picture comparison.
char CharOf(std::uint32_t type) {
    for (const char c : std::string(".#23456uvz")) {
        if (TypeOf(c) == type) {
            return c;
        }
    }
    return '?';
}
// The picture's top row is placed last in the vector: in a 6-row picture, row 0 starts at index 5
// * width and row 5 at index 0. The document then reads row 0 as the picture's top row, which is
// what types() compares against.
std::vector<std::uint32_t> FileTypes(const Picture& picture) {
    const std::size_t height = picture.size(), width = picture[0].size();
    std::vector<std::uint32_t> types(width * height);
    for (std::size_t r = 0; r < height; ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            types[(height - 1 - r) * width + c] = TypeOf(picture[r][c]);
        }
    }
    return types;
}

// What the pointer and the keys do, in order. Points are cells: the view is at zoom 1.
struct Gesture {
    // Which of the other fields are read depends on the kind: a Drag uses from and to, Click and
    // Hover use only from, and Key uses only key.
    enum Kind { Drag, Click, Key, Hover } kind;
    QPoint from, to;
    // Pointer gestures leave key at Key_unknown, because the helpers below never set it for them.
    Qt::KeyboardModifiers modifiers = {};
    Qt::Key key = Qt::Key_unknown;
};
Gesture Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    return {Gesture::Drag, from, to, modifiers};
}
Gesture Click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    return {Gesture::Click, at, at, modifiers};
}
Gesture Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    return {Gesture::Key, {}, {}, modifiers, key};
}
Gesture Hover(QPoint at) {
    return {Gesture::Hover, at, at};
}

class SelectionTest : public EditorTest {
protected:
    // The window is made active and waited for before each test, as the key clicks below go to its
    // widgets; a fatal failure in the base setup ends the test here.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void openTypes(const Picture& picture) {
        // Opening over unsaved changes brings up the save-changes prompt. Queuing Discard lets
        // each case in a loop start again from the file just written, which overwrites map.gat
        // every time.
        if (window->document.hasUnsavedChanges()) {
            dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        }
        openMap(
            writeMap("map.gat", int(picture[0].size()), int(picture.size()), FileTypes(picture)));
        ASSERT_TRUE(window->mapLoaded);
        // Focus goes back to the view so that the tool keys in run() reach it.
        window->mapDisplay->setFocus();
    }

    // Points are view pixels, and these are cells because the view is at zoom 1. A Drag sends one
    // press, a single move to its end and a release there. A Click moves the pointer first, so
    // tools that act where the pointer hovers, such as the wand or a floating paste, see the cell.
    void run(const std::vector<Gesture>& gestures) {
        for (const Gesture& g : gestures) {
            switch (g.kind) {
                case Gesture::Drag:
                    QTest::mousePress(viewSurface(), Qt::LeftButton, g.modifiers, g.from);
                    QTest::mouseMove(viewSurface(), g.to);
                    QTest::mouseRelease(viewSurface(), Qt::LeftButton, g.modifiers, g.to);
                    break;
                case Gesture::Click:
                    QTest::mouseMove(viewSurface(), g.from);
                    QTest::mouseClick(viewSurface(), Qt::LeftButton, g.modifiers, g.from);
                    break;
                case Gesture::Key:
                    QTest::keyClick(window->mapDisplay, g.key, g.modifiers);
                    break;
                case Gesture::Hover:
                    QTest::mouseMove(viewSurface(), g.from);
                    break;
            }
        }
    }

    // Reads the document top row first, one character per cell through CharOf, so the result lines
    // up with the Picture constants.
    Picture types() const {
        Picture rows;
        for (int r = 0; r < window->document.height(); ++r) {
            std::string row;
            for (int c = 0; c < window->document.width(); ++c) {
                row += CharOf(window->document.typeAt(QPoint(c, r)));
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Marks selected cells '*' and all others '.', in the same layout as types().
    Picture selected() const {
        Picture rows;
        const Selection& selection = window->document.selection();
        for (int r = 0; r < window->document.height(); ++r) {
            std::string row;
            for (int c = 0; c < window->document.width(); ++c) {
                row += selection.contains(QPoint(c, r)) ? '*' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Counts undo steps. The tests use it to check that a selection adds none and that each edit
    // adds exactly one.
    std::size_t steps() const { return window->document.history().steps(); }
    // What the screen shows of the view: the window's own pixels, as painted so far.
    QImage onScreen() const {
        // Pending events are handled first so the grab shows what has been painted up to now. The
        // 40 x 40 pixels taken from the view's corner cover a whole 8 x 6 map at zoom 1, and
        // converting both grabs to RGB32 lets them be compared pixel by pixel.
        QApplication::processEvents();
        const QPoint corner = viewSurface()->mapTo(window.get(), QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), corner.x(), corner.y(), 40, 40)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QString panel2() const { return window->statusBar->panelText(2); }

    // Saved to a file of its own: its bytes are those of picture's types with every height
    // as it was read.
    void expectSavedAs(const Picture& picture, const char* name) {
        // Save takes its path from the queued answer, so each call writes a separate file and the
        // expected bytes come from the same Picture run through FileTypes.
        const std::string saved = dir.file(name);
        dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(saved), 1});
        window->mnSave_->trigger();
        EXPECT_EQ(ReadBytes(saved),
                  GatWithTypes(int(picture[0].size()), int(picture.size()), FileTypes(picture)));
    }
};

// The type-2 cells form three groups: (5,1)-(6,1), then (0,3), (1,3) and (0,4), and finally (6,5)
// on its own; the wand cases below depend on this split.
const Picture kRegions = {
    "..##....",  //
    "..##.22.",  //
    "........",  //
    "22......",  //
    "2....##.",  //
    "......2.",  //
};

TEST_F(SelectionTest, RectanglesWandsAndSameTypeCombineByShiftCtrlAndBoth) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                both = Qt::ShiftModifier | Qt::ControlModifier;
    // Rectangle modifiers: Shift gives the union, Ctrl takes the new rectangle away and Ctrl+Shift
    // keeps only the overlap. In the Ctrl+Shift case only (2,2) and (3,2) lie in both rectangles,
    // (1,1)-(3,2) and (2,2)-(5,3).
    const struct {
        const char* what;
        bool typesView;
        std::vector<Gesture> gestures;
        Picture selected;
    } cases[] = {
        {"a rectangle, both corners included",
         false,
         {Key(Qt::Key_S), Drag({3, 2}, {1, 1})},
         {"........", ".***....", ".***....", "........", "........", "........"}},
        {"Shift adds",
         false,
         {Key(Qt::Key_S), Drag({1, 1}, {3, 2}), Drag({5, 3}, {2, 2}, shift)},
         {"........", ".***....", ".*****..", "..****..", "........", "........"}},
        {"Ctrl takes away",
         false,
         {Key(Qt::Key_S), Drag({1, 1}, {3, 2}), Drag({5, 3}, {2, 2}, ctrl)},
         {"........", ".***....", ".*......", "........", "........", "........"}},
        {"Ctrl+Shift keeps both",
         false,
         {Key(Qt::Key_S), Drag({1, 1}, {3, 2}), Drag({5, 3}, {2, 2}, both)},
         {"........", "........", "..**....", "........", "........", "........"}},
        {"the wand: the joined cells of the type",
         true,
         {Key(Qt::Key_W), Click({5, 1})},
         {"........", ".....**.", "........", "........", "........", "........"}},
        {"the wand with Shift adds every cell of the type",
         true,
         {Key(Qt::Key_W), Click({3, 0}), Click({5, 1}, shift)},
         {"..**....", "..**.**.", "........", "**......", "*.......", "......*."}},
        {"the wand with Ctrl takes the region away",
         true,
         {Key(Qt::Key_A, ctrl), Key(Qt::Key_W), Click({0, 4}, ctrl)},
         {"********", "********", "********", "..******", ".*******", "********"}},
        {"the wand with Ctrl+Shift, in the two-colour view: open or barrier",
         false,
         {Key(Qt::Key_S), Drag({7, 0}, {0, 1}), Key(Qt::Key_W), Click({4, 2}, both)},
         {"**..****", "**..****", "........", "........", "........", "........"}},
        {"Shift+W: every cell of the type under the pointer",
         true,
         {Key(Qt::Key_S), Hover({6, 5}), Key(Qt::Key_W, shift)},
         {"........", ".....**.", "........", "**......", "*.......", "......*."}},
        {"Ctrl+A: the whole map", false, {Key(Qt::Key_A, ctrl)}, Picture(6, "********")},
        {"Escape: nothing",
         false,
         {Key(Qt::Key_A, ctrl), Key(Qt::Key_Escape)},
         Picture(6, "........")},
        {"Ctrl+Shift+A: nothing",
         false,
         {Key(Qt::Key_A, ctrl), Key(Qt::Key_A, both)},
         Picture(6, "........")},
    };
    // Each case reopens the map, so it starts with nothing selected and no undo steps. T switches
    // between the two views, so it is pressed only when the current view is not the one the case
    // needs.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        openTypes(kRegions);
        EXPECT_EQ(selected(), Picture(6, "........")) << "a new map: nothing selected";
        if (test.typesView != (window->mapView().cellView() == CellView::Types)) {
            QTest::keyClick(window->mapDisplay, Qt::Key_T);
        }
        run(test.gestures);
        EXPECT_EQ(selected(), test.selected);
        // Selecting changes neither the history nor the saved state.
        EXPECT_EQ(steps(), 0u) << "a selection is no step";
        EXPECT_FALSE(window->document.hasUnsavedChanges());
    }
}

TEST_F(SelectionTest, StatusPanel2ShowsTheSizeWhileARectangleIsDragged) {
    openTypes(kRegions);
    run({Key(Qt::Key_S)});
    // Both corner cells count toward the size: dragging from (1,1) to (4,3) covers columns 1-4 and
    // rows 1-3, which is 4 x 3.
    press(Qt::LeftButton, {1, 1});
    move({4, 3});
    EXPECT_EQ(panel2(), "4 x 3");
    move({7, 5});
    EXPECT_EQ(panel2(), "7 x 5");
    release(Qt::LeftButton, {7, 5});
    EXPECT_EQ(panel2(), "") << "the two-colour view leaves it empty";
    // Moving the selected cells: their size too.
    press(Qt::LeftButton, {3, 3});
    move({4, 4});
    EXPECT_EQ(panel2(), "7 x 5");
    release(Qt::LeftButton, {4, 4});
    EXPECT_EQ(panel2(), "");
}

TEST_F(SelectionTest, EveryToolPaintsOnlySelectedCells) {
    // The selection for every case covers columns 2-5 and rows 1-4, and each tool paints barrier
    // with the right button. In the brush case, the result shows the size-3 brush at (1,2)
    // reaching columns 1-3 and rows 2-4, of which only columns 2-3 are painted.
    const struct {
        const char* what;
        Qt::Key key;
        const char* brush;
        QPoint from, to;
        Picture painted;
    } cases[] = {
        {"brush 3",
         Qt::Key_B,
         "3",
         {1, 2},
         {1, 2},
         {"........", "........", "..##....", "..##....", "..##....", "........"}},
        {"line",
         Qt::Key_L,
         "1",
         {7, 1},
         {1, 1},
         {"........", "..####..", "........", "........", "........", "........"}},
        {"rectangle",
         Qt::Key_R,
         "1",
         {1, 3},
         {6, 5},
         {"........", "........", "........", "..####..", "..####..", "........"}},
        {"fill, kept to the selection",
         Qt::Key_F,
         "1",
         {3, 2},
         {3, 2},
         {"........", "..####..", "..####..", "..####..", "..####..", "........"}},
        {"fill outside the selection", Qt::Key_F, "1", {7, 5}, {7, 5}, Picture(6, "........")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        openTypes(Picture(6, "........"));
        run({Key(Qt::Key_S), Drag({2, 1}, {5, 4}), Key(test.key)});
        // Ctrl+A selects the brush-size text so the typed size replaces it; focus is then given
        // back to the view.
        QTest::keyClick(window->BrushSize->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->BrushSize->lineEdit(), test.brush);
        window->mapDisplay->setFocus();
        press(Qt::RightButton, test.from);
        move(test.to);
        release(Qt::RightButton, test.to);
        EXPECT_EQ(types(), test.painted);
    }
}

const Picture kClipMap = {
    ".5u#....",  //
    ".2.3....",  //
    "........",  //
    ".....u..",  //
    "........",  //
    "........",  //
};

TEST_F(SelectionTest, CopyPasteCutPasteInPlaceAndDeleteAreOneStepEachAndSaveByTheTypeRule) {
    openTypes(kClipMap);
    // The bounds hold (2, 1), which the selection does not: it is not part of the copy.
    run({Key(Qt::Key_S), Drag({1, 0}, {3, 1}), Drag({2, 1}, {2, 1}, Qt::ControlModifier),
         Key(Qt::Key_C, Qt::ControlModifier)});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kCellsMimeType));
    EXPECT_TRUE(data->hasImage());
    EXPECT_EQ(data->text(), "5\t256\t1\n2\t\t3\n");
    EXPECT_EQ(steps(), 0u);

    // Ctrl+V: the copy floats at the pointer until placed; placed cells take the copy's
    // lowest byte and keep their own upper bytes.
    const Picture pasted = {".5u#....", ".2.3....", "........", ".....v.#", ".....2.3", "........"};
    // The paste's top-left cell sits at the pointer. A placed cell takes the copy's lowest byte
    // and keeps its own upper bytes: (5,3) is 'u' (0x100) and receives 5, which makes 0x105 'v';
    // (6,4) falls under the empty field and stays unchanged.
    run({Hover({5, 3}), Key(Qt::Key_V, Qt::ControlModifier), Hover({5, 3})});
    EXPECT_EQ(types(), kClipMap) << "nothing placed before the click";
    run({Click({5, 3})});
    EXPECT_EQ(types(), pasted);
    EXPECT_EQ(steps(), 1u);
    run({Key(Qt::Key_Escape)});
    EXPECT_FALSE(window->mapView().stamping());
    EXPECT_EQ(selected()[0], ".***....") << "Escape dropped the paste, not the selection";

    // Cutting clears only the lowest byte: (1,0) and (3,0) become '.', while 'u' at (2,0) already
    // has a lowest byte of 0 and stays as it is.
    const Picture cut = {"..u.....", "........", "........", ".....v.#", ".....2.3", "........"};
    run({Key(Qt::Key_X, Qt::ControlModifier)});
    EXPECT_EQ(types(), cut);
    EXPECT_EQ(steps(), 2u);
    // Ctrl+Shift+V puts the copy back where it was taken from, so the cut cells return to their
    // pasted state as one step.
    run({Key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier)});
    EXPECT_EQ(types(), pasted) << "in place: the cells copied";
    EXPECT_EQ(steps(), 3u);
    run({Key(Qt::Key_Delete)});
    EXPECT_EQ(types(), cut);
    EXPECT_EQ(steps(), 4u);
    expectSavedAs(cut, "cut.gat");

    // Each one step back and forth; the selection stays as it is.
    const Picture selection = selected();
    // The four undos step back past Delete, the in-place paste, the cut and the first paste, in
    // that order; the redos then replay them forward.
    for (const Picture& before : {pasted, cut, pasted, kClipMap}) {
        run({Key(Qt::Key_Z, Qt::ControlModifier)});
        EXPECT_EQ(types(), before);
        EXPECT_EQ(selected(), selection);
    }
    for (const Picture& after : {pasted, cut, pasted, cut}) {
        run({Key(Qt::Key_Y, Qt::ControlModifier)});
        EXPECT_EQ(types(), after);
    }
    expectSavedAs(cut, "redone.gat");
}

const Picture kMoveMap = {
    "........",  //
    ".53.....",  //
    ".#2.....",  //
    "........",  //
    "........",  //
    "........",  //
};

TEST_F(SelectionTest, DraggingInsideTheSelectionMovesItsCellsAltCopiesAndArrowsStep) {
    // Dragging from (1,1) to (4,3) moves by (3,2), so the 2 x 2 block at columns 1-2, rows 1-2
    // lands at columns 4-5, rows 3-4. A plain move leaves '.' behind, while Alt leaves the
    // originals in place.
    const Picture moved = {"........", "........", "........", "....53..", "....#2..", "........"};
    const Picture copied = {"........", ".53.....", ".#2.....", "....53..", "....#2..", "........"};
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Alt" : "plain");
        openTypes(kMoveMap);
        run({Key(Qt::Key_S), Drag({1, 1}, {2, 2})});
        QTest::mousePress(viewSurface(), Qt::LeftButton, alt ? Qt::AltModifier : Qt::NoModifier,
                          {1, 1});
        QTest::mouseMove(viewSurface(), {3, 2});
        EXPECT_EQ(types(), kMoveMap) << "the cells float until the release";
        QTest::mouseMove(viewSurface(), {4, 3});
        QTest::mouseRelease(viewSurface(), Qt::LeftButton, {}, {4, 3});
        EXPECT_EQ(types(), alt ? copied : moved);
        EXPECT_EQ(selected()[3], "....**..") << "the selection goes with its cells";
        EXPECT_EQ(steps(), 1u);
        run({Key(Qt::Key_Z, Qt::ControlModifier)});
        EXPECT_EQ(types(), kMoveMap);
        run({Key(Qt::Key_Y, Qt::ControlModifier)});
        EXPECT_EQ(types(), alt ? copied : moved);
    }
    // The file saved here is the state left by the last pass, the Alt one.
    expectSavedAs(copied, "copied.gat");

    openTypes(kMoveMap);
    // Each arrow moves the selected cells one cell and adds one step: Right then Down takes the
    // block from columns 1-2, rows 1-2 to columns 2-3, rows 2-3.
    run({Key(Qt::Key_S), Drag({1, 1}, {2, 2}), Key(Qt::Key_Right), Key(Qt::Key_Down)});
    EXPECT_EQ(types(),
              (Picture{"........", "........", "..53....", "..#2....", "........", "........"}));
    EXPECT_EQ(steps(), 2u) << "a step a key";
    // Ten to the left: off the map, so the cells go.
    run({Key(Qt::Key_Left, Qt::ShiftModifier)});
    EXPECT_EQ(types(), Picture(6, "........"));
    EXPECT_EQ(selected(), Picture(6, "........"));
    EXPECT_EQ(steps(), 3u);
    // With another tool the arrows are the view's again.
    run({Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_B), Key(Qt::Key_Right)});
    EXPECT_EQ(steps(), 3u);
}

TEST_F(SelectionTest, CellsPasteIntoASecondWindowAndFromTabSeparatedTextAndBadTextSaysSo) {
    openTypes(kClipMap);
    run({Key(Qt::Key_S), Drag({1, 0}, {3, 1}), Key(Qt::Key_C, Qt::ControlModifier)});

    // The second window has its own scripted dialogs. Discard answers the unsaved-changes prompt
    // that closing it may raise once the paste has changed its map.
    TfInterface second;
    auto scripted = std::make_unique<ScriptedDialogs>();
    scripted->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
    second.setDialogs(std::move(scripted));
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.fileCommands().loadFile(writeMap("second.gat", 5, 3));
    ASSERT_TRUE(second.mapLoaded);
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    QWidget* surface = second.mapDisplay->viewport();
    QTest::mouseMove(surface, {2, 1});
    QTest::keyClick(second.mapDisplay, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(surface, Qt::LeftButton, {}, {2, 1});
    std::string row1, row2;
    for (int c = 0; c < 5; ++c) {
        row1 += CharOf(second.document.typeAt(QPoint(c, 1)));
        row2 += CharOf(second.document.typeAt(QPoint(c, 2)));
    }
    // The copy includes (2,1), which here is selected and holds '.', so (3,1) gets lowest byte 0
    // from the 256 and (3,2) gets 0 as well.
    EXPECT_EQ(row1, "..5.#");
    EXPECT_EQ(row2, "..2.3");
    second.close();

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    openTypes(Picture(6, "........"));
    // The lines end in CRLF, and the empty middle field leaves (5,2) unchanged, so row 2 reads 3,
    // unchanged, 5 from column 4 on.
    QGuiApplication::clipboard()->setText("3\t\t5\r\n1\t2\r\n");
    run({Hover({4, 2}), Key(Qt::Key_V, Qt::ControlModifier), Click({4, 2})});
    EXPECT_EQ(types(),
              (Picture{"........", "........", "....3.5.", "....#2..", "........", "........"}));
    run({Key(Qt::Key_Escape)});

    // The samples are text that is not a number, a negative number, a fraction, a number larger
    // than any std::uint32_t, and separators with no fields. None of them may start a floating
    // paste, and a click afterwards must add no step.
    for (const char* bad : {"hello", "1\t-2", "3.5", "99999999999", "\t\n"}) {
        SCOPED_TRACE(bad);
        const std::size_t before = steps();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(bad));
        run({Key(Qt::Key_V, Qt::ControlModifier)});
        EXPECT_TRUE(window->statusBar->currentMessage().contains("not a grid of cell types"));
        EXPECT_FALSE(window->mapView().stamping());
        run({Key(Qt::Key_S), Click({1, 1})});
        EXPECT_EQ(steps(), before) << "nothing painted";
    }
}

TEST_F(SelectionTest, ShiftFillReplacesTheTypeEverywhereOrInTheSelection) {
    const Picture map = {"5..5....", "..#.....", "55#..5..", "..#.....", "3.......", "....5..5"};
    openTypes(map);
    // An Alt-click with the fill tool acts as the eyedropper and picks the 3 at (0,4).
    run({Key(Qt::Key_T), Key(Qt::Key_F), Click({0, 4}, Qt::AltModifier)});
    ASSERT_EQ(window->paintType, 3) << "picked with the eyedropper";
    // A Shift-click replaces every 5 on the map with the paint type, joined or not, as a single
    // step.
    run({Click({5, 2}, Qt::ShiftModifier)});
    EXPECT_EQ(types(),
              (Picture{"3..3....", "..#.....", "33#..3..", "..#.....", "3.......", "....3..3"}));
    EXPECT_EQ(steps(), 1u);
    // The cell under this click already holds the paint type 3, so nothing changes and no step is
    // added.
    run({Click({0, 4}, Qt::ShiftModifier)});
    EXPECT_EQ(steps(), 1u) << "nothing would change";

    openTypes(map);
    // The selection: columns 0 to 4 of rows 0 to 2.
    run({Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_S),
         Drag({7, 5}, {0, 3}, Qt::ControlModifier), Drag({7, 0}, {5, 2}, Qt::ControlModifier),
         Key(Qt::Key_F), Click({3, 0}, Qt::ShiftModifier)});
    EXPECT_EQ(types(),
              (Picture{"3..3....", "..#.....", "33#..5..", "..#.....", "3.......", "....5..5"}));
}

TEST_F(SelectionTest, TheEyedropperPicksPaintableTypesInTheTypesViewOnly) {
    const Picture map = {".4.6....", ".#.z....", "........", "........", "........", "........"};
    openTypes(map);
    run({Key(Qt::Key_T), Key(Qt::Key_B), Click({1, 0}, Qt::AltModifier)});
    EXPECT_EQ(window->paintType, 4);
    EXPECT_EQ(window->PaintType->toolTip(), "Paint type: 4 walkable");
    run({Hover({3, 0}), Key(Qt::Key_I)});
    EXPECT_EQ(window->paintType, 6);
    for (const auto& [cell, type] :
         {std::pair{QPoint(1, 1), "Type 1 "}, {QPoint(3, 1), "Type 200 "}}) {
        run({Click(cell, Qt::AltModifier)});
        EXPECT_TRUE(window->statusBar->currentMessage().startsWith(type))
            << window->statusBar->currentMessage().toStdString();
        EXPECT_EQ(window->paintType, 6);
    }
    run({Key(Qt::Key_L), Hover({1, 0}), Key(Qt::Key_I)});
    EXPECT_EQ(window->paintType, 4) << "any painting tool";
    EXPECT_EQ(types(), map) << "picking paints nothing";

    run({Key(Qt::Key_T), Click({3, 0}, Qt::AltModifier), Hover({3, 0}), Key(Qt::Key_I)});
    EXPECT_EQ(window->paintType, 4) << "the two-colour view: nothing";
    EXPECT_EQ(types(), map);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(SelectionTest, TheSelectionAndAFloatingPasteAreNeverInThePictureOrTheFile) {
    openTypes(kClipMap);
    const QImage before = window->mapImage.copy();
    // Each export goes to a separate file, and its bytes are returned so that exports made with
    // and without a selection can be compared directly.
    const auto exportAs = [this](const char* name) {
        dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file(name)), 1});
        window->mnExportAsImage->trigger();
        return ReadBytes(dir.file(name));
    };
    const std::vector<unsigned char> plain = exportAs("plain.bmp");
    ASSERT_FALSE(plain.empty());
    // Ctrl+A selects everything and leaves a paste floating at (5,3). Neither may reach mapImage,
    // the rendered picture or the export, although both appear in a grab of the view.
    run({Key(Qt::Key_S), Drag({1, 0}, {3, 1}), Key(Qt::Key_C, Qt::ControlModifier),
         Key(Qt::Key_A, Qt::ControlModifier), Hover({5, 3}), Key(Qt::Key_V, Qt::ControlModifier),
         Hover({5, 3})});
    EXPECT_EQ(window->mapImage, before);
    EXPECT_EQ(window->mapImage, window->mapView().renderPicture());
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    // On screen, both show over the picture.
    const QImage shown = viewSurface()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(shown.pixel(2, 2), before.pixel(2, 2)) << "the tint";
    // The floating copy starts at (5,3) and is three cells wide, so its right edge falls on (7,3).
    EXPECT_NE(shown.pixel(7, 3), before.pixel(7, 3)) << "the floating cells' frame";
    EXPECT_EQ(exportAs("selected.bmp"), plain);

    // A paste that slides over the view shows as a full repaint would show it.
    run({Key(Qt::Key_Escape), Key(Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier),
         Key(Qt::Key_V, Qt::ControlModifier)});
    for (const QPoint at :
         {QPoint(2, 2), QPoint(3, 2), QPoint(3, 4), QPoint(1, 1), QPoint(6, 5), QPoint(4, 3)}) {
        run({Hover(at)});
        const QImage slid = onScreen();
        viewSurface()->repaint();
        EXPECT_TRUE(slid == onScreen()) << at.x() << "," << at.y();
    }
    expectSavedAs(kClipMap, "unchanged.gat");
}

TEST(CellClipboardTest, OurOwnFormRoundTripsAndDamagedBytesAreRefused) {
    // Cells are held as full 32-bit types, so a value with upper bytes set has to survive the
    // round trip as well.
    CellClip cells(3, 2);
    cells.set(0, 0, 0xC2200005u);
    cells.set(2, 1, 1);
    const QByteArray bytes = CellsAsBytes(cells);
    // Eight leading bytes plus five bytes for each of the 3 x 2 cells give 38 bytes.
    ASSERT_EQ(bytes.size(), 8 + 6 * 5);
    EXPECT_EQ(CellsFromBytes(bytes).cells, cells);
    // The damaged forms include one byte too few, one too many, empty input, two altered 8-byte
    // leading parts, and the first byte after those eight replaced. Each must come back with no
    // cells and a problem message.
    for (const QByteArray& bad :
         {bytes.left(bytes.size() - 1), bytes + QByteArray(1, '\0'), QByteArray(),
          QByteArray::fromHex("ffffffffffffffff"), QByteArray::fromHex("0000000001000000"),
          QByteArray(bytes).replace(8, 1, "\x02")}) {
        const PastedCells pasted = CellsFromBytes(bad);
        EXPECT_FALSE(pasted.cells) << bad.toHex().toStdString();
        EXPECT_FALSE(pasted.problem.isEmpty());
    }
}

// Text from another program is counted before it is split: a line of 2^26 tabs would be
// millions of fields, and is refused as a grid too large without making them.
TEST(CellClipboardTest, TextOfTooManyFieldsIsRefusedBeforeItIsSplit) {
    // There are 2^26 tabs, that is 67,108,864 of them, before a single 1, so one line holds
    // 67,108,865 fields.
    const QString tabs = QString(qsizetype(1) << 26, QLatin1Char('\t')) + QStringLiteral("1");
    const PastedCells pasted = CellsFromText(tabs);
    EXPECT_FALSE(pasted.cells);
    EXPECT_FALSE(pasted.problem.isEmpty());
    // Blank lines after a grid are no rows of it.
    const PastedCells small = CellsFromText(QStringLiteral("1\t2\n3\n\n\n   \n"));
    ASSERT_TRUE(small.cells);
    EXPECT_EQ(small.cells->width(), 2);
    EXPECT_EQ(small.cells->height(), 2);
}

}  // namespace
}  // namespace tessvale::testing
