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
