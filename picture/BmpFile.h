#pragma once

#include <cstdint>
#include <optional>

#include <QImage>

#include "ByteSink.h"

namespace tessvale {

// Size in bytes of the 24-bit BMP file of a width x height picture, or nothing when the file
// would not fit the 32-bit size fields of its header. Both sides must be positive.
std::optional<std::uint32_t> BmpFileSize(int width, int height);

// Writes the picture as an uncompressed 24-bit BMP, bottom row first. The rows are converted
// and handed to out a block at a time, so no second full-size copy of the picture is made.
// Throws std::invalid_argument for an empty picture, and std::runtime_error, before writing
// anything, for one too large for the format.
void WriteBmp(const QImage& image, ByteSink& out);

}  // namespace tessvale
