#include "HeightShading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GatLayout.h"
#include "VectorPaths.h"

#if TESSVALE_AVX2
#include <immintrin.h>
#endif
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
          padded(width + 2) {}
    std::vector<float> bottomLeft, bottomRight, topLeft, topRight;
    std::vector<float> padded;  // the row's means with one beyond each end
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
[[gnu::always_inline]] inline void LightBody(const RowArrays& row, const float* __restrict means,
                                             const float* __restrict above,
                                             const float* __restrict below, int width,
                                             std::int32_t* __restrict light) {
    constexpr float kPerCell = float(0.5 / kCellWidth);
    const float flat = float(std::sqrt(0.5));
    const float* __restrict padded = row.padded.data();
    const float* __restrict bottomLefts = row.bottomLeft.data();
    const float* __restrict bottomRights = row.bottomRight.data();
    const float* __restrict topLefts = row.topLeft.data();
    const float* __restrict topRights = row.topRight.data();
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

[[gnu::always_inline]] inline void GroundBody(const float* __restrict means,
                                              const std::int32_t* __restrict light, int width,
                                              const ShadeParameters& p, QRgb* __restrict ground) {
    const QRgb* __restrict ramp = p.ramp;
    const float lowest = p.lowest, scale = p.scale, offset = p.offset;
    const float top = float(p.rampSteps) - 0.5f;
    for (int x = 0; x < width; ++x) {
        ground[x] = ShadedAt(means[x], means[x], light[x], ramp, lowest, scale, offset, top);
    }
}

#if TESSVALE_AVX2
// The channel at shift of eight colours, lit as ShadedAt lights it.
template <int Shift>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i LitChannel(__m256i colour,
                                                                                 __m256i lit,
                                                                                 __m256i byte,
                                                                                 __m256i half) {
    const __m256i c = _mm256_and_si256(_mm256_srli_epi32(colour, Shift), byte);
    const __m256i value = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(c, lit), half), 8);
    return _mm256_slli_epi32(_mm256_min_epu32(value, byte), Shift);
}

// GroundBody eight cells a step, the same operations in the same order: the compiler leaves
// its ramp lookup and its branches on no height scalar.
__attribute__((target("avx2"))) void GroundAvx2(const float* means, const std::int32_t* light,
                                                int width, const ShadeParameters& p, QRgb* ground) {
    const __m256 lowest = _mm256_set1_ps(p.lowest);
    const __m256 scale = _mm256_set1_ps(p.scale);
    const __m256 offset = _mm256_set1_ps(p.offset);
    const __m256 top = _mm256_set1_ps(float(p.rampSteps) - 0.5f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i half = _mm256_set1_epi32(128);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i noHeight = _mm256_set1_epi32(int(kNoHeightColour));
    const auto* ramp = reinterpret_cast<const int*>(p.ramp);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 mean = _mm256_loadu_ps(means + x);
        const __m256 known = _mm256_cmp_ps(mean, mean, _CMP_ORD_Q);
        const __m256 safe = _mm256_blendv_ps(lowest, mean, known);
        __m256 step = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(lowest, safe), scale), offset);
        step = _mm256_min_ps(step, top);
        step = _mm256_max_ps(step, zero);
        const __m256i colour = _mm256_i32gather_epi32(ramp, _mm256_cvttps_epi32(step), 4);
        const __m256i lit = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light + x));
        const __m256i shaded =
            _mm256_or_si256(_mm256_or_si256(opaque, LitChannel<16>(colour, lit, byte, half)),
                            _mm256_or_si256(LitChannel<8>(colour, lit, byte, half),
                                            LitChannel<0>(colour, lit, byte, half)));
        const __m256i out = _mm256_blendv_epi8(noHeight, shaded, _mm256_castps_si256(known));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ground + x), out);
    }
    GroundBody(means + x, light + x, width - x, p, ground + x);
}
#endif

[[gnu::always_inline]] inline void CornersBody(const RowArrays& row, const float* __restrict means,
                                               const std::int32_t* __restrict light, int width,
                                               const ShadeParameters& p, QRgb* __restrict upper,
                                               QRgb* __restrict lower) {
    const QRgb* __restrict ramp = p.ramp;
    const float lowest = p.lowest, scale = p.scale, offset = p.offset;
    const float top = float(p.rampSteps) - 0.5f;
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
    void (*light)(const RowArrays&, const float*, const float*, const float*, int, std::int32_t*);
    void (*ground)(const float*, const std::int32_t*, int, const ShadeParameters&, QRgb*);
    void (*corners)(const RowArrays&, const float*, const std::int32_t*, int,
                    const ShadeParameters&, QRgb*, QRgb*);
};

