// The Reach tool and the check list on the real window: the region and the walk after clicks,
// the overlay staying under other tools and following their strokes, undo and redo until it is
// cleared, the list and a click on a finding, and nothing of either in the picture or an export.

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

#include "CheckPanel.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "LegendPanel.h"
#include "PanelStatusBar.h"
#include "ReachOverlay.h"
#include "tools/ReachTool.h"
#include "tools/ToolBox.h"

namespace tessvale::testing {
namespace {

// Two rooms joined by one open cell at column 5, row 3.
const Picture kRooms = {
    "############", "#....#.....#", "#....#.....#", "#..........#",
    "#....#.....#", "#....#..#..#", "#....#..#..#", "############",
};

class ReachToolTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void openPicture(const Picture& picture, const char* zoom = "5") {
        const std::string path =
            writeMap("map.gat", int(picture[0].size()), int(picture.size()), TypesOf(picture));
        openMap(path);
        ASSERT_TRUE(window->mapLoaded);
        QTest::keyClick(window->ZoomLevel->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->ZoomLevel->lineEdit(), zoom);
        window->mapDisplay->setFocus();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->mapDisplay, key, modifiers);
    }
    QPoint pointOf(QPoint cell) const { return window->mapView().viewRectOf(cell).center(); }
    void click(QPoint cell, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(viewSurface(), Qt::LeftButton, modifiers, pointOf(cell));
    }
    QToolButton* buttonOf(QAction* action) const {
        return qobject_cast<QToolButton*>(window->toolStrip->widgetForAction(action));
    }
    QString panelTwo() const { return window->statusBar->panelText(2); }
    const ReachOverlay& overlay() const { return window->mapView().reachOverlay(); }
    // The colour the view shows at a cell's middle, overlays included.
    QRgb shownAt(QPoint cell) const { return viewSurface()->grab().toImage().pixel(pointOf(cell)); }
};

TEST_F(ReachToolTest, AClickShowsTheRegionAndAShiftClickTheWalk) {
    openPicture(kRooms);
    QAction* reach = part<QAction>("toolReach");
    EXPECT_EQ(reach->toolTip(), "Reach (P)");
    key(Qt::Key_P);
    EXPECT_EQ(window->mapView().currentTool(), ToolKind::Reach);
    EXPECT_TRUE(reach->isChecked());
    EXPECT_FALSE(overlay().showing());
    const QRgb open = shownAt(QPoint(2, 2));

    click(QPoint(2, 2));
    EXPECT_EQ(panelTwo(), "Region of 53 cells, 1 region in all");
    EXPECT_TRUE(overlay().showing());
    EXPECT_NE(shownAt(QPoint(9, 6)), open) << "the region is tinted";
    EXPECT_EQ(shownAt(QPoint(0, 0)), ToQRgb(window->barrierColor)) << "walls are left alone";

    click(QPoint(9, 2), Qt::ShiftModifier);
    EXPECT_EQ(panelTwo(), "Walk of 7 steps; Region of 53 cells, 1 region in all");
    ASSERT_EQ(overlay().walk().size(), 8u);
    EXPECT_EQ(overlay().walk().front(), QPoint(2, 2));
    EXPECT_EQ(overlay().walk().back(), QPoint(9, 2));
    EXPECT_TRUE(std::count(overlay().walk().begin(), overlay().walk().end(), QPoint(5, 3)));
    EXPECT_EQ(window->mapView().reachTool().walk()->cost, 78);
    EXPECT_EQ(window->document.history().steps(), 0u) << "the tool paints nothing";

    // A click on a wall clears what was shown: painting that cell open later shows nothing.
    click(QPoint(0, 3));
    EXPECT_EQ(panelTwo(), "Not passable: players cannot stand on this cell");
    EXPECT_FALSE(overlay().showing());
    EXPECT_EQ(shownAt(QPoint(9, 6)), open);
    EXPECT_FALSE(window->mapView().reachTool().origin());

    // Another tool takes panel 2; the region and the walk stay over the view until Escape.
    click(QPoint(2, 2));
    click(QPoint(9, 2), Qt::ShiftModifier);
    const QRgb tinted = shownAt(QPoint(9, 6));
    key(Qt::Key_B);
    EXPECT_TRUE(overlay().showing());
    EXPECT_EQ(overlay().walk().size(), 8u);
    EXPECT_EQ(panelTwo(), "");
    EXPECT_EQ(shownAt(QPoint(9, 6)), tinted);
    key(Qt::Key_P);
    EXPECT_EQ(panelTwo(), "Walk of 7 steps; Region of 53 cells, 1 region in all");
    key(Qt::Key_Escape);
    EXPECT_FALSE(overlay().showing());
    EXPECT_EQ(shownAt(QPoint(9, 6)), open);
    EXPECT_EQ(panelTwo(), "Click a cell for its region; Shift+click another for a walk");
}

