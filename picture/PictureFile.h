#pragma once

// Writing a picture to a file in one of the export formats.

#include <QImage>
#include <string>

#include "FileIo.h"
#include "PngFile.h"

namespace tessvale {

// Png is 24-bit truecolour, for pictures drawn in more colours than the states' palettes.
enum class PictureFormat { Bmp, Jpeg, Png };

// Encodes picture and puts it under path. The file is made only once the encoder hands over
// its first bytes, so a picture the encoder refuses leaves nothing behind, and it replaces
// an existing file only when complete. Throws the encoder's or the file's error.
void WritePictureFile(const QImage& picture, PictureFormat format, const std::string& path,
                      Durability durability = Durability::Flushed, Links links = Links::Follow,
                      InPlaceWrites inPlace = InPlaceWrites::Allowed,
                      Existing existing = Existing::Replace);

// The same for a 24-bit PNG drawn a band of rows at a time as it is written (PngFile.h).
void WriteRgbPngFile(int width, int height, int rowsPerBand, const RgbBandDrawer& draw,
                     const std::string& path, Durability durability = Durability::Flushed,
                     Links links = Links::Follow, InPlaceWrites inPlace = InPlaceWrites::Allowed,
                     Existing existing = Existing::Replace);

// The same for a PNG drawn straight from the states (PngFile.h).
void WritePngFile(const StatePicture& picture, PngPalette entries, const std::string& path,
                  Durability durability = Durability::Flushed, Links links = Links::Follow,
                  InPlaceWrites inPlace = InPlaceWrites::Allowed,
                  Existing existing = Existing::Replace);

}  // namespace tessvale
