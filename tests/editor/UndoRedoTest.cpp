// Undo and redo of whole strokes, with the keys users press, on the real window.

#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>

#include "DropDownBox.h"
#include "EditorFixture.h"

namespace tessvale::testing {
namespace {

// Each test starts on a freshly written 40 by 30 map, with the window active and the map view
// focused, so key clicks sent to mapDisplay reach the undo and redo keys.
class UndoRedoTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        // Types 0, 1 and 5 mixed: painting open or barrier changes some cells' type on save.
        std::vector<std::uint32_t> types;
        // Cell i gets type 1 when i divides by 7, else 5 when it divides by 5, else 0; the 7 test
        // comes first, so i = 35 is type 1 while i = 5 is type 5 and i = 6 is type 0.
        for (int i = 0; i < 40 * 30; ++i) {
            types.push_back(std::uint32_t(i % 7 == 0 ? 1 : i % 5 == 0 ? 5 : 0));
        }
        path = writeMap("map.gat", 40, 30, types);
        openMap(path);
        // Asserted before the focus steps, since focusing a window with no map would leave every
        // later check meaningless.
        ASSERT_TRUE(window->mapLoaded);
        window->activateWindow();
        window->mapDisplay->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Redo has two bindings, Ctrl+Shift+Z and Ctrl+Y, and the tests use both.
    void undo() { QTest::keyClick(window->mapDisplay, Qt::Key_Z, Qt::ControlModifier); }
    void redo() {
        QTest::keyClick(window->mapDisplay, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    void redoWithY() { QTest::keyClick(window->mapDisplay, Qt::Key_Y, Qt::ControlModifier); }

    // A drag with the button held over many moves, from one view point to another.
    void drag(Qt::MouseButton button, QPoint from, QPoint to, int moves = 12) {
        press(button, from);
        // QPoint divided by an int rounds each coordinate, so from (2,3) to (30,20) in 12 moves
        // the first step is (2,3) + (28,17)/12 = (4,4), and the last, with i = moves, lands
        // exactly on to.
        for (int i = 1; i <= moves; ++i) {
            move(from + (to - from) * i / moves);
        }
        release(button, to);
    }

    // Each cell's flags, picture row by picture row.
    std::vector<std::pair<bool, bool>> flags() const {
        // Row-major (blocked, painted) pairs, so comparing two results compares every cell of the
        // map at once.
        std::vector<std::pair<bool, bool>> all;
        for (int r = 0; r < window->map().height; ++r) {
            for (int c = 0; c < window->map().width; ++c) {
                all.emplace_back(cellAt(c, r).blocked, cellAt(c, r).painted);
            }
        }
        return all;
    }

    // Queues the save dialog's answer before triggering Save, then returns the chosen file so the
    // caller can read back its bytes.
    std::string savedBytesPath(const char* name) {
        dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file(name)), 1});
        window->mnSave_->trigger();
        return dir.file(name);
    }

    // The file written in SetUp, kept as the byte-for-byte baseline that saves are compared
    // against.
    std::string path;
};

TEST_F(UndoRedoTest, ADragIsOneStepThatUndoAndRedoPutBackExactly) {
    const auto opened = flags();
    window->BrushSize->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, which is only sent for user picks, so the
    // signal is emitted by hand for the window to act on the new size.
    emit window->BrushSize->activated(2);
    drag(Qt::RightButton, QPoint(2, 3), QPoint(30, 20));
    const auto stroke = flags();
    drag(Qt::LeftButton, QPoint(20, 2), QPoint(22, 25), 20);
    const auto second = flags();
    // Both drags must change the flags, or the undo checks below would pass with nothing undone.
    ASSERT_NE(stroke, opened);
    ASSERT_NE(second, stroke);

    undo();
    EXPECT_EQ(flags(), stroke) << "the second drag, all of it, is one step";
    EXPECT_TRUE(pictureMatchesMap());
    undo();
    EXPECT_EQ(flags(), opened);
    EXPECT_TRUE(pictureMatchesMap());
    undo();
    EXPECT_EQ(flags(), opened) << "nothing more to undo";

    // Ctrl+Shift+Z brings back the first drag, then Ctrl+Y the second, checking that the two
    // bindings share one redo history.
    redo();
    EXPECT_EQ(flags(), stroke);
    redoWithY();
    EXPECT_EQ(flags(), second);
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UndoRedoTest, TheKeysWorkWhileAComboBoxHasTheFocus) {
    drag(Qt::RightButton, QPoint(2, 3), QPoint(12, 3));
    const auto stroke = flags();
    QLineEdit* field = window->ZoomLevel->lineEdit();
    // With the zoom combo's text field focused, the keys must still undo and redo, and the
    // unchanged "1 pix/tile" text shows that the field took no edit from them.
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(flags(), stroke);
    QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(flags(), stroke);
    EXPECT_EQ(window->ZoomLevel->currentText(), "1 pix/tile");
}

