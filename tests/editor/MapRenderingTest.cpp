/*
 * Tests how the editor draws a loaded map into its picture. Each cell becomes a zoom-by-zoom
 * square: grey for type 1 and white for every other type, with map row 0 at the bottom of the
 * picture. Each test writes a map file and opens it through the fixture, then sets the zoom from
 * the drop-down, either by index or by typed text. It then checks window->zoom, mapImage, the
 * status bar, and the view's scroll range, focus and shown pixels. A map with no cells and window
 * resizing with a large picture cover the edge cases.
 */
#include <QLineEdit>
#include <QScrollBar>

#include "DropDownBox.h"
#include "EditorFixture.h"
#include "PanelStatusBar.h"

namespace tessvale::testing {
namespace {

using MapRenderingTest = EditorTest;

// A 3 x 2 map, rows from the file's first: cell [1][0] and cell [2][1] are barriers.
constexpr std::uint32_t kTypes[] = {0, 1, 5, 0, 0, 1};

// The index is the zoom less one. setCurrentIndex does not emit activated, so the signal is
// emitted by hand to run the same path as a user's choice.
void ChooseZoom(TfInterface& window, int index) {
    // The user picks an item of the drop-down list.
    window.ZoomLevel->setCurrentIndex(index);
    emit window.ZoomLevel->activated(index);
}

TEST_F(MapRenderingTest, DrawsEveryCellAsASquareWithRowZeroAtTheBottom) {
    openMap(writeMap("a.gat", 3, 2, {std::begin(kTypes), std::end(kTypes)}));
    const QRgb open = qRgb(255, 255, 255), barrier = qRgb(100, 100, 100);
    for (int zoom : {1, 3}) {
        ChooseZoom(*window, zoom - 1);
        ASSERT_EQ(window->zoom, zoom);
        const QImage& picture = window->mapImage;
        ASSERT_EQ(picture.size(), QSize(3 * zoom, 2 * zoom));
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Picture rows run top-down and map rows bottom-up, so the row is flipped. At zoom
                // 3, pixel (7,1) gives column 2 and mapRow 1, so it reads kTypes[5] = 1, a
                // barrier.
                const int column = x / zoom, mapRow = 1 - y / zoom;
                const bool blocked = kTypes[mapRow * 3 + column] == 1;
                ASSERT_EQ(picture.pixel(x, y), blocked ? barrier : open)
                    << "zoom " << zoom << " pixel " << x << "," << y;
            }
        }
        // The view shows the same pixels, from its top-left corner.
        const QImage shown = window->mapDisplay->viewport()->grab().toImage();
        // The viewport can be larger than the picture, so only the picture's rectangle is
        // compared. The format is converted first so that pixel values alone decide equality.
        EXPECT_EQ(shown.copy(picture.rect()).convertToFormat(QImage::Format_RGB32), picture);
    }
    // The first status panel holds the file name and the map's width x height in cells.
    EXPECT_EQ(window->statusBar->panelText(0), "a.gat | 3 x 2");
}

TEST_F(MapRenderingTest, ChoosingAZoomShowsItInTheToolBarAndKeepsTheBrush) {
    openMap(writeMap("a.gat", 4, 4));
    window->brushSize = 8;
    ChooseZoom(*window, 2);
    EXPECT_EQ(window->zoom, 3);
    EXPECT_EQ(window->mapImage.size(), QSize(12, 12));
    EXPECT_EQ(window->ZoomLevel->currentText(), "3 pix/tile");
    EXPECT_EQ(window->BrushSize->currentText(), "8x");
    EXPECT_EQ(window->brushSize, 8);
    // After a choice, the map display has the keyboard focus again.
    EXPECT_TRUE(window->mapDisplay->hasFocus());

    // No item chosen: the zoom stays and the map is shown again.
    window->ZoomLevel->setCurrentIndex(-1);
    // With no item chosen, the slot is called directly and must leave the zoom and its text as
    // they were.
    window->ZoomLevelSelect();
    EXPECT_EQ(window->zoom, 3);
    EXPECT_EQ(window->ZoomLevel->currentText(), "3 pix/tile");
}

TEST_F(MapRenderingTest, TypingTheStartOfAZoomChoosesIt) {
    openMap(writeMap("a.gat", 2, 2));
    window->ZoomLevel->lineEdit()->selectAll();
    // Typing into the editable box's line edit chooses the zoom that the text begins, with no
    // activated call. A 2 x 2 map at zoom 4 gives 8 x 8 pixels.
    QTest::keyClicks(window->ZoomLevel->lineEdit(), "4");
    EXPECT_EQ(window->zoom, 4);
    EXPECT_EQ(window->mapImage.size(), QSize(8, 8));
}

