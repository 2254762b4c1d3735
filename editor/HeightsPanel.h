#pragma once

#include <QPoint>
#include <optional>

namespace tessvale {

class LegendPanel;
class TfInterface;

// What the heights view shows beside the picture: the legend of the heights' range and ramp
// over the view's corner, and the mean height of the cell under the pointer in status panel 2.
class HeightsPanel {
public:
    // Made once the view and the status bar are.
    explicit HeightsPanel(TfInterface& window);
    HeightsPanel(const HeightsPanel&) = delete;
    HeightsPanel& operator=(const HeightsPanel&) = delete;

    LegendPanel* legend() const { return legend_; }

    // After the picture was drawn: a map opened, a colour or the view changed.
    void showHeights();
    void showHeightUnderPointer(QPoint viewPoint);
    void pointerLeft();

private:
    bool heightsShown() const;

    TfInterface& window_;
    LegendPanel* legend_ = nullptr;
    std::optional<QPoint> pointer_;  // the last view point over the view, until it leaves
};

}  // namespace tessvale