TEST_F(UndoRedoTest, AnUndoneStrokeSavesTheFileAsItWas) {
    drag(Qt::LeftButton, QPoint(1, 1), QPoint(39, 29));
    drag(Qt::RightButton, QPoint(1, 28), QPoint(39, 2));
    const std::string painted = savedBytesPath("painted.gat");
    // Painting rewrites some cells' types on save, so the saved bytes differ; after both undos the
    // original types must come back for the file to match exactly.
    EXPECT_NE(ReadBytes(painted), ReadBytes(path));
    undo();
    undo();
    EXPECT_EQ(ReadBytes(savedBytesPath("undone.gat")), ReadBytes(path)) << "types 5 come back";
    redo();
    redo();
    EXPECT_EQ(ReadBytes(savedBytesPath("redone.gat")), ReadBytes(painted));
}

// A save while the button is still held (its release lost behind an error box, say): the
// file holds the drag so far, the rest of the drag is a step of its own, and after each undo
// the window says saved exactly when the file holds what it shows.
TEST_F(UndoRedoTest, ASaveDuringADragSavesWhatIsShownAndTheSavedStateFollowsIt) {
    // Saves the map as it now stands to a scratch file and compares bytes, so the window's saved
    // flag can be checked against real file contents.
    const auto fileHoldsTheMap = [this](const std::string& file) {
        SaveMap(window->map(), dir.file("shown.gat"));
        return ReadBytes(dir.file("shown.gat")) == ReadBytes(file);
    };
    // The button is pressed and moved but not yet released when Save runs.
    press(Qt::RightButton, QPoint(2, 3));
    move(QPoint(12, 3));
    const std::string during = savedBytesPath("during.gat");
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    EXPECT_TRUE(fileHoldsTheMap(during));
    move(QPoint(12, 15));
    release(Qt::RightButton, QPoint(12, 15));
    EXPECT_TRUE(window->document.hasUnsavedChanges());
    EXPECT_FALSE(fileHoldsTheMap(during));

    undo();
    EXPECT_TRUE(fileHoldsTheMap(during)) << "the part after the save was its own step";
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    undo();
    EXPECT_FALSE(fileHoldsTheMap(during));
    EXPECT_TRUE(window->document.hasUnsavedChanges()) << "the file holds the drag's first part";
    EXPECT_TRUE(errors.isEmpty());
}

// The picture is drawn again at the zoom and in the colours in force at the undo.
TEST_F(UndoRedoTest, UndoAfterAZoomAndAColourChangeDrawsTheCurrentPicture) {
    drag(Qt::RightButton, QPoint(3, 3), QPoint(25, 12));
    // Index 2 is zoom 3, as asserted; index 4 later gives zoom 5.
    window->ZoomLevel->setCurrentIndex(2);
    emit window->ZoomLevel->activated(2);
    ASSERT_EQ(window->zoom, 3);
    // The colour answer is queued before BackgroundMouseDown, so both a zoom and a colour change
    // come between the stroke and its undo.
    dialogs->colorAnswers.push_back(QColor(200, 10, 10));
    window->BackgroundMouseDown();
    undo();
    EXPECT_TRUE(pictureMatchesMap());
    window->ZoomLevel->setCurrentIndex(4);
    emit window->ZoomLevel->activated(4);
    redo();
    EXPECT_EQ(window->zoom, 5);
    EXPECT_TRUE(pictureMatchesMap());
}

// A fill among scattered walls changes many short runs a row: undo and redo draw the bounds
// of its step again, and the picture is the map's each time.
TEST_F(UndoRedoTest, UndoAndRedoOfAFillAmongScatteredWallsDrawTheWholePicture) {
    QTest::keyClick(window->mapDisplay, Qt::Key_F);
    // In the view, cell c, r spans zoom pixels per side from point (c * zoom, r * zoom).
    const QPoint cell11(window->zoom, window->zoom);  // cell 1, 1 at any zoom
    press(Qt::RightButton, cell11);
    release(Qt::RightButton, cell11);
    ASSERT_TRUE(pictureMatchesMap());
    std::uint64_t changed = 0;
    // Only Undone changes are counted, and the step is undone and redone through the document
    // first, so count holds the fill's size; more than 600 of the 1200 cells makes it a large,
    // scattered change.
    window->document.addListener([&changed](const CellsChanged& change) {
        if (change.why == CellsChanged::Why::Undone) {
            changed = change.count;
        }
    });
    window->document.undo();
    window->document.redo();
    ASSERT_GT(changed, 600u);
    undo();
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_FALSE(cellAt(1, 1).painted);
    redo();
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_TRUE(cellAt(1, 1).blocked);
}

