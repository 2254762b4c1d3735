/*
 * Tests the main window: its state at start-up, opening, saving and exporting through scripted
 * dialog answers, and failure paths that must leave the map, zoom, brush and picture as they were.
 * Further tests cover layout sizes, the busy pointer, names shown as plain text and the question
 * about unsaved changes. A few tests swap in QtDialogs and answer the real Qt boxes with
 * AnswerNextDialog. LoadTile reads a saved file back, and ControlsOf reads which map controls are
 * enabled.
 */
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "BusyCursor.h"
#include "CaptionRoom.h"
#include "ColorSwatch.h"
#include "DialogAnswers.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "HandlerGuard.h"
#include "PanelStatusBar.h"
#include "SystemMemory.h"

namespace tessvale::testing {
namespace {

using MainWindowTest = EditorTest;

// Loads the file into a fresh map and returns one cell, so a test sees what was saved rather than
// what the window holds. Tiles are indexed [x][y].
TTile LoadTile(const std::string& path, int x, int y) {
    TTessvaleMap map;
    LoadMap(path, map);
    return map.tiles[std::size_t(x)][std::size_t(y)];
}

// Enabled states of the five controls that need a map. The defaulted == lets EXPECT_EQ compare
// them whole.
struct MapControls {
    bool save, exportImage, exportText, brush, zoom;
    bool operator==(const MapControls&) const = default;
};

MapControls ControlsOf(const TfInterface& w) {
    return {w.mnSave_->isEnabled(), w.mnExportAsImage->isEnabled(), w.mnExportAsText->isEnabled(),
            w.BrushSize->isEnabled(), w.ZoomLevel->isEnabled()};
}

constexpr MapControls kDisabled{false, false, false, false, false};
constexpr MapControls kEnabled{true, true, true, true, true};

TEST_F(MainWindowTest, StartsWithNoMapAndTheMapControlsDisabled) {
    EXPECT_EQ(window->windowTitle(), "Tessvale");
    EXPECT_EQ(window->minimumSize(), QSize(500, 450));
    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
    } items[] = {{"mnOpen_", "Open...", true},
                 {"mnSave_", "Save...", false},
                 {"mnExit", "Exit", true},
                 {"mnExportAsImage", "Export as image...", false},
                 {"mnExportAsText", "Export as text...", false},
                 {"mnRestoreOriginal", "Restore original map", false},
                 {"mnOverview", "Overview", false},
                 {"mnInstructions", "Instructions", false},
                 {"mnAbout", "About", true}};
    for (const Item& item : items) {
        QAction* action = part<QAction>(item.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
        // None of the menu items has a keyboard shortcut.
        EXPECT_TRUE(action->shortcut().isEmpty()) << item.name;
    }
    EXPECT_EQ(part<QMenu>("muFile")->title(), "File");
    EXPECT_EQ(part<QMenu>("muExtras")->title(), "Extras");
    EXPECT_EQ(part<QMenu>("muAbout")->title(), "About");

    EXPECT_EQ(ControlsOf(*window), kDisabled);
    EXPECT_EQ(part<QComboBox>("BrushSize")->currentText(), "(Brush Size)");
    EXPECT_EQ(part<QComboBox>("ZoomLevel")->currentText(), "(Zoom Level)");
    EXPECT_EQ(part<QComboBox>("BrushSize")->maxVisibleItems(), 10);
    EXPECT_EQ(part<ColorSwatch>("Foreground")->color(), QColor(255, 255, 255));
    EXPECT_EQ(part<ColorSwatch>("Background")->color(), QColor(100, 100, 100));
    EXPECT_EQ(part<ColorSwatch>("Foreground")->toolTip(), "Open Space Color (walkable)");
    EXPECT_EQ(part<QLabel>("WarningLabel")->text(), "Warning! Memory usage is related to zoom!");
    auto* status = part<PanelStatusBar>("statusBar");
    ASSERT_EQ(status->panelCount(), 3);
    EXPECT_EQ(status->panel(0)->width(), 150);
    EXPECT_EQ(status->panel(0)->minimumWidth(), 150);
    EXPECT_EQ(status->panel(2)->width(), 50);
    EXPECT_TRUE(status->panel(1)->alignment() & Qt::AlignRight);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(status->panelText(i).isEmpty());
    }
    EXPECT_FALSE(window->mapLoaded);
    EXPECT_TRUE(window->mapImage.isNull());
    for (const char* name : {"mapDisplay", "toolPanel", "menu"}) {
        EXPECT_NE(window->findChild<QObject*>(name), nullptr) << name;
    }
}

TEST_F(MainWindowTest, OpenShowsTheMapAndEnablesItsControlsForGood) {
    // The queued answer is used by the open dialog that the menu item raises; the dialog's request
    // is kept for the checks below.
    dialogs->openAnswers.push_back(FileChoice{QString::fromStdString(Fixture("v0102.gat")), 1});
    chooseMenuItem(window->muFile, window->mnOpen_);
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    const FileDialogOptions& asked = dialogs->openRequests[0];
    EXPECT_EQ(asked.title, "Tessvale - Open RO .gat file...");
    EXPECT_EQ(asked.filters, QStringList{"Gravity GAT files (*.gat)"});
    EXPECT_TRUE(asked.mustExist);
    // With no map open, the dialog starts in the current working folder.
    EXPECT_EQ(asked.folder, QDir::currentPath());

    EXPECT_TRUE(window->mapLoaded);
    EXPECT_EQ(ControlsOf(*window), kEnabled);
    EXPECT_EQ(window->statusBar->panelText(0), "v0102.gat | 3 x 2");
    EXPECT_EQ(window->ZoomLevel->currentText(), "1 pix/tile");
    EXPECT_EQ(window->BrushSize->currentText(), "1x");
    EXPECT_EQ(window->mapImage.size(), QSize(3, 2));
    EXPECT_FALSE(window->mnRestoreOriginal->isEnabled());

    // Another open starts again at zoom 1 and brush 1.
    window->zoom = 4;
    window->brushSize = 17;
    openMap(Fixture("v0103.gat"));
    EXPECT_EQ(window->zoom, 1);
    EXPECT_EQ(window->brushSize, 1);
    EXPECT_EQ(window->map().name, "v0103.gat");
    EXPECT_EQ(ControlsOf(*window), kEnabled);
    EXPECT_FALSE(window->mnOverview->isEnabled() || window->mnInstructions->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindowTest, CancelledOrFailedOpenLeavesEverythingAsItWas) {
    // Before any map: a failed open keeps the map controls off and no map loaded.
    openMap(dir.file("missing.gat"));
    EXPECT_EQ(errors, QStringList{"File not found."});
    EXPECT_FALSE(window->mapLoaded);
    EXPECT_EQ(ControlsOf(*window), kDisabled);
    EXPECT_TRUE(window->map().name.empty());

    openMap(Fixture("v0102.gat"));
    window->zoom = 2;
    window->ShowMap();
    window->brushSize = 5;
    const QImage picture = window->mapImage.copy();

    dialogs->openAnswers.push_back(std::nullopt);
    window->mnOpen_->trigger();
    // A negative width gives "Range check error.", while the cancelled open adds no error at all.
    WriteBytes(dir.file("negative.gat"), GatBytes(-3, 2, {}));
    openMap(dir.file("negative.gat"));
    openMap(dir.file("missing.gat"));

    // Two failed opens and one range error; none of them changes the map, zoom, brush, picture or
    // status text.
    EXPECT_EQ(errors, (QStringList{"File not found.", "Range check error.", "File not found."}));
    EXPECT_EQ(window->map().name, "v0102.gat");
    EXPECT_EQ(window->map().width, 3);
    EXPECT_EQ(window->zoom, 2);
    EXPECT_EQ(window->brushSize, 5);
    EXPECT_EQ(window->mapImage, picture);
    EXPECT_EQ(window->statusBar->panelText(0), "v0102.gat | 3 x 2");
}

TEST_F(MainWindowTest, MapTooLargeToShowLeavesThePreviousPicture) {
    writeMap("big.gat", 300, 200);
    // Enough for the grid but not for its picture at zoom 5.
    SetMemoryLimitForTesting(300 * 200 * sizeof(TTile) + 1000);
    openMap(dir.file("big.gat"));
    window->ZoomLevel->setCurrentIndex(4);
    emit window->ZoomLevel->activated(4);
    // The limit goes back to 0 before the checks.
    SetMemoryLimitForTesting(0);

    EXPECT_EQ(errors, (QStringList{"Out of memory."}));
    EXPECT_EQ(window->map().name, "big.gat") << "the grid fits; only zoom 5 does not";
    // After the failed render, the zoom and the zoom box fall back to 1 and the 300 x 200 picture
    // stays.
    EXPECT_EQ(window->zoom, 1);
    EXPECT_EQ(window->ZoomLevel->currentText(), "1 pix/tile");
    EXPECT_EQ(window->mapImage.size(), QSize(300, 200));
}

TEST_F(MainWindowTest, SaveWritesTheMapAndACancelledSaveSaysSo) {
    openMap(Fixture("v0103.gat"));
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("out.gat")), 1});
    chooseMenuItem(window->muFile, window->mnSave_);
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].title, "Tessvale - Save RO .gat file...");
    EXPECT_EQ(dialogs->saveRequests[0].filters, QStringList{"gat file (*.gat)"});
    EXPECT_EQ(dialogs->saveRequests[0].defaultSuffix, "gat");
    EXPECT_EQ(ReadBytes(dir.file("out.gat")), ReadBytes(Fixture("v0103.gat")));

    // Saving over an existing file replaces it without a question.
    WriteBytes(dir.file("out.gat"), {1, 2});
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("out.gat")), 1});
    window->mnSave_->trigger();
    EXPECT_EQ(ReadBytes(dir.file("out.gat")).size(), 134u);

    dialogs->saveAnswers.push_back(std::nullopt);
    window->mnSave_->trigger();
    // A cancelled save shows the same message as a failed export.
    EXPECT_EQ(dialogs->messages, QStringList{"The file was not exported successfully."});

    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("no/out.gat")), 1});
    window->mnSave_->trigger();
    EXPECT_EQ(errors, QStringList{"Invalid filename."});
}

