#pragma once

namespace tessvale {

// What a press paints into the cells it covers. The window chooses it (today from the
// button: left open, right barrier), never the tool, so a view that paints other values
// needs no new tools.
struct PaintValue {
    bool blocked = false;

    // The byte the document's cell copy holds for a cell of this value.
    unsigned char cellByte() const { return blocked ? 1 : 0; }
};

}  // namespace tessvale
