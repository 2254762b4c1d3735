#pragma once

#include <QToolBar>
#include <array>

#include "tools/ToolBox.h"

class QAction;

namespace tessvale {

// The tool strip in the tool panel: a button a tool (keys B, L, R, F, S, W and P), then the
// view toggles Cell types (T) and Heights (H), the check list's toggle (K), the Compare toggle
// (D) and the Paint type button. Where the strip is too narrow for every button, the rest goes
// behind its overflow button, and the keys still work: they are the window's.
class ToolStrip : public QToolBar {
    Q_OBJECT
public:
    // paintType: the Paint type button's action, placed last. keysOwner: the window whose
    // keys choose the tools.
    ToolStrip(QAction* paintType, QWidget* keysOwner, QWidget* parent);

    QAction* toolButton(ToolKind kind) const { return tools_[std::size_t(kind)]; }
    QAction* cellTypesToggle() const { return cellTypes_; }
    QAction* heightsToggle() const { return heights_; }
    QAction* checkToggle() const { return check_; }
    QAction* compareToggle() const { return compare_; }
    // The strip's buttons in their order, the Paint type button last.
    QList<QAction*> buttons() const;

    // Shows kind as the tool chosen.
    void showTool(ToolKind kind);
    // The tools' buttons, keys and the toggles; the Paint type button is left to its owner.
    void enableTools(bool enabled);
    // Lays the strip in the band of its panel between two x positions, keeping clear of the
    // controls beside it.
    void placeBetween(int left, int right);

signals:
    // A button or key chose the tool.
    void toolChosen(ToolKind kind);

private:
    std::array<QAction*, kToolCount> tools_{};
    QAction* cellTypes_ = nullptr;
    QAction* heights_ = nullptr;
    QAction* check_ = nullptr;
    QAction* compare_ = nullptr;
    QAction* lead_ = nullptr;  // the empty first item
};

}  // namespace tessvale
