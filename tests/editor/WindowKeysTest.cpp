// The window's keys and the view as users of desktop editors expect them: quick save, the
// file dialogs where the map is, the question before a file is replaced, zoom that keeps the
// place, Ctrl+wheel, middle-button panning and the brush keys. Real keys on the real window.

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <filesystem>

#include "DialogAnswers.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"

namespace tessvale::testing {
namespace {

class WindowKeysTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->setClientSize(600, 500);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : window->mapDisplay, k, modifiers);
    }

    // A map of all open cells in the test's folder, opened as File, Open does.
    std::string openFresh(const std::string& name, int width, int height) {
        const std::string path = writeMap(name, width, height);
        openMap(path);
        window->mapDisplay->setFocus();
        return path;
    }

    // One brush press that makes the cell at picture (column, row) a barrier, at zoom 1.
    void paintBarrier(int column, int row) {
        const QPoint p(column, row);
        window->PaintCells(p, window->barrierColor, window->document);
    }

    // The file's expected bytes: types row by row from the file's first, so picture row r is
    // file row height - 1 - r.
    static std::vector<unsigned char> BytesWithBarriers(int width, int height,
                                                        std::vector<QPoint> pictureCells) {
        std::vector<std::uint32_t> types(std::size_t(width) * std::size_t(height), 0);
        for (QPoint cell : pictureCells) {
            types[std::size_t((height - 1 - cell.y()) * width + cell.x())] = 1;
        }
        return GatWithTypes(width, height, types);
    }

    void chooseZoom(int index) {
        window->ZoomLevel->setCurrentIndex(index);
        emit window->ZoomLevel->activated(index);
    }

    QPoint viewCentre() const { return window->mapDisplay->viewport()->rect().center(); }
    QPoint cellUnder(QPoint viewPoint) const {
        const QPoint p = window->mapDisplay->viewToImage(viewPoint);
        return {p.x() / window->zoom, p.y() / window->zoom};
    }
    QPoint scroll() const {
        return {window->mapDisplay->horizontalScrollBar()->value(),
                window->mapDisplay->verticalScrollBar()->value()};
    }
    void setScroll(QPoint to) {
        window->mapDisplay->horizontalScrollBar()->setValue(to.x());
        window->mapDisplay->verticalScrollBar()->setValue(to.y());
        ASSERT_EQ(scroll(), to);
    }

    void wheel(QPoint viewPoint, int angle, Qt::KeyboardModifiers modifiers) {
        QWidget* surface = viewSurface();
        QWheelEvent event(QPointF(viewPoint), QPointF(surface->mapToGlobal(viewPoint)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &event);
    }

    QString path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
    QString folder() const { return QString::fromStdString(dir.path().string()); }
};

// A save must leave the map's file holding exactly the painted barriers. It must not touch either
// scripted dialog or leave another file in the folder.
TEST_F(WindowKeysTest, CtrlSAfterAnOpenWritesTheMapsOwnFileWithNoDialog) {
    const std::string file = openFresh("a.gat", 4, 3);
    paintBarrier(1, 0);
    paintBarrier(3, 2);
    ASSERT_TRUE(window->document.hasUnsavedChanges());
    key(Qt::Key_S);
    // At zoom 1, picture cell (1, 0) is file row 3 - 1 - 0 = 2. It lands at index 2 * 4 + 1 = 9 of
    // the expected types.
    EXPECT_EQ(ReadBytes(file), BytesWithBarriers(4, 3, {{1, 0}, {3, 2}}));
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(dialogs->messages.isEmpty());
    // Checks that no temporary or backup file is left beside the map.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.gat"}) << "nothing left behind";

    // A save that fails goes to the error box, as for Save..., and the edits stay unsaved.
    paintBarrier(0, 0);
    // Putting a directory where the file was makes the next write fail without removing the path.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    key(Qt::Key_S);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(window->document.hasUnsavedChanges());
}

