#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>
#include <cstdint>
#include <vector>

namespace tessvale {

// The cells chosen on a map, a bit a cell, rows in picture order (column c of a row is bit
// c % 64 of word c / 64, the bits past the last column clear). Empty means nothing selected,
// and then the tools paint everywhere. A selection is not an edit: it changes no cell, so it
// is no step of the history and outlives undo and redo.
class Selection {
public:
    // How a new set of cells meets the selection: the modifiers held while selecting.
    enum class Combine { Replace, Add, Subtract, Intersect };
    static Combine CombineOf(Qt::KeyboardModifiers modifiers);

    Selection() = default;
    Selection(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int words() const { return words_; }
    bool empty() const { return bounds_.isEmpty(); }
    // The smallest rectangle that holds every selected cell.
    const QRect& bounds() const { return bounds_; }
    bool contains(QPoint cell) const;
    std::uint64_t count() const;
    const std::uint64_t* row(int r) const { return bits_.data() + std::size_t(r) * words_; }
    std::uint64_t* row(int r) { return bits_.data() + std::size_t(r) * words_; }
    // Goes up by one with every change, so watchers can tell a change from none.
    std::uint64_t revision() const { return revision_; }

    // Nothing selected, on a map of width x height.
    void reset(int width, int height);
    void clear();
    void selectAll();
    // Meets the selection with other (same size) or with a rectangle clipped to the map.
    void combine(const Selection& other, Combine how);
    void combine(const QRect& cells, Combine how);
    // The cells go by offset; those that leave the map are dropped.
    void translate(QPoint offset);
    // Call after writing rows directly.
    void rowsChanged();

    friend bool operator==(const Selection& a, const Selection& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.bits_ == b.bits_;
    }

private:
    void clearTail();
    void findBounds();

    int width_ = 0, height_ = 0, words_ = 0;
    std::vector<std::uint64_t> bits_;
    QRect bounds_;
    std::uint64_t revision_ = 0;
};

}  // namespace tessvale
