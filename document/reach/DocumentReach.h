#pragma once

#include <QRect>
#include <cstdint>

#include "ReachAnalysis.h"

namespace tessvale {

class MapDocument;

// The servers' reading of the open document, for whoever shows it: the Reach tool, the check
// list. It gathers the cells each change touched and brings the analysis up to date only when
// asked, so a map nobody looks at this way costs nothing, and a stroke costs its rows.
class DocumentReach {
public:
    explicit DocumentReach(MapDocument& document);
    DocumentReach(const DocumentReach&) = delete;
    DocumentReach& operator=(const DocumentReach&) = delete;

    // The analysis of the cells as they are now.
    const ReachAnalysis& analysis();
    // Another map: read whole at the next look.
    void mapChanged() { whole_ = true; }

private:
    const MapDocument& document_;
    ReachAnalysis analysis_;
    bool whole_ = true;
    // The states the analysis was made from: a map swapped in has others, even before the
    // window says it is new.
    const std::uint8_t* analysedStates_ = nullptr;
    QRect changed_;  // picture columns and rows changed since the last look
};

}  // namespace tessvale
