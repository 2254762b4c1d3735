#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "CellView.h"
#include "HeightShading.h"
#include "HeightsPicture.h"
#include "PaintValue.h"
#include "PaintedBlocks.h"
#include "StateColours.h"
#include "ViewOverlay.h"

class QPainter;
class QWidget;

namespace tessvale {

class DocumentReach;
class CellClip;
class ImageView;
class MapDocument;
class ReachOverlay;
class ReachTool;
class PreviewOutline;
class SelectionOverlay;
class StampOverlay;
class TfInterface;
class ToolBox;
enum class ToolKind;
struct CellsChanged;

// The map view, mapDisplay: the window's mapImage of the document at the window's zoom, the
// cell under the pointer, the painting tools the pointer works through, the overlays drawn
// over the picture and the redraw of the cells that changed. It is the one part that draws
// the document's cells and the one that edits it, so both meet here only.
class MapView {
public:
    MapView(TfInterface& window, QWidget* parent);
    ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    ImageView* widget() const { return view_; }

    // What the picture shows (the two-colour view, the types view or the heights view) and
    // the colours its states are drawn in, in the colours chosen; the heights view's states
    // look as in the two-colour view. A new view shows at the next picture.
    CellView cellView() const { return cellView_; }
    void setCellView(CellView view);
    const StateColours& colours() const;
    // The heights view's ground of the map shown, worked out the first time it is asked for
    // after a map is opened; the heights never change by painting.
    const HeightShading& heightShading() const;
    // The document holds another map: its ground is worked out anew when next needed.
    void mapReplaced();

    // A new picture of the whole map at the zoom in force.
    QImage renderPicture() const;
    // Draws mapImage anew (in place while its size stays) and shows it; then the handler
    // given here runs, so the window's other parts follow the picture.
    void showPicture();
    void setPictureShownHandler(std::function<void()> handler);
    // After a failed render, with the zoom and the map in force before it back: their
    // picture again, or, where even that cannot be had, an empty view.
    void showPictureAfterFailure() noexcept;

    // The zoom chosen in ZoomLevel, shown with the cell that was under viewPoint still under
    // it, as near as the scroll range allows; one that does not fit puts back the picture
    // and the place of the zoom before.
    void showZoomKeeping(QPoint viewPoint);
    // Keys and wheel: steps through ZoomLevel's items, as choosing the item does, about
    // viewPoint. The zoom in force already is no change.
    void stepZoom(int steps, QPoint viewPoint);
    void chooseZoomAt(int index, QPoint viewPoint);
    QPoint centre() const;

    // The cell (picture column and row) under a view point, truncated toward zero, as the
    // brush always took it; beyond the picture it lies outside the map.
    QPoint cellAt(QPoint viewPoint) const;
    // The same, but only a cell of the map shown; none beyond the picture.
    std::optional<QPoint> mapCellAt(QPoint viewPoint) const;
    // Where a cell shows, in view coordinates.
    QRect viewRectOf(QPoint cell) const;

    // The pointer over the view. A stroke is everything from the first button pressed to
    // the release that ends painting; the chosen tool paints it through the document.
    void press(Qt::MouseButton button, QPoint viewPoint, Qt::KeyboardModifiers modifiers);
    void move(QPoint viewPoint);
    void release(QPoint viewPoint);
    void pointerLeft();
    // Escape: a line or rectangle being dragged is dropped.
    void cancelDrag();
    // Escape with no drag under way: a paste waiting to be placed goes, else the selection
    // and the reach shown.
    void escape();
    bool strokeInProgress() const;
    // A drag under way ends first: a shape not yet painted is dropped, a brush stroke kept.
    void chooseTool(ToolKind kind);
    ToolKind currentTool() const;
    // A new map is shown: the tool stays chosen, what it remembers of the old map goes (the
    // reach shown with it).
    void mapOpened();
    // A square of the brush's size from the cell of imagePoint, clipped to target's map.
    void paintSquare(QPoint imagePoint, bool blocked, MapDocument& target);
    void undo();
    void redo();
    // Runs once the cells changed by a stroke, an undo or a redo are shown.
    void setEditsShownHandler(std::function<void()> handler);
    // An edit made outside a stroke of the pointer (a paste, a cut, a move by key) is over:
    // its cells, the selection and the panels are shown.
    void editDone();
    // The selection changed: its outline follows.
    void selectionChanged();
    // The cells float under the pointer, each left click placing them, until Escape or
    // another tool.
    void startStamp(CellClip cells);
    bool stamping() const;
    // The cell under the pointer, while it is over the map.
    std::optional<QPoint> pointerCell() const;
    // The selection of every cell like the one under the pointer (Shift+W).
    void selectSameTypeUnderPointer();
    // While a rectangle of cells is being selected, or selected cells moved, its size.
    std::optional<QSize> selectionDragSize() const;
    // Alt+click with a painting tool in the types view picks the clicked cell's type.
    void setTypePickedHandler(std::function<void(QPoint cell)> handler);

