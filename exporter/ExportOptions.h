#pragma once

#include <string>
#include <vector>

#include "TColor.h"

namespace tessvale {

enum class ExportFormat { Png, Bmp, Jpeg };

// What one run of tessvale-export is asked to do.
struct ExportOptions {
    std::vector<std::string> paths;  // .gat files and folders, as given
    bool recursive = false;
    ExportFormat format = ExportFormat::Png;
    int zoom = 1;
    TColor openColor = 0xFFFFFF;
    TColor barrierColor = 0x646464;
    bool types = false;         // the cell-types picture: each type class in its own colour
    bool wholePalette = false;  // with types, a PNG's palette is the whole table of classes
    bool heights = false;       // the heights view's picture: the shaded ground under the states
    std::string outputFolder;   // empty: beside each map; with recursive, the folder tree under it
    int jobs = 1;
    bool quiet = false;
    bool info = false;  // print what each map holds instead of exporting it
    bool json = false;
    bool noClobber = false;  // a picture already there is kept, and its map skipped
    bool dryRun = false;     // name each picture that would be written, and write none
    int thumbnailSize = 0;   // --thumbnail SIZE: paths are the map and the PNG (Thumbnail.h)
    // Compare two maps, or the maps of two folders, instead of exporting: paths holds the old
    // and the new one. A picture of the differences only with outputFolder, which for one pair
    // of maps may name the picture file itself.
    bool diff = false;
    int maxCells = 10000;  // the cells listed in --diff --json
    // --check: each map's findings by the servers' rules instead of a picture.
    bool check = false;
    bool strict = false;   // with check, a warning fails the map as an error does
    int leastRegion = 10;  // with check, regions smaller than this are pockets
};

// The file name suffix of the format, without its dot.
constexpr const char* SuffixOf(ExportFormat format) {
    switch (format) {
        case ExportFormat::Bmp:
            return "bmp";
        case ExportFormat::Jpeg:
            return "jpg";
        case ExportFormat::Png:
            break;
    }
    return "png";
}

}  // namespace tessvale
