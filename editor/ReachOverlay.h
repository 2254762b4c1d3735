#pragma once

#include <QPoint>
#include <QSize>
#include <vector>

#include "ViewOverlay.h"

namespace tessvale {

class ReachAnalysis;

// What the Reach tool shows over the view: the cells of one region tinted, every other
// passable cell dimmed, and a walk as a line of cells. Only over the view: never in the
// picture, a saved file or an export.
class ReachOverlay : public ViewOverlay {
public:
    // The region (an index into analysis' regions) and the walk's cells (picture columns and
    // rows); the analysis stays the caller's, and must outlive what is shown.
    void show(const ReachAnalysis& analysis, int region, std::vector<QPoint> walk);
    void clear();
    bool showing() const { return analysis_ != nullptr; }
    int shownRegion() const { return region_; }
    const std::vector<QPoint>& walk() const { return walk_; }

    QRegion region(int zoom) const override;
    void paint(QPainter& painter, int zoom, const QRect& exposed) const override;

private:
    const ReachAnalysis* analysis_ = nullptr;
    int region_ = -1;
    std::vector<QPoint> walk_;
    QSize mapSize_;
};

}  // namespace tessvale
