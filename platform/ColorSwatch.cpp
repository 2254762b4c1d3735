/*
 * Paints its colour with a black outline, repaints after each setColor, and reports every mouse
 * press through pressed with the button.
 */
#include "ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessvale {

ColorSwatch::ColorSwatch(QWidget* parent) : QWidget(parent) {}

void ColorSwatch::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    painter.setPen(Qt::black);
    // Shrinking by one pixel keeps the outline's right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorSwatch::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->button());
}

}  // namespace tessvale
