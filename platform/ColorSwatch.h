#pragma once

#include <QColor>
#include <QWidget>

namespace tessvale {

// A rectangle filled with one colour inside a thin black outline; a press on it is reported.
class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void pressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor color_ = Qt::white;
};

}  // namespace tessvale
