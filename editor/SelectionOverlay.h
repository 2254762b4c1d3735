#pragma once

#include <cstdint>
#include <vector>

#include "ViewOverlay.h"

namespace tessvale {

class MapDocument;

// The selection over the view: its cells in a light tint, the edges between selected and
// other cells outlined in the preview's dashes. Only the selection's bounds repaint when it
// changes, and only the exposed cells are drawn.
class SelectionOverlay : public ViewOverlay {
public:
    // The document's selection, whichever map it holds.
    explicit SelectionOverlay(const MapDocument& document);

    // Repaints where the selection was and is, once it changed (or always, with force: a new
    // map brings a selection of its own).
    void follow(bool force = false);

    QRegion region(int zoom) const override;
    void paint(QPainter& painter, int zoom, const QRect& exposed) const override;

private:
    const MapDocument& document_;
    std::uint64_t shownRevision_ = ~std::uint64_t(0);
    mutable std::vector<std::uint64_t> edges_;
};

}  // namespace tessvale
