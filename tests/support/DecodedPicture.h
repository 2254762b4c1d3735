#pragma once

// A picture file the exporter wrote, decoded by its format's own reader: the BMP by hand,
// the JPEG by the program's libjpeg codec, the PNG by Qt's.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "JpegCodec.h"
#include "PictureFiles.h"

namespace tessvale::testing {

template <class Byte>
QImage DecodePicture(const std::string& format, const std::vector<Byte>& file) {
    if (format == "bmp") {
        return ReadBmp24(file);
    }
    if (format == "jpeg") {
        return DecodeJpeg(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    }
    QImage image;
    EXPECT_TRUE(
        image.loadFromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "png"));
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tessvale::testing
