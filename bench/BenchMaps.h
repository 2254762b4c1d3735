#pragma once

// Map files for the exporter's benchmarks, shaped as servers keep maps (walls and buildings in
// blocks of cells, scattered obstacles, heights that vary), and the temporary folder they are
// written to (TMPDIR), removed at exit.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tessvale {

struct BenchMapShape {
    int side = 400;
    int blocks = 60;       // blocks of walls, or now and then cliffs
    bool water = false;    // some blocks water instead of walls
    bool heights = true;   // heights that vary from cell to cell; all 0 otherwise
    int scattered = 3200;  // single walls at random
};

inline std::vector<char> BenchMapBytes(const BenchMapShape& shape, unsigned seed) {
    const int side = shape.side;
    std::mt19937 random(seed);
    std::vector<std::uint8_t> types(std::size_t(side) * std::size_t(side), 0);
    for (int block = 0; block < shape.blocks; ++block) {
        const int x0 = int(random() % unsigned(side)), y0 = int(random() % unsigned(side));
        const int w = 5 + int(random() % 40), h = 5 + int(random() % 40);
        std::uint8_t type = 1;
        if (random() % 4 == 0) {
            type = 5;
        } else if (shape.water && random() % 3 == 0) {
            type = 3;
        }
        for (int y = y0; y < std::min(side, y0 + h); ++y) {
            for (int x = x0; x < std::min(side, x0 + w); ++x) {
                types[std::size_t(y) * std::size_t(side) + std::size_t(x)] = type;
            }
        }
    }
    for (int i = 0; i < shape.scattered; ++i) {
        types[random() % types.size()] = 1;
    }
    std::vector<char> bytes(14 + types.size() * 20);
    std::memcpy(bytes.data(), "GRAT\x01\x02", 6);
    const std::int32_t side32 = side;
    std::memcpy(bytes.data() + 6, &side32, 4);
    std::memcpy(bytes.data() + 10, &side32, 4);
    for (std::size_t c = 0; c < types.size(); ++c) {
        char* cell = bytes.data() + 14 + 20 * c;
        if (shape.heights) {
            const float heights[4] = {float(c % 7), float(c % 5), -1.5f, 0.25f};
            std::memcpy(cell, heights, 16);
        }
        cell[16] = char(types[c]);
    }
    return bytes;
}

inline void WriteBenchFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// "map000.gat" and on.
inline std::string BenchMapName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "map%03d.gat", i);
    return name;
}

// A folder of the benchmark's own in the temporary folder, gone when the run ends.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tessvale
