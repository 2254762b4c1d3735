#pragma once

// --check: one worker's share of a run, a map at a time checked by the servers' rules.

#include <string>

#include "ExportOptions.h"
#include "MapJob.h"
#include "OutputPlan.h"
#include "ReachAnalysis.h"
#include "uGatPort2.h"

namespace tessvale {

class MapCheck {
public:
    explicit MapCheck(const ExportOptions& options)
        : options_(options), analysis_(options.leastRegion) {}

    // Never throws: a map that cannot be read is the result's error. The findings go in
    // info (a line each, or one JSON line); failed says whether they fail the map.
    MapResult run(const PlannedMap& map);

private:
    const ExportOptions& options_;
    TMapStates states_;
    ReachAnalysis analysis_;
};

// "NAME: level kind at x,y: detail", a line a finding; quiet keeps only those that fail.
std::string CheckText(const std::string& path, const ReachAnalysis& analysis, bool strict,
                      bool quiet);
// {"path": P, "width": W, "height": H, "regions": [...], "findings": [...]} on one line.
std::string CheckJson(const std::string& path, int width, int height,
                      const ReachAnalysis& analysis);
// Whether the findings fail the map: an error, or with strict a warning.
bool CheckFails(const ReachAnalysis& analysis, bool strict);

}  // namespace tessvale
