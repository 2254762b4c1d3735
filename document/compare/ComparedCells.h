#pragma once

// One side of a comparison: a map's cells as its file lays them, 20 bytes a cell in file
// order, however they were had.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uGatPort2.h"

namespace tessvale {

struct ComparedCells {
    std::shared_ptr<const std::uint8_t> cells;  // keeps them
    std::int32_t width = 0, height = 0;

    const std::uint8_t* cellAt(std::int32_t x, std::int32_t y) const;
    std::uint32_t typeAt(std::int32_t x, std::int32_t y) const;
};

// A loaded map's cells, shared with it.
ComparedCells CellsOf(const TTessvaleMap& map);

// Reads map files' cells as LoadMap reads them. A file that holds all its cells is read
// straight into a block, its 20 bytes a cell without the loader's states; any other (a short
// one, one cut short while it is read, one that is no regular file) is read by LoadMap, which
// raises what it raises. A block no comparison holds any more takes the next file: a job
// comparing many pairs allocates its blocks, and has the system fault them in, only once.
// One reader a thread.
class MapCellsReader {
public:
    ComparedCells read(const std::string& path);

private:
    struct Block {
        std::shared_ptr<std::uint8_t> bytes;
        std::size_t size = 0;
    };
    std::shared_ptr<std::uint8_t> blockOf(std::size_t size);

    std::vector<Block> blocks_;
};

// One file read by a reader of its own.
ComparedCells ReadMapCells(const std::string& path);

}  // namespace tessvale
