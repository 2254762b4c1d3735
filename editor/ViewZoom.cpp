// Zooming that keeps the user's place, and the steps of the zoom and brush lists that keys
// and the wheel take.

#include <algorithm>
#include <iterator>

#include "Choices.h"
#include "DropDownBox.h"
#include "ImageView.h"
#include "OnFailure.h"
#include "uInterface.h"

namespace tessvale {
namespace {

template <class Choice, std::size_t N, class Value>
int IndexOf(const Choice (&choices)[N], Value Choice::*field, Value value) {
    const auto* found = std::find_if(std::begin(choices), std::end(choices),
                                     [&](const Choice& c) { return c.*field == value; });
    return found == std::end(choices) ? -1 : int(found - std::begin(choices));
}

}  // namespace

// The zoom chosen in ZoomLevel, shown with the cell that was under viewPoint still under it,
// as near as the scroll range allows. A zoom that does not fit puts back the picture and the
// place of the zoom before.
void TfInterface::showZoomKeeping(QPoint viewPoint) {
    const int index = ZoomLevel->currentIndex();
    const int previousZoom = zoom;
    const QPoint previousScroll = mapDisplay->scrollPosition();
    OnFailure restore([this, previousZoom, previousScroll] {
        zoom = previousZoom;
        showPictureAfterFailure();
        mapDisplay->setScrollPosition(previousScroll);
    });
    const QPoint imagePoint = mapDisplay->viewToImage(viewPoint);
    if (index >= 0 && index < int(std::size(kZoomLevels))) {
        zoom = kZoomLevels[index].zoom;
    }
    ShowMap();
    if (previousZoom > 0 && zoom != previousZoom) {
        // The middle of the cell comes to viewPoint.
        const QPoint cell(imagePoint.x() / previousZoom, imagePoint.y() / previousZoom);
        mapDisplay->setScrollPosition(cell * zoom + QPoint(zoom / 2, zoom / 2) - viewPoint);
    }
    mapDisplay->setFocus();
}

void TfInterface::stepZoom(int steps, QPoint viewPoint) {
    const int current = IndexOf(kZoomLevels, &ZoomChoice::zoom, zoom);
    chooseZoomAt(std::clamp(current + steps, 0, int(std::size(kZoomLevels)) - 1), viewPoint);
}

// As choosing the item in ZoomLevel, but about viewPoint; the zoom in force already is no
// change.
void TfInterface::chooseZoomAt(int index, QPoint viewPoint) {
    if (!mapLoaded || !ZoomLevel->isEnabled() ||
        index == IndexOf(kZoomLevels, &ZoomChoice::zoom, zoom)) {
        return;
    }
    ZoomLevel->setCurrentIndex(index);
    showZoomKeeping(viewPoint);
}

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