// With the brush chosen, a wall painted across the passage splits the region at the release;
// undo joins the rooms again, redo splits them, and Escape clears the overlay and the
// selection with one press.
TEST_F(ReachToolTest, TheOverlayFollowsStrokesUndoAndRedoWithAnotherToolChosen) {
    openPicture(kRooms);
    const QRgb open = shownAt(QPoint(7, 5));
    key(Qt::Key_P);
    click(QPoint(2, 2));
    click(QPoint(9, 2), Qt::ShiftModifier);
    ASSERT_EQ(panelTwo(), "Walk of 7 steps; Region of 53 cells, 1 region in all");
    const QRgb tinted = shownAt(QPoint(7, 5));
    ASSERT_NE(tinted, open);

    QTest::mouseClick(buttonOf(part<QAction>("toolBrush")), Qt::LeftButton);
    ASSERT_EQ(window->mapView().currentTool(), ToolKind::Brush);
    press(Qt::RightButton, pointOf(QPoint(5, 2)));
    move(pointOf(QPoint(5, 3)));
    move(pointOf(QPoint(5, 4)));
    EXPECT_EQ(shownAt(QPoint(7, 5)), tinted) << "the stroke is not over yet";
    release(Qt::RightButton, pointOf(QPoint(5, 4)));
    ASSERT_TRUE(cellAt(5, 3).blocked);
    ASSERT_TRUE(overlay().showing());
    EXPECT_TRUE(overlay().walk().empty()) << "no walk between the rooms";
    EXPECT_EQ(window->mapView()
                  .reachTool()
                  .analysis()
                  .regions()[std::size_t(overlay().shownRegion())]
                  .cells,
              24);
    const QRgb dimmed = shownAt(QPoint(7, 5));
    EXPECT_NE(dimmed, tinted) << "the other room is dimmed, not tinted";
    EXPECT_NE(dimmed, open);
    EXPECT_EQ(shownAt(QPoint(2, 5)), tinted);
    EXPECT_EQ(panelTwo(), "") << "panel 2 is the Reach tool's only while it is chosen";

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(cellAt(5, 3).blocked);
    EXPECT_EQ(shownAt(QPoint(7, 5)), tinted);
    EXPECT_EQ(overlay().walk().size(), 8u);
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(shownAt(QPoint(7, 5)), dimmed);
    key(Qt::Key_P);
    EXPECT_EQ(panelTwo(), "Not reachable; Region of 24 cells, 2 regions in all");
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panelTwo(), "Walk of 7 steps; Region of 53 cells, 1 region in all");

    key(Qt::Key_B);
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(window->document.selection().empty());
    key(Qt::Key_Escape);
    EXPECT_FALSE(overlay().showing());
    EXPECT_TRUE(window->document.selection().empty());
    EXPECT_EQ(shownAt(QPoint(7, 5)), open);
}

// A cut with the select tool changes cells outside a stroke of the pointer: the overlay follows
// it too; opening another map clears it.
TEST_F(ReachToolTest, TheOverlayFollowsACutAndGoesWithTheMap) {
    openPicture(kRooms);
    key(Qt::Key_P);
    click(QPoint(2, 2));
    ASSERT_EQ(panelTwo(), "Region of 53 cells, 1 region in all");
    key(Qt::Key_S);
    // The wall between the rooms, rows 1 to 6 of column 5, made open ground.
    press(Qt::LeftButton, pointOf(QPoint(5, 1)));
    move(pointOf(QPoint(5, 6)));
    release(Qt::LeftButton, pointOf(QPoint(5, 6)));
    key(Qt::Key_Delete);
    ASSERT_FALSE(cellAt(5, 1).blocked);
    EXPECT_EQ(window->mapView()
                  .reachTool()
                  .analysis()
                  .regions()[std::size_t(overlay().shownRegion())]
                  .cells,
              58);
    EXPECT_NE(shownAt(QPoint(5, 1)), shownAt(QPoint(0, 0))) << "the opened cells are tinted";

    dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
    openPicture(kRooms);
    EXPECT_FALSE(overlay().showing());
    key(Qt::Key_P);
    EXPECT_EQ(panelTwo(), "Click a cell for its region; Shift+click another for a walk");
}

