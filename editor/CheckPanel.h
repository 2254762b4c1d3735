#pragma once

#include <QRect>
#include <QRegion>
#include <vector>

#include "Finding.h"
#include "RegionLabels.h"

class QLabel;
class QListWidget;
class QWidget;

namespace tessvale {

class PreviewOutline;
class TfInterface;

// The check list at the view's right side (K): what a check by the servers' rules finds in
// the open map, errors first, then the map's regions, largest first; kept up to date after
// every stroke, undo and redo. A click on a finding or a region brings its cells to the middle
// of the view and outlines them. Off until chosen; the
// view gives it its width, so it never covers the picture nor the legend's corner.
class CheckPanel {
public:
    // Made once the view and the tool strip are; parent: the window's client area.
    CheckPanel(TfInterface& window, QWidget* parent);
    CheckPanel(const CheckPanel&) = delete;
    CheckPanel& operator=(const CheckPanel&) = delete;

    QWidget* widget() const { return panel_; }
    bool shown() const;
    // The width it takes from the view while shown, 0 while hidden.
    int takenWidth() const;
    // Lays it at the right of area (the view's place with it), from its top to its bottom.
    void place(const QRect& area);
    // The toggle's state taken: shown or hidden.
    void toggled();
    // After the picture was drawn (a map opened) and after every stroke, undo and redo.
    void refresh();
    // The list's row was clicked.
    void showRow(int row);
    // The cells outlined for the finding clicked (picture columns and rows).
    QRegion outlinedCells() const;

private:
    TfInterface& window_;
    QWidget* panel_ = nullptr;
    QLabel* summary_ = nullptr;
    QListWidget* list_ = nullptr;
    PreviewOutline* outline_ = nullptr;
    std::vector<Finding> findings_;  // as listed
    std::vector<Region> regions_;    // as listed
    std::size_t lastTotal_ = 0, lastRegions_ = 0;
    // What each row of the list shows: a finding, a region, or neither (a line of text).
    struct Row {
        int finding = -1, region = -1;
    };
    std::vector<Row> rows_;
};

}  // namespace tessvale
