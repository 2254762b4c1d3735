#include "ToolStrip.h"

#include <QAction>
#include <QActionGroup>
#include <QToolButton>
#include <algorithm>

#include "ToolIcon.h"

// Outside any namespace, as Qt's resource initialisers are.
static void InitToolIcons() {
    Q_INIT_RESOURCE(tool_icons);
}

namespace tessvale {
namespace {

// The strip keeps clear of the controls beside it by this much.
constexpr int kStripMargin = 4;

struct ToolButton {
    ToolKind kind;
    const char* name;
    const char* text;
    const char* hint;
    Qt::Key key;
    const char* icon;
};
constexpr ToolButton kToolButtons[] = {
    {ToolKind::Brush, "toolBrush", "Brush", "Brush (B)", Qt::Key_B, "brush"},
    {ToolKind::Line, "toolLine", "Line", "Line (L)", Qt::Key_L, "line"},
    {ToolKind::Rectangle, "toolRectangle", "Rectangle", "Rectangle (R)", Qt::Key_R, "rectangle"},
    {ToolKind::Fill, "toolFill", "Fill", "Fill (F)", Qt::Key_F, "fill"},
};

// The key is the window's: a combo box's edit field claims its letters for itself. It is
// also the window's own action, so the key works while the strip shows it only in its
// overflow.
void GiveKey(QAction* action, Qt::Key key, QWidget* keysOwner) {
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    keysOwner->addAction(action);
}

}  // namespace

ToolStrip::ToolStrip(QAction* paintType, QWidget* keysOwner, QWidget* parent) : QToolBar(parent) {
    InitToolIcons();
    setObjectName("toolStrip");
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* group = new QActionGroup(this);
    for (const ToolButton& button : kToolButtons) {
        QAction* action = addAction(ToolIcon(button.icon), QString::fromLatin1(button.text));
        action->setObjectName(QString::fromLatin1(button.name));
        action->setToolTip(QString::fromLatin1(button.hint));
        action->setCheckable(true);
        GiveKey(action, button.key, keysOwner);
        group->addAction(action);
        tools_[std::size_t(button.kind)] = action;
        connect(action, &QAction::triggered, this,
                [this, kind = button.kind] { emit toolChosen(kind); });
    }
    toolButton(ToolKind::Brush)->setChecked(true);

    cellTypes_ = addAction(ToolIcon("types"), "Cell types");
    cellTypes_->setObjectName("toolCellTypes");
    cellTypes_->setToolTip("Cell types (T)");
    cellTypes_->setCheckable(true);
    GiveKey(cellTypes_, Qt::Key_T, keysOwner);

    heights_ = addAction(ToolIcon("heights"), "Heights");
    heights_->setObjectName("toolHeights");
    heights_->setToolTip("Heights (H)");
    heights_->setCheckable(true);
    GiveKey(heights_, Qt::Key_H, keysOwner);

    addAction(paintType);
    // A menu behind a button rather than a combo box: it takes no typing, so every window key
    // keeps working beside it, and the overflow shows it as a submenu.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(paintType))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

void ToolStrip::showTool(ToolKind kind) {
    toolButton(kind)->setChecked(true);
}

void ToolStrip::enableTools(bool enabled) {
    setEnabled(enabled);
    for (QAction* tool : tools_) {
        tool->setEnabled(enabled);
    }
    cellTypes_->setEnabled(enabled);
    heights_->setEnabled(enabled);
}

void ToolStrip::placeBetween(int left, int right) {
    left += kStripMargin;
    right -= kStripMargin;
    const int bandHeight = parentWidget()->height();
    const int height = std::min(sizeHint().height(), bandHeight - 4);
    setGeometry(left, (bandHeight - height) / 2, std::max(0, right - left), height);
}

}  // namespace tessvale
