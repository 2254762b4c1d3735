#pragma once

#include <QImage>

namespace tessvale {

// Rows [top, top + count) of the picture as RGB32. A picture already in that format is only
// wrapped; any other is converted here, so the encoders hold at most one block twice.
inline QImage Rgb32Rows(const QImage& image, int top, int count) {
    QImage rows(image.constScanLine(top), image.width(), count, image.bytesPerLine(),
                image.format());
    if (image.format() == QImage::Format_RGB32) {
        return rows;
    }
    if (image.colorCount() > 0) {
        rows.setColorTable(image.colorTable());
    }
    return rows.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tessvale
