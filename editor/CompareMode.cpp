/*
 * Runs Compare mode: toggle() asks for the other map file, start() builds an OpenMapComparison
 * against the open document and hands it to the overlay, and end() drops it. The mode is on
 * exactly while comparison_ is set; the overlay only borrows it, so end() clears the overlay
 * before the comparison is reset. Document change notifications keep the comparison, the repaint
 * and the status count current.
 */
#include "CompareMode.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>

#include "CompareOverlay.h"
#include "FileCommands.h"
#include "ImageView.h"
#include "MapView.h"
#include "PanelStatusBar.h"
#include "compare/OpenMapComparison.h"
#include "uInterface.h"

namespace tessvale {

CompareMode::CompareMode(TfInterface& window) : window_(window) {
    overlay_ = &window.mapView().addOverlay(std::make_unique<CompareOverlay>());
    window.document.addListener([this](const CellsChanged& change) { cellsChanged(change); });
}

CompareMode::~CompareMode() = default;

QString CompareMode::countText(std::uint64_t cells) {
    return cells == 1 ? QString("1 cell differs") : QString("%1 cells differ").arg(cells);
}

void CompareMode::toggle() {
    if (active()) {
        end();
        return;
    }
    // The button is unchecked up front and checked again only by start(), so a cancelled dialog or
    // no map loaded leaves it off.
    window_.toolCompare->setChecked(false);
    if (!window_.mapLoaded) {
        return;
    }
    FileDialogOptions options;
    options.title = "Tessvale - Compare with RO .gat file...";
    options.folder = window_.fileCommands().mapFolder();
    options.filters = QStringList{"Gravity GAT files (*.gat)"};
    options.mustExist = true;
    if (const auto choice = window_.dialogs().openFile(&window_, options)) {
        start(QFile::encodeName(choice->path).toStdString());
    }
}

// The other map is read whole before anything changes: one that fails leaves the view as it
// was, and the error goes to the error box.
void CompareMode::start(const std::string& fileName) {
    TTessvaleMap other;
    LoadMap(fileName, other);
    auto comparison = std::make_unique<OpenMapComparison>(window_.document, std::move(other));
    // end() comes after the new comparison is built, so the old one is dropped only once its
    // replacement exists.
    end();
    comparison_ = std::move(comparison);
    regionShown_ = 0;
    regionChosen_ = false;
    overlay_->show(comparison_.get());
    window_.toolCompare->setChecked(true);
    showCount();
}

void CompareMode::end() {
    window_.toolCompare->setChecked(false);
    if (!active()) {
        return;
    }
    overlay_->show(nullptr);
    comparison_.reset();
    window_.statusBar->setPanelText(2, QString());
}

void CompareMode::showRegion(int step) {
    if (!active()) {
        return;
    }
    const std::vector<QRect>& regions = comparison_->regions();
    if (regions.empty()) {
        return;
    }
    const auto count = std::ptrdiff_t(regions.size());
    std::ptrdiff_t index =
        regionChosen_ ? std::ptrdiff_t(regionShown_) + step : (step > 0 ? 0 : count - 1);
    // Wraps both ways: with three regions, index -1 gives ((-1 % 3) + 3) % 3 = 2, and 3 gives 0.
    // The first press since the start begins at the first region going forward or the last going
    // back.
    index = ((index % count) + count) % count;
    regionShown_ = std::size_t(index);
    regionChosen_ = true;
    // The group's centre to the middle of the view, as near as the scroll range allows.
    const int zoom = window_.zoom;
    const QRect region = regions[regionShown_];
    // Doubling before halving keeps the half cell of an odd size: left 10, width 5, zoom 2 gives
    // (20 + 5) * 2 / 2 = 25 pixels, the middle of cell 12.
    const QPoint centre((region.left() * 2 + region.width()) * zoom / 2,
                        (region.top() * 2 + region.height()) * zoom / 2);
    ImageView* view = window_.mapView().widget();
    const QSize shown = view->viewport()->size();
    view->setScrollPosition(centre - QPoint(shown.width() / 2, shown.height() / 2));
}

// Only the cells changed are compared again, and repainted with a cell around them: the
// outline of a neighbour may change with them.
void CompareMode::cellsChanged(const CellsChanged& change) {
    if (!active() || change.why == CellsChanged::Why::StrokeEnded) {
        if (active()) {
            showCount();
        }
        return;
    }
    comparison_->update(change.cells);
    const int zoom = window_.zoom;
    const QRect around = change.cells.adjusted(-1, -1, 1, 1);
    window_.mapView().widget()->imageChanged(QRect(around.topLeft() * zoom, around.size() * zoom));
    // During a stroke only the marks and the picture follow each paint; the count is redrawn once,
    // when the stroke ends, while every other kind of change recounts at once.
    if (change.why != CellsChanged::Why::Painted) {
        showCount();
    }
}

void CompareMode::showCount() const {
    window_.statusBar->setPanelText(2, countText(comparison_->changedCells()));
}

}  // namespace tessvale
