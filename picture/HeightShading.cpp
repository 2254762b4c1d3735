#include "HeightShading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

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

// brightness in 256ths; a lit slope may brighten a channel up to full.
inline QRgb Shaded(QRgb colour, std::uint32_t brightness) {
    const auto channel = [brightness](std::uint32_t value) {
        return std::min<std::uint32_t>(255, (value * brightness + 128) >> 8);
    };
    return 0xFF000000u | channel(colour >> 16 & 0xFF) << 16 | channel(colour >> 8 & 0xFF) << 8 |
           channel(colour & 0xFF);
}

inline std::uint32_t Brightness256(double shade) {
    return std::uint32_t((kAmbient + kLit * shade) * 256 + 0.5);
}

inline double LightOn(double east, double south) {
    // The ground's normal is (-east, -south, 1); the light's direction (-1, -1, sqrt 2) / 2.
    const double shade =
        (east + south + std::sqrt(2.0)) / (2.0 * std::sqrt(east * east + south * south + 1.0));
    return std::isfinite(shade) ? std::clamp(shade, 0.0, 1.0) : std::sqrt(0.5);
}

// The low-th and high-th smallest (low <= high) of the finite values, exactly: a histogram
// between the least and the greatest finds the bins that hold them, and only those bins'
// values are put in order.
std::pair<float, float> OrderStatistics(const std::vector<float>& values, std::size_t low,
                                        std::size_t high, float least, float greatest) {
    if (!(greatest > least)) {
        return {least, least};
    }
    constexpr std::size_t kBins = 4096;
    const double scale = double(kBins) / (double(greatest) - double(least));
    const auto binOf = [least, scale](float value) {
        return std::min(kBins - 1, std::size_t((double(value) - double(least)) * scale));
    };
    std::vector<std::size_t> counts(kBins);
    for (const float value : values) {
        if (value == value) {
            ++counts[binOf(value)];
        }
    }
    const auto find = [&counts](std::size_t k) {
        std::size_t bin = 0, before = 0;
        while (before + counts[bin] <= k) {
            before += counts[bin++];
        }
        return std::make_pair(bin, k - before);
    };
    const auto [lowBin, lowRank] = find(low);
    const auto [highBin, highRank] = find(high);
    std::vector<float> inLow, inHigh;
    for (const float value : values) {
        if (value == value) {
            const std::size_t bin = binOf(value);
            if (bin == lowBin) {
                inLow.push_back(value);
            }
            if (bin == highBin) {
                inHigh.push_back(value);
            }
        }
    }
    const auto kth = [](std::vector<float>& bin, std::size_t rank) {
        std::nth_element(bin.begin(), bin.begin() + std::ptrdiff_t(rank), bin.end());
        return bin[rank];
    };
    const float first = kth(inLow, lowRank);
    return {first, kth(inHigh, highRank)};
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
    return LightOn(east, south);
}

