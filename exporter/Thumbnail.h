#pragma once

// tessvale-export --thumbnail SIZE IN OUT: the map's picture in the cell-types view as a PNG
// of at most SIZE x SIZE pixels, for file managers (share/thumbnailers/tessvale.thumbnailer).
// A map no larger than SIZE gets whole pixels a cell, as many as fit; a larger one a block of
// cells a pixel, each pixel the class that most of its cells have (the lower class on a tie),
// so that a thin wall does not darken a field and a lake still shows. The file is read once,
// a block at a time: memory goes with SIZE, time with the file's bytes, whatever its header
// claims.

#include <string>
#include <vector>

#include "uGatPort2.h"

namespace tessvale {

// The thumbnail's states (a class a pixel, rows in picture order, top first) and the pixels
// a state is drawn as.
struct ThumbnailStates {
    int width = 0, height = 0;
    int zoom = 1;
    std::vector<std::uint8_t> states;
};

// Reads the map at path; throws as the map reader does, or std::runtime_error for a map
// without cells.
ThumbnailStates ThumbnailOf(const std::string& path, int size);

// Writes the thumbnail of in to out. Returns the exit status, and prints any error.
int RunThumbnail(const std::string& in, const std::string& out, int size);

}  // namespace tessvale
