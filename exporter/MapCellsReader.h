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

struct MapCells {
    std::string name;  // as LoadMap names the map
    std::array<std::uint8_t, 6> header{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    PictureCells cells;  // width x height bytes, as PictureCellsOf gives them
    // (type, number of cells), by type; filled only when asked for.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> typeCounts;
};

// One reader a job: its buffers are kept from one map to the next, so a folder of maps of
// the same size is read without allocating or touching fresh memory.
class MapCellsReader {
public:
    // Fills map from the file at path, or raises the error LoadMap would raise.
    void read(const std::string& path, bool countTypes, MapCells& map);

private:
    bool readWholeFile(const std::string& path, bool countTypes, MapCells& map);

    std::vector<std::uint8_t> block_;
};

}  // namespace tessvale
