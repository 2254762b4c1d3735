#include "CellTypeColours.h"

#include <array>

namespace tessvale {

QRgb CellClassColour(std::uint8_t cellClass, TColor open, TColor barrier) {
    // Classes 0 and 1 take the colours chosen at run time.
    static constexpr std::array<QRgb, kCellClassCount> kColours = {
        0, 0, 0xFF8FBC8Fu, 0xFF4A86E8u, 0xFFB4A7D6u, 0xFFE69138u, 0xFFC27BA0u, 0xFFFF00FFu,
    };
    switch (cellClass) {
        case 0:
            return ToQRgb(open);
        case 1:
            return ToQRgb(barrier);
        default:
            return kColours.at(cellClass);
    }
}

}  // namespace tessvale
