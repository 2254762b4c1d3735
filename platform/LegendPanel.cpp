#include "LegendPanel.h"

#include "HandlerGuard.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tessvale {
namespace {

// Away from the surface's edges by this much.
constexpr int kMargin = 4;
// A drag this near the panel moves it aside before the stroke goes under it.
constexpr int kDragNearness = 8;
// Aside, the panel comes back once the pointer is this far from where it would be.
constexpr int kReturnDistance = 24;
constexpr int kSwatchSize = 12;

}  // namespace

LegendPanel::LegendPanel(const QString& title, QWidget* surface) : QFrame(surface) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // A view's surface usually has a dark background role, which children take on.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setAutoFillBackground(true);
    setMouseTracking(true);
    // Presses on the panel never reach the view beneath it, where they would paint.
    setAttribute(Qt::WA_NoMousePropagation);

    fold_ = new QToolButton(this);
    fold_->setObjectName("legendFold");
    fold_->setText(title);
    fold_->setArrowType(Qt::DownArrow);
    fold_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fold_->setAutoRaise(true);
    fold_->setFocusPolicy(Qt::NoFocus);
    connect(fold_, &QToolButton::clicked, this, Guarded([this] { setFolded(!folded_); }));

    body_ = new QWidget(this);
    // The pointer over the rows is the panel's, which then moves aside.
    body_->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(2, 0, 2, 0);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 4);
    column->setSpacing(2);
    column->addWidget(fold_, 0, Qt::AlignLeft);
    column->addWidget(body_);
    column->setSizeConstraint(QLayout::SetFixedSize);

    surface->installEventFilter(this);
}

void LegendPanel::setRows(const std::vector<Row>& rows) {
    if (rows == rows_) {
        return;
    }
    rows_ = rows;
    while (labels_.size() < rows_.size()) {
        const int r = int(labels_.size());
        RowLabels row{new QLabel(body_), new QLabel(body_), new QLabel(body_), new QLabel(body_)};
        row.swatch->setFixedSize(kSwatchSize, kSwatchSize);
        row.swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
        row.swatch->setBackgroundRole(QPalette::Window);
        row.swatch->setAutoFillBackground(true);
        for (QLabel* text : {row.value, row.meaning, row.count}) {
            text->setTextFormat(Qt::PlainText);
        }
        row.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(row.swatch, r, 0);
        grid_->addWidget(row.value, r, 1);
        grid_->addWidget(row.meaning, r, 2);
        grid_->addWidget(row.count, r, 3);
        labels_.push_back(row);
    }
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const RowLabels& row = labels_[i];
        const bool shown = i < rows_.size();
        for (QLabel* label : {row.swatch, row.value, row.meaning, row.count}) {
            label->setVisible(shown);
        }
        if (!shown) {
            continue;
        }
        QPalette swatch = row.swatch->palette();
        swatch.setColor(QPalette::Window, rows_[i].colour);
        row.swatch->setPalette(swatch);
        row.value->setText(rows_[i].value);
        row.meaning->setText(rows_[i].meaning);
        row.count->setText(rows_[i].count);
    }
    place();
}

std::vector<QStringList> LegendPanel::shownRows() const {
    std::vector<QStringList> shown;
    for (const RowLabels& row : labels_) {
        if (!row.value->isHidden()) {
            shown.push_back({row.value->text(), row.meaning->text(), row.count->text()});
        }
    }
    return shown;
}

void LegendPanel::setFolded(bool folded) {
    if (folded && !folded_) {
        unfoldedWidth_ = width();
    }
    folded_ = folded;
    fold_->setArrowType(folded ? Qt::RightArrow : Qt::DownArrow);
    body_->setVisible(!folded);
    place();
}

bool LegendPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
                keepToCorner();
                break;
            case QEvent::MouseMove: {
                const auto* move = static_cast<const QMouseEvent*>(event);
                pointerOnSurface(move->position().toPoint(), move->buttons() != Qt::NoButton);
                break;
            }
            case QEvent::Leave:
                setAside(false);
                break;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void LegendPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    place();
}

void LegendPanel::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    pointerOnPanel(event->position().toPoint());
}

void LegendPanel::mouseMoveEvent(QMouseEvent* event) {
    pointerOnPanel(event->position().toPoint());
}

void LegendPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// Anywhere but the fold button, which has to stay where the pointer goes for it.
void LegendPanel::pointerOnPanel(QPoint panelPoint) {
    if (!fold_->geometry().contains(panelPoint)) {
        setAside(true);
    }
}

// In a drag the surface has the pointer even over the panel.
void LegendPanel::pointerOnSurface(QPoint surfacePoint, bool dragging) {
    const int near = aside_ ? kReturnDistance : kDragNearness;
    const bool nearHome = homeRect().adjusted(-near, -near, near, near).contains(surfacePoint);
    if (aside_ && !nearHome) {
        setAside(false);
    } else if (!aside_ && dragging && nearHome) {
        setAside(true);
    }
}

void LegendPanel::setAside(bool aside) {
    if (aside != aside_) {
        aside_ = aside;
        place();
    }
}

// Folded, the panel keeps the left edge it had unfolded, so its title stays under the pointer
// that folded it and a second click there unfolds it again.
QRect LegendPanel::homeRect() const {
    const QWidget* surface = parentWidget();
    const int span = folded_ ? std::max(width(), unfoldedWidth_) : width();
    return {QPoint(surface->width() - span - kMargin, kMargin), size()};
}

// The rows' new texts count at once, not only once their layout's turn comes.
void LegendPanel::place() {
    grid_->activate();
    layout()->activate();
    adjustSize();
    keepToCorner();
}

void LegendPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    keepToCorner();
}

void LegendPanel::keepToCorner() {
    const QWidget* surface = parentWidget();
    QPoint at = homeRect().topLeft();
    if (aside_) {
        at.setY(std::max(kMargin, surface->height() - height() - kMargin));
    }
    move(std::max(0, at.x()), at.y());
}

}  // namespace tessvale
