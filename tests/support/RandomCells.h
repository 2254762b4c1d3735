#pragma once

// Cells of a picture at random, a barrier in every third on average, the same for a seed.

#include <cstddef>
#include <cstdint>
#include <random>

#include "MapPicture.h"

namespace tessvale::testing {

inline PictureCells RandomCells(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    PictureCells cells(std::size_t(width) * std::size_t(height));
    for (auto& cell : cells) {
        cell = std::uint8_t(random() % 3 == 0);
    }
    return cells;
}

}  // namespace tessvale::testing
