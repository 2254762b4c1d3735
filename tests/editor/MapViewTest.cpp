// The map view's own interface: overlays drawn over the picture, and the redraw of the cells
// of a rectangle.

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "DropDownBox.h"
#include "EditorFixture.h"
#include "ViewOverlay.h"

namespace tessvale::testing {
namespace {

constexpr QRgb kMarker = qRgb(1, 2, 3);
constexpr QRgb kOverlayColour = qRgb(200, 30, 40);

// Fills its cells with one colour.
class CellsOverlay : public ViewOverlay {
public:
    void setCells(const QRect& cells) {
        cells_ = cells;
        changed();
    }
    QRegion region(int zoom) const override {
        return QRect(cells_.topLeft() * zoom, cells_.size() * zoom);
    }
    void paint(QPainter& painter, int zoom, const QRect& exposed) const override {
        painter.fillRect(region(zoom).boundingRect() & exposed, QColor::fromRgb(kOverlayColour));
    }

private:
    QRect cells_;
};

class MapViewTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        openMap(writeMap("map.gat", 60, 40));
        ASSERT_TRUE(window->mapLoaded);
    }
    void chooseZoom(int zoom) {
        window->ZoomLevel->setCurrentIndex(zoom - 1);
        emit window->ZoomLevel->activated(zoom - 1);
        ASSERT_EQ(window->zoom, zoom);
    }
    // The view's surface as shown, at a view point.
    QRgb shownAt(QPoint viewPoint) const {
        QCoreApplication::processEvents();
        return viewSurface()->grab().toImage().pixel(viewPoint) & 0xFFFFFF;
    }
    // The pixels of mapImage that are no longer the marker.
    QRegion drawnPixels() const {
        QRegion drawn;
        for (int y = 0; y < window->mapImage.height(); ++y) {
            for (int x = 0; x < window->mapImage.width(); ++x) {
                if (window->mapImage.pixel(x, y) != kMarker) {
                    drawn += QRect(x, y, 1, 1);
                }
            }
        }
        return drawn;
    }
};

TEST_F(MapViewTest, AnOverlayShowsOverThePictureAtEveryZoomAndNeverInIt) {
    chooseZoom(2);
    CellsOverlay& overlay = window->mapView().addOverlay(std::make_unique<CellsOverlay>());
    const QImage picture = window->mapImage.copy();
    overlay.setCells(QRect(3, 2, 4, 2));
    EXPECT_EQ(shownAt(QPoint(6, 4)), kOverlayColour & 0xFFFFFF) << "its first cell";
    EXPECT_EQ(shownAt(QPoint(13, 7)), kOverlayColour & 0xFFFFFF) << "its last cell";
    EXPECT_EQ(shownAt(QPoint(14, 7)), 0xFFFFFFu) << "open ground beside it";
    EXPECT_EQ(window->mapImage, picture);

    // A change repaints where it was and where it is, nothing else.
    PaintWatcher watcher(viewSurface());
    overlay.setCells(QRect(20, 10, 1, 1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        watcher.painted.subtracted(QRegion(QRect(6, 4, 8, 4)) + QRect(40, 20, 2, 2)).isEmpty());
    EXPECT_EQ(shownAt(QPoint(6, 4)), 0xFFFFFFu);

    // It stays on its cells as the zoom changes, and out of the exported picture.
    chooseZoom(4);
    window->mapDisplay->setScrollPosition(QPoint(0, 0));
    EXPECT_EQ(shownAt(QPoint(81, 41)), kOverlayColour & 0xFFFFFF);
    EXPECT_EQ(shownAt(QPoint(79, 41)), 0xFFFFFFu);
    EXPECT_TRUE(pictureMatchesMap());
    dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(dir.file("a.bmp")), 1});
    window->mnExportAsImage->trigger();
    EXPECT_EQ(ReadBytes(dir.file("a.bmp")).size(), 54u + 240 * 160 * 3);
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("a.bmp"))).pixel(81, 41), qRgb(255, 255, 255));
}

// The cells of a rectangle, or only given pieces of it, are drawn into the picture again
// and only their part of the view repaints.
TEST_F(MapViewTest, RedrawDrawsTheCellsOfItsRectangleOrItsPiecesOnly) {
    chooseZoom(3);
    const struct {
        const char* what;
        QRect bounds;
        std::vector<QRect> pieces;
        QRegion drawn;
    } cases[] = {
        {"a rectangle", QRect(2, 1, 3, 2), {}, QRegion(6, 3, 9, 6)},
        {"two pieces of one",
         QRect(2, 1, 10, 5),
         {QRect(2, 1, 1, 1), QRect(11, 5, 1, 1)},
         QRegion(6, 3, 3, 3) + QRegion(33, 15, 3, 3)},
        {"nothing", QRect(), {}, QRegion()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        window->mapImage.fill(kMarker);
        QCoreApplication::processEvents();
        PaintWatcher watcher(viewSurface());
        window->mapView().redraw(test.bounds, test.pieces);
        EXPECT_EQ(drawnPixels(), test.drawn);
        QCoreApplication::processEvents();
        const QRect boundsShown(test.bounds.topLeft() * 3, test.bounds.size() * 3);
        EXPECT_TRUE(watcher.painted.subtracted(boundsShown).isEmpty());
    }
    window->ShowMap();
    EXPECT_TRUE(pictureMatchesMap());
}

}  // namespace
}  // namespace tessvale::testing
