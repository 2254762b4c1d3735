#pragma once

#include <QRect>
#include <optional>

#include "PaintTool.h"
#include "ShortestWalk.h"

namespace tessvale {

class DocumentReach;
class ReachAnalysis;

// Where players can go from a cell: a click on a cell shows its region, Shift+click on a
// second cell the cheapest walk from the first to it. It paints nothing; what it shows stays
// while other tools paint, and after every edit the window asks it to look again, so it
// follows the cells until it is cleared.
class ReachTool : public PaintTool {
public:
    ReachTool(MapDocument& document, DocumentReach& reach);

    void press(QPoint cell, PaintValue value, Qt::KeyboardModifiers modifiers) override;
    void move(QPoint, PaintValue) override {}
    void release(QPoint) override {}
    CellRects previewCells(QPoint) const override { return {}; }
    Qt::CursorShape cursorShape() const override { return Qt::CrossCursor; }
    void mapChanged() override;

    // The region and the walk again, from the cells as they are now.
    void refresh();
    // Nothing shown any more, nothing to follow.
    void clear();

    const ReachAnalysis& analysis() const;
    // The first cell clicked and the second one Shift+clicked (picture columns and rows). A
    // click on a cell players cannot stand on leaves no origin.
    const std::optional<QPoint>& origin() const { return origin_; }
    // The last click was on such a cell.
    bool clickedBlocked() const { return clickedBlocked_; }
    const std::optional<QPoint>& target() const { return target_; }
    // The origin's region (an index into the analysis' regions), -1 where it is not passable.
    int region() const { return region_; }
    // The walk from the origin to the target, where there is one.
    const std::optional<Walk>& walk() const { return walk_; }

private:
    // The walk shown is still the cheapest after the cells of changed changed.
    bool walkStands(const Walk& walk, const QRect& changed) const;

    DocumentReach& reach_;
    ShortestWalk search_;
    std::optional<QPoint> origin_, target_;
    int region_ = -1;
    std::optional<Walk> walk_;
    bool clickedBlocked_ = false;
    QRect changed_;  // picture columns and rows changed since the walk was last looked at
};

}  // namespace tessvale