TEST_F(MainWindowTest, ExportAsTextIsNotImplementedYet) {
    openMap(Fixture("v0102.gat"));
    chooseMenuItem(window->muExtras, window->mnExportAsText);
    EXPECT_EQ(dialogs->messages, QStringList{"Not currently implemented."});
}

TEST_F(MainWindowTest, ResizeKeepsTheViewAndTheZoomControlsInPlace) {
    window->setClientSize(700, 500);
    // qWait(0) lets the pending resize and layout events run before the geometry is read.
    QTest::qWait(0);
    EXPECT_EQ(window->ClientWidth(), 700);
    EXPECT_EQ(window->ClientHeight(), 500);
    EXPECT_EQ(window->mapDisplay->geometry(), QRect(0, 40, 700, 435));
    EXPECT_EQ(window->ZoomLevel->x(), 600);
    EXPECT_EQ(window->WarningLabel->x(), 385);

    // Showing maps never widens the window.
    const QSize size = window->size();
    openMap(Fixture("v0102.gat"));
    window->ZoomLevel->setCurrentIndex(2);
    window->ZoomLevelSelect();
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->mapDisplay->geometry(), QRect(0, 40, 700, 435));
}

// A file cut short opens, with a word about the cells that were made up; a whole one opens
// without it.
TEST_F(MainWindowTest, AFileShorterThanItsHeaderSaysSoOnceAndStaysEditable) {
    auto bytes = GatWithTypes(3, 2, {0, 1, 0, 1, 0, 1});
    WriteBytes(dir.file("whole.gat"), bytes);
    // 14 header bytes plus 4 whole cells of 20 bytes and 9 bytes of the fifth: the message counts
    // 4 whole cells. The header-only file counts 0.
    bytes.resize(14 + 20 * 4 + 9);
    WriteBytes(dir.file("cut.gat"), bytes);
    WriteBytes(dir.file("header.gat"), {bytes.begin(), bytes.begin() + 14});

    openMap(dir.file("whole.gat"));
    EXPECT_TRUE(dialogs->messages.isEmpty());
    openMap(dir.file("cut.gat"));
    openMap(dir.file("header.gat"));
    EXPECT_EQ(
        dialogs->messages,
        (QStringList{"cut.gat holds only 4 of its 3 x 2 cells; the missing cells were filled in.",
                     "header.gat holds only 0 of its 3 x 2 cells; the missing cells were "
                     "filled in."}));
    EXPECT_TRUE(window->mapLoaded);
    EXPECT_EQ(ControlsOf(*window), kEnabled);
    // At zoom 1, pixel (1, 1) is a cell of the filled-in map, and painting it must work.
    press(Qt::RightButton, QPoint(1, 1));
    release(Qt::RightButton, QPoint(1, 1));
    EXPECT_TRUE(cellAt(1, 1).blocked);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindowTest, TheFirstStatusPanelShowsTheWholeNameAndSize) {
    auto* panel = window->statusBar->panel(0);
    for (const char* name : {"lagunashop.gat", "a-rather-long-map-name-for-the-panel_03.gat"}) {
        writeMap(name, 200, 140);
        openMap(dir.file(name));
        QTest::qWait(0);  // the status bar lays its panels out again
        const QString text = QString("%1 | 200 x 140").arg(name);
        ASSERT_EQ(panel->text(), text);
        // The text area inside the label's margin and indent must be wide enough for the whole
        // text.
        const int room = panel->contentsRect().width() - 2 * panel->margin() - panel->indent();
        EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(text)) << name;
        EXPECT_GE(panel->width(), 150);
    }
    EXPECT_EQ(window->statusBar->panel(2)->width(), 50) << "the other panels keep their width";

    writeMap("a.gat", 1, 1);
    openMap(dir.file("a.gat"));
    QTest::qWait(0);
    // The panel shrinks back to its 150-pixel least width for a short name.
    EXPECT_EQ(panel->width(), 150) << "a short text leaves the panel at its least width";
}

