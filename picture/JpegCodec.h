#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>

#include "ByteSink.h"

struct jpeg_compress_struct;

namespace tessvale {

// True when a picture of this size fits a JPEG file, at most 65,500 pixels a side.
bool FitsJpeg(std::int64_t width, std::int64_t height);

// The export's encoder settings, applied to a compressor whose size is already set: RGB
// input, libjpeg's defaults, the floating-point DCT, quality 100 with baseline tables,
// 2 x 2 luminance and 1 x 1 chrominance sampling, no optimisation, no restart markers and a
// JFIF 1.01 header with density unit 0 and densities 1 and 1.
void ApplyExportSettings(jpeg_compress_struct& cinfo);

// Compresses the picture as a baseline JFIF file at quality 100: every quantizer is 1, the
// colour planes are halved both ways, and the Huffman tables are the standard ones. The rows
// are converted a few at a time, so no second full-size copy of the picture is made.
// Throws std::invalid_argument for an empty picture, and std::runtime_error for one with a
// side longer than the format allows or when the library fails.
// The bytes are gathered in memory and handed to out in one piece. firstReservation, when
// given, replaces the first guess at their size (tests make the buffer grow with it).
void EncodeJpeg(const QImage& image, ByteSink& out, std::size_t firstReservation = 0);
std::vector<std::uint8_t> EncodeJpeg(const QImage& image);

// Decodes a baseline or progressive JPEG into a Format_RGB32 picture. Data that is not a
// JPEG, is damaged, or ends before its end-of-image marker raises std::runtime_error with
// the library's message; the library's warnings are ignored. std::bad_alloc if the picture
// it describes cannot be held.
QImage DecodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace tessvale
