#pragma once

// What the map keeps of each cell beside the file's bytes: one byte, its state, which strokes,
// undo, the pictures and the counts read instead of the 20-byte cell.
//
//   bits 0-2  the class (CellTypes.h) of the type the cell would be saved with. Pictures and
//             counts need only these bits, and a cell is a barrier exactly when they are 1.
//   bit 3     painted: a tool covered the cell since the load.
//   bits 4-6  for a painted cell the type it was painted (1 a wall, 0 open ground, 2 to 6 the
//             other known types); 0 for an unpainted one.
//   bit 7     the cell's type has no bits above its lowest byte, so a type painted over it
//             shows as itself. Set at load; strokes and undo never change it.

#include <cstddef>
#include <cstdint>

#include "CellTypes.h"

namespace tessvale {

namespace cellstate {
inline constexpr std::uint8_t kClass = 0x07;
inline constexpr std::uint8_t kPainted = 0x08;
inline constexpr std::uint8_t kPaintedType = 0x70;
inline constexpr int kPaintedTypeShift = 4;
inline constexpr std::uint8_t kTypeFitsByte = 0x80;
// The bits a stroke may change, and undo puts back.
inline constexpr std::uint8_t kEdit = 0x7F;
}  // namespace cellstate

constexpr std::uint8_t StateClass(std::uint8_t state) {
    return state & cellstate::kClass;
}
constexpr bool StateIsBarrier(std::uint8_t state) {
    return StateClass(state) == 1;
}
constexpr bool StateIsPainted(std::uint8_t state) {
    return (state & cellstate::kPainted) != 0;
}
constexpr std::uint8_t StatePaintedType(std::uint8_t state) {
    return std::uint8_t((state & cellstate::kPaintedType) >> cellstate::kPaintedTypeShift);
}

// The type an unpainted cell is saved with: its own, unless its barrier flag disagrees with it.
// A barrier becomes exactly 1, so that it loads back as one; open ground keeps the upper three
// bytes and takes 0 as its lowest.
constexpr std::uint32_t UnpaintedSavedType(bool blocked, std::uint32_t type) {
    if (blocked == (type == 1)) {
        return type;
    }
    return blocked ? 1u : type & ~std::uint32_t(0xFF);
}

// The state of an unpainted cell of that file type, a barrier where blocked says so (at load:
// exactly when the type is 1).
constexpr std::uint8_t UnpaintedState(std::uint32_t type, bool blocked) {
    return std::uint8_t(((type & ~std::uint32_t(0xFF)) == 0 ? cellstate::kTypeFitsByte : 0) |
                        CellClassOf(UnpaintedSavedType(blocked, type)));
}
constexpr std::uint8_t UnpaintedState(std::uint32_t type) {
    return UnpaintedState(type, type == 1);
}

// The state of a cell painted with type, which must be 0 to 6: a wall is saved as exactly 1,
// another type keeps the cell's upper three bytes, so it shows as itself only where they are 0.
constexpr std::uint8_t PaintedState(std::uint8_t state, std::uint8_t type) {
    const bool fits = (state & cellstate::kTypeFitsByte) != 0;
    const std::uint8_t shown = type == 1 || fits ? type : kUnknownCellClass;
    return std::uint8_t((state & cellstate::kTypeFitsByte) | cellstate::kPainted |
                        type << cellstate::kPaintedTypeShift | shown);
}

// The type a cell whose file holds type is saved with in that state.
constexpr std::uint32_t SavedCellType(std::uint32_t type, std::uint8_t state) {
    if (!StateIsPainted(state)) {
        return UnpaintedSavedType(StateIsBarrier(state), type);
    }
    const std::uint8_t painted = StatePaintedType(state);
    return painted == 1 ? 1u : (type & ~std::uint32_t(0xFF)) | painted;
}

// The states of a map in picture order: row r of the picture (0 at the top, which shows the
// map's last row) starts at top + r * stride. The map keeps them in file order, bottom row
// first, so stride is negative there.
struct StateRows {
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    const std::uint8_t* row(int r) const { return top + std::ptrdiff_t(r) * stride; }
    // The states of cells in file order (row 0 first), width x height of them.
    static StateRows OfFileOrder(const std::uint8_t* states, int width, int height) {
        if (width <= 0 || height <= 0) {
            return {nullptr, 0, width < 0 ? 0 : width, height < 0 ? 0 : height};
        }
        return {states + std::ptrdiff_t(height - 1) * width, -std::ptrdiff_t(width), width, height};
    }
    // States already in picture order, row after row.
    static StateRows OfPictureOrder(const std::uint8_t* states, int width, int height) {
        return {states, std::ptrdiff_t(width), width, height};
    }
};

}  // namespace tessvale
