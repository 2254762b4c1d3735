// Choosing a painting tool: the tool strip in the tool panel, the keys B, L, R and F, Escape
// for a shape being dragged, and the pointer that shows the tool.

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QShortcut>
#include <QToolBar>
#include <algorithm>

#include "DropDownBox.h"
#include "HandlerGuard.h"
#include "ImageView.h"
#include "ToolIcon.h"
#include "tools/ToolBox.h"
#include "uInterface.h"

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
    QAction* TfInterface::*action;
};
constexpr ToolButton kToolButtons[] = {
    {ToolKind::Brush, "toolBrush", "Brush", "Brush (B)", Qt::Key_B, "brush",
     &TfInterface::toolBrush},
    {ToolKind::Line, "toolLine", "Line", "Line (L)", Qt::Key_L, "line", &TfInterface::toolLine},
    {ToolKind::Rectangle, "toolRectangle", "Rectangle", "Rectangle (R)", Qt::Key_R, "rectangle",
     &TfInterface::toolRectangle},
    {ToolKind::Fill, "toolFill", "Fill", "Fill (F)", Qt::Key_F, "fill", &TfInterface::toolFill},
};

}  // namespace

void TfInterface::createToolStrip() {
    InitToolIcons();
    tools_ = std::make_unique<ToolBox>(document, brushSize);
    document.setPaintedHandler([this](const QRect& cells) { notePaintedCells(cells); });

    toolStrip = new QToolBar(toolPanel);
    toolStrip->setObjectName("toolStrip");
    toolStrip->setMovable(false);
    toolStrip->setFloatable(false);
    toolStrip->setIconSize(QSize(16, 16));
    toolStrip->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* group = new QActionGroup(toolStrip);
    for (const ToolButton& button : kToolButtons) {
        QAction* action =
            toolStrip->addAction(ToolIcon(button.icon), QString::fromLatin1(button.text));
        action->setObjectName(QString::fromLatin1(button.name));
        action->setToolTip(QString::fromLatin1(button.hint));
        action->setCheckable(true);
        // The key is the window's: a combo box's edit field claims its letters for itself.
        action->setShortcut(QKeySequence(button.key));
        action->setShortcutContext(Qt::WindowShortcut);
        group->addAction(action);
        // Also the window's own, so the key works while the strip shows it only in its overflow.
        addAction(action);
        this->*button.action = action;
        connect(action, &QAction::triggered, this,
                Guarded([this, kind = button.kind] { chooseTool(kind); }));
    }
    toolBrush->setChecked(true);
    createCellTypesView();

    cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut->setObjectName("cancelShortcut");
    connect(cancelShortcut, &QShortcut::activated, this,
            Guarded([this] { cancelShortcutActivated(); }));
    connect(mapDisplay, &ImageView::pointerLeft, this, Guarded([this] { hidePreview(); }));
    layoutToolStrip();
}

// The band between BrushSize and WarningLabel; where it is too narrow for every button, the
// strip shows the rest behind its overflow button.
void TfInterface::layoutToolStrip() {
    const int left = BrushSize->geometry().right() + 1 + kStripMargin;
    const int right = WarningLabel->x() - kStripMargin;
    const int height = std::min(toolStrip->sizeHint().height(), toolPanel->height() - 4);
    toolStrip->setGeometry(left, (toolPanel->height() - height) / 2, std::max(0, right - left),
                           height);
}

void TfInterface::enableToolStrip(bool enabled) {
    toolStrip->setEnabled(enabled);
    for (const ToolButton& button : kToolButtons) {
        (this->*button.action)->setEnabled(enabled);
    }
    enableCellTypesView(enabled);
}

// A drag under way ends first: a shape not yet painted is dropped, a brush stroke is kept.
void TfInterface::chooseTool(ToolKind kind) {
    for (const ToolButton& button : kToolButtons) {
        if (button.kind == kind) {
            (this->*button.action)->setChecked(true);
        }
    }
    if (kind == tools_->currentKind()) {
        return;
    }
    if (paintingOpen || paintingBarrier) {
        tools_->current().cancel();
        paintingOpen = false;
        paintingBarrier = false;
        endPainting();
    }
    tools_->choose(kind);
    mapDisplay->viewport()->setCursor(tools_->current().cursorShape());
    refreshPreview();
}

// The tool stays chosen; what it remembers of the old map goes.
void TfInterface::mapOpenedForTools() {
    tools_->mapChanged();
    mapDisplay->setOutline(QRegion());
}

ToolKind TfInterface::currentTool() const {
    return tools_->currentKind();
}

}  // namespace tessvale
