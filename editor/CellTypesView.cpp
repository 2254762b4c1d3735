// The cell-types view: T and the strip's toggle, the type the left button paints there, the
// legend of the types in the map over the view's corner, and the type under the pointer in
// status panel 2 and in a tooltip.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <charconv>
#include <cstring>

#include "CellTypeColours.h"
#include "HandlerGuard.h"
#include "ImageView.h"
#include "LegendPanel.h"
#include "PanelStatusBar.h"
#include "ToolIcon.h"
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

}  // namespace

// The toggle and the type choice close the tool strip; the legend lies over the view's
// surface, so it is never part of the picture.
void TfInterface::createCellTypesView() {
    toolCellTypes = toolStrip->addAction(ToolIcon("types"), "Cell types");
    toolCellTypes->setObjectName("toolCellTypes");
    toolCellTypes->setToolTip("Cell types (T)");
    toolCellTypes->setCheckable(true);
    // As the tools' keys: the window's, left to a combo box's edit field while it has the focus.
    toolCellTypes->setShortcut(QKeySequence(Qt::Key_T));
    toolCellTypes->setShortcutContext(Qt::WindowShortcut);
    addAction(toolCellTypes);
    connect(toolCellTypes, &QAction::triggered, this, Guarded([this] { toolCellTypesClick(); }));

    // A menu behind a button rather than a combo box: it takes no typing, so every window key
    // keeps working beside it, and the strip's overflow shows it as a submenu.
    auto* types = new QMenu("Paint type", this);
    types->setObjectName("PaintTypeMenu");
    auto* group = new QActionGroup(types);
    for (const std::uint8_t type : kPaintTypes) {
        QAction* item =
            types->addAction(QString("&%1 %2").arg(int(type)).arg(CellClassAt(type).meaning));
        item->setCheckable(true);
        item->setChecked(type == paintType);
        item->setData(type);
        group->addAction(item);
    }
    connect(group, &QActionGroup::triggered, this, Guarded([this] { PaintTypeSelect(); }));
    PaintType = types->menuAction();
    PaintType->setObjectName("PaintType");
    toolStrip->addAction(PaintType);
    if (auto* button = qobject_cast<QToolButton*>(toolStrip->widgetForAction(PaintType))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }

    typeLegend = new LegendPanel("Cell types", mapDisplay->viewport());
    typeLegend->setObjectName("typeLegend");
    typeLegend->hide();

    // Empty it keeps its width; a long type widens it.
    statusBar->setPanelLeastWidth(2, statusBar->panel(2)->minimumWidth());
    connect(mapDisplay, &ImageView::pointerLeft, this, Guarded([this] {
                typesPointer_.reset();
                statusBar->setPanelText(2, QString());
            }));
    connect(mapDisplay, &ImageView::toolTipRequested, this,
            Guarded([this](QPoint viewPoint, QPoint globalPoint) {
                mapDisplayToolTip(viewPoint, globalPoint);
            }));
    showPaintType();
}

void TfInterface::enableCellTypesView(bool enabled) {
    toolCellTypes->setEnabled(enabled);
    PaintType->setEnabled(enabled && document.view() == CellView::Types);
}

// Drawn again at the zoom shown, the place in the view kept; the history stays as it is.
// Not while a button is held: the left button's value would change within the stroke.
void TfInterface::toolCellTypesClick() {
    if (paintingOpen || paintingBarrier) {
        toolCellTypes->setChecked(document.view() == CellView::Types);
        return;
    }
    const bool on = toolCellTypes->isChecked();
    document.setView(on ? CellView::Types : CellView::Barriers);
    PaintType->setEnabled(mapLoaded && on);
    if (mapLoaded) {
        ZoomLevelSelect();
    } else {
        showCellTypes();
    }
}

void TfInterface::PaintTypeSelect() {
    for (const QAction* item : PaintType->menu()->actions()) {
        if (item->isChecked()) {
            paintType = std::uint8_t(item->data().toUInt());
        }
    }
    showPaintType();
}