void MeansPortable(const RowArrays& row, int width, float* means) {
    MeansBody(row, width, means);
}
void LightPortable(const RowArrays& row, const float* means, const float* above, const float* below,
                   int width, std::int32_t* light) {
    LightBody(row, means, above, below, width, light);
}
void GroundPortable(const float* means, const std::int32_t* light, int width,
                    const ShadeParameters& p, QRgb* ground) {
    GroundBody(means, light, width, p, ground);
}
void CornersPortable(const RowArrays& row, const float* means, const std::int32_t* light, int width,
                     const ShadeParameters& p, QRgb* upper, QRgb* lower) {
    CornersBody(row, means, light, width, p, upper, lower);
}

#if TESSVALE_AVX2
__attribute__((target("avx2"))) void MeansAvx2(const RowArrays& row, int width, float* means) {
    MeansBody(row, width, means);
}
__attribute__((target("avx2"))) void LightAvx2(const RowArrays& row, const float* means,
                                               const float* above, const float* below, int width,
                                               std::int32_t* light) {
    LightBody(row, means, above, below, width, light);
}
__attribute__((target("avx2"))) void CornersAvx2(const RowArrays& row, const float* means,
                                                 const std::int32_t* light, int width,
                                                 const ShadeParameters& p, QRgb* upper,
                                                 QRgb* lower) {
    CornersBody(row, means, light, width, p, upper, lower);
}
#endif

const RowPasses rowPasses = [] {
#if TESSVALE_AVX2
    __builtin_cpu_init();  // this may run before main
    if (__builtin_cpu_supports("avx2")) {
        return RowPasses{MeansAvx2, LightAvx2, GroundAvx2, CornersAvx2};
    }
#endif
    return RowPasses{MeansPortable, LightPortable, GroundPortable, CornersPortable};
}();

// The ramp looked up, finer than a colour's steps; smaller values are higher ground, so the
// lowest value shown is its high end. A flat map takes the ramp's middle.
constexpr int kRampSteps = 1024;

const std::array<QRgb, kRampSteps>& TheRamp() {
    static const std::array<QRgb, kRampSteps> ramp = [] {
        std::array<QRgb, kRampSteps> steps;
        for (int i = 0; i < kRampSteps; ++i) {
            steps[std::size_t(i)] = HeightRampColour(double(i) / (kRampSteps - 1));
        }
        return steps;
    }();
    return ramp;
}

}  // namespace

HeightShading::HeightShading(const std::uint8_t* cells, int width, int height, Corners corners) {
    shade(cells, width, height, corners);
}

struct HeightShading::Rows {
    explicit Rows(std::size_t width) : arrays{RowArrays(width), RowArrays(width)} {}
    RowArrays arrays[2];
};

// The cells are gone through once for the means and the light, a file row at a time as they
// arrive, while they are still in the cache: a row is lit as soon as the means of the rows on
// both sides of it are in, from its corners still at hand. The colours wait for the range of
// the whole map, and need only the means and the light (and for the corners' shading the
// corners again).
void HeightShading::shade(const std::uint8_t* cells, int width, int height, Corners corners) {
    begin(width, height);
    if (width_ > 0) {
        arrived(cells, std::size_t(width) * std::size_t(height));
    }
    finish(cells, corners);
}

void HeightShading::begin(int width, int height) {
    width_ = height_ = 0;
    finiteCells_ = 0;
    highest_ = lowest_ = 0;
    fileRows_ = 0;
    if (width <= 0 || height <= 0) {
        ground_.clear();
        corners_.clear();
        return;
    }
    width_ = width;
    height_ = height;
    const auto columns = std::size_t(width);
    const auto count = columns * std::size_t(height);
    // Cell means in picture order, NaN for a cell without a height; the light in 256ths.
    means_.resize(count);
    light_.resize(count);
    if (!rows_ || rows_->arrays[0].padded.size() != columns + 2) {
        rows_ = std::make_shared<Rows>(columns);
    }
}

