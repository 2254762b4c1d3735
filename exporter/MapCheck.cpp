/*
 * Checks one map at a time. run reads the states and analyses them, then renders the findings
 * either as text lines or as one JSON object, and decides whether they fail the map. states_ and
 * analysis_ are reused, so each run overwrites the previous map's. CheckText and CheckFails share
 * the Fails rule, so --quiet keeps exactly the findings that fail.
 */
#include "MapCheck.h"

#include <algorithm>

#include "ErrorText.h"
#include "MapInfo.h"
#include "ServerCoordinates.h"

namespace tessvale {
namespace {

// The states keep every known type; only an unknown one needs the file's bytes, whose lowest
// byte may still be walkable.
bool NeedsFileBytes(const TMapStates& map) {
    // Any cell whose state has the unknown class makes run read the whole file a second time.
    return std::any_of(map.states.begin(), map.states.end(),
                       [](std::uint8_t state) { return StateClass(state) == kUnknownCellClass; });
}

// Bounds in the servers' coordinates: x0, y0 the lower left, x1, y1 the upper right.
std::string BoundsJson(const QRect& bounds, int height) {
    // QRect's right() and bottom() are the last column and row inside the rect, so the bounds
    // include their edge cells.
    const ServerCell low = ServerCellOf(bounds.left(), bounds.bottom(), height);
    const ServerCell high = ServerCellOf(bounds.right(), bounds.top(), height);
    return "[" + std::to_string(low.x) + ", " + std::to_string(low.y) + ", " +
           std::to_string(high.x) + ", " + std::to_string(high.y) + "]";
}

bool Fails(const Finding& finding, bool strict) {
    // Errors always fail; warnings fail only under strict; any other level never does.
    return finding.level == FindingLevel::Error ||
           (strict && finding.level == FindingLevel::Warning);
}

}  // namespace

MapResult MapCheck::run(const PlannedMap& map) {
    MapResult result;
    // Returns a copy of result with the error set and, under --json, an error line, so that a
    // failed map still appears in the output.
    const auto fail = [&](const std::string& message) {
        result.error = map.path + ": " + message;
        if (options_.json) {
            result.info = InfoErrorJson(map.path, message);
        }
        return result;
    };
    // A planning error, such as a folder that could not be listed, is reported without opening
    // anything.
    if (!map.error.empty()) {
        return fail(map.error);
    }
    try {
        LoadMapStates(map.path, states_, false);
        if (NeedsFileBytes(states_)) {
            TTessvaleMap whole;
            // Only a map with unknown states pays for this second, whole read, which gives analyse
            // the cell bytes.
            LoadMap(map.path, whole);
            analysis_.analyse(StateRowsOf(whole), whole.tiles.cellBytes());
        } else {
            analysis_.analyse(StateRowsOf(states_), nullptr);
        }
    } catch (const std::exception& error) {
        return fail(MapErrorText(error, map.path));
    }
    // The short-map warning does not depend on the findings, and --quiet drops it.
    if (states_.isShort() && !options_.quiet) {
        result.warning = ShortMapWarning(states_);
    }
    result.info = options_.json ? CheckJson(map.path, states_.width, states_.height, analysis_)
                                : CheckText(map.path, analysis_, options_.strict, options_.quiet);
    // Computed whatever the output form, so --json and --quiet do not change the exit status.
    result.checkFailed = CheckFails(analysis_, options_.strict);
    return result;
}

std::string CheckText(const std::string& path, const ReachAnalysis& analysis, bool strict,
                      bool quiet) {
    std::string text;
    for (const Finding& finding : analysis.findings()) {
        if (quiet && !Fails(finding, strict)) {
            continue;
        }
        // A newline goes only between findings, so no findings give an empty string and the last
        // line has no newline.
        if (!text.empty()) {
            text += '\n';
        }
        text += path + ": " + FindingLevelName(finding.level) + " " +
                FindingKindName(finding.kind) + " at " + std::to_string(finding.anchor.x) + "," +
                std::to_string(finding.anchor.y) + ": " + finding.detail;
    }
    return text;
}

std::string CheckJson(const std::string& path, int width, int height,
                      const ReachAnalysis& analysis) {
    std::string json = "{\"path\": " + JsonString(path) + ", \"width\": " + std::to_string(width) +
                       ", \"height\": " + std::to_string(height) + ", \"regions\": [";
    bool first = true;
    for (const Region& region : analysis.regions()) {
        json += first ? "" : ", ";
        first = false;
        json += "{\"cells\": " + std::to_string(region.cells) +
                ", \"x\": " + std::to_string(region.anchor.x) +
                ", \"y\": " + std::to_string(region.anchor.y) +
                ", \"bounds\": " + BoundsJson(region.bounds, height) + "}";
    }
    json += "], \"findings\": [";
    first = true;
    for (const Finding& finding : analysis.findings()) {
        json += first ? "" : ", ";
        first = false;
        json +=
            "{\"kind\": " + JsonString(FindingKindName(finding.kind)) +
            ", \"level\": " + JsonString(FindingLevelName(finding.level)) +
            ", \"cells\": " + std::to_string(finding.cells) +
            ", \"x\": " + std::to_string(finding.anchor.x) +
            ", \"y\": " + std::to_string(finding.anchor.y) + ", \"bounds\": " +
            (finding.bounds.isEmpty() ? std::string("null") : BoundsJson(finding.bounds, height));
        // Region indices are zero-based in the analysis and printed one-based: regions 0 and 2
        // give "regions": [1, 3]. A negative region prints neither key.
        if (finding.region >= 0) {
            json += finding.otherRegion >= 0
                        ? ", \"regions\": [" + std::to_string(finding.region + 1) + ", " +
                              std::to_string(finding.otherRegion + 1) + "]"
                        : ", \"region\": " + std::to_string(finding.region + 1);
        }
        json += ", \"detail\": " + JsonString(finding.detail) + "}";
    }
    return json + "]}";
}

bool CheckFails(const ReachAnalysis& analysis, bool strict) {
    return std::any_of(analysis.findings().begin(), analysis.findings().end(),
                       [strict](const Finding& finding) { return Fails(finding, strict); });
}

}  // namespace tessvale