TEST_F(UndoRedoTest, UndoRepaintsOnlyTheCellsItChanged) {
    window->ZoomLevel->setCurrentIndex(1);
    // Index 1 is zoom 2, so the drag's cells 5..10 and rows 5..7 span view pixels 10..21 by
    // 10..15, which is QRect(10, 10, 12, 6).
    emit window->ZoomLevel->activated(1);
    drag(Qt::RightButton, QPoint(10, 10), QPoint(20, 14));  // cells 5..10, rows 5..7
    // Pending paints from the drag are flushed first, so the watcher records only what the undo
    // repaints.
    QCoreApplication::processEvents();
    PaintWatcher watcher(viewSurface());
    undo();
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.painted.isEmpty());
    EXPECT_TRUE(QRegion(QRect(10, 10, 12, 6)).contains(watcher.painted.boundingRect()))
        << "painted " << watcher.painted.boundingRect().x() << ","
        << watcher.painted.boundingRect().y() << " " << watcher.painted.boundingRect().width()
        << "x" << watcher.painted.boundingRect().height();
}

TEST_F(UndoRedoTest, UndoingBackToTheOpenedMapLeavesNothingUnsaved) {
    drag(Qt::RightButton, QPoint(3, 3), QPoint(9, 9));
    EXPECT_TRUE(window->document.hasUnsavedChanges());
    undo();
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    redo();
    EXPECT_TRUE(window->document.hasUnsavedChanges());
    savedBytesPath("saved.gat");
    EXPECT_FALSE(window->document.hasUnsavedChanges()) << "a save marks the state saved";
    // Undoing from the saved state makes it unsaved again, and redoing returns to it; the saved
    // mark follows the state, not the last action.
    undo();
    EXPECT_TRUE(window->document.hasUnsavedChanges());
    redo();
    EXPECT_FALSE(window->document.hasUnsavedChanges());

    // A save keeps the history; back at the saved state, Exit asks nothing.
    undo();
    redo();
    // Back at the saved state, Exit closes the window with no question queued or asked.
    window->mnExit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs->questions.isEmpty());
}

TEST_F(UndoRedoTest, AnOpenClearsTheHistoryAndAFailedOneKeepsIt) {
    drag(Qt::RightButton, QPoint(3, 3), QPoint(9, 9));
    const auto stroke = flags();
    // Discard answers the save-changes question, letting the open of a missing file go ahead and
    // fail.
    dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
    openMap(dir.file("missing.gat"));
    undo();
    EXPECT_NE(flags(), stroke) << "the failed open kept the stroke to undo";
    redo();
    dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
    // A successful open replaces the history, so the undo after it leaves the freshly opened flags
    // and no unsaved changes.
    openMap(path);
    const auto opened = flags();
    undo();
    EXPECT_EQ(flags(), opened);
    EXPECT_FALSE(window->document.hasUnsavedChanges());
}

TEST_F(UndoRedoTest, TheKeysDoNothingWhileAButtonIsHeldOrTheAboutBoxIsUp) {
    press(Qt::RightButton, QPoint(3, 3));
    move(QPoint(8, 8));
    const auto during = flags();
    // Undo is ignored while the right button is still held mid-drag.
    undo();
    EXPECT_EQ(flags(), during);
    release(Qt::RightButton, QPoint(8, 8));

    QWidget box;
    window->setAboutBox(&box);
    window->mnAboutClick();
    // With the about box up, calling the shortcut handler directly still changes nothing; the
    // window is re-enabled and the box hidden by hand before undo works again.
    window->undoShortcutActivated();
    EXPECT_EQ(flags(), during);
    window->setEnabled(true);
    box.hide();
    undo();
    EXPECT_NE(flags(), during);
}

TEST(UndoRedoBeforeAMap, TheKeysDoNothing) {
    // A bare window with no map and no fixture: the keys must neither load a map nor draw a
    // picture.
    TfInterface window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(window.mapLoaded);
    EXPECT_TRUE(window.mapImage.isNull());
}

}  // namespace
}  // namespace tessvale::testing
