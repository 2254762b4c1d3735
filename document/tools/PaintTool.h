#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>
#include <vector>

#include "CellView.h"
#include "PaintValue.h"

namespace tessvale {

class CellClip;
class MapDocument;

// Disjoint rectangles of cells, in picture columns and rows.
using CellRects = std::vector<QRect>;

// A way of painting with the pointer. The window hands it the pointer's cell (picture
// column and row, not clipped: beyond the picture it lies outside the map) for each press,
// move and release, and keeps everything from the press to the release one stroke of the
// document; the tool paints only through the document, so undo, the saved state and the
// picture follow without it.
class PaintTool {
public:
    explicit PaintTool(MapDocument& document) : document_(document) {}
    virtual ~PaintTool() = default;
    PaintTool(const PaintTool&) = delete;
    PaintTool& operator=(const PaintTool&) = delete;

    // A button went down. value: what that button paints.
    virtual void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) = 0;
    // The pointer moved with a button held; value: what the held buttons paint.
    virtual void move(QPoint cell, PaintValue value) = 0;
    // The button went up: the last moment of the stroke.
    virtual void release(QPoint cell) = 0;
    // Drops a drag whose painting waits for the release, and says whether there was one.
    virtual bool cancel() { return false; }
    // A drag is under way whose shape the preview follows.
    virtual bool dragging() const { return false; }
    // The cells a press at cell would paint now (or, while dragging, the release).
    virtual CellRects previewCells(QPoint cell) const = 0;
    virtual Qt::CursorShape cursorShape() const { return Qt::ArrowCursor; }
    // Cells carried under the pointer (a paste to place, a selection being moved), and where
    // their top-left cell is with the pointer at cell; none for a tool that carries nothing.
    virtual const CellClip* floatingCells() const { return nullptr; }
    virtual QPoint floatingAt(QPoint cell) const { return cell; }
    // A new map is shown: whatever the tool remembers of the old one goes.
    virtual void mapChanged() {}

    // The edge of the square brush in cells, and the view the cells are seen in.
    void setBrushSize(int size) { brushSize_ = size; }
    void setView(CellView view) { view_ = view; }

protected:
    // The cell of the map nearest to cell. The map must have cells.
    QPoint nearestCell(QPoint cell) const;
    bool hasCells() const;
    bool contains(QPoint cell) const;
    QRect mapCells() const;

    MapDocument& document_;
    int brushSize_ = 1;
    CellView view_ = CellView::Barriers;
};

}  // namespace tessvale