// Save... under a new name: the window follows the file, its name everywhere and Ctrl+S.
TEST_F(WindowKeysTest, AfterSavingUnderANewNameTheMapIsThatFile) {
    // Save... must suggest the map's current folder and name. Once a new name is chosen, Ctrl+S,
    // the status bar and the unsaved-changes question all use that name.
    const std::string first = openFresh("first.gat", 4, 3);
    const auto firstBytes = ReadBytes(first);
    paintBarrier(0, 0);
    // Queues the answer that the scripted save dialog returns, so Ctrl+Shift+S needs no real
    // dialog.
    dialogs->saveAnswers.push_back(FileChoice{path("second.gat"), 1});
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].folder, folder());
    EXPECT_EQ(dialogs->saveRequests[0].fileName, "first.gat");
    EXPECT_EQ(window->statusBar->panelText(0), "second.gat | 4 x 3");
    EXPECT_EQ(window->map().name, "second.gat");

    paintBarrier(2, 1);
    key(Qt::Key_S);
    EXPECT_EQ(dialogs->saveRequests.size(), 1u) << "no dialog";
    EXPECT_EQ(ReadBytes(dir.file("second.gat")), BytesWithBarriers(4, 3, {{0, 0}, {2, 1}}));
    // The earlier file keeps the bytes it had when it was opened.
    EXPECT_EQ(ReadBytes(first), firstBytes) << "the first file is not the map's any more";

    paintBarrier(3, 2);
    // Cancel at the unsaved-changes question must stop Ctrl+O before any open dialog appears.
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
    key(Qt::Key_O);
    EXPECT_EQ(dialogs->questions,
              QStringList{"The map second.gat has unsaved changes. Save them first?"});
    EXPECT_EQ(dialogs->openRequests.size(), 1u) << "only the first open, cancelled at the question";

    // The next Save... starts at the new file.
    dialogs->saveAnswers.push_back(std::nullopt);
    window->mnSave_->trigger();
    EXPECT_EQ(dialogs->saveRequests.back().fileName, "second.gat");
    EXPECT_TRUE(errors.isEmpty());
}

// The open dialog's start folder follows the last map opened or saved, and a second window object
// starts there too.
TEST_F(WindowKeysTest, OpenStartsInTheFolderOfTheLastMapOpenedOrSaved) {
    std::filesystem::create_directory(dir.path() / "saved");
    dialogs->openAnswers.push_back(std::nullopt);
    key(Qt::Key_O);
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    // With no map opened or saved yet, the dialog starts at the process's working directory.
    EXPECT_EQ(dialogs->openRequests[0].folder, QDir::currentPath()) << "the first time";
    EXPECT_EQ(dialogs->openRequests[0].title, "Tessvale - Open RO .gat file...");

    openFresh("a.gat", 2, 2);
    dialogs->openAnswers.push_back(std::nullopt);
    key(Qt::Key_O);
    EXPECT_EQ(dialogs->openRequests.back().folder, folder());

    dialogs->saveAnswers.push_back(FileChoice{path("saved/b.gat"), 1});
    window->mnSave_->trigger();
    dialogs->openAnswers.push_back(std::nullopt);
    key(Qt::Key_O);
    // The save into the subfolder moves the next open's start folder there.
    EXPECT_EQ(dialogs->openRequests.back().folder, folder() + "/saved");

    // The next run remembers it.
    TfInterface nextRun;
    auto answers = std::make_unique<ScriptedDialogs>();
    // Keeps a raw pointer before the unique_ptr is moved into the window, so the requests can be
    // read afterwards.
    ScriptedDialogs* nextDialogs = answers.get();
    nextRun.setDialogs(std::move(answers));
    nextDialogs->openAnswers.push_back(std::nullopt);
    nextRun.mnOpen_->trigger();
    ASSERT_EQ(nextDialogs->openRequests.size(), 1u);
    EXPECT_EQ(nextDialogs->openRequests[0].folder, folder() + "/saved");
}

