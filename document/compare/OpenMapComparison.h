#pragma once

// The open map, as it is painted now, compared with another map file's cells, kept up to date
// as strokes, undo and redo change cells: only the cells they changed are compared again.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "uGatPort2.h"

namespace tessvale {

class MapDocument;

class OpenMapComparison {
public:
    // other: the map compared with, as loaded; its cells are kept.
    OpenMapComparison(const MapDocument& document, TTessvaleMap other);

    const TTessvaleMap& other() const { return other_; }
    // cellchange bits of a cell of the open map (picture column and row); the cells the other
    // map lacks differ in both.
    std::uint8_t changeAt(QPoint cell) const {
        return marks_[std::size_t(cell.y()) * std::size_t(width_) + std::size_t(cell.x())];
    }
    // The marks of picture row r, a byte a cell.
    const std::uint8_t* rowMarks(int r) const {
        return marks_.data() + std::size_t(r) * std::size_t(width_);
    }
    int width() const { return width_; }
    int height() const { return height_; }

    // Every cell that differs, those of the other map that the open one lacks included.
    std::uint64_t changedCells() const { return changed_ + otherOnly_; }
    std::uint64_t typeCells() const { return typeCells_ + otherOnly_; }
    std::uint64_t heightCells() const { return heightCells_ + otherOnly_; }

    // After the document changed the cells of rect (picture columns and rows).
    void update(const QRect& rect);
    // The bounds of each 4-connected group of the open map's differing cells, in picture
    // columns and rows, the largest first; worked out again only after a change.
    const std::vector<QRect>& regions() const;

private:
    void compareRow(int r, int left, int right);

    const MapDocument& document_;
    TTessvaleMap other_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> marks_;  // picture order
    std::uint64_t changed_ = 0, typeCells_ = 0, heightCells_ = 0, otherOnly_ = 0;
    mutable std::vector<QRect> regions_;
    mutable bool regionsValid_ = false;
};

}  // namespace tessvale
