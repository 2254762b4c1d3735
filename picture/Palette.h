#pragma once

#include <QRgb>
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "TColor.h"

namespace tessvale {

// The colours a picture's cells are drawn in: a cell's byte is its index here. Up to 16
// colours, so a 4-bit PNG holds any picture and the AVX2 drawer's lookup stays in registers.
struct Palette {
    static constexpr int kMaxColours = 16;
    std::array<QRgb, kMaxColours> colours{};  // entries from count on are unused
    int count = 0;

    // The bits of a cell's byte the drawers look at: the lowest one for up to 2 colours, the
    // lowest three for up to 8, the lowest four beyond. So a byte outside the palette still
    // draws the same entry in every drawer and never reaches outside the table.
    std::uint8_t indexMask() const { return count <= 2 ? 1 : count <= 8 ? 7 : 15; }
    QRgb colourOf(std::uint8_t cell) const { return colours[cell & indexMask()]; }
};

// A palette of the given colours, entry 0 first. Throws std::invalid_argument for more than
// Palette::kMaxColours.
inline Palette MakePalette(std::initializer_list<QRgb> colours) {
    if (colours.size() > std::size_t(Palette::kMaxColours)) {
        throw std::invalid_argument("MakePalette: more than 16 colours");
    }
    Palette palette;
    std::copy(colours.begin(), colours.end(), palette.colours.begin());
    palette.count = int(colours.size());
    return palette;
}

// The two-colour view: entry 0 the open colour, entry 1 the barrier colour.
inline Palette TwoColourPalette(TColor open, TColor barrier) {
    return MakePalette({ToQRgb(open), ToQRgb(barrier)});
}

}  // namespace tessvale
