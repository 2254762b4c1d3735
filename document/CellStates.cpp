/*
 * Converts a map cell to its one-byte edit state and back, and gives for each view the class each
 * of the 256 states shows. Both class tables are filled at compile time by running BarrierClassOf
 * and TypeClassOf over every byte, so finding a class is a single index.
 */
#include "CellStates.h"

namespace tessvale {
namespace {

using namespace editstate;

constexpr std::uint8_t BarrierClassOf(int state) {
    return (state & kValue) == 1 ? 1 : 0;
}

// A painted wall is exactly 1; another painted type keeps the cell's upper bytes, so it shows
// as itself only where they are 0.
constexpr std::uint8_t TypeClassOf(int state) {
    if ((state & kPainted) == 0) {
        // Unpainted: bits 5 to 7 already hold the class the cell shows.
        return std::uint8_t(state >> kUnpaintedClassShift);
    }
    const int type = state & kValue;
    return type == 1 || (state & kTypeFitsByte) != 0 ? std::uint8_t(type) : kUnknownCellClass;
}

template <std::uint8_t (*ClassOf)(int)>
constexpr CellClassTable TableOf() {
    CellClassTable table{};
    for (int state = 0; state < 256; ++state) {
        table[std::size_t(state)] = ClassOf(state);
    }
    return table;
}

constexpr CellClassTable kBarrierClasses = TableOf<BarrierClassOf>();
constexpr CellClassTable kTypeClasses = TableOf<TypeClassOf>();

}  // namespace

std::uint8_t CellStateOf(const TTile& tile) {
    // A blocked cell's value is 1 whether painted or not; only a painted open cell takes its
    // painted type.
    const std::uint8_t value = tile.painted && !tile.blocked ? tile.paintedType : tile.blocked;
    const std::uint32_t unpainted = UnpaintedSavedType(tile.blocked, tile.cellType);
    return std::uint8_t((tile.painted ? kPainted : 0) | (value & kValue) |
                        ((tile.cellType & ~std::uint32_t(0xFF)) == 0 ? kTypeFitsByte : 0) |
                        CellClassOf(unpainted) << kUnpaintedClassShift);
}

void ApplyCellState(std::uint8_t state, TTile& tile) {
    const std::uint8_t value = state & kValue;
    tile.blocked = value == 1;
    tile.painted = (state & kPainted) != 0;
    tile.paintedType = tile.painted && value != 1 ? value : 0;
}

void ApplyCellState(std::uint8_t state, const TTileRef& ref) {
    // Goes through a whole TTile: the reference is read, changed and written back in one
    // assignment.
    TTile tile = ref;
    ApplyCellState(state, tile);
    ref = tile;
}

const CellClassTable& CellClassesIn(CellView view) {
    return view == CellView::Types ? kTypeClasses : kBarrierClasses;
}

}  // namespace tessvale
