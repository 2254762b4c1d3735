#include "ImageView.h"

#include <QChildEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace tessvale {

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);  // so the viewport's coordinates are the view's
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // We paint every pixel of the viewport ourselves, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Dark);
}

void ImageView::setImage(const QImage* image) {
    image_ = image;
    const QSize size = image != nullptr ? image->size() : QSize();
    if (size != shownSize_) {
        shownSize_ = size;
        updateScrollRanges();
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
}

void ImageView::imageChanged(const QRect& imageRect) {
    viewport()->update(imageRect.translated(-scrollPosition()));
}

void ImageView::shiftImagePixels(const QRect& imageRect, QPoint offset) {
    viewport()->scroll(offset.x(), offset.y(), imageRect.translated(-scrollPosition()));
}

void ImageView::setOverPainter(OverPainter paintOver) {
    paintOver_ = std::move(paintOver);
    viewport()->update();
}

QPoint ImageView::viewToImage(QPoint viewPoint) const {
    return viewPoint + scrollPosition();
}

QPoint ImageView::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ImageView::setScrollPosition(QPoint imagePoint) {
    horizontalScrollBar()->setValue(imagePoint.x());
    verticalScrollBar()->setValue(imagePoint.y());
}

void ImageView::updateScrollRanges() {
    const QSize page = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, shownSize_.width() - page.width()));
    horizontalScrollBar()->setPageStep(qMax(1, page.width()));
    verticalScrollBar()->setRange(0, qMax(0, shownSize_.height() - page.height()));
    verticalScrollBar()->setPageStep(qMax(1, page.height()));
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    QRect picture;
    if (image_ != nullptr && !image_->isNull()) {
        picture = QRect(-scrollPosition(), image_->size()).intersected(exposed);
        if (!picture.isEmpty()) {
            painter.drawImage(picture.topLeft(), *image_, picture.translated(scrollPosition()));
        }
    }
    if (paintOver_ && !picture.isEmpty()) {
        painter.save();
        painter.setClipRect(picture);
        painter.translate(-scrollPosition());
        paintOver_(painter, picture.translated(scrollPosition()));
        painter.restore();
    }
    // The area beyond the picture.
    const QRegion rest = QRegion(exposed).subtracted(picture);
    for (const QRect& part : rest) {
        painter.fillRect(part, palette().color(QPalette::Dark));
    }
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
}

// The picture moved under a still pointer: its readers hear of the point again, so what they
// show follows to the cell now under it. A pan tells them itself.
void ImageView::scrollContentsBy(int, int) {
    viewport()->update();
    if (pointerInside_ && !panning_) {
        emit mouseMoved(lastPointer_);
    }
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    buttonsHeld_ = event->buttons() | event->button();
    QToolTip::hideText();
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        panGrip_ = viewToImage(event->position().toPoint());
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    emit mousePressed(event->button(), event->position().toPoint(), event->modifiers());
}

// A quick second press arrives as a double click; to a paint view it is just a press.
void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

bool ImageView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        pointerInside_ = false;
        emit pointerLeft();
    }
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            child->installEventFilter(this);
        }
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<const QHelpEvent*>(event);
        // Where the pointer is: a help event passed on from a panel over the view carries the
        // panel's point, and the panel may have moved since.
        const QPoint at = viewport()->mapFromGlobal(help->globalPos());
        if (buttonsHeld_ == Qt::NoButton && viewport()->rect().contains(at) &&
            viewport()->childAt(at) == nullptr) {
            emit toolTipRequested(at, help->globalPos());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// A panel over the view (a legend) hides the picture under it: the pointer coming onto it
// has left the picture, as far as the view's readers go.
bool ImageView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && watched->parent() == viewport()) {
        pointerInside_ = false;
        emit pointerLeft();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// While panning, the image point grabbed stays under the pointer.
void ImageView::mouseMoveEvent(QMouseEvent* event) {
    lastPointer_ = event->position().toPoint();
    pointerInside_ = viewport()->rect().contains(lastPointer_);
    if (panning_) {
        setScrollPosition(panGrip_ - event->position().toPoint());
    }
    emit mouseMoved(event->position().toPoint());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    buttonsHeld_ = event->buttons() & ~event->button();
    if (event->button() == Qt::MiddleButton) {
        panning_ = false;
        viewport()->unsetCursor();
    }
    emit mouseReleased(event->button(), event->position().toPoint());
}

// A notch scrolls three lines of 20 pixels, as picture viewers do; Shift turns it sideways.
// Fine-grained wheels (touchpads) add up to whole pixels, and to whole zoom steps with Ctrl
// held, so every zoom is a step of the list.
void ImageView::wheelEvent(QWheelEvent* event) {
    event->accept();
    constexpr int kStep = 120;
    if (!(event->modifiers() & Qt::ControlModifier)) {
        zoomWheelAngle_ = 0;
        QPoint angle = event->angleDelta();
        if (event->modifiers() & Qt::ShiftModifier) {
            angle = QPoint(angle.x() != 0 ? angle.x() : angle.y(), 0);
        }
        constexpr int kPixelsANotch = 3 * 20;
        scrollWheelAngle_ += angle * kPixelsANotch;
        const QPoint pixels(scrollWheelAngle_.x() / kStep, scrollWheelAngle_.y() / kStep);
        scrollWheelAngle_ -= pixels * kStep;
        setScrollPosition(scrollPosition() - pixels);
        return;
    }
    zoomWheelAngle_ += event->angleDelta().y();
    const int steps = zoomWheelAngle_ / kStep;
    zoomWheelAngle_ -= steps * kStep;
    if (steps != 0) {
        emit zoomStepsRequested(steps, event->position().toPoint());
    }
}

}  // namespace tessvale
