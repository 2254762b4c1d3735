#pragma once

// Colour tables of every shape the drawers tell apart, and cell states at random.

#include <QRgb>
#include <cstdint>
#include <random>
#include <vector>

#include "StateColours.h"

namespace tessvale::testing {

// States of every value, the same for a seed.
inline std::vector<std::uint8_t> RandomStates(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> states(count);
    for (auto& state : states) {
        state = std::uint8_t(random());
    }
    return states;
}

// A table whose colour is picked by the state's bits in mask, each pick a colour at random.
inline StateColours TableOfBits(int mask, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<QRgb> picks(256);
    for (auto& colour : picks) {
        colour = 0xFF000000u | random();
    }
    StateColours colours;
    for (int s = 0; s < 256; ++s) {
        colours[std::size_t(s)] = picks[std::size_t(s & mask)];
    }
    return colours;
}

struct NamedTable {
    const char* name;
    StateColours colours;
};

inline std::vector<NamedTable> TablesOfEveryShape() {
    StateColours one;
    one.fill(0xFF336699u);
    StateColours fiveAlone;  // the two-colour shape on another value of the low bits
    for (int s = 0; s < 256; ++s) {
        fiveAlone[std::size_t(s)] = (s & 7) == 5 ? 0xFF00FF00u : 0xFFFF0000u;
    }
    return {
        {"two-colour", TwoColourTable(0xFFFFFF, 0x646464)},
        {"two-colour, one bit apart", TwoColourTable(0x563412, 0x573412)},
        {"low bits 5 alone", fiveAlone},
        {"types", CellTypesTable(0xFFFFFF, 0x646464)},
        {"one colour", one},
        {"lowest bit", TableOfBits(1, 1)},
        {"low 3 bits", TableOfBits(7, 2)},
        {"low 4 bits", TableOfBits(15, 3)},
        {"bit 4 too", TableOfBits(31, 4)},
        {"all 8 bits", TableOfBits(255, 5)},
    };
}

}  // namespace tessvale::testing
