#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>

class QPainter;

namespace tessvale {

// A scrollable view of a picture that someone else owns: it shows the image itself, not a
// copy, at scale 1 from its top-left corner, with both scroll bars always present and a
// scroll range of exactly the picture's size. Mouse events are reported in view
// coordinates; while a button is held the view keeps getting them, also outside itself.
// The middle button also drags the picture under the pointer. The wheel scrolls 60 pixels a
// notch (sideways with Shift held); with Ctrl held it asks for a zoom instead.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    // Shows *image from now on. When its size differs from the last one shown, both
    // scroll positions go back to 0.
    void setImage(const QImage* image);
    // The owner changed these pixels of the image: only they are drawn again.
    void imageChanged(const QRect& imageRect);
    // What shows within imageRect (image pixels) moves by offset, as it is; the part of it
    // left behind is painted anew. Cheaper than a repaint where something solid slides.
    void shiftImagePixels(const QRect& imageRect, QPoint offset);

    // Draws over the picture after it at every repaint, never into the image: the painter
    // works in image pixels, and exposed is the part of the image to draw. The owner asks
    // for the repaints it needs with imageChanged.
    using OverPainter = std::function<void(QPainter& painter, const QRect& exposed)>;
    void setOverPainter(OverPainter paintOver);

    // View coordinates to image coordinates: the view point plus the scroll position.
    // Points beyond the picture convert too, negative ones included.
    QPoint viewToImage(QPoint viewPoint) const;

    // The image point at the view's top-left corner. Setting it keeps to the scroll range.
    QPoint scrollPosition() const;
    void setScrollPosition(QPoint imagePoint);

signals:
    void mousePressed(Qt::MouseButton button, QPoint viewPoint, Qt::KeyboardModifiers modifiers);
    // Also when the picture scrolls under a pointer resting over it.
    void mouseMoved(QPoint viewPoint);
    void mouseReleased(Qt::MouseButton button, QPoint viewPoint);
    // Whole wheel steps turned with Ctrl held: positive away from the user (zoom in).
    void zoomStepsRequested(int steps, QPoint viewPoint);
    // The pointer left the view, or came onto a panel over it.
    void pointerLeft();
    // The pointer rests over the picture, no button held and no panel over it: the receiver
    // shows a tooltip for that point, or none.
    void toolTipRequested(QPoint viewPoint, QPoint globalPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateScrollRanges();

    const QImage* image_ = nullptr;
    QSize shownSize_;
    bool panning_ = false;
    Qt::MouseButtons buttonsHeld_;
    QPoint lastPointer_;          // view point of the last move over the view
    bool pointerInside_ = false;  // the pointer is over the picture's surface, no panel between
    QPoint panGrip_;           // the image point under the pointer when the middle button went down
    int zoomWheelAngle_ = 0;   // eighths of a degree turned with Ctrl held, short of a step
    QPoint scrollWheelAngle_;  // eighths of a degree times pixels a notch, short of a pixel
    OverPainter paintOver_;
};

}  // namespace tessvale
