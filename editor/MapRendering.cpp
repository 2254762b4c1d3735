// Rendering the map into its picture, and showing it.

#include <QFrame>
#include <QLabel>
#include <algorithm>

#include "BusyCursor.h"
#include "CellTypeColours.h"
#include "Choices.h"
#include "DropDownBox.h"
#include "ImageView.h"
#include "MapPicture.h"
#include "PanelStatusBar.h"
#include "uInterface.h"

namespace tessvale {

// The two-colour view's palette, or the types view's, in the colours chosen.
Palette TfInterface::cellPalette() const {
    return document.view() == CellView::Types ? CellTypesPalette(openColor, barrierColor)
                                              : TwoColourPalette(openColor, barrierColor);
}

QImage TfInterface::RenderMap() const {
    return RenderPicture(document.cells().data(), document.width(), document.height(), zoom,
                         cellPalette());
}

void TfInterface::ShowMap() {
    const BusyCursor busy;
    const bool sameSize = !mapImage.isNull() && mapImage.isDetached() &&
                          std::int64_t(mapImage.width()) == std::int64_t(zoom) * document.width() &&
                          std::int64_t(mapImage.height()) == std::int64_t(zoom) * document.height();
    if (sameSize) {
        // A colour change: drawn over in place, which needs no second picture in memory.
        DrawPicture(document.cells().data(), document.width(), document.height(), zoom,
                    cellPalette(), mapImage);
    } else {
        // The old picture goes first, so a new one never needs the memory of both. If the
        // new one cannot be made, the caller puts a picture back.
        mapImage = QImage();
        mapDisplay->setImage(&mapImage);
        mapImage = RenderMap();
    }
    mapDisplay->setImage(&mapImage);
    showNameAndSize();
    showToolBarState();
    showCellTypes();
}

void TfInterface::showNameAndSize() {
    statusBar->setPanelText(0, QString("%1 | %2 x %3")
                                   .arg(QString::fromStdString(document.name()))
                                   .arg(document.width())
                                   .arg(document.height()));
}

// After a failed render the zoom (and the map) in force before it are back: their picture
// is drawn again, or, where even that cannot be had, the view stays empty and the map and
// the controls stay usable.
void TfInterface::showPictureAfterFailure() noexcept {
    try {
        try {
            mapImage = RenderMap();
        } catch (...) {
            mapImage = QImage();
        }
        mapDisplay->setImage(&mapImage);
        showNameAndSize();
        showToolBarState();
        showCellTypes();
    } catch (...) {
        // Out of memory for a line of text: the picture, if any, is what it is.
    }
}

// The combo boxes show the zoom and the brush in force; setting them runs no handler.
void TfInterface::showToolBarState() {
    const auto* zoomChoice = std::find_if(std::begin(kZoomLevels), std::end(kZoomLevels),
                                          [this](const auto& c) { return c.zoom == zoom; });
    ZoomLevel->setCurrentIndex(
        zoomChoice == std::end(kZoomLevels) ? -1 : int(zoomChoice - std::begin(kZoomLevels)));
    const auto* brushChoice =
        std::find_if(std::begin(kBrushSizes), std::end(kBrushSizes),
                     [this](const auto& c) { return c.brushSize == brushSize; });
    BrushSize->setCurrentIndex(
        brushChoice == std::end(kBrushSizes) ? -1 : int(brushChoice - std::begin(kBrushSizes)));
}

// The cell at the centre of the view stays there (ViewZoom.cpp).
void TfInterface::ZoomLevelSelect() {
    showZoomKeeping(mapDisplay->viewport()->rect().center());
}

void TfInterface::FormResize() {
    const int clientWidth = ClientWidth();
    toolPanel->setGeometry(0, 0, clientWidth, toolPanel->height());
    mapDisplay->setGeometry(0, 40, clientWidth, qMax(0, ClientHeight() - 65));
    ZoomLevel->move(clientWidth - 100, ZoomLevel->y());
    WarningLabel->move(ZoomLevel->x() - 215, WarningLabel->y());
    layoutToolStrip();
}

}  // namespace tessvale
