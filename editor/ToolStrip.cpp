#include "ToolStrip.h"

#include <QAction>
#include <QActionGroup>
#include <QProxyStyle>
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
    {ToolKind::Select, "toolSelect", "Select", "Select (S)", Qt::Key_S, "select"},
    {ToolKind::Wand, "toolWand", "Magic wand", "Magic wand (W)", Qt::Key_W, "wand"},
    {ToolKind::Reach, "toolReach", "Reach", "Reach (P)", Qt::Key_P, "reach"},
};

// The buttons side by side with no gaps between them or margin around them, so that the band beside
// the brush size holds every tool at the window's first size.
class TightStripStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ToolBarItemSpacing:
            case PM_ToolBarItemMargin:
                return 0;
            case PM_ToolBarFrameWidth:
                return 1;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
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
    auto* tight = new TightStripStyle;
    tight->setParent(this);
    setStyle(tight);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Qt's tool bar always shows the first item of its row, squeezed if need be, even where
    // only the overflow button has room. An empty first item takes that place, so every
    // button is either shown whole or in the overflow list, however many buttons there are.
    auto* lead = new QWidget(this);
    lead->setObjectName("toolStripLead");
    lead->setFixedSize(0, 0);
    lead_ = addWidget(lead);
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
    check_ = addAction(ToolIcon("check"), "Check");
    check_->setObjectName("toolCheck");
    check_->setToolTip("Check (K)");
    check_->setCheckable(true);
    GiveKey(check_, Qt::Key_K, keysOwner);
    compare_ = addAction(ToolIcon("compare"), "Compare");
    compare_->setObjectName("toolCompare");
    compare_->setToolTip("Compare (D)");
    compare_->setCheckable(true);
    GiveKey(compare_, Qt::Key_D, keysOwner);

    addAction(paintType);
    // A menu behind a button rather than a combo box: it takes no typing, so every window key
    // keeps working beside it, and the overflow shows it as a submenu.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(paintType))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

QList<QAction*> ToolStrip::buttons() const {
    QList<QAction*> shown = actions();
    shown.removeOne(lead_);
    return shown;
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
    check_->setEnabled(enabled);
    compare_->setEnabled(enabled);
}

void ToolStrip::placeBetween(int left, int right) {
    left += kStripMargin;
    right -= kStripMargin;
    const int bandHeight = parentWidget()->height();
    const int height = std::min(sizeHint().height(), bandHeight - 4);
    setGeometry(left, (bandHeight - height) / 2, std::max(0, right - left), height);
}

}  // namespace tessvale
