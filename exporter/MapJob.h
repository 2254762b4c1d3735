#pragma once

// One worker's share of a run: it exports (or describes) one map at a time, keeping the map
// and the picture buffers for the next one.

#include <QImage>
#include <string>
#include <vector>

#include "ExportOptions.h"
#include "HeightShading.h"
#include "OutputPlan.h"
#include "ShortMapWarning.h"

namespace tessvale {

struct MapResult {
    std::string info;          // the --info line, or the picture a dry run would write
    std::string warning;       // a word for standard error about a map that still succeeded
    std::string error;         // "PATH: MESSAGE"; empty when the map succeeded
    bool skipped = false;      // --no-clobber found its picture there already
    bool checkFailed = false;  // --check found what fails the map
    bool cancelled = false;    // the run was stopped while on this map, which left nothing
};

class MapJob {
public:
    explicit MapJob(const ExportOptions& options) : options_(options) {}

    // Never throws: a failure is the result's error, and leaves no picture file behind.
    MapResult run(const PlannedMap& map);

private:
    void checkMemoryFor(const std::string& path) const;
    void exportPicture(const PlannedMap& map);

    const ExportOptions& options_;
    TMapStates states_;
    // --heights: the file's cells and their shading, kept for the next map.
    std::vector<std::uint8_t> cells_;
    HeightShading shading_;
    QImage picture_;  // BMP and JPEG only; a PNG is written as it is drawn
};

}  // namespace tessvale