TEST_F(MainWindowTest, TheComboBoxesShowTheirWholePlaceholder) {
    for (const char* name : {"BrushSize", "ZoomLevel"}) {
        auto* box = part<QComboBox>(name);
        QLineEdit* field = box->lineEdit();
        // The edit's own margin is taken from its contents rect before the placeholder's width is
        // compared.
        const int room = field->contentsRect().width() - 4;  // QLineEdit's own margin
        EXPECT_GE(room, field->fontMetrics().horizontalAdvance(box->currentText()))
            << name << ": " << box->currentText().toStdString();
        EXPECT_EQ(box->size(), QSize(89, 21));
    }
}

// Open, save, render and export show the busy pointer while they run, and give the pointer
// back on every path, failures included.
TEST_F(MainWindowTest, LongWorkShowsTheBusyPointer) {
    QStringList seen;
    // The hook runs as each busy pointer starts and records whether the wait cursor is in place at
    // that moment.
    BusyCursor::SetStartedHookForTesting([&seen] {
        const QCursor* cursor = QApplication::overrideCursor();
        seen << (cursor != nullptr && cursor->shape() == Qt::WaitCursor ? "busy" : "not busy");
    });
    openMap(Fixture("v0102.gat"));
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("s.gat")), 1});
    window->mnSave_->trigger();
    window->ZoomLevel->setCurrentIndex(2);
    emit window->ZoomLevel->activated(2);
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("e.bmp")), 1});
    window->mnExportAsImage->trigger();
    // Open, save, the zoom render and the export: four busy pointers, and none left afterwards.
    EXPECT_EQ(seen, QStringList(4, "busy"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    openMap(dir.file("missing.gat"));
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("no/s.gat")), 1});
    window->mnSave_->trigger();
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("no/e.bmp")), 1});
    window->mnExportAsImage->trigger();
    // A one-byte limit makes the zoom-5 render fail with "Out of memory."; the limit goes back to
    // 0 straight after.
    SetMemoryLimitForTesting(1);
    window->ZoomLevel->setCurrentIndex(4);
    emit window->ZoomLevel->activated(4);
    SetMemoryLimitForTesting(0);
    BusyCursor::SetStartedHookForTesting(nullptr);
    EXPECT_EQ(errors, (QStringList{"File not found.", "Invalid filename.", "Invalid filename.",
                                   "Out of memory."}));
    // The four failing runs also show the busy pointer, for eight in all, and each one gives the
    // cursor back.
    EXPECT_EQ(seen, QStringList(8, "busy"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Names that look like markup are shown as typed, in the status bar and in every box.
const char* const kMarkupNames[] = {"<font size=7 color=red>EVIL.gat", "27-<h1>BIG.gat",
                                    "<img src=pic.png>.gat", "a&amp;b <b>c.gat"};

TEST_F(MainWindowTest, NamesThatLookLikeMarkupShowAsTyped) {
    auto* panel = window->statusBar->panel(0);
    writeMap("plain.gat", 2, 2);
    openMap(dir.file("plain.gat"));
    // A name read as rich text, such as an h1 or a big font, would change the panel's height, so
    // the height is compared with a plain name's.
    const int plainHeight = panel->sizeHint().height();
    for (const char* name : kMarkupNames) {
        writeMap(name, 2, 2);
        openMap(dir.file(name));
        ASSERT_EQ(window->map().name, name);
        EXPECT_EQ(panel->textFormat(), Qt::PlainText);
        EXPECT_EQ(panel->text(), QString("%1 | 2 x 2").arg(name));
        EXPECT_EQ(panel->sizeHint().height(), plainHeight) << name;
    }
    for (int i = 0; i < window->statusBar->panelCount(); ++i) {
        EXPECT_EQ(window->statusBar->panel(i)->textFormat(), Qt::PlainText) << "panel " << i;
    }
}

// The real boxes: the question, the error box and the simple message box.
TEST_F(MainWindowTest, EveryBoxShowsItsTextAsTyped) {
    const std::string name = kMarkupNames[0];
    auto bytes = GatWithTypes(2, 2, {0, 1, 0, 1});
    // Only 3 of the 4 cells are kept, so opening the file raises the cut-short box first.
    bytes.resize(14 + 20 * 3);
    WriteBytes(dir.file(name), bytes);
    window->setDialogs(std::make_unique<QtDialogs>());
    // With both handlers null, errors and messages go to real QMessageBoxes, which are answered
    // below.
    TessvaleApplication::SetErrorHandler(nullptr);
    TessvaleApplication::SetMessageHandler(nullptr);

    QStringList shown;
    // Each real box must show its label as plain text; the text is recorded in order.
    const auto note = [&shown](QMessageBox* box) {
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        shown << label->text();
    };
    AnswerNextDialog<QMessageBox>(note);  // the file is cut short
    window->fileCommands().loadFile(QString::fromStdString(dir.file(name)));
    // Painting one cell gives unsaved changes, so Exit asks the question.
    window->PaintCells(QPoint(0, 0), window->barrierColor, window->document);
    // Closing the question without a button cancels the exit, so the window stays visible.
    AnswerNextDialog<QMessageBox>(note);  // unsaved changes; closing the box cancels
    window->mnExitClick();
    AnswerNextDialog<QMessageBox>(note);
    // ShowError adds the full stop that the last expected text ends with.
    TessvaleApplication::ShowError(QString("%1: File not found").arg(name.c_str()));
    EXPECT_EQ(shown,
              (QStringList{
                  QString("%1 holds only 3 of its 2 x 2 cells; the missing cells were filled in.")
                      .arg(name.c_str()),
                  QString("The map %1 has unsaved changes. Save them first?").arg(name.c_str()),
                  QString("%1: File not found.").arg(name.c_str())}));
    EXPECT_TRUE(window->isVisible());
}

// A map opened from a file of its own (a copy, as Save writes to it), one cell painted.
class UnsavedChangesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::filesystem::copy_file(Fixture("v0102.gat"), ownFile);
        openMap(ownFile);
        paintACell();
        // Drops the open request made by the setup, so the tests count only their own.
        dialogs->openRequests.clear();
    }
    void paintACell() {
        // In the 2-row map, picture row 1 is map row 0, so LoadTile(…, 0, 0) sees the painted
        // cell.
        press(Qt::RightButton, QPoint(0, 1));  // picture row 1 is map row 0
        release(Qt::RightButton, QPoint(0, 1));
        ASSERT_TRUE(window->document.hasUnsavedChanges());
    }
    // The same map, shown with no file of its own.
    void showWithoutFile() {
        // Loads the same map but shows it through showNewMap with no file of its own, then paints
        // a cell.
        TTessvaleMap map;
        LoadMap(Fixture("v0102.gat"), map);
        window->showNewMap(std::move(map));
        paintACell();
    }
    const std::string ownFile = dir.file("v0102.gat");
    const QString question = "The map v0102.gat has unsaved changes. Save them first?";
};

