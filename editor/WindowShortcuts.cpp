// The keys of the main window beyond undo and redo: quick save and the menu commands users
// reach by key, zoom and brush steps. The menus stay as they are; these are the window's own.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QShortcut>
#include <functional>

#include "HandlerGuard.h"
#include "ImageView.h"
#include "uInterface.h"

namespace tessvale {

void TfInterface::createWindowKeys() {
    auto addKeys = [this](const char* name, QList<QKeySequence> keys,
                          std::function<void()> handler) {
        auto* shortcut = new QShortcut(this);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this,
                Guarded([this, handler = std::move(handler)] {
                    if (windowKeysAct()) {
                        handler();
                    }
                }));
    };
    const auto ctrl = [](Qt::Key key, Qt::KeyboardModifiers more = {}) {
        return QKeySequence(Qt::ControlModifier | more | key);
    };
    const auto centre = [this] { return mapDisplay->viewport()->rect().center(); };

    addKeys("saveShortcut", {ctrl(Qt::Key_S)}, [this] { saveShortcutActivated(); });
    addKeys("saveAsShortcut", {ctrl(Qt::Key_S, Qt::ShiftModifier)},
            [this] { triggerFromKey(mnSave_); });
    addKeys("openShortcut", {ctrl(Qt::Key_O)}, [this] { triggerFromKey(mnOpen_); });
    addKeys("exportShortcut", {ctrl(Qt::Key_E)}, [this] { triggerFromKey(mnExportAsImage); });
    addKeys("exitShortcut", {ctrl(Qt::Key_Q)}, [this] { triggerFromKey(mnExit); });
    // Plus is a shifted key on many keyboards, so the key it shares counts too.
    addKeys("zoomInShortcut",
            {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Plus, Qt::ShiftModifier), ctrl(Qt::Key_Equal),
             ctrl(Qt::Key_Plus, Qt::KeypadModifier)},
            [this, centre] { stepZoom(1, centre()); });
    addKeys("zoomOutShortcut", {ctrl(Qt::Key_Minus), ctrl(Qt::Key_Minus, Qt::KeypadModifier)},
            [this, centre] { stepZoom(-1, centre()); });
    addKeys("zoomResetShortcut", {ctrl(Qt::Key_0), ctrl(Qt::Key_0, Qt::KeypadModifier)},
            [this, centre] { chooseZoomAt(0, centre()); });
    addKeys("smallerBrushShortcut", {QKeySequence(Qt::Key_BracketLeft)},
            [this] { stepBrushSize(-1); });
    addKeys("largerBrushShortcut", {QKeySequence(Qt::Key_BracketRight)},
            [this] { stepBrushSize(1); });

    connect(mapDisplay, &ImageView::zoomStepsRequested, this,
            Guarded([this](int steps, QPoint viewPoint) {
                if (isEnabled() && !document.strokeInProgress()) {
                    stepZoom(steps, viewPoint);
                }
            }));
}

// Not while the About box is up, not in the middle of a stroke (its drag goes on at the
// zoom it began with), and not while a combo box's edit field takes the typing.
bool TfInterface::windowKeysAct() const {
    if (!isEnabled() || document.strokeInProgress()) {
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

void TfInterface::triggerFromKey(QAction* item) {
    if (item->isEnabled()) {
        item->trigger();
    }
}

// A map with a file of its own is written there at once; any other asks where, as Save...
void TfInterface::saveShortcutActivated() {
    if (!mnSave_->isEnabled()) {
        return;
    }
    if (mapFile_.isEmpty()) {
        mnSave_->trigger();
        return;
    }
    saveToOwnFile();
}

}  // namespace tessvale
