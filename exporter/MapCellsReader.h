#pragma once

// Reads what the exporter needs of a .gat file (its name, header, size, the cells in
// picture order and, when asked, how many cells have each type) exactly as LoadMap reads
// them into a fresh record, without building the map's grid of 44-byte cells.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MapPicture.h"

namespace tessvale {

// What each cell's byte holds: 1 for a barrier and 0 for open ground (the two-colour
// picture), or the class of the cell's type (CellTypes.h, the cell-types picture).
enum class CellBytes { Barriers, TypeClasses };

struct MapCells {
    std::string name;  // as LoadMap names the map
    std::array<std::uint8_t, 6> header{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The whole cells the file holds; fewer than width x height when it ends early, and the
    // rest are made up as the editor makes them up.
    std::int64_t cellsInFile = 0;
    // width x height bytes, as PictureCellsOf (barriers) or TypeCellsOf (type classes) gives
    // them for the map loaded.
    PictureCells cells;
    // (type, number of cells), by type, over the cells in the file; filled only when asked.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> typeCounts;

    bool isShort() const { return cellsInFile < std::int64_t(width) * std::int64_t(height); }
};

// One reader a job: its buffers are kept from one map to the next, so a folder of maps of
// the same size is read without allocating or touching fresh memory.
class MapCellsReader {
public:
    explicit MapCellsReader(CellBytes cellBytes = CellBytes::Barriers) : cellBytes_(cellBytes) {}

    // Fills map from the file at path, or raises the error LoadMap would raise. A file too
    // short for its header, which the editor opens as a map of made-up sizes, is refused.
    // Only what the reader itself holds, one byte a cell, is checked against the memory left.
    void read(const std::string& path, bool countTypes, MapCells& map);
    // Only what read() checks before the cells: that the file opens, holds a header, and
    // gives a size the format allows. For a dry run, which reads no cells.
    static void checkHeader(const std::string& path);

private:
    CellBytes cellBytes_;
    std::vector<std::uint8_t> block_;
};

// The warning the editor gives for a map the file holds only part of.
std::string ShortMapWarning(const MapCells& map);

}  // namespace tessvale