TEST_F(UnsavedChangesTest, OpenAsksFirstAndFollowsTheAnswer) {
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
    window->mnOpen_->trigger();
    EXPECT_EQ(dialogs->questions, QStringList{question});
    // Cancel stops the open before its dialog; the question is counted in questions.
    EXPECT_TRUE(dialogs->openRequests.empty()) << "cancel stops before the open dialog";

    // Save writes the map's own file, as Ctrl+S does, with no dialog; then the open goes on.
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Save};
    openMap(Fixture("v0103.gat"));
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(LoadTile(ownFile, 0, 0).blocked) << "the painted cell was saved";
    EXPECT_EQ(window->map().name, "v0103.gat");
    EXPECT_FALSE(window->document.hasUnsavedChanges());

    // No edits since the open: no question.
    openMap(Fixture("v0102.gat"));
    // Only the first two opens asked; the third, with no edits since the last open, did not.
    EXPECT_EQ(dialogs->questions.size(), 2);
}

// Only a map with no file of its own gets the Save dialog.
TEST_F(UnsavedChangesTest, SaveAsksWhereOnlyForAMapWithNoFile) {
    showWithoutFile();
    // The save dialog is cancelled: the open does not go on.
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Save};
    // The save dialog is cancelled, so neither the save nor the open happens and the edits stay
    // unsaved.
    dialogs->saveAnswers.push_back(std::nullopt);
    window->mnOpen_->trigger();
    EXPECT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_TRUE(dialogs->openRequests.empty());
    EXPECT_TRUE(window->document.hasUnsavedChanges());

    dialogs->saveChangesAnswers = {SaveChangesAnswer::Save};
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("kept.gat")), 1});
    openMap(Fixture("v0103.gat"));
    EXPECT_TRUE(LoadTile(dir.file("kept.gat"), 0, 0).blocked) << "the painted cell was saved";
    EXPECT_EQ(window->map().name, "v0103.gat");
}

