#pragma once

// Where each map's picture goes, decided for the whole run before any map is read, so that
// which input wins a shared output name depends on the input order alone.

#include <string>
#include <vector>

#include "ExportOptions.h"
#include "MapList.h"

namespace tessvale {

struct PlannedMap {
    std::string path;
    std::string output;        // the picture file; empty in --info and --check runs
    std::string error;         // set: the map fails with this message without being read
    std::string folderInTree;  // as MapEntry has it
};

// DIR/NAME.SUFFIX for each map, NAME its file name without the extension and DIR the output
// folder (with recursive, the map's folder in the tree under it) or the map's own. A map whose
// picture would replace one that an earlier map of the run writes, or would replace one of the
// run's maps, fails instead.
std::vector<PlannedMap> PlanOutputs(const std::vector<MapEntry>& maps,
                                    const ExportOptions& options);

}  // namespace tessvale