// Ctrl+E, Ctrl+Shift+S and Ctrl+Q each reach their menu item. The export dialog suggests the map's
// name with .bmp in the map's folder.
TEST_F(WindowKeysTest, TheKeysRunTheirMenuItems) {
    openFresh("a.gat", 3, 3);
    dialogs->saveAnswers.push_back(std::nullopt);
    key(Qt::Key_E);
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].title, "Tessvale - Export to image...");
    EXPECT_EQ(dialogs->saveRequests[0].folder, folder());
    EXPECT_EQ(dialogs->saveRequests[0].fileName, "a.bmp");

    dialogs->saveAnswers.push_back(std::nullopt);
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs->saveRequests.size(), 2u);
    EXPECT_EQ(dialogs->saveRequests[1].title, "Tessvale - Save RO .gat file...");
    EXPECT_EQ(dialogs->messages, QStringList{"The file was not exported successfully."});

    // Ctrl+Q runs Exit, which hides the window because no map edits are pending.
    key(Qt::Key_Q);
    EXPECT_FALSE(window->isVisible());
}

// No key acts where its item (or its combo box) is disabled, while the About box is up or
// while a combo box's edit field has the focus. An unexpected dialog fails the test.
TEST_F(WindowKeysTest, EachKeyDoesNothingWhereItsItemIsDisabled) {
    // Every key the window handles, with the modifiers it expects. The brackets take none.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } allKeys[] = {
        {Qt::Key_S, Qt::ControlModifier},      {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_O, Qt::ControlModifier},      {Qt::Key_E, Qt::ControlModifier},
        {Qt::Key_Q, Qt::ControlModifier},      {Qt::Key_Plus, Qt::ControlModifier},
        {Qt::Key_Minus, Qt::ControlModifier},  {Qt::Key_0, Qt::ControlModifier},
        {Qt::Key_BracketLeft, Qt::NoModifier}, {Qt::Key_BracketRight, Qt::NoModifier},
    };
    // Presses each key in turn under a trace naming the phase and the key, so a failure says which
    // one acted. It then checks that no open or save dialog was asked for and the window is still
    // visible, which Ctrl+Q would break.
    auto pressAll = [&](const char* when, auto&& pressOne) {
        SCOPED_TRACE(when);
        for (const auto& k : allKeys) {
            SCOPED_TRACE(::testing::Message() << "key " << k.key << " " << k.modifiers);
            pressOne(k.key, k.modifiers);
        }
        EXPECT_TRUE(dialogs->openRequests.empty());
        EXPECT_TRUE(dialogs->saveRequests.empty());
        EXPECT_TRUE(window->isVisible());
    };

    // Before a map: only Open and Exit are enabled; here they are disabled too.
    window->mnOpen_->setEnabled(false);
    window->mnExit->setEnabled(false);
    pressAll("no map", [&](Qt::Key k, Qt::KeyboardModifiers m) { key(k, m); });
    // Zoom stays 0 until a map is loaded, so any zoom key that acted would show here.
    EXPECT_EQ(window->zoom, 0);
    window->mnOpen_->setEnabled(true);
    window->mnExit->setEnabled(true);

    const std::string file = openFresh("a.gat", 600, 400);
    // The open done by openFresh is forgotten, so pressAll's empty-request check covers only what
    // the keys do.
    dialogs->openRequests.clear();
    // Zoom index 1 gives zoom 2, and brush index 3 gives size 4. Those are the values unchanged()
    // expects after every phase.
    chooseZoom(1);
    window->BrushSize->setCurrentIndex(3);
    emit window->BrushSize->activated(3);
    // An unsaved edit, so a Ctrl+S that got through would change the file's bytes against the copy
    // taken next.
    paintBarrier(0, 0);
    const auto bytes = ReadBytes(file);
    auto unchanged = [&] {
        EXPECT_EQ(window->zoom, 2);
        EXPECT_EQ(window->brushSize, 4);
        EXPECT_EQ(ReadBytes(file), bytes);
    };

    for (QAction* item :
         {window->mnSave_, window->mnOpen_, window->mnExportAsImage, window->mnExit}) {
        item->setEnabled(false);
    }
    window->ZoomLevel->setEnabled(false);
    window->BrushSize->setEnabled(false);
    // Focus goes back to the map display so the keys arrive the way a user's would while the items
    // are disabled.
    window->mapDisplay->setFocus();
    pressAll("items disabled", [&](Qt::Key k, Qt::KeyboardModifiers m) { key(k, m); });
    unchanged();
    // The map controls come back on, and Open and Exit are re-enabled explicitly, before the
    // combo-box phase.
    window->EnableMapControls();
    window->mnOpen_->setEnabled(true);
    window->mnExit->setEnabled(true);

    // The keys are typed into each combo box's edit field while it has the focus, and must act
    // neither as shortcuts nor as edits to the zoom or brush.
    for (DropDownBox* box : {window->ZoomLevel, window->BrushSize}) {
        QLineEdit* field = box->lineEdit();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        pressAll(qPrintable(box->objectName()),
                 [&](Qt::Key k, Qt::KeyboardModifiers m) { QTest::keyClick(field, k, m); });
        unchanged();
    }

    // A plain widget is given to the window as its About box. Showing it must disable the window,
    // which the next assert checks, so no shortcut fires.
    QWidget about;
    window->setAboutBox(&about);
    window->mnAboutClick();
    ASSERT_FALSE(window->isEnabled());
    pressAll("About box up", [&](Qt::Key k, Qt::KeyboardModifiers m) {
        QTest::keyClick(window->mapDisplay, k, m);
    });
    unchanged();
    // The About widget is never closed here, so the window is enabled again by hand.
    window->setEnabled(true);
    EXPECT_TRUE(errors.isEmpty());
}