TEST_F(UnsavedChangesTest, ExitAndTheCloseBoxAskFirst) {
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
    chooseMenuItem(window->muFile, window->mnExit);
    EXPECT_TRUE(window->isVisible());
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
    // close() returns false when the question is cancelled.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard};
    window->mnExit->trigger();
    EXPECT_FALSE(window->isVisible());
    // Two cancelled questions and one Discard make three.
    EXPECT_EQ(dialogs->questions.size(), 3);
}

TEST_F(UnsavedChangesTest, SavingFirstThenClosing) {
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Save};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(LoadTile(ownFile, 0, 0).blocked);
}

TEST_F(UnsavedChangesTest, SavingFirstThenClosingAMapWithNoFile) {
    showWithoutFile();
    dialogs->saveChangesAnswers = {SaveChangesAnswer::Save};
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("no/x.gat")), 1});
    // The save to a missing folder fails, so the close is refused and the error is shown.
    EXPECT_FALSE(window->close()) << "a failed save keeps the window open";
    EXPECT_EQ(errors, QStringList{"Invalid filename."});

    dialogs->saveChangesAnswers = {SaveChangesAnswer::Save};
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("x.gat")), 1});
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(LoadTile(dir.file("x.gat"), 0, 0).blocked);
}

TEST_F(MainWindowTest, AboutDisablesTheWindowAndShowsTheBox) {
    QWidget box;
    window->setAboutBox(&box);
    chooseMenuItem(window->muAbout, window->mnAbout);
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(window->isEnabled());
    // While the About box is up, the window is disabled and refuses to close; it is enabled again
    // for the teardown.
    EXPECT_FALSE(window->close()) << "no way out while the box is up";
    window->setEnabled(true);
}

