#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tessvale {

class MapDocument;
class Selection;

// Cells taken from a map: a rectangle of width x height cells in picture order, each either
// part of the copy (with its whole 32-bit type, as it would be saved) or not. What the
// clipboard holds, a paste places and a move carries.
//
// A byte a cell: the type itself for the known types 0 to 6, which nearly every cell of a
// map has, else a mark for "not part of the copy" or for "another type", whose whole value is
// kept in a list beside, in the order of the cells.
class CellClip {
public:
    static constexpr std::uint8_t kNotHeld = 0xFE;
    static constexpr std::uint8_t kWide = 0xFF;

    CellClip() = default;
    // width x height cells, none part of the copy.
    CellClip(int width, int height);
    // The same with rows whose every byte the caller writes before anyone reads them.
    static CellClip Unfilled(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool has(int column, int row) const { return cells_[index(column, row)] != kNotHeld; }
    std::uint32_t type(int column, int row) const;
    void set(int column, int row, std::uint32_t type);
    std::uint64_t count() const;
    // A row's bytes, and the whole type of a kWide cell there.
    std::uint8_t* row(int r) { return cells_.data() + index(0, r); }
    const std::uint8_t* row(int r) const { return cells_.data() + index(0, r); }
    std::uint32_t wideType(int column, int row) const;
    // A kWide cell written through row(), after every such cell before it.
    void appendWide(int column, int row, std::uint32_t type) {
        wide_.push_back({std::uint64_t(index(column, row)), type});
    }

    friend bool operator==(const CellClip& a, const CellClip& b);

private:
    std::size_t index(int column, int row) const {
        return std::size_t(row) * std::size_t(width_) + std::size_t(column);
    }

    // Leaves the bytes it makes uninitialised: a large copy is written once, not twice.
    struct Unset : std::allocator<std::uint8_t> {
        template <class U>
        struct rebind {
            using other = std::allocator<U>;
        };
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    struct Wide {
        std::uint64_t cell;
        std::uint32_t type;
        friend bool operator==(const Wide&, const Wide&) = default;
    };

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t, Unset> cells_;
    std::vector<Wide> wide_;  // by cell
};

// The selected cells' types, in the selection's bounds.
CellClip CopyCells(const MapDocument& document, const Selection& selection);

// Paints the clip's cells with their top-left at topLeft (picture column and row), cells that
// fall off the map dropped. A cell takes the copied type's lowest byte by the type painting's
// rule (a wall exactly 1, another type its own upper bytes); its heights stay. A lowest byte
// no tool can paint (above 6) leaves the cell as it is. Outside a stroke it is one of its own.
void PlaceClip(MapDocument& document, const CellClip& clip, QPoint topLeft);

// The selected cells go by offset, as one stroke: they land there, the cells they leave become
// open ground unless covered again, and the selection follows them. copy leaves the cells
// where they were too.
void MoveSelectedCells(MapDocument& document, QPoint offset, bool copy);

// The selected cells painted open ground (type 0), heights as they are, as one stroke.
void ClearSelectedCells(MapDocument& document);

}  // namespace tessvale