// The real Save dialog starts at the map's own file; the real question guards every other
// file that exists: No goes back to the dialog, Yes replaces the file.
TEST_F(WindowKeysTest, TheRealSaveDialogAndTheReplaceQuestion) {
    // Drives the real QFileDialog and QMessageBox by mouse. Saving over another existing file must
    // ask first: No returns to the dialog and Yes writes there.
    const std::string own = openFresh("own.gat", 3, 2);
    const std::string other = dir.file("other.gat");
    WriteBytes(other, {1, 2, 3});
    paintBarrier(1, 1);
    // From here the window uses the real Qt dialogs.
    window->setDialogs(std::make_unique<QtDialogs>());
    // The fixture's pointer to the scripted dialogs is cleared because the window no longer uses
    // them.
    dialogs = nullptr;

    // One record per dialog shown. File dialogs fill folder and name, and message boxes fill
    // question, title and button count.
    struct Seen {
        QString folder, name, question, title;
        int buttons = 0;
    };
    std::vector<Seen> seen;
    // Reads the folder and the name field of Qt's own file dialog, found by its child's object
    // name. The name is recorded empty if the field is not found.
    auto noteDialog = [&seen](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        EXPECT_NE(name, nullptr) << "the dialog's name field";
        seen.push_back(
            {dialog->directory().absolutePath(), name ? name->text() : QString(), {}, {}, 0});
        return name;
    };
    // The user clicks the file in the dialog's list, then Save.
    auto clickAndSave = [](QFileDialog* dialog, const QString& fileName) {
        auto* list = dialog->findChild<QListView*>("listView");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_TRUE(list != nullptr && buttons != nullptr) << "the dialog's parts";
        QModelIndex item;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QAbstractItemModel* files = list->model();
            for (int row = 0; row < files->rowCount(list->rootIndex()); ++row) {
                const QModelIndex at = files->index(row, 0, list->rootIndex());
                if (at.data().toString() == fileName) {
                    item = at;
                    return true;
                }
            }
            return false;
        })) << "the folder's files are listed";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000))
            << "the dialog did not take the file";
    };
    // Builds a handler that records the question, title and button count. It requires Yes and No
    // buttons and clicks the given answer.
    auto answerQuestion = [&seen](QMessageBox::StandardButton answer) {
        return [&seen, answer](QMessageBox* box) {
            seen.push_back({{}, {}, box->text(), box->windowTitle(), int(box->buttons().size())});
            ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
            ASSERT_NE(box->button(QMessageBox::No), nullptr);
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        };
    };
    // Each handler arms the handler for the dialog its own click brings up before clicking. The
    // chain therefore runs: file dialog picks other.gat, question answered No, file dialog again,
    // question answered Yes.
    AnswerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        QLineEdit* name = noteDialog(dialog);
        ASSERT_NE(name, nullptr);
        AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
            AnswerNextDialog<QFileDialog>([&](QFileDialog* again) {
                QLineEdit* sameName = noteDialog(again);
                ASSERT_NE(sameName, nullptr);
                AnswerNextDialog<QMessageBox>(answerQuestion(QMessageBox::Yes));
                clickAndSave(again, sameName->text());
            });
            answerQuestion(QMessageBox::No)(box);
        });
        clickAndSave(dialog, "other.gat");
    });
    // The whole chain of four dialogs runs inside this call.
    window->mnSave_->trigger();

    const QString question = "other.gat already exists. Do you want to replace it?";
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].folder, folder()) << "the map's folder";
    EXPECT_EQ(seen[0].name, "own.gat") << "the map's file name";
    EXPECT_EQ(seen[1].question, question);
    EXPECT_EQ(seen[1].title, "Tessvale");
    EXPECT_EQ(seen[1].buttons, 2);
    // After No, the dialog reopens in the same folder with the name the user had chosen.
    EXPECT_EQ(seen[2].folder, folder()) << "No goes back to the dialog";
    EXPECT_EQ(seen[2].name, "other.gat");
    EXPECT_EQ(seen[3].question, question);
    EXPECT_EQ(ReadBytes(other), BytesWithBarriers(3, 2, {{1, 1}}));
    // An empty cell list means all cells open, as the map was before the barrier was painted.
    EXPECT_EQ(ReadBytes(own), BytesWithBarriers(3, 2, {})) << "the old file stays as it was";
    EXPECT_EQ(window->statusBar->panelText(0), "other.gat | 3 x 2");
    EXPECT_TRUE(errors.isEmpty());
}