TEST(ErrorBox, AddsAFullStopWhenTheMessageEndsAfterIt) {
    // A full stop is added unless the text already ends in '.' or '!'. A '?' still gets one, and
    // an empty text stays empty.
    const std::pair<QString, QString> cases[] = {{"File not found", "File not found."},
                                                 {"I/O error 5", "I/O error 5."},
                                                 {"Done.", "Done."},
                                                 {"Really!", "Really!"},
                                                 {"Sure?", "Sure?."},
                                                 {"", ""}};
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(TessvaleApplication::ErrorText(message), shown);
    }
}

TEST_F(MainWindowTest, GuardTurnsAnyFailureIntoTheErrorBox) {
    // Guarded wraps a callable and turns what it throws into the error box: bad_alloc becomes "Out
    // of memory." and an EInOutError's message gets its full stop.
    Guarded([] { throw std::bad_alloc(); })();
    Guarded([] { throw EInOutError("Disk full", 28); })();
    EXPECT_EQ(errors, (QStringList{"Out of memory.", "Disk full."}));
}

// Every kind of box, shown for real with a short text: each leaves its caption room beside
// a title bar's icon and buttons.
TEST_F(MainWindowTest, MessageBoxesAreAtLeastAsWideAsTheirCaption) {
    TessvaleApplication::SetErrorHandler(nullptr);
    TessvaleApplication::SetMessageHandler(nullptr);
    QtDialogs real;
    // The error box, the message box and both questions, each shown for real with a short text.
    const std::function<void()> shows[] = {
        [] { TessvaleApplication::ShowError("Disk full"); },
        [] { TessvaleApplication::ShowMessage("Done."); },
        [&] { real.askSaveChanges(window.get(), "Save?"); },
        [&] { real.askReplace(window.get(), "Replace?"); },
    };
    for (const auto& show : shows) {
        int width = 0, needed = 0;
        QString title;
        AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
            width = box->width();
            title = box->windowTitle();
            needed = CaptionRoom(*box);
            // The box is measured, then rejected, so show() returns.
            box->reject();
        });
        show();
        const int caption =
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
        const int titleBarButton = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        EXPECT_EQ(title, "Tessvale");
        EXPECT_GE(width, needed);
        // The caption's width plus three title-bar heights, for the icon and the buttons beside
        // it.
        EXPECT_GE(width, caption + 3 * titleBarButton) << "a box of " << width << " pixels";
    }
}

