/*
 * Carries out the window's selection and clipboard commands against its document and map view.
 * Each command first checks ready(): a map is loaded and no stroke is under way. Commands that
 * change cells end with the view's editDone, and commands that only change the selection end with
 * selectionChanged. copy keeps the mime data it hands to the system clipboard, and the selection's
 * top-left, so that pasteInPlace can tell its own copy from anyone else's.
 */
#include "SelectionCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "CellClipboard.h"
#include "CellTypesPanel.h"
#include "MapView.h"
#include "PanelStatusBar.h"
#include "tools/ToolBox.h"
#include "uInterface.h"

namespace tessvale {
namespace {

constexpr int kMessageTime = 8000;  // ms a status message shows

}  // namespace

SelectionCommands::SelectionCommands(TfInterface& window) : window_(window) {}

bool SelectionCommands::ready() const {
    return window_.mapLoaded && !window_.document.strokeInProgress();
}

void SelectionCommands::say(const QString& text) const {
    window_.statusBar->showMessage(text, kMessageTime);
}

void SelectionCommands::selectAll() {
    if (ready()) {
        window_.document.selection().selectAll();
        window_.mapView().selectionChanged();
    }
}

void SelectionCommands::selectNone() {
    if (ready()) {
        window_.document.selection().clear();
        window_.mapView().selectionChanged();
    }
}

void SelectionCommands::copy() {
    const Selection& selection = window_.document.selection();
    if (!ready() || selection.empty()) {
        return;
    }
    // Recorded with the copy, so a later pasteInPlace can put the cells back at this top-left
    // while the clipboard still holds copied_.
    copiedAt_ = selection.bounds().topLeft();
    copied_ = CellsAsMimeData(CopyCells(window_.document, selection), window_.mapView().colours());
    QGuiApplication::clipboard()->setMimeData(copied_);
}

void SelectionCommands::cut() {
    if (!ready() || window_.document.selection().empty()) {
        return;
    }
    // Copy comes first, while the selected cells are still there; ClearSelectedCells would leave
    // nothing to copy.
    copy();
    deleteCells();
}

void SelectionCommands::deleteCells() {
    if (!ready() || window_.document.selection().empty()) {
        return;
    }
    ClearSelectedCells(window_.document);
    window_.mapView().editDone();
}

void SelectionCommands::paste() {
    if (!ready()) {
        return;
    }
    // Either cells or a problem comes back; without cells the problem text goes to the status bar
    // and nothing changes.
    PastedCells pasted = CellsFromMimeData(QGuiApplication::clipboard()->mimeData());
    if (!pasted.cells) {
        say(pasted.problem);
        return;
    }
    // The cells float in the view as a stamp to place; the document is not touched here.
    window_.mapView().startStamp(std::move(*pasted.cells));
}

// The cells land where they were copied from; a copy from another window or program, whose
// place is not known here, lands at the top-left of the selection or of the map.
void SelectionCommands::pasteInPlace() {
    if (!ready()) {
        return;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    PastedCells pasted = CellsFromMimeData(clipboard->mimeData());
    if (!pasted.cells) {
        say(pasted.problem);
        return;
    }
    const Selection& selection = window_.document.selection();
    // The clipboard is compared by pointer: copied_ still there means our own copy, so a copy from
    // (5,3) lands at (5,3). Otherwise the selection's top-left is used, or cell (0,0) with no
    // selection.
    const QPoint at = clipboard->mimeData() == copied_ ? copiedAt_
                      : selection.empty()              ? QPoint()
                                                       : selection.bounds().topLeft();
    PlaceClip(window_.document, *pasted.cells, at);
    window_.mapView().editDone();
}

void SelectionCommands::moveBy(QPoint offset) {
    // The Select-tool check keeps the arrow keys from moving cells under any other tool.
    if (!ready() || window_.mapView().currentTool() != ToolKind::Select ||
        window_.document.selection().empty()) {
        return;
    }
    MoveSelectedCells(window_.document, offset, false);
    window_.mapView().editDone();
}

void SelectionCommands::pickType(QPoint cell) {
    const std::uint32_t type = window_.document.typeAt(cell);
    // Types 0 and 2 to 6 pass. Type 1, or any type above 6, gets the message naming the type and
    // its class.
    if (type <= 6 && type != 1) {
        window_.cellTypesPanel().choosePaintType(std::uint8_t(type));
        return;
    }
    say(QString("Type %1 (%2) cannot be the Paint type: the left button paints types 0 and 2 to 6.")
            .arg(type)
            .arg(QString::fromLatin1(CellClassMeaning(CellClassOf(type)))));
}

void SelectionCommands::pickTypeUnderPointer() {
    const MapView& view = window_.mapView();
    const ToolKind kind = view.currentTool();
    const bool paintingTool = kind == ToolKind::Brush || kind == ToolKind::Line ||
                              kind == ToolKind::Rectangle || kind == ToolKind::Fill;
    // Picking needs all four conditions: ready, a painting tool, no stamp being placed, and the
    // types view.
    if (!ready() || !paintingTool || view.stamping() || view.cellView() != CellView::Types) {
        return;
    }
    if (const auto cell = view.pointerCell()) {
        pickType(*cell);
    }
}

}  // namespace tessvale
