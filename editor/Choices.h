#pragma once

// The lists of choices the window offers, each in one table: the item texts and what
// choosing one means.

#include <algorithm>
#include <cstdint>
#include <iterator>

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

// The index of the choice whose field holds value, or -1 for none.
template <class Choice, std::size_t N, class Value>
int IndexOf(const Choice (&choices)[N], Value Choice::*field, Value value) {
    const auto* found = std::find_if(std::begin(choices), std::end(choices),
                                     [&](const Choice& c) { return c.*field == value; });
    return found == std::end(choices) ? -1 : int(found - std::begin(choices));
}

}  // namespace tessvale
