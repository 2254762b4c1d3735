#pragma once

// The heights view's ground: every cell's colour in a shaded relief of its four corner heights,
// worked out once a map. Painting never changes a height, so the buffer stays right for the
// map's whole life; the drawers (HeightsPicture.h) put the cell states over it.

#include <QRgb>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessvale {

struct TTessvaleMap;

// A cell with a NaN or an infinite corner has no height: it is drawn in this grey, flat.
inline constexpr QRgb kNoHeightColour = 0xFF9A9A9Au;

// The ramp's colour at t, from the lowest ground (0) to the highest (1).
QRgb HeightRampColour(double t);

// The ramp's colour at t as it shows on flat ground, lit as the picture lights it.
QRgb FlatGroundColour(double t);

// The light on a slope, 0 (turned away) to 1 (facing it): the light comes from the upper
// left of the picture, 45 degrees above the ground. east and south are how much the ground
// rises a cell's width to the right and down the picture.
double HillShade(double east, double south);

class HeightShading {
public:
    // The corners' shading is four colours a cell, for zoom 3 and above; a picture drawn
    // only at smaller zooms can do without it.
    enum class Corners { Made, Left };

    HeightShading() = default;
    // cells: width x height cells of 20 bytes as the file lays them (row 0 the picture's bottom).
    HeightShading(const std::uint8_t* cells, int width, int height,
                  Corners corners = Corners::Made);
    explicit HeightShading(const TTessvaleMap& map, Corners corners = Corners::Made);

    // The shading of other cells, as the constructor makes it, in the blocks of this one: a
    // run of maps of one size then touches no fresh memory.
    void shade(const std::uint8_t* cells, int width, int height, Corners corners = Corners::Made);
    // The same while a reader brings the cells in file order: begin, then arrived each time
    // cells[0, count) are in place (the rows they complete are worked while in the cache), then
    // finish, when all of them are. cells must stay where they are meanwhile.
    void begin(int width, int height);
    void arrived(const std::uint8_t* cells, std::size_t count);
    void finish(const std::uint8_t* cells, Corners corners = Corners::Made);

    int width() const { return width_; }
    int height() const { return height_; }
    // Picture row r: a colour a cell.
    const QRgb* row(int r) const { return ground_.data() + std::size_t(r) * std::size_t(width_); }
    bool hasCorners() const { return !corners_.empty(); }
    // Picture row r, its corners' shading (where made), two colours a cell: the top left and top
    // right corners of each cell in upperCorners, the bottom left and bottom right in lowerCorners,
    // as the picture shows them.
    const QRgb* upperCorners(int r) const {
        return corners_.data() + std::size_t(r) * std::size_t(width_) * 4;
    }
    const QRgb* lowerCorners(int r) const { return upperCorners(r) + std::size_t(width_) * 2; }

    // The range the ramp spans, in the file's values: the 1st and 99th percentile of the
    // cells' mean heights. Smaller values are higher ground, so highest <= lowest.
    bool hasHeights() const { return finiteCells_ > 0; }
    float highest() const { return highest_; }
    float lowest() const { return lowest_; }
    std::int64_t noHeightCells() const {
        return std::int64_t(width_) * std::int64_t(height_) - finiteCells_;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<QRgb> ground_;
    std::vector<QRgb> corners_;
    void light(int fileRow);

    struct Rows;  // the corners of the last two file rows
    std::shared_ptr<Rows> rows_;
    int fileRows_ = 0;  // the file rows whose means are in
    // Working blocks of shade(), kept for the next map.
    std::vector<float> means_;
    std::vector<std::int32_t> light_;
    std::vector<float> sample_;
    std::int64_t finiteCells_ = 0;
    float highest_ = 0, lowest_ = 0;
};

// The mean of a cell's four corner heights (the file's values, bit for bit), or NaN where one
// of them is no number or infinite.
double MeanHeight(const std::array<std::uint32_t, 4>& values);

}  // namespace tessvale
