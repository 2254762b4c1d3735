#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <vector>

class QGridLayout;
class QLabel;
class QToolButton;

namespace tessvale {

// A small key of colours over a view's top-right corner: a fold button with the title, then a
// row a colour (swatch, value, meaning, number). It is a child of the view's surface, so it is
// never part of the picture. The corner under it stays reachable: the panel moves to the
// bottom-right corner as soon as the pointer comes onto it anywhere but its fold button, or
// reaches it in a drag, and comes back once the pointer is well away from the top-right corner
// or leaves the view. A click on the fold button shows only the title, or the rows again; the
// title stays where it was clicked.
class LegendPanel : public QFrame {
    Q_OBJECT
public:
    struct Row {
        QColor colour;
        QString value, meaning, count;
        bool operator==(const Row&) const = default;
    };

    LegendPanel(const QString& title, QWidget* surface);

    void setRows(const std::vector<Row>& rows);
    // The rows as shown: value, meaning and count of each, top to bottom.
    std::vector<QStringList> shownRows() const;

    bool isFolded() const { return folded_; }
    void setFolded(bool folded);
    // Out of the way in the bottom-right corner.
    bool isAside() const { return aside_; }
    QToolButton* foldButton() const { return fold_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct RowLabels {
        QLabel* swatch;
        QLabel* value;
        QLabel* meaning;
        QLabel* count;
    };

    void pointerOnPanel(QPoint panelPoint);
    void pointerOnSurface(QPoint surfacePoint, bool dragging);
    void setAside(bool aside);
    void place();
    void keepToCorner();
    QRect homeRect() const;

    QToolButton* fold_;
    QWidget* body_;
    QGridLayout* grid_;
    std::vector<RowLabels> labels_;
    std::vector<Row> rows_;
    bool folded_ = false;
    bool aside_ = false;
    int unfoldedWidth_ = 0;  // the width before it was folded
};

}  // namespace tessvale
