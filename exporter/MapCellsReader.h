#pragma once

// The exporter's reading of a map: its states as LoadMapStates reads them, which is as LoadMap
// reads the same file, with the exporter's own rules around it.

#include <string>

#include "uGatPort2.h"

namespace tessvale {

// Fills map from the file at path, or raises the error LoadMap would raise. A file too short
// for its header, which the editor opens as a map of made-up sizes, is refused. Only what
// the read holds, a byte a cell and a block of cells, is checked against the memory left.
// map's buffers are kept for the next read, so a folder of maps of the same size is read
// without allocating.
void ReadMapCells(const std::string& path, bool countTypes, TMapStates& map);

// Only what ReadMapCells checks before the cells: that the file opens, holds a header, and
// gives a size the format allows. For a dry run, which reads no cells.
void CheckMapHeader(const std::string& path);

// The warning the editor gives for a map the file holds only part of.
std::string ShortMapWarning(const TMapStates& map);

}  // namespace tessvale
