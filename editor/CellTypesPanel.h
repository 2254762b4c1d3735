#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>

class QAction;
class QActionGroup;

namespace tessvale {

class LegendPanel;
class TfInterface;

// What the cell-types view shows beside the picture: the legend of the types in the map over
// the view's corner, the Paint type button with the type the left button paints there, and
// the type under the pointer in status panel 2 and in a tooltip.
class CellTypesPanel {
public:
    // Made once the view and the status bar are.
    explicit CellTypesPanel(TfInterface& window);
    CellTypesPanel(const CellTypesPanel&) = delete;
    CellTypesPanel& operator=(const CellTypesPanel&) = delete;

    LegendPanel* legend() const { return legend_; }
    // The Paint type button's action, and its items: one a type the left button can paint.
    QAction* paintTypeButton() const { return paintType_; }
    const QActionGroup* paintTypeItems() const { return items_; }

    // The Paint type button works while the map controls do, in the types view.
    void enablePaintType(bool mapControls);
    // paintType from the item checked.
    void takePaintType();
    // type (one the left button paints) becomes paintType, its item checked.
    void choosePaintType(std::uint8_t type);
    // After the picture was drawn: a map opened, a colour or the view changed.
    void showCellTypes();
    // After a stroke, an undo or a redo.
    void cellTypesChanged();
    void showTypeUnderPointer(QPoint viewPoint);
    void pointerLeft();
    void showToolTip(QPoint viewPoint, QPoint globalPoint);

private:
    bool typesShown() const;
    void showPaintType();
    std::optional<QPoint> typesCellAt(QPoint viewPoint) const;

    TfInterface& window_;
    LegendPanel* legend_ = nullptr;
    QAction* paintType_ = nullptr;
    QActionGroup* items_ = nullptr;
    std::optional<QPoint> typesPointer_;       // the last view point over the view, until it leaves
    std::uint64_t paintTypeIconsFor_ = ~0ull;  // the open colour and type they show, or none
};

}  // namespace tessvale