// The scripted dialogs fail the test on a question nobody expected.
TEST_F(WindowKeysTest, SavingOverTheMapsOwnFileAsksNothingAndNoKeepsTheFile) {
    // Choosing the map's own file asks no replace question. Choosing another existing file asks,
    // and No followed by a cancelled dialog writes nothing and keeps the map's name.
    const std::string own = openFresh("own.gat", 3, 2);
    paintBarrier(0, 0);
    dialogs->saveAnswers.push_back(FileChoice{path("own.gat"), 1});
    window->mnSave_->trigger();
    EXPECT_TRUE(dialogs->replaceQuestions.isEmpty());
    EXPECT_EQ(ReadBytes(own), BytesWithBarriers(3, 2, {{0, 0}}));

    // No, then a cancelled dialog: nothing is written.
    const std::string other = dir.file("other.gat");
    WriteBytes(other, {9});
    // The first answer picks other.gat. After No the dialog reopens and the second answer cancels
    // it.
    dialogs->saveAnswers = {FileChoice{path("other.gat"), 1}, std::nullopt};
    dialogs->replaceAnswers = {false};
    window->mnSave_->trigger();
    EXPECT_EQ(dialogs->replaceQuestions,
              QStringList{"other.gat already exists. Do you want to replace it?"});
    EXPECT_EQ(dialogs->saveRequests.back().fileName, "other.gat") << "back in the dialog";
    EXPECT_EQ(ReadBytes(other), std::vector<unsigned char>{9});
    EXPECT_EQ(window->map().name, "own.gat");

    // The export asks about every file that is there, No keeps it.
    dialogs->saveAnswers = {FileChoice{path("other.gat"), 1}, std::nullopt};
    dialogs->replaceAnswers = {false};
    key(Qt::Key_E);
    // One question from the Save... above and one from this export. The list is not cleared
    // between them.
    EXPECT_EQ(dialogs->replaceQuestions.size(), 2);
    EXPECT_EQ(ReadBytes(other), std::vector<unsigned char>{9});
    EXPECT_TRUE(errors.isEmpty());
}

