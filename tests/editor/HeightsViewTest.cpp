// The heights view on the real window: H beside T choosing one of three views, the shaded
// picture at every zoom, the legend's range, the mean height in status panel 2, painting as in
// the two-colour view and the bytes saved.

#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>
#include <cmath>
#include <limits>

#include "DropDownBox.h"
#include "EditorFixture.h"
#include "HeightMaps.h"
#include "HeightShading.h"
#include "HeightsPicture.h"
#include "LegendPanel.h"
#include "PanelStatusBar.h"
#include "tools/ToolBox.h"

namespace tessvale::testing {
namespace {

// Fixture for the heights view. Each test opens a GAT file built in memory, presses keys on the
// map display and compares the window's picture with a fresh render. It keeps the bytes it wrote
// so a later save can be checked byte by byte.
class HeightsViewTest : public EditorTest {
protected:
    void SetUp() override {
        // The window is activated and waited for before any test runs. openCells then gives the
        // map display focus for the key clicks that follow.
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // If the open map has unsaved edits, queues a Discard answer for the save-changes question, so
    // the new open goes ahead without saving. The bytes are written, opened and kept in fileBytes.
    // Focus moves to the map display so that key() reaches it.
    void openCells(const char* name, int width, int height, const std::vector<GatCell>& cells) {
        if (window->document.hasUnsavedChanges()) {
            dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        }
        fileBytes = GatBytes(width, height, cells);
        WriteBytes(dir.file(name), fileBytes);
        openMap(dir.file(name));
        ASSERT_TRUE(window->mapLoaded);
        window->mapDisplay->setFocus();
    }
    // Ground rising to the east, walls along the middle row, water and a cliff in its corners.
    void openRamp(int width = 12, int height = 8) {
        std::vector<GatCell> cells = PlaneCells(width, height, -2, 0.5f);
        for (int x = 0; x < width; ++x) {
            // Index height / 2 * width + x is file row height / 2. For the 12 x 8 ramp that is
            // file row 4, which is picture row 8 - 1 - 4 = 3, the wallRow used by the tests below.
            // Type 1 is the type that counts as blocked when the save is checked.
            cells[std::size_t(height / 2 * width + x)].type = 1;
        }
        // cells[0] is column 0 of file row 0, the picture's bottom-left cell. The painting test
        // starts its fill there, at centreOf(0, 7).
        cells[0].type = 3;
        cells.back().type = 5;
        openCells("ramp.gat", width, height, cells);
    }

    void key(Qt::Key key) { QTest::keyClick(window->mapDisplay, key); }
    CellView view() const { return window->mapView().cellView(); }
    QToolButton* buttonOf(QAction* action) const {
        return qobject_cast<QToolButton*>(window->toolStrip->widgetForAction(action));
    }
    LegendPanel* legend() const { return part<LegendPanel>("heightLegend"); }
    QString panel2() const { return window->statusBar->panelText(2); }
    // setCurrentIndex alone does not emit QComboBox::activated, so the signal is emitted by hand,
    // as a user's choice would. Index i gives zoom i + 1.
    void chooseZoom(int index) {
        window->ZoomLevel->setCurrentIndex(index);
        emit window->ZoomLevel->activated(index);
    }
    // Centre, in view coordinates, of a cell given by column and picture row. Picture row 0 is the
    // top, so file row 0 is the last picture row.
    QPoint centreOf(int column, int pictureRow) const {
        return window->mapView().viewRectOf(QPoint(column, pictureRow)).center();
    }

    // mapImage as the heights drawers draw the map, in the window's colours.
    ::testing::AssertionResult pictureShowsHeights() const {
        const TTessvaleMap& map = window->map();
        const QImage expected =
            RenderHeightsPicture(StateRowsOf(map), HeightShading(map), window->zoom,
                                 HeightsCoverOf(window->openColor, window->barrierColor));
        if (window->mapImage != expected) {
            return ::testing::AssertionFailure() << "the picture is not the heights'";
        }
        return ::testing::AssertionSuccess();
    }

    // Bytes last written by openCells; the save test compares the saved file against them.
    std::vector<unsigned char> fileBytes;
};

TEST_F(HeightsViewTest, TAndHChooseOneOfThreeViewsAndTheChoiceStaysAcrossOpens) {
    QAction* heights = part<QAction>("toolHeights");
    ASSERT_EQ(heights, window->toolHeights);
    EXPECT_EQ(heights->text(), "Heights");
    EXPECT_EQ(heights->toolTip(), "Heights (H)");
    EXPECT_TRUE(heights->isCheckable());
    const QList<QAction*> strip = window->toolStrip->actions();
    // Heights must sit directly after the cell-types action on the tool strip.
    EXPECT_EQ(strip.indexOf(heights), strip.indexOf(window->toolCellTypes) + 1);
    EXPECT_FALSE(heights->isEnabled());
    key(Qt::Key_H);
    // With no map the action is disabled, so H leaves the view on Barriers.
    EXPECT_EQ(view(), CellView::Barriers) << "no map open";

    openRamp();
    EXPECT_TRUE(heights->isEnabled());
    EXPECT_FALSE(heights->isChecked()) << "off at start-up";
    EXPECT_TRUE(legend()->isHidden());
    EXPECT_TRUE(pictureMatchesMap());

    // key, then the view and the toggles' states.
    const struct {
        Qt::Key key;
        CellView view;
    } steps[] = {
        {Qt::Key_H, CellView::Heights}, {Qt::Key_T, CellView::Types},
        {Qt::Key_H, CellView::Heights}, {Qt::Key_H, CellView::Barriers},
        {Qt::Key_T, CellView::Types},   {Qt::Key_T, CellView::Barriers},
    };
    for (const auto& step : steps) {
        key(step.key);
        SCOPED_TRACE(::testing::Message()
                     << "after " << QKeySequence(step.key).toString().toStdString());
        EXPECT_EQ(view(), step.view);
        EXPECT_EQ(heights->isChecked(), step.view == CellView::Heights);
        EXPECT_EQ(window->toolCellTypes->isChecked(), step.view == CellView::Types);
        EXPECT_EQ(legend()->isVisible(), step.view == CellView::Heights);
        EXPECT_EQ(window->typeLegend->isVisible(), step.view == CellView::Types);
        EXPECT_EQ(window->PaintType->isEnabled(), step.view == CellView::Types);
        // Only the heights and two-colour pictures are compared here; the types picture is not.
        if (step.view == CellView::Heights) {
            EXPECT_TRUE(pictureShowsHeights());
        } else if (step.view == CellView::Barriers) {
            EXPECT_TRUE(pictureMatchesMap());
        }
    }

    QTest::mouseClick(buttonOf(heights), Qt::LeftButton);
    EXPECT_EQ(view(), CellView::Heights);
    // The view choice survives an open, and the picture must come from the new flat map. On an
    // all-zero plane every pixel is the flat colour.
    openCells("flat.gat", 5, 4, PlaneCells(5, 4, 0, 0));
    EXPECT_EQ(view(), CellView::Heights);
    EXPECT_TRUE(heights->isChecked());
    EXPECT_TRUE(pictureShowsHeights()) << "the new map's ground, not the old one's";
    EXPECT_EQ(window->mapImage.pixel(2, 2), FlatGroundColour(0.5));
    QTest::mouseClick(buttonOf(heights), Qt::LeftButton);
    EXPECT_EQ(view(), CellView::Barriers);
    EXPECT_TRUE(pictureMatchesMap());
}

TEST_F(HeightsViewTest, ThePictureIsTheShadedGroundAtEveryZoomWithWallsWaterAndCliffsOverIt) {
    openRamp();
    key(Qt::Key_H);
    // Indexes 0 to 4 give zooms 1 to 5; each zoom's picture is compared in full.
    for (int index = 0; index < 5; ++index) {
        chooseZoom(index);
        SCOPED_TRACE(window->zoom);
        ASSERT_EQ(window->zoom, index + 1);
        EXPECT_TRUE(pictureShowsHeights());
    }
    // At zoom 5 a cell's quarters differ on a slope; a wall is darker than the ground beside.
    const QImage& picture = window->mapImage;
    // At zoom 5 each cell covers 5 x 5 pixels. Pixels (15, 5) and (19, 5) are the left and right
    // edges of column 3, picture row 1, on the rising ramp.
    EXPECT_NE(picture.pixel(5 * 3, 5 * 1), picture.pixel(5 * 3 + 4, 5 * 1));
    const int wallRow = 8 - 1 - 4;
    // The wall at column 6, picture row 3, is compared in grey level with the open ground two rows
    // below it.
    EXPECT_LT(qGray(picture.pixel(5 * 6, 5 * wallRow)),
              qGray(picture.pixel(5 * 6, 5 * (wallRow + 2))));
    // A new colour shows at once.
    dialogs->colorAnswers.push_back(QColor(200, 0, 0));
    window->ForegroundMouseDown();
    dialogs->colorAnswers.push_back(QColor(0, 0, 200));
    window->BackgroundMouseDown();
    EXPECT_TRUE(pictureShowsHeights());
}

TEST_F(HeightsViewTest, TheLegendShowsTheRangeAndWhichEndIsHigh) {
    // Two terraces: the west at 0, the east at -10, the higher ground; one cell without height.
    std::vector<GatCell> cells = PlaneCells(10, 4, 0, 0);
    // Columns 5 to 9 of every row are set to -10, making two terraces with 0 to the west.
    for (int y = 0; y < 4; ++y) {
        for (int x = 5; x < 10; ++x) {
            for (float& value : cells[std::size_t(y * 10 + x)].values) {
                value = -10;
            }
        }
    }
    // One NaN value is enough to make cell 3 count as a cell without height; the last legend row
    // counts it as 1.
    cells[3].values[1] = std::numeric_limits<float>::quiet_NaN();
    openCells("terraces.gat", 10, 4, cells);
    key(Qt::Key_H);
    ASSERT_TRUE(legend()->isVisible());
    const std::vector<QStringList> rows = legend()->shownRows();
    // Five range rows run from -10 to 0 in steps of 2.5, followed by the no-height row. Rows 1 and
    // 3 are not checked.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.front(), (QStringList{"-10", "high ground, smallest value", ""}));
    EXPECT_EQ(rows[2], (QStringList{"-5", "", ""}));
    EXPECT_EQ(rows[4], (QStringList{"0", "low ground, largest value", ""}));
    EXPECT_EQ(rows[5], (QStringList{"-", "no height", "1"}));

    openCells("zeros.gat", 6, 3, PlaneCells(6, 3, 0, 0));
    // A map whose heights are all equal gets a single "flat" row and no no-height row.
    EXPECT_EQ(legend()->shownRows(), (std::vector<QStringList>{{"0", "flat", ""}}));
    EXPECT_TRUE(pictureShowsHeights());
    for (int y = 0; y < window->mapImage.height(); ++y) {
        for (int x = 0; x < window->mapImage.width(); ++x) {
            ASSERT_EQ(window->mapImage.pixel(x, y), FlatGroundColour(0.5)) << "all-zero heights";
        }
    }
    // Pressing H a second time returns to the two-colour view and hides the legend.
    key(Qt::Key_H);
    EXPECT_TRUE(legend()->isHidden());
}

TEST_F(HeightsViewTest, StatusPanel2ShowsTheMeanHeightUnderThePointer) {
    std::vector<GatCell> cells = PlaneCells(4, 3, 0, 0);
    // The map is 3 rows high, so picture row 2 is file row 0. Its mean is (1 + 2 + 3.5 - 4) / 4 =
    // 0.625.
    cells[0].values[0] = 1;  // file row 0: the picture's bottom row
    cells[0].values[1] = 2;
    cells[0].values[2] = 3.5f;
    cells[0].values[3] = -4;
    // One infinite value makes cell (1, 0) read "no height" rather than a mean.
    cells[1].values[2] = std::numeric_limits<float>::infinity();
    openCells("means.gat", 4, 3, cells);
    chooseZoom(4);
    // The pointer is placed before the switch, so the 0.625 after H proves the panel is filled
    // without any pointer movement.
    move(centreOf(0, 2));
    EXPECT_EQ(panel2(), "") << "the two-colour view leaves it empty";
    key(Qt::Key_H);
    EXPECT_EQ(panel2(), "0.625") << "shown at once for the pointer resting there";
    // The tooltip lists the four, as in the types view.
    QHelpEvent help(QEvent::ToolTip, centreOf(0, 2), viewSurface()->mapToGlobal(centreOf(0, 2)));
    QApplication::sendEvent(viewSurface(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(),
              "Column 0, row 2 (x, y: 0, 0)\nType 0: walkable\nHeights: 1, 2, 3.5, -4");
    move(centreOf(0, 2) + QPoint(1, 0));
    EXPECT_EQ(panel2(), "0.625");
    move(centreOf(1, 2));
    EXPECT_EQ(panel2(), "no height");
    // Picture row 0 is file row 2, which is still the zero plane, so the mean is 0.
    move(centreOf(2, 0));
    EXPECT_EQ(panel2(), "0");
    // In the types view panel 2 shows the cell's type. It therefore reads 0 even over the cell
    // with an infinite height.
    key(Qt::Key_T);
    move(centreOf(2, 0) + QPoint(1, 0));
    EXPECT_EQ(panel2(), "0") << "the type, in the types view";
    move(centreOf(1, 2) + QPoint(1, 0));
    EXPECT_EQ(panel2(), "0");
}

// Left paints open ground, right a wall, with every tool; the fill takes the cells that look
// alike in the two-colour view. Only the painted cells' types change in the file.
TEST_F(HeightsViewTest, PaintingWorksAsInTheTwoColourViewAndSavesOnlyThePaintedTypes) {
    openRamp(12, 8);
    key(Qt::Key_H);
    chooseZoom(4);
    const int wallRow = 8 - 1 - 4;
    // A left click on a wall cell opens it, making a door in the wall row. The right click below
    // makes a new wall.
    press(Qt::LeftButton, centreOf(3, wallRow));
    release(Qt::LeftButton, centreOf(3, wallRow));
    EXPECT_FALSE(cellAt(3, wallRow).blocked);
    press(Qt::RightButton, centreOf(5, 1));
    release(Qt::RightButton, centreOf(5, 1));
    EXPECT_TRUE(cellAt(5, 1).blocked);
    EXPECT_TRUE(pictureShowsHeights());

    // The fill from the water cell (open ground here) takes every open cell joined to it:
    // through the door just painted in the wall, the cliff included.
    key(Qt::Key_F);
    ASSERT_EQ(window->mapView().currentTool(), ToolKind::Fill);
    // A right-button fill from the water cell, which is open in the two-colour view, walls every
    // open cell joined to it. That leaves all 8 rows of 12 cells blocked.
    press(Qt::RightButton, centreOf(0, 7));
    release(Qt::RightButton, centreOf(0, 7));
    EXPECT_EQ(cells(), Picture(8, std::string(12, '#')));
    EXPECT_TRUE(pictureShowsHeights());

    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("saved.gat")), 1});
    window->mnSave_->trigger();
    const std::vector<unsigned char> saved = ReadBytes(dir.file("saved.gat"));
    ASSERT_EQ(saved.size(), fileBytes.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // Layout assumed here: a 14-byte header, then 20 bytes per cell, with bytes 16 to 19 of
        // each cell holding the type. Every other byte must equal the bytes that were opened.
        const bool typeByte = i >= 14 && (i - 14) % 20 >= 16;
        if (!typeByte) {
            ASSERT_EQ(saved[i], fileBytes[i]) << "byte " << i << ": heights are never painted";
        }
    }
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 12; ++x) {
            // Picture row r is file row 8 - 1 - r. The four type bytes are read little-endian, and
            // a type of 1 must match a blocked cell.
            const std::size_t at = 14 + std::size_t((8 - 1 - r) * 12 + x) * 20 + 16;
            const std::uint32_t type =
                std::uint32_t(saved[at]) | std::uint32_t(saved[at + 1]) << 8 |
                std::uint32_t(saved[at + 2]) << 16 | std::uint32_t(saved[at + 3]) << 24;
            EXPECT_EQ(type == 1, cellAt(x, r).blocked) << x << "," << r;
        }
    }
    // After an undo the picture must still match a fresh heights render.
    window->undoShortcutActivated();
    EXPECT_TRUE(pictureShowsHeights());
}

}  // namespace
}  // namespace tessvale::testing