QRgb FlatGroundColour(double t) {
    return Shaded(HeightRampColour(t), Brightness256(LightOn(0, 0)));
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

HeightShading::HeightShading(const TTessvaleMap& map, Corners corners)
    : HeightShading(map.tiles.cellBytes(), map.width, map.height, corners) {}

HeightShading::HeightShading(const std::uint8_t* cells, int width, int height, Corners corners) {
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
    float least = std::numeric_limits<float>::infinity();
    float greatest = -least;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* cell = cellAt(0, r);
        float* meanRow = means.data() + std::size_t(r) * std::size_t(width);
        for (int x = 0; x < width; ++x, cell += gat::kCellSize) {
            double sum = 0;
            bool whole = true;
            for (int k = 0; k < 4; ++k) {
                const float value = HeightAt(cell, k);
                whole = whole && std::isfinite(value);
                sum += value;
            }
            const float mean = whole ? float(sum / 4) : std::numeric_limits<float>::quiet_NaN();
            meanRow[x] = mean;
            if (whole) {
                ++finiteCells_;
                least = std::min(least, mean);
                greatest = std::max(greatest, mean);
            }
        }
    }
    if (finiteCells_ > 0) {
        // One deep hole or one spike leaves the rest of the map its colours.
        const auto last = std::size_t(finiteCells_ - 1);
        const auto low = std::size_t(std::floor(0.01 * double(last)));
        const auto high = std::size_t(std::ceil(0.99 * double(last)));
        const auto [first, second] = OrderStatistics(means, low, high, least, greatest);
        highest_ = first;
        lowest_ = second;
    }

    const double span = double(lowest_) - double(highest_);
    // Smaller values are higher ground: t is 1 at the highest shown, 0 at the lowest.
    // The ramp looked up, finer than a colour's steps: the cells' colours come at a few
    // operations each.
    constexpr int kRampSteps = 1024;
    std::array<QRgb, kRampSteps> ramp;
    for (int i = 0; i < kRampSteps; ++i) {
        ramp[std::size_t(i)] = HeightRampColour(double(i) / (kRampSteps - 1));
    }
    // A flat map (no span) takes the ramp's middle.
    const double scale = span > 0 ? (kRampSteps - 1) / span : 0;
    const double lowest = lowest_;
    const double offset = span > 0 ? 0.5 : kRampSteps / 2 + 0.5;
    const auto rampAt = [&ramp, scale, lowest, offset](double value) {
        const double step = std::clamp((lowest - value) * scale + offset, 0.0, kRampSteps - 0.5);
        return ramp[std::size_t(step)];
    };
    ground_.resize(count);
    const bool withCorners = corners == Corners::Made;
    if (withCorners) {
        corners_.resize(count * 4);
    }
    // A row at a time in passes without branches, which the compiler turns into vector code:
    // the slopes, then the light on them, then the colours.
    const auto columns = std::size_t(width);
    std::vector<float> east(columns), south(columns), padded(columns + 2);
    std::vector<std::uint32_t> brightness(columns);
    for (int r = 0; r < height; ++r) {
        const float* meanRow = means.data() + std::size_t(r) * std::size_t(width);
        // Beyond the edge, as without a height, the neighbour counts as level with the cell.
        const float* above = r > 0 ? meanRow - width : meanRow;
        const float* below = r + 1 < height ? meanRow + width : meanRow;
        padded[0] = meanRow[0];
        std::copy_n(meanRow, width, padded.begin() + 1);
        padded[std::size_t(width) + 1] = meanRow[width - 1];
        const std::uint8_t* cell = cellAt(0, r);
        for (int x = 0; x < width; ++x, cell += gat::kCellSize) {
            const float mean = meanRow[x];
            const auto level = [mean](float near) { return near != near ? mean : near; };
            const float left = level(padded[std::size_t(x)]);
            const float right = level(padded[std::size_t(x) + 2]);
            const float up = level(above[x]), down = level(below[x]);
            const float bottomLeft = HeightAt(cell, 0), bottomRight = HeightAt(cell, 1);
            const float topLeft = HeightAt(cell, 2), topRight = HeightAt(cell, 3);
            // The slope across the cell's own corners and across its neighbours, as the
            // ground rises (the values fall) to the right and down the picture.
            const float eastInside = ((bottomLeft + topLeft) - (bottomRight + topRight)) / 2;
            const float southInside = ((topLeft + topRight) - (bottomLeft + bottomRight)) / 2;
            constexpr float kPerCell = float(0.5 / kCellWidth);
            east[std::size_t(x)] = (eastInside + (left - right) / 2) * kPerCell;
            south[std::size_t(x)] = (southInside + (up - down) / 2) * kPerCell;
        }
        for (int x = 0; x < width; ++x) {
            const float e = east[std::size_t(x)], n = south[std::size_t(x)];
            float shade = (e + n + float(std::sqrt(2.0))) / (2 * std::sqrt(e * e + n * n + 1));
            shade = shade == shade ? std::clamp(shade, 0.0f, 1.0f) : float(std::sqrt(0.5));
            brightness[std::size_t(x)] =
                std::uint32_t((float(kAmbient) + float(kLit) * shade) * 256 + 0.5f);
        }
        QRgb* ground = ground_.data() + std::size_t(r) * std::size_t(width);
        QRgb* upper =
            withCorners ? corners_.data() + std::size_t(r) * std::size_t(width) * 4 : nullptr;
        QRgb* lower = withCorners ? upper + 2 * std::size_t(width) : nullptr;
        cell = cellAt(0, r);
        for (int x = 0; x < width; ++x, cell += gat::kCellSize) {
            const float mean = meanRow[x];
            const std::uint32_t light = brightness[std::size_t(x)];
            const bool known = mean == mean;
            ground[x] = known ? Shaded(rampAt(mean), light) : kNoHeightColour;
            if (withCorners) {
                const auto corner = [&](int k) {
                    return known ? Shaded(rampAt(HeightAt(cell, k)), light) : kNoHeightColour;
                };
                upper[2 * x] = corner(2);
                upper[2 * x + 1] = corner(3);
                lower[2 * x] = corner(0);
                lower[2 * x + 1] = corner(1);
            }
        }
    }
}

}  // namespace tessvale
