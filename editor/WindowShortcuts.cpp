// The keys of the main window: undo and redo, Escape, quick save and the menu commands users
// reach by key, zoom and brush steps, the selection and the clipboard. The menus stay as they
// are; these are the window's own.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QShortcut>
#include <algorithm>
#include <functional>
#include <iterator>

#include "Choices.h"
#include "CompareMode.h"
#include "DropDownBox.h"
#include "FileCommands.h"
#include "HandlerGuard.h"
#include "ImageView.h"
#include "MapView.h"
#include "SelectionCommands.h"
#include "tools/ToolBox.h"
#include "uInterface.h"

namespace tessvale {

void TfInterface::createWindowKeys() {
    auto addShortcut = [this](const char* name, QList<QKeySequence> keys,
                              std::function<void()> handler) {
        auto* shortcut = new QShortcut(this);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this, Guarded(std::move(handler)));
    };
    // Undo and redo are keys of the main window alone. Redo answers to both keys users know,
    // whichever the platform prefers.
    addShortcut("undoShortcut", QKeySequence::keyBindings(QKeySequence::Undo),
                [this] { undoShortcutActivated(); });
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!redoKeys.contains(key)) {
            redoKeys << key;
        }
    }
    addShortcut("redoShortcut", redoKeys, [this] { redoShortcutActivated(); });
    addShortcut("cancelShortcut", {QKeySequence(Qt::Key_Escape)},
                [this] { cancelShortcutActivated(); });

    // The rest not while the About box is up, nor in a stroke.
    auto addKeys = [&addShortcut, this](const char* name, QList<QKeySequence> keys,
                                        std::function<void()> handler) {
        addShortcut(name, keys, [this, handler = std::move(handler)] {
            if (windowKeysAct()) {
                handler();
            }
        });
    };
    const auto ctrl = [](Qt::Key key, Qt::KeyboardModifiers more = {}) {
        return QKeySequence(Qt::ControlModifier | more | key);
    };
    const auto triggerFromKey = [](QAction* item) {
        if (item->isEnabled()) {
            item->trigger();
        }
    };
    MapView& view = *mapView_;

    addKeys("saveShortcut", {ctrl(Qt::Key_S)}, [this] { files_->quickSave(); });
    addKeys("saveAsShortcut", {ctrl(Qt::Key_S, Qt::ShiftModifier)},
            [this, triggerFromKey] { triggerFromKey(mnSave_); });
    addKeys("openShortcut", {ctrl(Qt::Key_O)}, [this, triggerFromKey] { triggerFromKey(mnOpen_); });
    addKeys("exportShortcut", {ctrl(Qt::Key_E)},
            [this, triggerFromKey] { triggerFromKey(mnExportAsImage); });
    addKeys("exitShortcut", {ctrl(Qt::Key_Q)}, [this, triggerFromKey] { triggerFromKey(mnExit); });
    // Plus is a shifted key on many keyboards, so the key it shares counts too.
    addKeys("zoomInShortcut",
            {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Plus, Qt::ShiftModifier), ctrl(Qt::Key_Equal),
             ctrl(Qt::Key_Plus, Qt::KeypadModifier)},
            [&view] { view.stepZoom(1, view.centre()); });
    addKeys("zoomOutShortcut", {ctrl(Qt::Key_Minus), ctrl(Qt::Key_Minus, Qt::KeypadModifier)},
            [&view] { view.stepZoom(-1, view.centre()); });
    addKeys("zoomResetShortcut", {ctrl(Qt::Key_0), ctrl(Qt::Key_0, Qt::KeypadModifier)},
            [&view] { view.chooseZoomAt(0, view.centre()); });
    // While Compare is on: the next and the previous group of cells that differ.
    addKeys("nextChangeShortcut", {QKeySequence(Qt::Key_N)}, [this] { compare_->showRegion(1); });
    addKeys("previousChangeShortcut", {QKeySequence(Qt::SHIFT | Qt::Key_N)},
            [this] { compare_->showRegion(-1); });
    addKeys("smallerBrushShortcut", {QKeySequence(Qt::Key_BracketLeft)},
            [this] { stepBrushSize(-1); });
    addKeys("largerBrushShortcut", {QKeySequence(Qt::Key_BracketRight)},
            [this] { stepBrushSize(1); });

    SelectionCommands& selection = *selectionCommands_;
    addKeys("selectAllShortcut", {ctrl(Qt::Key_A)}, [&selection] { selection.selectAll(); });
    addKeys("selectNoneShortcut", {ctrl(Qt::Key_A, Qt::ShiftModifier)},
            [&selection] { selection.selectNone(); });
    addKeys("copyShortcut", {ctrl(Qt::Key_C)}, [&selection] { selection.copy(); });
    addKeys("cutShortcut", {ctrl(Qt::Key_X)}, [&selection] { selection.cut(); });
    addKeys("deleteShortcut", {QKeySequence(Qt::Key_Delete)},
            [&selection] { selection.deleteCells(); });
    addKeys("pasteShortcut", {ctrl(Qt::Key_V)}, [&selection] { selection.paste(); });
    addKeys("pasteInPlaceShortcut", {ctrl(Qt::Key_V, Qt::ShiftModifier)},
            [&selection] { selection.pasteInPlace(); });
    addKeys("sameTypeShortcut", {QKeySequence(Qt::ShiftModifier | Qt::Key_W)},
            [&view] { view.selectSameTypeUnderPointer(); });
    addKeys("pickTypeShortcut", {QKeySequence(Qt::Key_I)},
            [&selection] { selection.pickTypeUnderPointer(); });
    // The arrows move the selected cells only while the select tool is chosen; else they are
    // the view's, which scrolls with them.
    const struct {
        const char* name;
        Qt::Key key;
        QPoint step;
    } arrows[] = {{"moveLeftShortcut", Qt::Key_Left, {-1, 0}},
                  {"moveRightShortcut", Qt::Key_Right, {1, 0}},
                  {"moveUpShortcut", Qt::Key_Up, {0, -1}},
                  {"moveDownShortcut", Qt::Key_Down, {0, 1}}};
    for (const auto& arrow : arrows) {
        addKeys(arrow.name, {QKeySequence(arrow.key)},
                [&selection, step = arrow.step] { selection.moveBy(step); });
        addKeys((QByteArray(arrow.name) + "Far").constData(),
                {QKeySequence(Qt::ShiftModifier | arrow.key)},
                [&selection, step = arrow.step] { selection.moveBy(step * 10); });
    }
    enableSelectionArrows(false);

    connect(mapDisplay, &ImageView::zoomStepsRequested, this,
            Guarded([this](int steps, QPoint viewPoint) {
                if (isEnabled() && !mapView_->strokeInProgress()) {
                    mapView_->stepZoom(steps, viewPoint);
                }
            }));
}

// Not while the About box is up, not in the middle of a stroke (its drag goes on at the
// zoom it began with), and not while a combo box's edit field takes the typing.
bool TfInterface::windowKeysAct() const {
    if (!isEnabled() || mapView_->strokeInProgress()) {
        return false;
    }
    for (const QWidget* w = QApplication::focusWidget(); w != nullptr && w != this;
         w = w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w) != nullptr) {
            return false;
        }
    }
    return true;
}

void TfInterface::enableSelectionArrows(bool enabled) {
    for (QShortcut* shortcut : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
        if (shortcut->objectName().startsWith(QLatin1String("move"))) {
            shortcut->setEnabled(enabled);
        }
    }
}

// As choosing the item in BrushSize.
void TfInterface::stepBrushSize(int steps) {
    if (!mapLoaded || !BrushSize->isEnabled()) {
        return;
    }
    const int current = IndexOf(kBrushSizes, &BrushSizeChoice::brushSize, brushSize);
    const int next = std::clamp(current + steps, 0, int(std::size(kBrushSizes)) - 1);
    if (next == current) {
        return;
    }
    BrushSize->setCurrentIndex(next);
    BrushSizeSelect();
}

}  // namespace tessvale
