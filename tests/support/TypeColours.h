#pragma once

// The colour the cell-types view gives each type, written out here rather than taken from
// the program, so a wrong table in the program shows.

#include <QColor>
#include <cstdint>

namespace tessvale::testing {

inline QRgb TypeViewColour(std::uint32_t type, QRgb open, QRgb barrier) {
    switch (type) {
        case 0:
            return open;
        case 1:
            return barrier;
        case 2:
            return qRgb(0x8F, 0xBC, 0x8F);
        case 3:
            return qRgb(0x4A, 0x86, 0xE8);
        case 4:
            return qRgb(0xB4, 0xA7, 0xD6);
        case 5:
            return qRgb(0xE6, 0x91, 0x38);
        case 6:
            return qRgb(0xC2, 0x7B, 0xA0);
        default:
            return qRgb(0xFF, 0x00, 0xFF);
    }
}

}  // namespace tessvale::testing
