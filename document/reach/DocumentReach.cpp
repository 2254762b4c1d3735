/*
 * Gathers the rectangles of cell changes from the document's listener. On analysis(), it reads the
 * whole map again when the map is new or its states buffer moved, and otherwise only the gathered
 * rectangle.
 */
#include "DocumentReach.h"

#include "MapDocument.h"

namespace tessvale {

DocumentReach::DocumentReach(MapDocument& document) : document_(document) {
    document.addListener([this](const CellsChanged& change) { changed_ |= change.cells; });
}

const ReachAnalysis& DocumentReach::analysis() {
    const std::uint8_t* states = document_.map().tiles.states();
    if (whole_ || states != analysedStates_) {
        analysis_.analyse(document_);
        whole_ = false;
        analysedStates_ = states;
        changed_ = QRect();
    } else if (!changed_.isEmpty()) {
        analysis_.update(document_, changed_);
        changed_ = QRect();
    }
    return analysis_;
}

}  // namespace tessvale