// The real dialogs once each: the open dialog and the error box.
TEST_F(MainWindowTest, RealOpenDialogAndErrorBox) {
    window->setDialogs(std::make_unique<QtDialogs>());
    TessvaleApplication::SetErrorHandler(nullptr);
    const QString previous = QDir::currentPath();
    // The fixtures folder is made current so that the typed "v0103.gat" names a fixture.
    QDir::setCurrent(QString::fromStdString(TESSVALE_FIXTURES));

    QString shownTitle;
    AnswerNextDialog<QFileDialog>([&shownTitle](QFileDialog* dialog) {
        shownTitle = dialog->windowTitle();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "v0103.gat");
        QTest::keyClick(name, Qt::Key_Return);
    });
    window->mnOpen_->trigger();
    EXPECT_EQ(shownTitle, "Tessvale - Open RO .gat file...");
    EXPECT_EQ(window->map().name, "v0103.gat");

    QString boxText, boxTitle;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    // Registered before the scripted dialogs are put back, so the real error box raised by the
    // missing file is answered here.
    AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
        boxText = box->text();
        boxTitle = box->windowTitle();
        boxIcon = box->icon();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QDir::setCurrent(previous);
    // Scripted answers supply the missing path without a file dialog; the error handler stays
    // null, so the box is real.
    auto answers = std::make_unique<ScriptedDialogs>();
    answers->openAnswers.push_back(FileChoice{QString::fromStdString(dir.file("gone.gat")), 1});
    window->setDialogs(std::move(answers));
    window->mnOpen_->trigger();
    EXPECT_EQ(boxText, "File not found.");
    EXPECT_EQ(boxTitle, "Tessvale");
    EXPECT_EQ(boxIcon, QMessageBox::Critical);
}

}  // namespace
}  // namespace tessvale::testing

