/*
 * Tests the scrolling image view: its scroll range and scroll position follow the picture, wheel
 * notches scroll a fixed number of pixels, and it paints the caller's own image. Mouse signals
 * carry viewport coordinates, even outside the view while a button is held. Each test uses a
 * fixture view of 200 by 150 that is shown and exposed. Tests read scroll bar values, grabbed
 * viewport pixels and spied signals as the view's observable state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "ImageView.h"

namespace tessvale {
namespace {

class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(200, 150);
        view.show();
        // Waiting for exposure makes the viewport take its final size before tests read the page
        // size or grab pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // What the viewport shows at a view point.
    QRgb shownAt(QPoint p) { return view.viewport()->grab().toImage().pixel(p); }

    ImageView view;
};

TEST_F(ImageViewTest, ScrollRangeIsExactlyThePictureAndResetsWhenItsSizeChanges) {
    QImage big(500, 400, QImage::Format_RGB32);
    big.fill(Qt::red);
    view.setImage(&big);
    const QSize page = view.viewport()->size();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    // The maximum is the picture size minus the page, so the last position shows the picture's
    // edge exactly; 500 wide on a page under 200 leaves over 300.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 500 - page.width());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 400 - page.height());

    view.horizontalScrollBar()->setValue(30);
    view.verticalScrollBar()->setValue(20);
    // A view point maps by adding the scroll position: (5,6) plus (30,20) gives (35,26); (-50,-40)
    // gives (-20,-20), unclamped.
    EXPECT_EQ(view.viewToImage(QPoint(5, 6)), QPoint(35, 26));
    EXPECT_EQ(view.viewToImage(QPoint(-50, -40)), QPoint(-20, -20)) << "no clipping";

    view.setImage(&big);  // same size: the scroll position stays
    EXPECT_EQ(view.horizontalScrollBar()->value(), 30);
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::blue);
    // A picture of another size puts the position back at zero; this 10 by 10 one fits the page,
    // so the range collapses to 0.
    view.setImage(&small);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

// One wheel event over the middle of the view.
void Wheel(ImageView& view, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* surface = view.viewport();
    const QPoint at = surface->rect().center();
    // The pixel delta is left empty, so the view can scroll only by the angle delta, in eighths of
    // a degree with 120 a notch.
    QWheelEvent event(QPointF(at), QPointF(surface->mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &event);
}

// Three lines of 20 pixels a notch, down and up; Shift turns it sideways; small steps of a
// fine wheel add up to the same.
TEST_F(ImageViewTest, AWheelNotchScrollsThreeLinesAndShiftScrollsSideways) {
    QImage big(1600, 1600, QImage::Format_RGB32);
    big.fill(Qt::red);
    view.setImage(&big);
    struct Case {
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        int notches;
        QPoint scrolled;
    };
    // One notch is 3 lines of 20 pixels, so -120 scrolls 60 down; eight steps of -15 add up to one
    // notch and also give 60.
    const Case cases[] = {
        {{0, -120}, {}, 1, {0, 60}},
        {{0, -120}, {}, 3, {0, 180}},
        {{0, 120}, {}, 1, {0, -60}},
        {{0, -120}, Qt::ShiftModifier, 1, {60, 0}},
        {{0, 120}, Qt::ShiftModifier, 2, {-120, 0}},
        {{-120, 0}, {}, 1, {60, 0}},
        {{0, -15}, {}, 8, {0, 60}},
    };
    for (const Case& c : cases) {
        // Starting at (500,500) in a 1600 square picture leaves room for every case to scroll
        // either way without hitting a limit.
        view.setScrollPosition(QPoint(500, 500));
        for (int i = 0; i < c.notches; ++i) {
            Wheel(view, c.angle, c.modifiers);
        }
        EXPECT_EQ(view.scrollPosition() - QPoint(500, 500), c.scrolled)
            << c.angle.x() << "," << c.angle.y() << " x " << c.notches;
    }
}

TEST_F(ImageViewTest, ShowsTheOwnersImageItselfFromTheTopLeftCorner) {
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    view.setImage(&picture);
    EXPECT_EQ(shownAt(QPoint(0, 0)), qRgb(255, 255, 255));
    // At x 25 the 20-wide picture has ended, so the viewport's background shows there.
    EXPECT_NE(shownAt(QPoint(25, 5)), qRgb(255, 255, 255)) << "beyond the picture";

    picture.setPixel(3, 4, qRgb(1, 2, 3));
    // Pixels changed in place are drawn once the rectangle that covers them is reported.
    view.imageChanged(QRect(3, 4, 1, 1));
    EXPECT_EQ(shownAt(QPoint(3, 4)), qRgb(1, 2, 3));
}

TEST_F(ImageViewTest, ReportsMouseEventsInViewCoordinatesAndKeepsThemWhileAButtonIsHeld) {
    QSignalSpy pressed(&view, &ImageView::mousePressed);
    QSignalSpy moved(&view, &ImageView::mouseMoved);
    QSignalSpy released(&view, &ImageView::mouseReleased);
    QWidget* surface = view.viewport();

    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        pressed.clear();
        moved.clear();
        released.clear();
        QTest::mousePress(surface, button, {}, QPoint(10, 12));
        // While the button is held, events outside the viewport still reach it, with their points
        // unclipped.
        QTest::mouseMove(surface, QPoint(400, -30));  // outside the view
        QTest::mouseRelease(surface, button, {}, QPoint(420, -35));
        ASSERT_EQ(pressed.size(), 1);
        EXPECT_EQ(pressed[0][0].value<Qt::MouseButton>(), button);
        EXPECT_EQ(pressed[0][1].toPoint(), QPoint(10, 12));
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(moved.last()[0].toPoint(), QPoint(400, -30));
        ASSERT_EQ(released.size(), 1);
        EXPECT_EQ(released[0][1].toPoint(), QPoint(420, -35));
    }
}

}  // namespace
}  // namespace tessvale