    // The cells of bounds (picture columns and rows) changed: drawn into mapImage again and
    // repainted. Where pieces are given, only they changed and only they are drawn.
    void redraw(const QRect& bounds, const std::vector<QRect>& pieces = {});

    // Shows an overlay from now on, over those added before it and under the preview
    // outline, which is always drawn last.
    template <class Overlay>
    Overlay& addOverlay(std::unique_ptr<Overlay> overlay) {
        Overlay& added = *overlay;
        adoptOverlay(std::move(overlay));
        return added;
    }
    // The image pixels the preview outlines: the cells a press (or the release) would paint.
    QRegion previewRegion() const;

    // The servers' reading of the document, and the Reach tool that shows it.
    DocumentReach& reach() const;
    const ReachTool& reachTool() const;
    const ReachOverlay& reachOverlay() const { return *reachOverlay_; }
    // Brings the middle of cells (picture columns and rows) to the middle of the view, as
    // near as the scroll range allows.
    void scrollToCells(const QRect& cells);

private:
    struct ShownOverlay {
        std::unique_ptr<ViewOverlay> overlay;
        QRect bounds;  // the image pixels it covered when last repainted
    };

    bool painting() const;
    // The cells of cellRect drawn into picture in the view shown.
    void drawCells(const QRect& cellRect, QImage& picture) const;
    PaintValue paintValueOf(Qt::MouseButton button) const;
    void endPainting();
    void showPaintedCells();
    // What the document told of its cells.
    void cellsChanged(const CellsChanged& change);
    void showStepCells();
    // Gives the tools what the window chose for them.
    void prepareTools() const;
    void showPreview(QPoint viewPoint);
    void refreshPreview();
    void showFloating(QPoint viewPoint);
    bool slideStamp(QPoint at);
    void adoptOverlay(std::unique_ptr<ViewOverlay> overlay);
    void overlayChanged(const ViewOverlay& overlay);
    void overlaysFollowZoom();
    void paintOverlays(QPainter& painter, const QRect& exposed) const;
    // The Reach tool's region and walk over the view, from the cells as they are now, until
    // they are cleared; while the tool is chosen, in status panel 2 what they are.
    void showReach();
    // While the Reach tool is chosen, panel 2 says what it shows.
    void showReachText();

    TfInterface& window_;
    ImageView* view_;
    std::unique_ptr<ToolBox> tools_;
    CellView cellView_ = CellView::Barriers;
    PaintedBlocks painted_;
    QRect stepCells_;  // the bounds of the last step undone or redone, yet to be drawn
    // The colour table last made, and the view and colours it was made for: a painting step
    // draws a few cells, and making the table costs more than that.
    mutable StateColours colours_{};
    mutable std::optional<std::tuple<CellView, TColor, TColor>> coloursFor_;
    mutable std::unique_ptr<HeightShading> shading_;
    mutable HeightsCover cover_{};
    mutable std::optional<std::pair<TColor, TColor>> coverFor_;
    std::vector<ShownOverlay> overlays_;
    PreviewOutline* preview_ = nullptr;
    ReachOverlay* reachOverlay_ = nullptr;
    SelectionOverlay* selection_ = nullptr;
    StampOverlay* stamp_ = nullptr;
    // The cells floating that the stamp shows, and their picture.
    const CellClip* floatingShown_ = nullptr;
    QImage floatingPicture_;
    QPoint lastPointer_;  // view point of the last pointer event over the view
    std::function<void()> pictureShown_;
    std::function<void()> editsShown_;
    std::function<void(QPoint)> typePicked_;
};

}  // namespace tessvale