TEST_F(ReachToolTest, NothingOfTheOverlayInThePictureOrAnExport) {
    openPicture(kRooms);
    key(Qt::Key_P);
    click(QPoint(2, 2));
    click(QPoint(9, 2), Qt::ShiftModifier);
    ASSERT_TRUE(overlay().showing());
    EXPECT_EQ(window->mapImage, window->RenderMap());
    const std::string path = dir.file("picture.png");
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(path), 1});
    window->mnExportAsImage->trigger();
    const QImage exported(QString::fromStdString(path));
    ASSERT_FALSE(exported.isNull());
    EXPECT_EQ(exported.convertToFormat(QImage::Format_RGB32), window->RenderMap());
    EXPECT_TRUE(pictureMatchesMap());
}

// The check list beside the view: off until K, errors first, a click brings the finding into
// view and outlines it; kept up to date after a stroke.
TEST_F(ReachToolTest, TheCheckPanelListsTheFindingsAndAClickShowsOne) {
    Picture picture(120, std::string(150, '.'));
    for (std::string& row : picture) {
        row.front() = '#';
        row.back() = '#';
    }
    picture.front() = picture.back() = std::string(150, '#');
    picture[100].replace(130, 3, "###");
    picture[101].replace(130, 3, "#.#");
    picture[102].replace(130, 3, "###");
    picture[110][140] = 'u';
    openPicture(picture);
    QWidget* panel = part<QWidget>("checkPanel");
    QAction* toggle = part<QAction>("toolCheck");
    EXPECT_EQ(toggle->toolTip(), "Check (K)");
    EXPECT_FALSE(panel->isVisible());
    const int viewWidth = window->mapDisplay->width();

    key(Qt::Key_K);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_LT(window->mapDisplay->width(), viewWidth);
    EXPECT_FALSE(panel->geometry().intersects(window->mapDisplay->geometry()));
    auto* list = part<QListWidget>("checkList");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(),
              "error unknown-type at 140,9: 1 cell of an unknown type (lowest byte not 0-6): "
              "servers block them and warn");
    EXPECT_EQ(list->item(1)->text(),
              "warning pocket at 131,18: region 2 of 1 cell, under 10: players there are stuck");
    EXPECT_EQ(list->item(2)->text(), "region 1 of 17454 cells at 1,1: x 1-148, y 1-118");
    EXPECT_EQ(list->item(3)->text(), "region 2 of 1 cell at 131,18: x 131-131, y 18-18");
    EXPECT_EQ(part<QLabel>("checkSummary")->text(), "2 regions; 1 error, 1 warning, 0 notes");

    // The cell is far off at first; the click brings it into view.
    const QRect viewport = viewSurface()->rect();
    EXPECT_FALSE(viewport.contains(window->mapView().viewRectOf(QPoint(131, 101))));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(viewport.contains(window->mapView().viewRectOf(QPoint(131, 101))));
    EXPECT_EQ(window->checkPanel().outlinedCells(), QRegion(131, 101, 1, 1));

    // The types view's legend keeps its corner of the view.
    key(Qt::Key_T);
    LegendPanel* legend = part<LegendPanel>("typeLegend");
    ASSERT_TRUE(legend->isVisible());
    EXPECT_TRUE(viewSurface()->rect().contains(legend->geometry()));

    // A stroke opens the pocket: the list follows.
    key(Qt::Key_B);
    QTest::mouseClick(viewSurface(), Qt::LeftButton, {}, pointOf(QPoint(131, 102)));
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith("error unknown-type"));
    EXPECT_EQ(list->item(1)->text(), "region 1 of 17456 cells at 1,1: x 1-148, y 1-118");
    // A region is outlined on a click, as a finding is.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(window->checkPanel().outlinedCells().boundingRect(), QRect(1, 1, 148, 118));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(list->count(), 4);

    key(Qt::Key_K);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window->mapDisplay->width(), viewWidth);
}

}  // namespace
}  // namespace tessvale::testing
