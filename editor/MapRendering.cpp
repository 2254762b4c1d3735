// Rendering the map into its picture, and showing it.

#include <QFrame>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "BusyCursor.h"
#include "DropDownBox.h"
#include "ImageView.h"
#include "MapPicture.h"
#include "OnFailure.h"
#include "PanelStatusBar.h"
#include "uInterface.h"

namespace tessvale {

void TfInterface::setMap(TTessvaleMap newMap) {
    map = std::move(newMap);
    pictureCells_ = PictureCellsOf(map);
}

// A map put in place without setMap has a copy of another size; build it afresh.
void TfInterface::keepPictureCellsInStep() {
    if (pictureCells_.size() != std::size_t(map.width) * std::size_t(map.height)) {
        pictureCells_ = PictureCellsOf(map);
    }
}

QImage TfInterface::RenderMap() const {
    if (map.width == 0 || map.height == 0) {
        return QImage();
    }
    // Never read past a copy that belongs to another map; see keepPictureCellsInStep.
    std::vector<std::uint8_t> fresh;
    if (pictureCells_.size() != std::size_t(map.width) * std::size_t(map.height)) {
        fresh = PictureCellsOf(map);
    }
    return RenderPicture(fresh.empty() ? pictureCells_.data() : fresh.data(), map.width,
                         map.height, zoom, openColor, barrierColor);
}

void TfInterface::ShowMap() {
    const BusyCursor busy;
    keepPictureCellsInStep();
    const QSize size(zoom * map.width, zoom * map.height);
    if (!mapImage.isNull() && mapImage.size() == size && mapImage.isDetached()) {
        // Same size as the picture shown (a colour change): draw over it in place, which
        // needs no second picture in memory.
        DrawPicture(pictureCells_.data(), map.width, map.height, zoom, openColor, barrierColor,
                    mapImage);
    } else {
        QImage picture = RenderMap();  // may fail; nothing has changed yet
        mapImage = std::move(picture);
    }
    mapDisplay->setImage(&mapImage);
    statusBar->setPanelText(0, QString("%1 | %2 x %3")
                                   .arg(QString::fromStdString(map.name))
                                   .arg(map.width)
                                   .arg(map.height));
    showToolBarState();
}

// The combo boxes show the zoom and the brush in force; setting them runs no handler.
void TfInterface::showToolBarState() {
    ZoomLevel->setCurrentIndex(zoom >= 1 && zoom <= 5 ? zoom - 1 : -1);
    static constexpr int kBrushSizes[] = {1, 2, 3, 4, 5, 8, 11, 14, 17, 20};
    const auto* found = std::find(std::begin(kBrushSizes), std::end(kBrushSizes), brushSize);
    BrushSize->setCurrentIndex(found == std::end(kBrushSizes) ? -1 : int(found - kBrushSizes));
}

void TfInterface::ZoomLevelSelect() {
    const int index = ZoomLevel->currentIndex();
    const std::int32_t previousZoom = zoom;
    OnFailure restore([this, previousZoom] {
        zoom = previousZoom;
        showToolBarState();
    });
    if (index >= 0 && index <= 4) {
        zoom = index + 1;
    }
    ShowMap();
    mapDisplay->setFocus();
}

void TfInterface::FormResize() {
    const int clientWidth = ClientWidth();
    toolPanel->setGeometry(0, 0, clientWidth, toolPanel->height());
    mapDisplay->setGeometry(0, 40, clientWidth, qMax(0, ClientHeight() - 65));
    ZoomLevel->move(clientWidth - 100, ZoomLevel->y());
    WarningLabel->move(ZoomLevel->x() - 215, WarningLabel->y());
}

}  // namespace tessvale