// Scroll, zoom, zoom again: the cell at the centre of the view stays at the centre, by the
// combo box and by the keys alike, and the combo box shows the zoom.
TEST_F(WindowKeysTest, ZoomKeepsTheCellAtTheCentreAcrossSteps) {
    // Zoom steps must keep the centre cell at the centre whether they come from the combo box or
    // the keys. Zoom is clamped to 1..5, and Ctrl+0 resets to 1.
    openFresh("wide.gat", 600, 400);
    chooseZoom(1);
    setScroll({300, 150});
    const QPoint centre = cellUnder(viewCentre());

    // Combo index 3 is zoom 4, as with index 1 giving 2 above.
    chooseZoom(3);
    EXPECT_EQ(window->zoom, 4);
    EXPECT_EQ(cellUnder(viewCentre()), centre);

    key(Qt::Key_Minus);
    EXPECT_EQ(window->zoom, 3);
    EXPECT_EQ(window->ZoomLevel->currentText(), "3 pix/tile");
    EXPECT_EQ(cellUnder(viewCentre()), centre);

    // Moves the view so the next steps keep a different cell at the centre.
    setScroll(scroll() + QPoint(90, -60));
    const QPoint moved = cellUnder(viewCentre());
    // Two Ctrl+Plus steps go from 3 to 4 to 5.
    key(Qt::Key_Plus);
    key(Qt::Key_Plus);
    EXPECT_EQ(window->zoom, 5);
    EXPECT_EQ(cellUnder(viewCentre()), moved);
    key(Qt::Key_Plus);
    EXPECT_EQ(window->zoom, 5) << "5 pixels a cell at most";

    key(Qt::Key_0);
    EXPECT_EQ(window->zoom, 1);
    EXPECT_EQ(window->ZoomLevel->currentText(), "1 pix/tile");
    // 600 x 400 pixels hardly scroll: as near as the scroll range allows.
    const QScrollBar* across = window->mapDisplay->horizontalScrollBar();
    // At zoom 1 the picture is 600 x 400 pixels in a viewport of about that size. The value that
    // would centre the cell is clamped to the scroll bar's maximum.
    EXPECT_EQ(across->value(), std::min(across->maximum(), moved.x() - viewCentre().x()));
    key(Qt::Key_Minus);
    EXPECT_EQ(window->zoom, 1) << "1 pixel a cell at least";
    // Checks that the picture still shows the map after all the zoom changes.
    EXPECT_TRUE(pictureMatchesMap());
    EXPECT_TRUE(errors.isEmpty());
}