// File row f is picture row height - 1 - f.
void HeightShading::light(int fileRow) {
    const auto columns = std::size_t(width_);
    const int r = height_ - 1 - fileRow;
    RowArrays& row = rows_->arrays[fileRow % 2];
    const float* mean = means_.data() + std::size_t(r) * columns;
    row.padded[0] = mean[0];
    std::copy_n(mean, width_, row.padded.begin() + 1);
    row.padded[columns + 1] = mean[width_ - 1];
    rowPasses.light(row, mean, r > 0 ? mean - width_ : mean, r + 1 < height_ ? mean + width_ : mean,
                    width_, light_.data() + std::size_t(r) * columns);
}

void HeightShading::arrived(const std::uint8_t* cells, std::size_t count) {
    if (width_ == 0) {
        return;
    }
    const auto columns = std::size_t(width_);
    const int whole = int(std::min(count / columns, std::size_t(height_)));
    for (; fileRows_ < whole; ++fileRows_) {
        const int f = fileRows_;
        RowArrays& row = rows_->arrays[f % 2];
        ReadCorners(cells + std::size_t(f) * columns * gat::kCellSize, width_, row);
        float* mean = means_.data() + std::size_t(height_ - 1 - f) * columns;
        rowPasses.means(row, width_, mean);
        std::int64_t finite = 0;
        for (int x = 0; x < width_; ++x) {
            finite += mean[x] == mean[x];
        }
        finiteCells_ += finite;
        if (f > 0) {
            light(f - 1);
        }
    }
}

void HeightShading::finish(const std::uint8_t* cells, Corners corners) {
    if (cells == nullptr || width_ == 0) {
        begin(0, 0);
        return;
    }
    const int width = width_, height = height_;
    const auto columns = std::size_t(width);
    const auto count = columns * std::size_t(height);
    arrived(cells, count);
    light(height - 1);
    // Picture row r is file row height - 1 - r.
    const auto rowAt = [cells, columns, height](int r) {
        return cells + std::size_t(height - 1 - r) * columns * gat::kCellSize;
    };
    const auto meanRow = [this, columns](int r) {
        return means_.data() + std::size_t(r) * columns;
    };
    RowArrays& row = rows_->arrays[0];
    if (finiteCells_ > 0) {
        // One deep hole or one spike leaves the rest of the map its colours. Past 16,384 cells
        // the percentiles are those of every k-th cell, spread evenly over the map: as near as
        // a colour can tell, at a fraction of the cost.
        constexpr std::int64_t kSample = 16384;
        const std::int64_t every = (finiteCells_ + kSample - 1) / kSample;
        sample_.clear();
        sample_.reserve(std::size_t(std::min(finiteCells_, kSample)));
        if (finiteCells_ == std::int64_t(count)) {
            // Every k-th cell of all of them, without looking at the others.
            for (std::size_t i = 0; i < count; i += std::size_t(every)) {
                sample_.push_back(means_[i]);
            }
        } else {
            std::int64_t skip = 0;
            for (const float mean : means_) {
                if (mean == mean && --skip < 0) {
                    sample_.push_back(mean);
                    skip = every - 1;
                }
            }
        }
        const std::size_t last = sample_.size() - 1;
        const auto low = std::size_t(std::floor(0.01 * double(last)));
        const auto high = std::size_t(std::ceil(0.99 * double(last)));
        std::nth_element(sample_.begin(), sample_.begin() + std::ptrdiff_t(low), sample_.end());
        highest_ = sample_[low];
        std::nth_element(sample_.begin() + std::ptrdiff_t(low),
                         sample_.begin() + std::ptrdiff_t(high), sample_.end());
        lowest_ = sample_[high];
    }

    const double span = double(lowest_) - double(highest_);
    ShadeParameters parameters;
    parameters.lowest = lowest_;
    parameters.scale = span > 0 ? float((kRampSteps - 1) / span) : 0.0f;
    parameters.offset = span > 0 ? 0.5f : kRampSteps / 2 + 0.5f;
    parameters.ramp = TheRamp().data();
    parameters.rampSteps = kRampSteps;

    ground_.resize(count);
    if (corners == Corners::Made) {
        corners_.resize(count * 4);
    } else {
        corners_.clear();
    }
    for (int r = 0; r < height; ++r) {
        const std::size_t at = std::size_t(r) * columns;
        rowPasses.ground(meanRow(r), light_.data() + at, width, parameters, ground_.data() + at);
        if (hasCorners()) {
            ReadCorners(rowAt(r), width, row);
            QRgb* upper = corners_.data() + at * 4;
            rowPasses.corners(row, meanRow(r), light_.data() + at, width, parameters, upper,
                              upper + 2 * columns);
        }
    }
}

}  // namespace tessvale
