#include "MapView.h"

#include <algorithm>
#include <iterator>

#include "BusyCursor.h"
#include "CellClipboard.h"
#include "CellTypeColours.h"
#include "Choices.h"
#include "DropDownBox.h"
#include "ImageView.h"
#include "MapDocument.h"
#include "MapPicture.h"
#include "OnFailure.h"
#include "PanelStatusBar.h"
#include "PreviewOutline.h"
#include "ReachOverlay.h"
#include "SelectionOverlay.h"
#include "StampOverlay.h"
#include "tools/PaintTool.h"
#include "tools/ReachTool.h"
#include "tools/ToolBox.h"
#include "tools/WandTool.h"
#include "uInterface.h"

namespace tessvale {

MapView::MapView(TfInterface& window, QWidget* parent)
    : window_(window),
      view_(new ImageView(parent)),
      tools_(std::make_unique<ToolBox>(window.document)) {
    view_->setObjectName("mapDisplay");
    view_->setOverPainter(
        [this](QPainter& painter, const QRect& exposed) { paintOverlays(painter, exposed); });
    window.document.addListener([this](const CellsChanged& change) { cellsChanged(change); });
    // Under the brush's outline, which stays readable over it.
    reachOverlay_ = &addOverlay(std::make_unique<ReachOverlay>());
    selection_ = &addOverlay(std::make_unique<SelectionOverlay>(window.document));
    stamp_ = &addOverlay(std::make_unique<StampOverlay>());
    preview_ = &addOverlay(std::make_unique<PreviewOutline>());
}

MapView::~MapView() = default;

void MapView::setCellView(CellView view) {
    cellView_ = view;
    tools_->setView(view);
}

const StateColours& MapView::colours() const {
    const auto wanted = std::make_tuple(cellView_, window_.openColor, window_.barrierColor);
    if (coloursFor_ != wanted) {
        colours_ = cellView_ == CellView::Types
                       ? CellTypesTable(window_.openColor, window_.barrierColor)
                       : TwoColourTable(window_.openColor, window_.barrierColor);
        coloursFor_ = wanted;
    }
    return colours_;
}

const HeightShading& MapView::heightShading() const {
    if (!shading_) {
        const BusyCursor busy;
        shading_ = std::make_unique<HeightShading>(window_.document.map());
    }
    return *shading_;
}

void MapView::mapReplaced() {
    shading_.reset();
}

void MapView::drawCells(const QRect& cellRect, QImage& picture) const {
    const MapDocument& document = window_.document;
    if (cellView_ != CellView::Heights) {
        DrawCellRect(document.rows(), window_.zoom, colours(), cellRect, picture);
        return;
    }
    const auto wanted = std::make_pair(window_.openColor, window_.barrierColor);
    if (coverFor_ != wanted) {
        cover_ = HeightsCoverOf(window_.openColor, window_.barrierColor);
        coverFor_ = wanted;
    }
    DrawHeightsRect(document.rows(), heightShading(), window_.zoom, cover_, cellRect, picture);
}

QImage MapView::renderPicture() const {
    const MapDocument& document = window_.document;
    if (cellView_ != CellView::Heights) {
        return RenderPicture(document.rows(), window_.zoom, colours());
    }
    if (document.width() <= 0 || document.height() <= 0) {
        return QImage();
    }
    QImage picture = NewPicture(std::int64_t(window_.zoom) * document.width(),
                                std::int64_t(window_.zoom) * document.height());
    drawCells(QRect(0, 0, document.width(), document.height()), picture);
    return picture;
}

// Blocks of a stroke are drawn once the event that painted them is done; a step undone or
// redone once the document has put it back.
void MapView::cellsChanged(const CellsChanged& change) {
    switch (change.why) {
        case CellsChanged::Why::Painted:
            painted_.add(change.cells);
            break;
        case CellsChanged::Why::Undone:
        case CellsChanged::Why::Redone:
            stepCells_ |= change.cells;
            break;
        case CellsChanged::Why::StrokeEnded:
            break;
    }
}

void MapView::prepareTools() const {
    tools_->setBrushSize(window_.brushSize);
}

void MapView::showPicture() {
    const BusyCursor busy;
    const MapDocument& document = window_.document;
    QImage& picture = window_.mapImage;
    const std::int64_t zoom = window_.zoom;
    const bool sameSize = !picture.isNull() && picture.isDetached() &&
                          std::int64_t(picture.width()) == zoom * document.width() &&
                          std::int64_t(picture.height()) == zoom * document.height();
    if (sameSize) {
        // A colour change: drawn over in place, which needs no second picture in memory.
        drawCells(QRect(0, 0, document.width(), document.height()), picture);
    } else {
        // The old picture goes first, so a new one never needs the memory of both. If the
        // new one cannot be made, the caller puts a picture back.
        picture = QImage();
        view_->setImage(&picture);
        picture = renderPicture();
    }
    view_->setImage(&picture);
    overlaysFollowZoom();
    if (pictureShown_) {
        pictureShown_();
    }
}

void MapView::setPictureShownHandler(std::function<void()> handler) {
    pictureShown_ = std::move(handler);
}

void MapView::showPictureAfterFailure() noexcept {
    try {
        QImage& picture = window_.mapImage;
        try {
            picture = renderPicture();
        } catch (...) {
            picture = QImage();
        }
        view_->setImage(&picture);
        overlaysFollowZoom();
        if (pictureShown_) {
            pictureShown_();
        }
    } catch (...) {
        // Out of memory for a line of text: the picture, if any, is what it is.
    }
}

void MapView::showZoomKeeping(QPoint viewPoint) {
    const int index = window_.ZoomLevel->currentIndex();
    const int previousZoom = window_.zoom;
    const QPoint previousScroll = view_->scrollPosition();
    OnFailure restore([this, previousZoom, previousScroll] {
        window_.zoom = previousZoom;
        showPictureAfterFailure();
        view_->setScrollPosition(previousScroll);
    });
    // Before the first map there is no zoom, nor a cell to keep.
    const QPoint kept = previousZoom > 0 ? cellAt(viewPoint) : QPoint();
    if (index >= 0 && index < int(std::size(kZoomLevels))) {
        window_.zoom = kZoomLevels[index].zoom;
    }
    showPicture();
    const int zoom = window_.zoom;
    if (previousZoom > 0 && zoom != previousZoom) {
        // The middle of the cell comes to viewPoint.
        view_->setScrollPosition(kept * zoom + QPoint(zoom / 2, zoom / 2) - viewPoint);
    }
    // The outline follows to the cells now under the pointer.
    refreshPreview();
    view_->setFocus();
}

void MapView::stepZoom(int steps, QPoint viewPoint) {
    const int current = IndexOf(kZoomLevels, &ZoomChoice::zoom, window_.zoom);
    chooseZoomAt(std::clamp(current + steps, 0, int(std::size(kZoomLevels)) - 1), viewPoint);
}

void MapView::chooseZoomAt(int index, QPoint viewPoint) {
    if (!window_.mapLoaded || !window_.ZoomLevel->isEnabled() ||
        index == IndexOf(kZoomLevels, &ZoomChoice::zoom, window_.zoom)) {
        return;
    }
    window_.ZoomLevel->setCurrentIndex(index);
    showZoomKeeping(viewPoint);
}

QPoint MapView::centre() const {
    return view_->viewport()->rect().center();
}

QPoint MapView::cellAt(QPoint viewPoint) const {
    const QPoint p = view_->viewToImage(viewPoint);
    return {p.x() / window_.zoom, p.y() / window_.zoom};
}

std::optional<QPoint> MapView::mapCellAt(QPoint viewPoint) const {
    if (!window_.mapLoaded || window_.zoom <= 0) {
        return std::nullopt;
    }
    const QPoint p = view_->viewToImage(viewPoint);
    if (p.x() < 0 || p.y() < 0) {
        return std::nullopt;
    }
    const QPoint cell = cellAt(viewPoint);
    if (cell.x() >= window_.document.width() || cell.y() >= window_.document.height()) {
        return std::nullopt;
    }
    return cell;
}

QRect MapView::viewRectOf(QPoint cell) const {
    const int zoom = window_.zoom;
    return {cell * zoom - view_->scrollPosition(), QSize(zoom, zoom)};
}

bool MapView::painting() const {
    return window_.paintingOpen || window_.paintingBarrier;
}

// The button decides what is painted, whatever the colours look like: the right button a
// wall, the left one open ground, or in the types view the type chosen to paint.
PaintValue MapView::paintValueOf(Qt::MouseButton button) const {
    if (button == Qt::RightButton) {
        return PaintValue::Wall();
    }
    if (cellView() == CellView::Types) {
        return PaintValue::OfType(window_.paintType).value_or(PaintValue::Open());
    }
    return PaintValue::Open();
}

void MapView::press(Qt::MouseButton button, QPoint viewPoint, Qt::KeyboardModifiers modifiers) {
    if (!window_.mapLoaded || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    const ToolKind kind = tools_->currentKind();
    const bool paintingTool = kind == ToolKind::Brush || kind == ToolKind::Line ||
                              kind == ToolKind::Rectangle || kind == ToolKind::Fill;
    if (modifiers.testFlag(Qt::AltModifier) && paintingTool && !tools_->stamping() && !painting()) {
        // The eyedropper; in the two-colour view it does nothing.
        if (const auto cell = mapCellAt(viewPoint);
            cell && cellView() == CellView::Types && typePicked_) {
            typePicked_(*cell);
        }
        return;
    }
    if (tools_->stamping() && button != Qt::LeftButton) {
        return;
    }
    if (!window_.document.strokeInProgress()) {
        window_.document.beginStroke();
    }
    (button == Qt::LeftButton ? window_.paintingOpen : window_.paintingBarrier) = true;
    prepareTools();
    tools_->current().press(cellAt(viewPoint), paintValueOf(button), modifiers);
    // A paste keeps its cells from click to click; a move takes new ones at each press.
    if (!tools_->stamping()) {
        floatingShown_ = nullptr;
    }
    showPaintedCells();
    selection_->follow();
    showPreview(viewPoint);
    if (tools_->currentKind() == ToolKind::Reach) {
        showReach();
    }
}

void MapView::move(QPoint viewPoint) {
    if (!window_.mapLoaded) {
        return;
    }
    const QPoint cell = cellAt(viewPoint);
    // Capped at the width and the height themselves, with no lower cap: beyond the
    // picture's right or bottom edge the panel shows the map's size.
    window_.statusBar->setPanelText(1, QString("%1,%2")
                                           .arg(std::min(window_.document.width(), cell.x()))
                                           .arg(std::min(window_.document.height(), cell.y())));
    if (painting()) {
        // With both buttons held, the drag paints open.
        prepareTools();
        tools_->current().move(
            cell, paintValueOf(window_.paintingOpen ? Qt::LeftButton : Qt::RightButton));
        showPaintedCells();
    }
    showPreview(viewPoint);
}

// Any release ends the stroke, whichever button it comes from; a tool that paints at the
// release paints up to the release's cell.
void MapView::release(QPoint viewPoint) {
    const bool wasPainting = painting();
    window_.paintingOpen = false;
    window_.paintingBarrier = false;
    if (window_.mapLoaded && wasPainting) {
        tools_->current().release(cellAt(viewPoint));
    }
    endPainting();
    selection_->follow();
    showPreview(viewPoint);
}

void MapView::pointerLeft() {
    if (!tools_->current().dragging()) {
        preview_->setCells(QRegion());
    }
}

void MapView::cancelDrag() {
    if (painting() && tools_->current().cancel()) {
        window_.paintingOpen = false;
        window_.paintingBarrier = false;
        endPainting();
        refreshPreview();
        showFloating(lastPointer_);
    }
}

void MapView::escape() {
    if (painting()) {
        cancelDrag();
    } else if (tools_->dropStamp()) {
        showFloating(lastPointer_);
        view_->viewport()->setCursor(tools_->current().cursorShape());
    } else {
        // One press clears both things shown over the cells.
        window_.document.selection().clear();
        selectionChanged();
        tools_->reachTool().clear();
        showReach();
    }
}

bool MapView::strokeInProgress() const {
    return window_.document.strokeInProgress();
}

void MapView::chooseTool(ToolKind kind) {
    if (kind == tools_->currentKind()) {
        return;
    }
    if (painting()) {
        tools_->current().cancel();
        window_.paintingOpen = false;
        window_.paintingBarrier = false;
        endPainting();
    }
    const bool leftReach = tools_->currentKind() == ToolKind::Reach;
    tools_->choose(kind);
    view_->viewport()->setCursor(tools_->current().cursorShape());
    refreshPreview();
    if (leftReach) {
        // Panel 2 was the tool's; what it said goes with it, what it shows stays.
        window_.statusBar->setPanelText(2, QString());
    }
    showReachText();
    showFloating(lastPointer_);
}

ToolKind MapView::currentTool() const {
    return tools_->currentKind();
}

void MapView::mapOpened() {
    tools_->mapChanged();
    preview_->setCells(QRegion());
    showReach();
    stamp_->hide();
    floatingShown_ = nullptr;
    selection_->follow(true);
}

void MapView::paintSquare(QPoint imagePoint, bool blocked, MapDocument& target) {
    const std::int32_t width = target.width(), height = target.height();
    // A map with no cells has no start cell: there is nothing to paint.
    if (width <= 0 || height <= 0) {
        return;
    }
    // The brush grows right and down in the picture from the start cell, clipped to the map.
    const int zoom = window_.zoom, brush = window_.brushSize;
    const int c = std::clamp(imagePoint.x() / zoom, 0, width - 1);
    const int r = std::clamp(imagePoint.y() / zoom, 0, height - 1);
    target.paintBlock(QRect(c, r, brush, brush), blocked ? PaintValue::Wall() : PaintValue::Open());
    showPaintedCells();
}

// While a button is held the stroke is not over yet, so there is nothing to undo; the window
// asks only between strokes.
void MapView::undo() {
    window_.document.undo();
    showStepCells();
    refreshPreview();
    showReach();
    showFloating(lastPointer_);
}

void MapView::redo() {
    window_.document.redo();
    showStepCells();
    refreshPreview();
    showReach();
    showFloating(lastPointer_);
}

void MapView::setEditsShownHandler(std::function<void()> handler) {
    editsShown_ = std::move(handler);
}

void MapView::editDone() {
    showPaintedCells();
    if (editsShown_) {
        editsShown_();
    }
    selectionChanged();
    showReach();
}

void MapView::selectionChanged() {
    selection_->follow();
    refreshPreview();
}

void MapView::startStamp(CellClip cells) {
    if (painting()) {
        cancelDrag();
    }
    tools_->startStamp(std::move(cells));
    floatingShown_ = nullptr;
    view_->viewport()->setCursor(tools_->current().cursorShape());
    refreshPreview();
    showFloating(lastPointer_);
}

bool MapView::stamping() const {
    return tools_->stamping();
}

std::optional<QPoint> MapView::pointerCell() const {
    if (!view_->viewport()->rect().contains(lastPointer_)) {
        return std::nullopt;
    }
    return mapCellAt(lastPointer_);
}

void MapView::selectSameTypeUnderPointer() {
    if (const auto cell = pointerCell()) {
        auto& wand = static_cast<WandTool&>(tools_->tool(ToolKind::Wand));
        wand.setView(cellView_);
        wand.selectSameType(*cell);
        selectionChanged();
    }
}

// A rectangle being selected, or selected cells being moved.
std::optional<QSize> MapView::selectionDragSize() const {
    const PaintTool& tool = tools_->current();
    if (tools_->stamping() || tools_->currentKind() != ToolKind::Select || !tool.dragging()) {
        return std::nullopt;
    }
    if (const CellClip* moving = tool.floatingCells()) {
        return QSize(moving->width(), moving->height());
    }
    const CellRects cells = tool.previewCells(cellAt(lastPointer_));
    if (cells.empty()) {
        return std::nullopt;
    }
    return cells.front().size();
}

void MapView::setTypePickedHandler(std::function<void(QPoint cell)> handler) {
    typePicked_ = std::move(handler);
}

// The panels follow once the stroke is over: following every step of a drag would cost more
// than the step.
void MapView::endPainting() {
    showPaintedCells();
    window_.document.endStroke();
    if (editsShown_) {
        editsShown_();
    }
    showReach();
}

// The blocks the document told of since the picture last followed, drawn together once an
// event's painting is done.
void MapView::showPaintedCells() {
    const PaintedBlocks::Drawing drawing = painted_.take();
    redraw(drawing.bounds, drawing.blocks);
}

// The cells of an undo or a redo, as the bounds of the step.
void MapView::showStepCells() {
    if (editsShown_) {
        editsShown_();
    }
    const QRect cells = stepCells_;
    stepCells_ = QRect();
    redraw(cells);
}

void MapView::redraw(const QRect& bounds, const std::vector<QRect>& pieces) {
    QImage& picture = window_.mapImage;
    if (picture.isNull() || bounds.isEmpty()) {
        return;
    }
    const int zoom = window_.zoom;
    if (pieces.empty()) {
        drawCells(bounds, picture);
    } else {
        for (const QRect& piece : pieces) {
            drawCells(piece, picture);
        }
    }
    view_->imageChanged(QRect(bounds.topLeft() * zoom, bounds.size() * zoom));
}

// While the pointer is over the picture, or a shape is being dragged, the view outlines the
// cells a press (or the release) would paint.
void MapView::showPreview(QPoint viewPoint) {
    lastPointer_ = viewPoint;
    const QImage& picture = window_.mapImage;
    if (!window_.mapLoaded || picture.isNull()) {
        preview_->setCells(QRegion());
        return;
    }
    prepareTools();
    const PaintTool& tool = tools_->current();
    const bool overPicture = view_->viewport()->rect().contains(viewPoint) &&
                             picture.rect().contains(view_->viewToImage(viewPoint));
    QRegion cells;
    if (overPicture || tool.dragging()) {
        for (const QRect& rect : tool.previewCells(cellAt(viewPoint))) {
            cells += rect;
        }
    }
    preview_->setCells(cells);
    showFloating(viewPoint);
}

// The cells the tool carries, at the pointer: their picture is made once a carry.
void MapView::showFloating(QPoint viewPoint) {
    const QImage& picture = window_.mapImage;
    const CellClip* floating =
        window_.mapLoaded && !picture.isNull() ? tools_->current().floatingCells() : nullptr;
    if (floating == nullptr || floating->empty()) {
        stamp_->hide();
        floatingShown_ = nullptr;
        return;
    }
    const QPoint at = tools_->current().floatingAt(cellAt(viewPoint));
    if (floating != floatingShown_) {
        floatingPicture_ = CellsPicture(*floating, colours());
        floatingShown_ = floating;
    } else if (slideStamp(at)) {
        return;
    }
    stamp_->show(floatingPicture_, at);
}

// Solid cells that move with nothing else drawn where they were or go: the view slides the
// pixels shown and paints only the strip they leave, as a scroll does.
bool MapView::slideStamp(QPoint at) {
    if (!stamp_->shown() || !stamp_->solid() || at == stamp_->topLeft()) {
        return false;
    }
    const int zoom = window_.zoom;
    const QRect before = stamp_->region(zoom).boundingRect();
    const QRect after(at * zoom, before.size());
    const QRect both = before | after;
    // Only pixels on screen and in the picture can slide: beyond either there are none to
    // move, or the cells would land where they are never drawn.
    const QRect shownPixels = window_.mapImage.rect().intersected(
        view_->viewport()->rect().translated(view_->scrollPosition()));
    if (!shownPixels.contains(both)) {
        return false;
    }
    for (const ShownOverlay& shown : overlays_) {
        if (shown.overlay.get() != stamp_ && shown.bounds.intersects(both)) {
            return false;
        }
    }
    stamp_->moveWithoutRepaint(at);
    for (ShownOverlay& shown : overlays_) {
        if (shown.overlay.get() == stamp_) {
            shown.bounds = after;
        }
    }
    view_->shiftImagePixels(both, after.topLeft() - before.topLeft());
    return true;
}

// Shown again where it shows, after the cells, the zoom or the tool changed under a still
// pointer.
void MapView::refreshPreview() {
    if (!preview_->cells().isEmpty()) {
        showPreview(lastPointer_);
    }
}

QRegion MapView::previewRegion() const {
    return preview_->region(window_.zoom);
}

void MapView::adoptOverlay(std::unique_ptr<ViewOverlay> overlay) {
    ViewOverlay& added = *overlay;
    // Once the preview is there it stays last: what a press would paint shows over everything.
    const auto at = preview_ == nullptr ? overlays_.end() : std::prev(overlays_.end());
    overlays_.insert(at, {std::move(overlay), QRect()});
    added.changed_ = [this, &added] { overlayChanged(added); };
    overlayChanged(added);
}

void MapView::overlayChanged(const ViewOverlay& overlay) {
    for (ShownOverlay& shown : overlays_) {
        if (shown.overlay.get() == &overlay) {
            view_->imageChanged(shown.bounds);
            shown.bounds = overlay.region(window_.zoom).boundingRect();
            view_->imageChanged(shown.bounds);
        }
    }
}

// The whole view repaints with a new picture; from then on the overlays cover their pixels
// at its zoom.
void MapView::overlaysFollowZoom() {
    // The floating cells' picture follows the colours.
    floatingShown_ = nullptr;
    for (ShownOverlay& shown : overlays_) {
        shown.bounds = shown.overlay->region(window_.zoom).boundingRect();
    }
}

DocumentReach& MapView::reach() const {
    return tools_->reach();
}

const ReachTool& MapView::reachTool() const {
    return tools_->reachTool();
}

void MapView::scrollToCells(const QRect& cells) {
    const int zoom = window_.zoom;
    if (zoom <= 0 || cells.isEmpty()) {
        return;
    }
    const QPoint middle =
        (cells.topLeft() * zoom + (cells.bottomRight() + QPoint(1, 1)) * zoom) / 2;
    view_->setScrollPosition(middle - centre());
}

namespace {

QString RegionText(const ReachAnalysis& analysis, int region) {
    const std::size_t count = analysis.regions().size();
    return QString("Region of %1 cells, %2 %3 in all")
        .arg(analysis.regions()[std::size_t(region)].cells)
        .arg(count)
        .arg(count == 1 ? "region" : "regions");
}

}  // namespace

// The region and walk stay over the view whichever tool is chosen, following every edit,
// until they are cleared; panel 2 tells of them only while the Reach tool is chosen.
void MapView::showReach() {
    ReachTool& tool = tools_->reachTool();
    if (!window_.mapLoaded) {
        reachOverlay_->clear();
        return;
    }
    tool.refresh();
    if (tool.region() < 0) {
        reachOverlay_->clear();
    } else {
        reachOverlay_->show(tool.analysis(), tool.region(),
                            tool.walk() ? tool.walk()->cells : std::vector<QPoint>{});
    }
    showReachText();
}

void MapView::showReachText() {
    if (tools_->currentKind() != ToolKind::Reach || !window_.mapLoaded) {
        return;
    }
    const ReachTool& tool = tools_->reachTool();
    QString text;
    if (tool.region() >= 0) {
        text = RegionText(tool.analysis(), tool.region());
        if (tool.target()) {
            text = (tool.walk() ? QString("Walk of %1 steps; ").arg(tool.walk()->steps())
                                : QString("Not reachable; ")) +
                   text;
        }
    } else if (tool.origin() || tool.clickedBlocked()) {
        text = "Not passable: players cannot stand on this cell";
    } else {
        text = "Click a cell for its region; Shift+click another for a walk";
    }
    window_.statusBar->setPanelText(2, text);
}

void MapView::paintOverlays(QPainter& painter, const QRect& exposed) const {
    for (const ShownOverlay& shown : overlays_) {
        shown.overlay->paint(painter, window_.zoom, exposed);
    }
}

}  // namespace tessvale