// Ctrl+wheel zooms about the pointer. A full step of 120 changes the zoom by one, half steps of 60
// add up to one, and a wheel without Ctrl scrolls.
TEST_F(WindowKeysTest, CtrlWheelKeepsTheCellUnderThePointerUnderIt) {
    openFresh("wide.gat", 600, 400);
    const QPoint pointer(310, 190);
    const QPoint cell = cellUnder(pointer);
    // The first full step takes the zoom from 1 after opening to 2.
    wheel(pointer, 120, Qt::ControlModifier);
    EXPECT_EQ(window->zoom, 2);
    EXPECT_EQ(cellUnder(pointer), cell);
    wheel(pointer, 60, Qt::ControlModifier);
    EXPECT_EQ(window->zoom, 2) << "half a step";
    wheel(pointer, 60, Qt::ControlModifier);
    EXPECT_EQ(window->zoom, 3);
    EXPECT_EQ(window->ZoomLevel->currentText(), "3 pix/tile");
    EXPECT_EQ(cellUnder(pointer), cell);

    const QPoint other(40, 300);
    const QPoint otherCell = cellUnder(other);
    wheel(other, -120, Qt::ControlModifier);
    EXPECT_EQ(window->zoom, 2);
    EXPECT_EQ(cellUnder(other), otherCell);

    // Without Ctrl the wheel scrolls and the zoom stays.
    const QPoint before = scroll();
    // A negative angle scrolls down, which raises the vertical scroll value.
    wheel(other, -120, Qt::NoModifier);
    EXPECT_EQ(window->zoom, 2);
    EXPECT_GT(scroll().y(), before.y());
    EXPECT_TRUE(errors.isEmpty());
}

// Dragging with the middle button scrolls the view opposite to the pointer's motion, stops on
// release, and makes no edit.
TEST_F(WindowKeysTest, MiddleButtonDragPansWithoutPainting) {
    openFresh("wide.gat", 600, 400);
    chooseZoom(1);
    setScroll({100, 100});
    const QImage picture = window->mapImage.copy();
    press(Qt::MiddleButton, QPoint(300, 200));
    move(QPoint(280, 190));
    move(QPoint(250, 170));
    // The pointer moved by (-50, -30) from (300, 200), so the scroll goes from (100, 100) to (150,
    // 130).
    EXPECT_EQ(scroll(), QPoint(150, 130)) << "the picture follows the pointer";
    release(Qt::MiddleButton, QPoint(250, 170));
    move(QPoint(200, 100));
    EXPECT_EQ(scroll(), QPoint(150, 130)) << "released, the view stays";

    EXPECT_EQ(window->mapImage, picture);
    EXPECT_FALSE(window->document.hasUnsavedChanges());
    EXPECT_EQ(window->document.history().toUndo(), nullptr) << "no stroke";
    EXPECT_TRUE(errors.isEmpty());
}

// ] and [ step the brush through the combo box's sizes, with the lower end at 1 and the upper at
// 20. A press then paints a square of the chosen size.
TEST_F(WindowKeysTest, BracketsStepThroughTheBrushSizes) {
    openFresh("a.gat", 30, 30);
    const std::pair<Qt::Key, std::int32_t> steps[] = {
        {Qt::Key_BracketRight, 2}, {Qt::Key_BracketRight, 3}, {Qt::Key_BracketLeft, 2},
        {Qt::Key_BracketLeft, 1},  {Qt::Key_BracketLeft, 1},
    };
    // From size 1: two steps up reach 3, three steps down stop at 1.
    for (const auto& [k, size] : steps) {
        key(k, Qt::NoModifier);
        EXPECT_EQ(window->brushSize, size);
        EXPECT_EQ(window->BrushSize->currentText(), QString("%1x").arg(size));
    }
    // Twelve steps up end at 20, and one step down from there gives 17.
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_BracketRight, Qt::NoModifier);
    }
    EXPECT_EQ(window->brushSize, 20);
    key(Qt::Key_BracketLeft, Qt::NoModifier);
    EXPECT_EQ(window->brushSize, 17);
    EXPECT_EQ(window->BrushSize->currentText(), "17x");

    // The brush is the one chosen: a press paints 17 x 17 cells.
    press(Qt::RightButton, QPoint(2, 2));
    release(Qt::RightButton, QPoint(2, 2));
    EXPECT_TRUE(cellAt(18, 18).blocked);
    EXPECT_FALSE(cellAt(19, 19).blocked);
}

}  // namespace
}  // namespace tessvale::testing
