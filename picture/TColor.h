#pragma once

#include <QColor>
#include <QRgb>
#include <cstdint>

namespace tessvale {

// The editor's colours: 0x00BBGGRR values, turned into Qt's forms where they meet Qt.
using TColor = std::uint32_t;

constexpr QRgb ToQRgb(TColor color) {
    return 0xFF000000u | (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
}

inline QColor ToQColor(TColor color) {
    return QColor::fromRgb(ToQRgb(color));
}

inline TColor FromQColor(const QColor& color) {
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

}  // namespace tessvale
