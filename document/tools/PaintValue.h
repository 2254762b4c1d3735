#pragma once

#include <cstdint>

namespace tessvale {

// What a press paints into the cells it covers: a cell type, 1 a wall, 0 open ground, or 2
// to 6 in the types view. The window chooses it (the right button a wall, the left button
// open ground or the type chosen to paint), never the tool, so a view that paints other
// values needs no new tools.
struct PaintValue {
    std::uint8_t type = 0;

    bool blocked() const { return type == 1; }
};

}  // namespace tessvale
