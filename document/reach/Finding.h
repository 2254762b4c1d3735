#pragma once

#include <QRect>
#include <cstdint>
#include <string>

#include "ServerCoordinates.h"

namespace tessvale {

// What a map check finds, in the order the lists show the kinds.
enum class FindingKind { UnknownType, TooLarge, Pocket, CornerOnly, UpperBytes, ClosedEdge };
// Only what breaks a server is an error.
enum class FindingLevel { Error, Warning, Note };

struct Finding {
    FindingKind kind = FindingKind::UnknownType;
    FindingLevel level = FindingLevel::Error;
    std::uint64_t cells = 0;
    // Its cell with the smallest servers' y, then the smallest x.
    ServerCell anchor;
    QRect bounds;  // picture columns and rows
    // For a pocket its region, for a corner contact both (indices into the region list).
    int region = -1, otherRegion = -1;
    std::string detail;

    friend bool operator==(const Finding&, const Finding&) = default;
};

// As the batch check prints them: "unknown-type", "error", ...
const char* FindingKindName(FindingKind kind);
const char* FindingLevelName(FindingLevel level);

}  // namespace tessvale
