#include "HeightsPanel.h"

#include <QAction>
#include <charconv>
#include <cmath>
#include <vector>

#include "HeightShading.h"
#include "ImageView.h"
#include "LegendPanel.h"
#include "MapView.h"
#include "PanelStatusBar.h"
#include "uInterface.h"

namespace tessvale {
namespace {

// The shortest text that reads back as the same float.
QString FloatText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, int(end - text));
}

// The ramp from its high end down, in the file's values; one row for a flat map.
std::vector<LegendPanel::Row> RangeRows(const HeightShading& shading) {
    std::vector<LegendPanel::Row> rows;
    if (shading.hasHeights()) {
        const double highest = shading.highest(), lowest = shading.lowest();
        if (highest == lowest) {
            rows.push_back({QColor::fromRgb(FlatGroundColour(0.5)), FloatText(float(highest)),
                            "flat", QString()});
        } else {
            constexpr int kSteps = 4;
            for (int i = kSteps; i >= 0; --i) {
                const double t = double(i) / kSteps;
                const QString meaning = i == kSteps ? QString("high ground, smallest value")
                                        : i == 0    ? QString("low ground, largest value")
                                                    : QString();
                // The ends as the file holds them, the steps between in four digits.
                const double value = lowest - (lowest - highest) * t;
                rows.push_back({QColor::fromRgb(FlatGroundColour(t)),
                                i == kSteps ? FloatText(float(highest))
                                : i == 0    ? FloatText(float(lowest))
                                            : QString::number(value, 'g', 4),
                                meaning, QString()});
            }
        }
    }
    if (shading.noHeightCells() > 0) {
        rows.push_back({QColor::fromRgb(kNoHeightColour), "-", "no height",
                        QString::number(shading.noHeightCells())});
    }
    return rows;
}

}  // namespace

HeightsPanel::HeightsPanel(TfInterface& window) : window_(window) {
    // Over the view's surface, so it is never part of the picture.
    legend_ = new LegendPanel("Heights", window.mapView().widget()->viewport());
    legend_->setObjectName("heightLegend");
    legend_->hide();
}

bool HeightsPanel::heightsShown() const {
    return window_.mapView().cellView() == CellView::Heights;
}

void HeightsPanel::showHeights() {
    const bool on = heightsShown();
    window_.toolHeights->setChecked(on);
    legend_->setVisible(on && window_.mapLoaded);
    if (on && window_.mapLoaded) {
        legend_->setRows(RangeRows(window_.mapView().heightShading()));
        // At once for a pointer resting on the view.
        if (pointer_) {
            showHeightUnderPointer(*pointer_);
        }
    }
}

// Only while the view is on: panel 2 is the types view's otherwise.
void HeightsPanel::showHeightUnderPointer(QPoint viewPoint) {
    pointer_ = viewPoint;
    if (!heightsShown()) {
        return;
    }
    const auto cell = window_.mapView().mapCellAt(viewPoint);
    QString text;
    if (cell) {
        const double mean = MeanHeight(window_.document.valuesAt(*cell));
        text = std::isnan(mean) ? QString("no height") : FloatText(float(mean));
    }
    window_.statusBar->setPanelText(2, text);
}

void HeightsPanel::pointerLeft() {
    pointer_.reset();
}

}  // namespace tessvale