namespace tessvale::testing {
namespace {

void ClickStandardButton(QDialogButtonBox* buttons, QDialogButtonBox::StandardButton which) {
    // An ASSERT in this void helper returns only from the helper.
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// The real colour dialog, the real unsaved-changes question and the real message box.
TEST_F(MainWindowTest, RealColourDialogQuestionAndMessageBox) {
    window->setDialogs(std::make_unique<QtDialogs>());
    TessvaleApplication::SetMessageHandler(nullptr);
    dialogs = nullptr;

    QColor offered;
    AnswerNextDialog<QColorDialog>([&offered](QColorDialog* dialog) {
        offered = dialog->currentColor();
        dialog->setCurrentColor(QColor(10, 20, 30));
        ClickStandardButton(dialog->findChild<QDialogButtonBox*>(), QDialogButtonBox::Ok);
    });
    QTest::mouseClick(window->Foreground, Qt::LeftButton);
    EXPECT_EQ(offered, QColor(Qt::black)) << "the dialog opens on black";
    // The colour (10, 20, 30) is stored as 0x1E140A, with red in the low byte.
    EXPECT_EQ(window->openColor, 0x1E140Au);
    EXPECT_EQ(window->Foreground->color(), QColor(10, 20, 30));

    // Unsaved edits, then Exit: the question, answered Discard, closes the window.
    window->fileCommands().loadFile(QString::fromStdString(writeMap("m.gat", 2, 2)));
    window->PaintCells(QPoint(1, 1), window->barrierColor, window->document);
    ASSERT_TRUE(window->document.hasUnsavedChanges());
    QString question;
    AnswerNextDialog<QMessageBox>([&question](QMessageBox* box) {
        question = box->text();
        QTest::mouseClick(box->button(QMessageBox::Discard), Qt::LeftButton);
    });
    window->mnExit->trigger();
    EXPECT_EQ(question, "The map m.gat has unsaved changes. Save them first?");
    EXPECT_FALSE(window->isVisible());

    QString text, title;
    QMessageBox::Icon icon = QMessageBox::Critical;
    AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    // Even with the window hidden, the text export shows the real message box with no icon.
    window->mnExportAsTextClick();
    EXPECT_EQ(text, "Not currently implemented.");
    EXPECT_EQ(title, "Tessvale");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
}

}  // namespace
}  // namespace tessvale::testing
