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
class CellClip {
public:
    CellClip() = default;
    // width x height cells, none part of the copy.
    CellClip(int width, int height);
    // The same with rows whose every byte the caller writes before anyone reads them.
    static CellClip Unfilled(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool has(int column, int row) const { return held_[index(column, row)] != 0; }
    std::uint32_t type(int column, int row) const { return types_[index(column, row)]; }
    void set(int column, int row, std::uint32_t type) {
        held_[index(column, row)] = 1;
        types_[index(column, row)] = type;
    }
    std::uint64_t count() const;
    // A row's cells: 1 where part of the copy, and their types.
    std::uint8_t* heldRow(int row) { return held_.data() + index(0, row); }
    std::uint32_t* typeRow(int row) { return types_.data() + index(0, row); }
    const std::uint8_t* heldRow(int row) const { return held_.data() + index(0, row); }
    const std::uint32_t* typeRow(int row) const { return types_.data() + index(0, row); }

    friend bool operator==(const CellClip& a, const CellClip& b);

private:
    std::size_t index(int column, int row) const {
        return std::size_t(row) * std::size_t(width_) + std::size_t(column);
    }

    // Leaves the elements it makes uninitialised: a large copy is written once, not twice.
    template <class T>
    struct Unset : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = Unset<U>;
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

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t, Unset<std::uint8_t>> held_;
    std::vector<std::uint32_t, Unset<std::uint32_t>> types_;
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
