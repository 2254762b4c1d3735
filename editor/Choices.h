#pragma once

// The lists of choices the window offers, each in one table: the item texts and what
// choosing one means.

#include <cstdint>

#include "PictureFile.h"

namespace tessvale {

struct BrushSizeChoice {
    const char* text;
    std::int32_t brushSize;  // edge of the square brush, in cells
};
inline constexpr BrushSizeChoice kBrushSizes[] = {
    {"1x", 1}, {"2x", 2},   {"3x", 3},   {"4x", 4},   {"5x", 5},
    {"8x", 8}, {"11x", 11}, {"14x", 14}, {"17x", 17}, {"20x", 20},
};

struct ZoomChoice {
    const char* text;
    std::int32_t zoom;  // pixels per cell
};
inline constexpr ZoomChoice kZoomLevels[] = {
    {"1 pix/tile", 1}, {"2 pix/tile", 2}, {"3 pix/tile", 3}, {"4 pix/tile", 4}, {"5 pix/tile", 5},
};

// The export dialog's filters, in order: its filter index 1 is the first entry.
struct ExportFormatChoice {
    const char* filter;
    const char* suffix;  // added to a name typed without an extension
    PictureFormat format;
};
inline constexpr ExportFormatChoice kExportFormats[] = {
    {"Bitmap image (*.bmp)", "bmp", PictureFormat::Bmp},
    {"JPEG image (*.jpg)", "jpg", PictureFormat::Jpeg},
};

}  // namespace tessvale
