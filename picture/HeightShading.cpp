#include "HeightShading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "GatLayout.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

// A cell is this many of the heights' units wide, so a slope of 1 is 45 degrees.
constexpr double kCellWidth = 5.0;
// Brightness of a cell: the unlit side keeps some colour, flat ground a little under full,
// a slope facing the light a little over.
constexpr double kAmbient = 0.2;
constexpr double kLit = 0.9;

struct RampStop {
    double t;
    int red, green, blue;
};
// Low ground green, then khaki and brown, the heights nearly white.
constexpr RampStop kRamp[] = {
    {0.00, 38, 96, 72},   {0.25, 92, 146, 74},   {0.50, 196, 186, 110},
    {0.75, 164, 112, 64}, {1.00, 244, 240, 232},
};

float HeightAt(const std::uint8_t* cell, int corner) {
    const std::uint32_t bits = gat::LoadLittleEndian32(cell + 4 * corner);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QRgb Shaded(QRgb colour, double brightness) {
    const auto channel = [brightness](int value) {
        return std::min(255, int(value * brightness + 0.5));
    };
    return qRgb(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)));
}

}  // namespace

QRgb HeightRampColour(double t) {
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.5;
    std::size_t i = 1;
    while (i + 1 < std::size(kRamp) && kRamp[i].t < t) {
        ++i;
    }
    const RampStop& a = kRamp[i - 1];
    const RampStop& b = kRamp[i];
    const double f = (t - a.t) / (b.t - a.t);
    const auto mix = [f](int from, int to) { return int(std::lround(from + (to - from) * f)); };
    return qRgb(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

double HillShade(double east, double south) {
    // The ground's normal is (-east, -south, 1); the light's direction (-1, -1, sqrt 2) / 2.
    const double shade =
        (east + south + std::sqrt(2.0)) / (2.0 * std::sqrt(east * east + south * south + 1.0));
    return std::isfinite(shade) ? std::clamp(shade, 0.0, 1.0) : std::sqrt(0.5);
}

QRgb FlatGroundColour(double t) {
    return Shaded(HeightRampColour(t), kAmbient + kLit * HillShade(0, 0));
}

double MeanHeight(const std::array<std::uint32_t, 4>& values) {
    double sum = 0;
    for (const std::uint32_t bits : values) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
            return std::nan("");
        }
        sum += value;
    }
    return sum / 4;
}

HeightShading::HeightShading(const TTessvaleMap& map)
    : HeightShading(map.tiles.cellBytes(), map.width, map.height) {}

HeightShading::HeightShading(const std::uint8_t* cells, int width, int height) {
    if (cells == nullptr || width <= 0 || height <= 0) {
        return;
    }
    width_ = width;
    height_ = height;
    const auto count = std::size_t(width) * std::size_t(height);
    const auto cellAt = [cells, width, height](int x, int r) {
        return cells +
               (std::size_t(height - 1 - r) * std::size_t(width) + std::size_t(x)) * gat::kCellSize;
    };
    // Cell means in picture order, NaN for a cell without a height.
    std::vector<float> means(count);
    std::vector<float> finite;
    finite.reserve(count);
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* cell = cellAt(x, r);
            double sum = 0;
            bool whole = true;
            for (int k = 0; k < 4; ++k) {
                const float value = HeightAt(cell, k);
                whole = whole && std::isfinite(value);
                sum += value;
            }
            const float mean = whole ? float(sum / 4) : std::nanf("");
            means[std::size_t(r) * std::size_t(width) + std::size_t(x)] = mean;
            if (whole) {
                finite.push_back(mean);
            }
        }
    }
    finiteCells_ = std::int64_t(finite.size());
    if (!finite.empty()) {
        // One deep hole or one spike leaves the rest of the map its colours.
        const std::size_t last = finite.size() - 1;
        const auto low = std::size_t(std::floor(0.01 * double(last)));
        const auto high = std::size_t(std::ceil(0.99 * double(last)));
        std::nth_element(finite.begin(), finite.begin() + std::ptrdiff_t(low), finite.end());
        highest_ = finite[low];
        std::nth_element(finite.begin(), finite.begin() + std::ptrdiff_t(high), finite.end());
        lowest_ = finite[high];
    }
    std::vector<float>().swap(finite);

    const double span = double(lowest_) - double(highest_);
    // Smaller values are higher ground: t is 1 at the highest shown, 0 at the lowest.
    // The ramp looked up, finer than a colour's steps: the cells' colours come at a few
    // operations each.
    constexpr int kRampSteps = 1024;
    std::array<QRgb, kRampSteps> ramp;
    for (int i = 0; i < kRampSteps; ++i) {
        ramp[std::size_t(i)] = HeightRampColour(double(i) / (kRampSteps - 1));
    }
    const double scale = span > 0 ? (kRampSteps - 1) / span : 0;
    const double lowest = lowest_;
    const auto rampAt = [&ramp, scale, lowest, span](double value) {
        if (!(span > 0)) {
            return ramp[kRampSteps / 2];
        }
        const double step = std::clamp((lowest - value) * scale, 0.0, double(kRampSteps - 1));
        return ramp[std::size_t(step + 0.5)];
    };
    ground_.resize(count);
    corners_.resize(count * 4);
    for (int r = 0; r < height; ++r) {
        const float* meanRow = means.data() + std::size_t(r) * std::size_t(width);
        const float* above = r > 0 ? meanRow - width : nullptr;
        const float* below = r + 1 < height ? meanRow + width : nullptr;
        QRgb* ground = ground_.data() + std::size_t(r) * std::size_t(width);
        QRgb* corners = corners_.data() + std::size_t(r) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const double mean = meanRow[x];
            if (std::isnan(mean)) {
                ground[x] = kNoHeightColour;
                std::fill_n(corners + 2 * x, 2, kNoHeightColour);
                std::fill_n(corners + 2 * (std::size_t(width) + std::size_t(x)), 2,
                            kNoHeightColour);
                continue;
            }
            // A neighbour beyond the edge or without a height counts as level with the cell.
            const auto near = [mean](const float* row, int column) {
                return row != nullptr && !std::isnan(row[column]) ? double(row[column]) : mean;
            };
            const double left = x > 0 ? near(meanRow, x - 1) : mean;
            const double right = x + 1 < width ? near(meanRow, x + 1) : mean;
            const double up = near(above, x), down = near(below, x);
            const std::uint8_t* cell = cellAt(x, r);
            const double bottomLeft = HeightAt(cell, 0), bottomRight = HeightAt(cell, 1);
            const double topLeft = HeightAt(cell, 2), topRight = HeightAt(cell, 3);
            // The slope across the cell's own corners and across its neighbours, as the
            // ground rises (the values fall) to the right and down the picture.
            const double eastInside = ((bottomLeft + topLeft) - (bottomRight + topRight)) / 2;
            const double southInside = ((topLeft + topRight) - (bottomLeft + bottomRight)) / 2;
            const double east = (eastInside + (left - right) / 2) / 2 / kCellWidth;
            const double south = (southInside + (up - down) / 2) / 2 / kCellWidth;
            const double brightness = kAmbient + kLit * HillShade(east, south);
            ground[x] = Shaded(rampAt(mean), brightness);
            QRgb* upper = corners + 2 * x;
            QRgb* lower = upper + 2 * std::size_t(width);
            upper[0] = Shaded(rampAt(topLeft), brightness);
            upper[1] = Shaded(rampAt(topRight), brightness);
            lower[0] = Shaded(rampAt(bottomLeft), brightness);
            lower[1] = Shaded(rampAt(bottomRight), brightness);
        }
    }
}

}  // namespace tessvale
