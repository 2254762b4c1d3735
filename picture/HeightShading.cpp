#include "HeightShading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GatLayout.h"
#include "VectorPaths.h"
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

inline double LightOn(double east, double south) {
    // The ground's normal is (-east, -south, 1); the light's direction (-1, -1, sqrt 2) / 2.
    const double shade =
        (east + south + std::sqrt(2.0)) / (2.0 * std::sqrt(east * east + south * south + 1.0));
    return std::isfinite(shade) ? std::clamp(shade, 0.0, 1.0) : std::sqrt(0.5);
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
    // As the shading's passes light flat ground, in floats.
    const float shade = float(std::sqrt(2.0)) / 2.0f;
    return Shaded(HeightRampColour(t),
                  std::uint32_t((float(kAmbient) + float(kLit) * shade) * 256.0f + 0.5f));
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

namespace {

// The work of one row, in passes over arrays of floats without branches, which the compiler
// turns into vector code: compiled twice, for AVX2 and for any processor, and chosen at run
// time. Both do the same operations in the same order, so they give the same colours.
struct RowArrays {
    explicit RowArrays(std::size_t width)
        : bottomLeft(width),
          bottomRight(width),
          topLeft(width),
          topRight(width),
          padded(width + 2),
          light(width) {}
    std::vector<float> bottomLeft, bottomRight, topLeft, topRight;
    std::vector<float> padded;  // the row's means with one beyond each end
    std::vector<std::int32_t> light;
};

// What the passes need of the map as a whole.
struct ShadeParameters {
    float lowest = 0;  // the ramp's low end, in the file's values
    float scale = 0;   // ramp steps a value
    float offset = 0;  // half a step, or the middle of the ramp for a flat map
    const QRgb* ramp = nullptr;
    int rampSteps = 0;
};

inline void ReadCorners(const std::uint8_t* cell, int width, RowArrays& row) {
    for (int x = 0; x < width; ++x, cell += gat::kCellSize) {
        row.bottomLeft[std::size_t(x)] = HeightAt(cell, 0);
        row.bottomRight[std::size_t(x)] = HeightAt(cell, 1);
        row.topLeft[std::size_t(x)] = HeightAt(cell, 2);
        row.topRight[std::size_t(x)] = HeightAt(cell, 3);
    }
}

// Each value quartered first, so that no four finite values sum beyond a float; a NaN or an
// infinity makes the mean no number.
[[gnu::always_inline]] inline void MeansBody(const RowArrays& row, int width, float* means) {
    for (int x = 0; x < width; ++x) {
        const auto i = std::size_t(x);
        const float mean = row.bottomLeft[i] * 0.25f + row.bottomRight[i] * 0.25f +
                           row.topLeft[i] * 0.25f + row.topRight[i] * 0.25f;
        means[i] = mean - mean == 0.0f ? mean : std::numeric_limits<float>::quiet_NaN();
    }
}

// The slope across the cell's own corners and across its neighbours, as the ground rises (the
// values fall) to the right and down the picture, and the light on it in 256ths. A neighbour
// beyond the edge or without a height counts as level with the cell.
[[gnu::always_inline]] inline void LightBody(RowArrays& row, const float* __restrict means,
                                             const float* __restrict above,
                                             const float* __restrict below, int width) {
    constexpr float kPerCell = float(0.5 / kCellWidth);
    const float flat = float(std::sqrt(0.5));
    const float* __restrict padded = row.padded.data();
    const float* __restrict bottomLefts = row.bottomLeft.data();
    const float* __restrict bottomRights = row.bottomRight.data();
    const float* __restrict topLefts = row.topLeft.data();
    const float* __restrict topRights = row.topRight.data();
    std::int32_t* __restrict light = row.light.data();
    for (int x = 0; x < width; ++x) {
        const float mean = means[x];
        const float leftMean = padded[x], rightMean = padded[x + 2];
        const float upMean = above[x], downMean = below[x];
        const float left = leftMean == leftMean ? leftMean : mean;
        const float right = rightMean == rightMean ? rightMean : mean;
        const float up = upMean == upMean ? upMean : mean;
        const float down = downMean == downMean ? downMean : mean;
        const float bottomLeft = bottomLefts[x], bottomRight = bottomRights[x];
        const float topLeft = topLefts[x], topRight = topRights[x];
        const float eastInside = ((bottomLeft + topLeft) - (bottomRight + topRight)) * 0.5f;
        const float southInside = ((topLeft + topRight) - (bottomLeft + bottomRight)) * 0.5f;
        const float east = (eastInside + (left - right) * 0.5f) * kPerCell;
        const float south = (southInside + (up - down) * 0.5f) * kPerCell;
        // The ground's normal is (-east, -south, 1); the light's direction (-1, -1, sqrt 2) / 2.
        float shade = (east + south + float(std::sqrt(2.0))) /
                      (2.0f * std::sqrt(east * east + south * south + 1.0f));
        shade = shade == shade ? shade : flat;
        shade = shade < 1.0f ? shade : 1.0f;
        shade = shade > 0.0f ? shade : 0.0f;
        light[x] = std::int32_t((float(kAmbient) + float(kLit) * shade) * 256.0f + 0.5f);
    }
}

// The ramp's colour of a value, lit; a cell without a height in grey.
[[gnu::always_inline]] inline QRgb ShadedAt(float value, float mean, std::int32_t light,
                                            const QRgb* __restrict ramp, float lowest, float scale,
                                            float offset, float top) {
    const bool known = mean == mean;
    const float safe = known ? value : lowest;
    float step = (lowest - safe) * scale + offset;
    step = step < top ? step : top;
    step = step > 0.0f ? step : 0.0f;
    const QRgb colour = ramp[std::int32_t(step)];
    const auto channel = [light](std::uint32_t c) {
        const std::uint32_t lit = (c * std::uint32_t(light) + 128) >> 8;
        return lit < 255 ? lit : 255u;
    };
    const QRgb shaded = 0xFF000000u | channel(colour >> 16 & 0xFF) << 16 |
                        channel(colour >> 8 & 0xFF) << 8 | channel(colour & 0xFF);
    return known ? shaded : kNoHeightColour;
}

[[gnu::always_inline]] inline void ColoursBody(const RowArrays& row, const float* __restrict means,
                                               int width, const ShadeParameters& p,
                                               QRgb* __restrict ground, QRgb* __restrict upper,
                                               QRgb* __restrict lower) {
    const QRgb* __restrict ramp = p.ramp;
    const float lowest = p.lowest, scale = p.scale, offset = p.offset;
    const float top = float(p.rampSteps) - 0.5f;
    const std::int32_t* __restrict light = row.light.data();
    for (int x = 0; x < width; ++x) {
        ground[x] = ShadedAt(means[x], means[x], light[x], ramp, lowest, scale, offset, top);
    }
    if (upper == nullptr) {
        return;
    }
    const float* __restrict bottomLefts = row.bottomLeft.data();
    const float* __restrict bottomRights = row.bottomRight.data();
    const float* __restrict topLefts = row.topLeft.data();
    const float* __restrict topRights = row.topRight.data();
    for (int x = 0; x < width; ++x) {
        const float mean = means[x];
        const std::int32_t lit = light[x];
        upper[2 * x] = ShadedAt(topLefts[x], mean, lit, ramp, lowest, scale, offset, top);
        upper[2 * x + 1] = ShadedAt(topRights[x], mean, lit, ramp, lowest, scale, offset, top);
        lower[2 * x] = ShadedAt(bottomLefts[x], mean, lit, ramp, lowest, scale, offset, top);
        lower[2 * x + 1] = ShadedAt(bottomRights[x], mean, lit, ramp, lowest, scale, offset, top);
    }
}

struct RowPasses {
    void (*means)(const RowArrays&, int, float*);
    void (*light)(RowArrays&, const float*, const float*, const float*, int);
    void (*colours)(const RowArrays&, const float*, int, const ShadeParameters&, QRgb*, QRgb*,
                    QRgb*);
};

void MeansPortable(const RowArrays& row, int width, float* means) {
    MeansBody(row, width, means);
}
void LightPortable(RowArrays& row, const float* means, const float* above, const float* below,
                   int width) {
    LightBody(row, means, above, below, width);
}
void ColoursPortable(const RowArrays& row, const float* means, int width, const ShadeParameters& p,
                     QRgb* ground, QRgb* upper, QRgb* lower) {
    ColoursBody(row, means, width, p, ground, upper, lower);
}

#if TESSVALE_AVX2
__attribute__((target("avx2"))) void MeansAvx2(const RowArrays& row, int width, float* means) {
    MeansBody(row, width, means);
}
__attribute__((target("avx2"))) void LightAvx2(RowArrays& row, const float* means,
                                               const float* above, const float* below, int width) {
    LightBody(row, means, above, below, width);
}
__attribute__((target("avx2"))) void ColoursAvx2(const RowArrays& row, const float* means,
                                                 int width, const ShadeParameters& p, QRgb* ground,
                                                 QRgb* upper, QRgb* lower) {
    ColoursBody(row, means, width, p, ground, upper, lower);
}
#endif

const RowPasses rowPasses = [] {
#if TESSVALE_AVX2
    __builtin_cpu_init();  // this may run before main
    if (__builtin_cpu_supports("avx2")) {
        return RowPasses{MeansAvx2, LightAvx2, ColoursAvx2};
    }
#endif
    return RowPasses{MeansPortable, LightPortable, ColoursPortable};
}();

}  // namespace

HeightShading::HeightShading(const std::uint8_t* cells, int width, int height, Corners corners) {
    if (cells == nullptr || width <= 0 || height <= 0) {
        return;
    }
    width_ = width;
    height_ = height;
    const auto columns = std::size_t(width);
    const auto count = columns * std::size_t(height);
    // Picture row r is file row height - 1 - r.
    const auto rowAt = [cells, columns, height](int r) {
        return cells + std::size_t(height - 1 - r) * columns * gat::kCellSize;
    };
    RowArrays row(columns);
    // Cell means in picture order, NaN for a cell without a height.
    std::vector<float> means(count);
    for (int r = 0; r < height; ++r) {
        float* meanRow = means.data() + std::size_t(r) * columns;
        ReadCorners(rowAt(r), width, row);
        rowPasses.means(row, width, meanRow);
        std::int64_t finite = 0;
        for (int x = 0; x < width; ++x) {
            finite += meanRow[x] == meanRow[x];
        }
        finiteCells_ += finite;
    }
    if (finiteCells_ > 0) {
        // One deep hole or one spike leaves the rest of the map its colours. Past 16,384 cells
        // the percentiles are those of every k-th cell, spread evenly over the map: as near as
        // a colour can tell, at a fraction of the cost.
        constexpr std::int64_t kSample = 16384;
        const std::int64_t every = (finiteCells_ + kSample - 1) / kSample;
        std::vector<float> sample;
        sample.reserve(std::size_t(std::min(finiteCells_, kSample)));
        std::int64_t skip = 0;
        for (const float mean : means) {
            if (mean == mean && --skip < 0) {
                sample.push_back(mean);
                skip = every - 1;
            }
        }
        const std::size_t last = sample.size() - 1;
        const auto low = std::size_t(std::floor(0.01 * double(last)));
        const auto high = std::size_t(std::ceil(0.99 * double(last)));
        std::nth_element(sample.begin(), sample.begin() + std::ptrdiff_t(low), sample.end());
        highest_ = sample[low];
        std::nth_element(sample.begin() + std::ptrdiff_t(low),
                         sample.begin() + std::ptrdiff_t(high), sample.end());
        lowest_ = sample[high];
    }

    // The ramp looked up, finer than a colour's steps; smaller values are higher ground, so
    // the lowest value shown is its high end. A flat map takes the ramp's middle.
    constexpr int kRampSteps = 1024;
    std::array<QRgb, kRampSteps> ramp;
    for (int i = 0; i < kRampSteps; ++i) {
        ramp[std::size_t(i)] = HeightRampColour(double(i) / (kRampSteps - 1));
    }
    const double span = double(lowest_) - double(highest_);
    ShadeParameters parameters;
    parameters.lowest = lowest_;
    parameters.scale = span > 0 ? float((kRampSteps - 1) / span) : 0.0f;
    parameters.offset = span > 0 ? 0.5f : kRampSteps / 2 + 0.5f;
    parameters.ramp = ramp.data();
    parameters.rampSteps = kRampSteps;

    ground_.resize(count);
    if (corners == Corners::Made) {
        corners_.resize(count * 4);
    }
    for (int r = 0; r < height; ++r) {
        const float* meanRow = means.data() + std::size_t(r) * columns;
        const float* above = r > 0 ? meanRow - width : meanRow;
        const float* below = r + 1 < height ? meanRow + width : meanRow;
        row.padded[0] = meanRow[0];
        std::copy_n(meanRow, width, row.padded.begin() + 1);
        row.padded[columns + 1] = meanRow[width - 1];
        ReadCorners(rowAt(r), width, row);
        rowPasses.light(row, meanRow, above, below, width);
        QRgb* upper = hasCorners() ? corners_.data() + std::size_t(r) * columns * 4 : nullptr;
        rowPasses.colours(row, meanRow, width, parameters,
                          ground_.data() + std::size_t(r) * columns, upper,
                          upper != nullptr ? upper + 2 * columns : nullptr);
    }
}

}  // namespace tessvale
