#include "CellTypesPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>
#include <charconv>
#include <cstring>
#include <vector>

#include "CellTypeColours.h"
#include "ImageView.h"
#include "LegendPanel.h"
#include "MapView.h"
#include "PanelStatusBar.h"
#include "ServerCoordinates.h"
#include "tools/ToolBox.h"
#include "uInterface.h"

namespace tessvale {
namespace {

// The types the left button can paint; 1 is the right button's.
constexpr std::uint8_t kPaintTypes[] = {0, 2, 3, 4, 5, 6};

// Decimal up to 255; above, the bytes in hex tell more than a ten-digit number.
QString TypeText(std::uint32_t type) {
    if (type <= 255) {
        return QString::number(type);
    }
    return "0x" + QString("%1").arg(type, 8, 16, QChar('0')).toUpper();
}

QString ClassValueText(std::uint8_t cellClass) {
    return cellClass == kUnknownCellClass ? QString("other") : QString::number(cellClass);
}

// The shortest text that reads back as the same float.
QString HeightText(std::uint32_t bits) {
    float height;
    std::memcpy(&height, &bits, sizeof height);
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, height).ptr;
    return QString::fromLatin1(text, int(end - text));
}

// A square of the type's colour, with its number on the strip's button.
QIcon TypeSwatch(QRgb colour, std::uint8_t type, bool numbered) {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const int inset = size / 16;
        const QRect square(inset, inset, size - 2 * inset - 1, size - 2 * inset - 1);
        painter.fillRect(square, QColor::fromRgb(colour));
        painter.setPen(Qt::black);
        painter.drawRect(square);
        if (numbered) {
            QFont font = painter.font();
            font.setPixelSize(size * 11 / 16);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(qGray(colour) < 128 ? Qt::white : Qt::black);
            painter.drawText(square, Qt::AlignCenter, QString::number(type));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Moves the tooltip shown off rect (global coordinates): below it, or above it where the screen
// ends first.
void KeepTipClearOf(const QRect& rect) {
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (tip->objectName() != QLatin1String("qtooltip_label") || !tip->isVisible() ||
            !tip->geometry().intersects(rect)) {
            continue;
        }
        constexpr int kGap = 4;
        QPoint at(tip->x(), rect.bottom() + 1 + kGap);
        const QScreen* screen = tip->screen();
        if (screen != nullptr && at.y() + tip->height() > screen->geometry().bottom()) {
            at.setY(rect.top() - kGap - tip->height());
        }
        tip->move(at);
    }
}

}  // namespace

CellTypesPanel::CellTypesPanel(TfInterface& window) : window_(window) {
    auto* types = new QMenu("Paint type", &window);
    types->setObjectName("PaintTypeMenu");
    items_ = new QActionGroup(types);
    for (const std::uint8_t type : kPaintTypes) {
        QAction* item =
            types->addAction(QString("&%1 %2").arg(int(type)).arg(CellClassMeaning(type)));
        item->setCheckable(true);
        item->setChecked(type == window.paintType);
        item->setData(type);
        items_->addAction(item);
    }
    paintType_ = types->menuAction();
    paintType_->setObjectName("PaintType");

    // Over the view's surface, so it is never part of the picture.
    legend_ = new LegendPanel("Cell types", window.mapView().widget()->viewport());
    legend_->setObjectName("typeLegend");
    legend_->hide();

    // Empty it keeps its width; a long type widens it.
    PanelStatusBar* status = window.statusBar;
    status->setPanelLeastWidth(2, status->panel(2)->minimumWidth());
    showPaintType();
}

bool CellTypesPanel::typesShown() const {
    return window_.mapView().cellView() == CellView::Types;
}

void CellTypesPanel::enablePaintType(bool mapControls) {
    paintType_->setEnabled(mapControls && typesShown());
}

void CellTypesPanel::takePaintType() {
    for (const QAction* item : items_->actions()) {
        if (item->isChecked()) {
            window_.paintType = std::uint8_t(item->data().toUInt());
        }
    }
    showPaintType();
}

void CellTypesPanel::choosePaintType(std::uint8_t type) {
    for (QAction* item : items_->actions()) {
        if (item->data().toUInt() == type) {
            item->setChecked(true);
            window_.paintType = type;
        }
    }
    showPaintType();
}

// Type 0 is drawn in the open colour, so it follows every colour change. Icons are made anew
// only when they change: each new one would leave its pixmaps in Qt's cache.
void CellTypesPanel::showPaintType() {
    const TColor openColor = window_.openColor;
    const std::uint8_t paintType = window_.paintType;
    const std::uint64_t shown = std::uint64_t(openColor) << 8 | paintType;
    if (shown == paintTypeIconsFor_) {
        return;
    }
    const bool openChanged = paintTypeIconsFor_ >> 8 != openColor;
    paintTypeIconsFor_ = shown;
    const TColor barrierColor = window_.barrierColor;
    for (QAction* item : items_->actions()) {
        const auto type = std::uint8_t(item->data().toUInt());
        if (item->icon().isNull() || (type == 0 && openChanged)) {
            item->setIcon(TypeSwatch(CellClassColour(type, openColor, barrierColor), type, false));
        }
    }
    paintType_->setIcon(
        TypeSwatch(CellClassColour(paintType, openColor, barrierColor), paintType, true));
    paintType_->setToolTip(
        QString("Paint type: %1 %2").arg(int(paintType)).arg(CellClassMeaning(paintType)));
}

void CellTypesPanel::showCellTypes() {
    const bool on = typesShown();
    window_.toolCellTypes->setChecked(on);
    legend_->setVisible(on && window_.mapLoaded);
    showPaintType();
    cellTypesChanged();
}

// The document keeps the counts, so this costs a line of text a type.
void CellTypesPanel::cellTypesChanged() {
    if (typesShown()) {
        const auto& counts = window_.document.typeCounts();
        std::vector<LegendPanel::Row> rows;
        for (std::uint8_t c = 0; c < kCellClassCount; ++c) {
            if (counts[c] > 0) {
                rows.push_back(
                    {QColor::fromRgb(CellClassColour(c, window_.openColor, window_.barrierColor)),
                     ClassValueText(c), QString::fromLatin1(CellClassMeaning(c)),
                     QString::number(counts[c])});
            }
        }
        legend_->setRows(rows);
    }
    if (typesPointer_) {
        showTypeUnderPointer(*typesPointer_);
    }
}

// While the Reach tool is chosen, panel 2 is its.
void CellTypesPanel::showTypeUnderPointer(QPoint viewPoint) {
    typesPointer_ = viewPoint;
    // The Reach tool and the heights view write the panel themselves.
    if (window_.mapView().currentTool() == ToolKind::Reach ||
        window_.mapView().cellView() == CellView::Heights) {
        return;
    }
    const auto cell = typesCellAt(viewPoint);
    window_.statusBar->setPanelText(2, cell ? TypeText(window_.document.typeAt(*cell)) : QString());
}

void CellTypesPanel::pointerLeft() {
    typesPointer_.reset();
    if (window_.mapView().currentTool() != ToolKind::Reach) {
        window_.statusBar->setPanelText(2, QString());
    }
}

void CellTypesPanel::showToolTip(QPoint viewPoint, QPoint globalPoint) {
    // The heights view shows the cell's heights too.
    const auto cell = window_.mapView().cellView() == CellView::Heights
                          ? window_.mapView().mapCellAt(viewPoint)
                          : typesCellAt(viewPoint);
    if (!cell) {
        QToolTip::hideText();
        return;
    }
    const std::uint32_t type = window_.document.typeAt(*cell);
    QStringList heights;
    for (const std::uint32_t value : window_.document.valuesAt(*cell)) {
        heights << HeightText(value);
    }
    // The servers name the cell by its file column and row, counted from the bottom.
    const ServerCell server = ServerCellOf(cell->x(), cell->y(), window_.document.height());
    const QString text = QString("Column %1, row %2 (x, y: %3, %4)\nType %5: %6\nHeights: %7")
                             .arg(cell->x())
                             .arg(cell->y())
                             .arg(server.x)
                             .arg(server.y)
                             .arg(TypeText(type))
                             .arg(QString::fromLatin1(CellClassMeaning(CellClassOf(type))))
                             .arg(heights.join(", "));
    // Gone as soon as the pointer leaves the cell.
    const MapView& view = window_.mapView();
    QWidget* surface = view.widget()->viewport();
    QToolTip::showText(globalPoint, text, surface, view.viewRectOf(*cell));
    // The outline of what a press would paint stays in sight: the brush grows right and down
    // from the pointer's cell, where Qt puts the tip.
    const QRect outline =
        view.previewRegion().boundingRect().translated(-view.widget()->scrollPosition());
    if (!outline.isEmpty()) {
        KeepTipClearOf(QRect(surface->mapToGlobal(outline.topLeft()), outline.size()));
    }
}

// The map cell (picture column and row) under a view point in the types view; none beyond the
// picture or in the two-colour view.
std::optional<QPoint> CellTypesPanel::typesCellAt(QPoint viewPoint) const {
    if (!typesShown()) {
        return std::nullopt;
    }
    return window_.mapView().mapCellAt(viewPoint);
}

}  // namespace tessvale