TEST_F(MapRenderingTest, OneBarrierIsZoomSquaredPixels) {
    std::vector<std::uint32_t> types(20 * 10, 0);
    // Index 7 is map row 0, column 7. Index 4 is zoom 5, so this one cell covers 5 x 5 = 25
    // pixels.
    types[7] = 1;
    openMap(writeMap("one.gat", 20, 10, types));
    ChooseZoom(*window, 4);
    int barrierPixels = 0;
    for (int y = 0; y < window->mapImage.height(); ++y) {
        for (int x = 0; x < window->mapImage.width(); ++x) {
            barrierPixels += window->mapImage.pixel(x, y) == qRgb(100, 100, 100);
        }
    }
    EXPECT_EQ(barrierPixels, 25);
    EXPECT_TRUE(pictureMatchesMap());
}

TEST_F(MapRenderingTest, MapWithoutCellsHasAnEmptyPicture) {
    // A width of 0 still counts as a loaded map, but the picture stays null at every zoom. A drag
    // over it must report no errors.
    openMap(writeMap("a.gat", 0, 5));
    EXPECT_TRUE(window->mapLoaded);
    EXPECT_TRUE(window->mapImage.isNull());
    EXPECT_EQ(window->statusBar->panelText(0), "a.gat | 0 x 5");
    ChooseZoom(*window, 4);
    EXPECT_TRUE(window->mapImage.isNull());
    press(Qt::LeftButton, QPoint(3, 3));
    move(QPoint(4, 4));
    release(Qt::LeftButton, QPoint(4, 4));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MapRenderingTest, LargePictureScrollsOverItsOwnSizeAndARenderReturnsToTheCorner) {
    window->setClientSize(600, 500);
    openMap(writeMap("wide.gat", 300, 200));
    ChooseZoom(*window, 4);
    QScrollBar* across = window->mapDisplay->horizontalScrollBar();
    // At zoom 5, 300 cells make 1500 pixels, so the range is the picture width less the viewport
    // width.
    EXPECT_EQ(across->maximum(), 1500 - window->mapDisplay->viewport()->width());
    across->setValue(200);
    ChooseZoom(*window, 1);
    // A new render puts the view back at its top-left corner.
    EXPECT_EQ(across->value(), 0);
    EXPECT_EQ(window->mapDisplay->geometry(), QRect(0, 40, 600, 435));
}

// The window made larger and smaller with a big map shown: the scroll range is the picture
// less the view at every size, so its far corner can be scrolled to and no further, and a
// view scrolled to the end stays at the end as the window grows.
TEST_F(MapRenderingTest, TheScrollRangeFollowsTheWindowsSizeAndReachesTheFarCorner) {
    std::vector<std::uint32_t> types(300 * 200, 0);
    // Row 0 is drawn at the bottom, so cell 299 is the bottom-right square of the 1500 x 1000
    // picture.
    types[299] = 1;  // map row 0, the last column: the picture's bottom-right cell
    window->setClientSize(600, 500);
    openMap(writeMap("big.gat", 300, 200, types));
    ChooseZoom(*window, 4);
    ASSERT_EQ(window->mapImage.size(), QSize(1500, 1000));
    ImageView* view = window->mapDisplay;
    QScrollBar* across = view->horizontalScrollBar();
    QScrollBar* down = view->verticalScrollBar();
    const QRgb barrier = ToQRgb(window->barrierColor), open = ToQRgb(window->openColor);

    for (const QSize client :
         {QSize(900, 700), QSize(1300, 950), QSize(520, 460), QSize(1000, 600)}) {
        SCOPED_TRACE(::testing::Message() << client.width() << " x " << client.height());
        const QSize before = view->viewport()->size();
        // Taken before the resize. A zero maximum means there was no range, so it does not count
        // as scrolled to the end.
        const bool atTheEnd = across->value() == across->maximum() && across->maximum() > 0;
        window->setClientSize(client.width(), client.height());
        // The resize may not take effect at once, so the test waits until the client width reports
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->ClientWidth() == client.width(); }));
        const QSize page = view->viewport()->size();
        ASSERT_NE(page, before);
        EXPECT_EQ(across->maximum(), 1500 - page.width());
        EXPECT_EQ(down->maximum(), 1000 - page.height());
        const QPoint farCorner(page.width() - 1, page.height() - 1);
        if (atTheEnd && page.width() > before.width()) {
            EXPECT_EQ(view->viewToImage(farCorner).x(), 1499) << "still at the end";
        }
        // QScrollBar clamps values above its maximum, so the far corner must still map to pixel
        // (1499,999).
        across->setValue(across->maximum() + 50);
        down->setValue(down->maximum() + 50);
        EXPECT_EQ(view->viewToImage(farCorner), QPoint(1499, 999)) << "no further";
        const QImage shown = view->viewport()->grab().toImage();
        EXPECT_EQ(shown.pixel(farCorner), barrier) << "the corner cell itself";
        // Five pixels is one cell at zoom 5, so these points fall in the open neighbours left of
        // and above the barrier.
        EXPECT_EQ(shown.pixel(farCorner - QPoint(5, 0)), open);
        EXPECT_EQ(shown.pixel(farCorner - QPoint(0, 5)), open);
    }
}

}  // namespace
}  // namespace tessvale::testing
