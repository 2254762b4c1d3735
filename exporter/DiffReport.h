#pragma once

// What --diff prints of a pair of maps: a line a changed region and a summary, or one JSON
// object.

#include <string>
#include <vector>

#include "compare/MapComparison.h"

namespace tessvale {

// "NEW: 312 cells at x0,y0-x1,y1: types 0 -> 1 (300), 0 -> 5 (12); heights 4", a line a
// region, largest first, then "NEW: 312 cells differ from OLD in 3 regions (types 300,
// heights 16)", with "; sizes 400 x 300 vs 410 x 300" where the sizes differ. A type the map
// lacks the cell for shows as "none". Nothing for maps that are the same.
std::vector<std::string> DiffLines(const std::string& before, const std::string& after,
                                   const MapComparison& comparison);

// {"old": P, "new": P, "width": W, "height": H, "sizes": "same", "typeCells": N, "heightCells":
// N, "regions": [{"cells": N, "bounds": [x0, y0, x1, y1], "types": [[OLD, NEW, COUNT]]}],
// "cells": [[x, y, OLDTYPE, NEWTYPE]]}, the cells in file order and at most maxCells of them
// ("truncated": true after them when some are left out); a type the map lacks is null.
std::string DiffJson(const std::string& before, const std::string& after,
                     const MapComparison& comparison, int maxCells);

// {"old": P, "new": P, "error": "MESSAGE"}, either path null where there is none.
std::string DiffErrorJson(const std::string& before, const std::string& after,
                          const std::string& error);
// {"old": P, "new": null} for a map on one side only.
std::string DiffOnlyJson(const std::string& before, const std::string& after);

}  // namespace tessvale
