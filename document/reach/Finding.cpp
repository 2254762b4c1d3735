/*
 * Gives the kinds and levels the names the batch check prints.
 */
#include "Finding.h"

namespace tessvale {

const char* FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::UnknownType:
            return "unknown-type";
        case FindingKind::TooLarge:
            return "too-large";
        case FindingKind::Pocket:
            return "pocket";
        case FindingKind::CornerOnly:
            return "corner-only";
        case FindingKind::UpperBytes:
            return "upper-bytes";
        case FindingKind::ClosedEdge:
            // ClosedEdge, and any value outside the enum, falls out of the switch to "edge"; Note
            // and "note" below work the same way.
            break;
    }
    return "edge";
}

const char* FindingLevelName(FindingLevel level) {
    switch (level) {
        case FindingLevel::Error:
            return "error";
        case FindingLevel::Warning:
            return "warning";
        case FindingLevel::Note:
            break;
    }
    return "note";
}

}  // namespace tessvale