// Type 0 is drawn in the open colour, so it follows every colour change. Icons are made anew
// only when they change: each new one would leave its pixmaps in Qt's cache.
void TfInterface::showPaintType() {
    const std::uint64_t shown = std::uint64_t(openColor) << 8 | paintType;
    if (shown == paintTypeIconsFor_) {
        return;
    }
    const bool openChanged = paintTypeIconsFor_ >> 8 != openColor;
    paintTypeIconsFor_ = shown;
    const Palette palette = CellTypesPalette(openColor, barrierColor);
    for (QAction* item : PaintType->menu()->actions()) {
        const auto type = std::uint8_t(item->data().toUInt());
        if (item->icon().isNull() || (type == 0 && openChanged)) {
            item->setIcon(TypeSwatch(palette.colourOf(type), type, false));
        }
    }
    PaintType->setIcon(TypeSwatch(palette.colourOf(paintType), paintType, true));
    PaintType->setToolTip(
        QString("Paint type: %1 %2").arg(int(paintType)).arg(CellClassAt(paintType).meaning));
}

// After the picture was drawn: a map opened, a colour or the view changed.
void TfInterface::showCellTypes() {
    const bool on = document.view() == CellView::Types;
    toolCellTypes->setChecked(on);
    typeLegend->setVisible(on && mapLoaded);
    showPaintType();
    cellTypesChanged();
}

// After a stroke, an undo or a redo: the document keeps the counts, so this costs a line of
// text a type.
void TfInterface::cellTypesChanged() {
    if (document.view() == CellView::Types) {
        const Palette palette = cellPalette();
        const auto& counts = document.typeCounts();
        std::vector<LegendPanel::Row> rows;
        for (std::uint8_t c = 0; c < kCellClassCount; ++c) {
            if (counts[c] > 0) {
                rows.push_back({QColor::fromRgb(palette.colourOf(c)), ClassValueText(c),
                                QString::fromLatin1(CellClassAt(c).meaning),
                                QString::number(counts[c])});
            }
        }
        typeLegend->setRows(rows);
    }
    if (typesPointer_) {
        showTypeUnderPointer(*typesPointer_);
    }
}

void TfInterface::showTypeUnderPointer(QPoint viewPoint) {
    typesPointer_ = viewPoint;
    const auto cell = typesCellAt(viewPoint);
    statusBar->setPanelText(2, cell ? TypeText(document.typeAt(*cell)) : QString());
}

void TfInterface::mapDisplayToolTip(QPoint viewPoint, QPoint globalPoint) {
    const auto cell = typesCellAt(viewPoint);
    if (!cell) {
        QToolTip::hideText();
        return;
    }
    const std::uint32_t type = document.typeAt(*cell);
    QStringList heights;
    for (const std::uint32_t value : document.valuesAt(*cell)) {
        heights << HeightText(value);
    }
    const QString text = QString("Column %1, row %2\nType %3: %4\nHeights: %5")
                             .arg(cell->x())
                             .arg(cell->y())
                             .arg(TypeText(type))
                             .arg(QString::fromLatin1(CellClassAt(CellClassOf(type)).meaning))
                             .arg(heights.join(", "));
    // Gone as soon as the pointer leaves the cell.
    const QRect shown(*cell * zoom - mapDisplay->scrollPosition(), QSize(zoom, zoom));
    QToolTip::showText(globalPoint, text, mapDisplay->viewport(), shown);
}

// The map cell (picture column and row) under a view point in the types view; none beyond the
// picture or in the two-colour view.
std::optional<QPoint> TfInterface::typesCellAt(QPoint viewPoint) const {
    if (!mapLoaded || zoom <= 0 || document.view() != CellView::Types) {
        return std::nullopt;
    }
    const QPoint p = mapDisplay->viewToImage(viewPoint);
    if (p.x() < 0 || p.y() < 0) {
        return std::nullopt;
    }
    const QPoint cell(p.x() / zoom, p.y() / zoom);
    if (cell.x() >= document.width() || cell.y() >= document.height()) {
        return std::nullopt;
    }
    return cell;
}

}  // namespace tessvale
