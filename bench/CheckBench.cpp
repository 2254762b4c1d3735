// tessvale-export --check over a folder of 160 maps of 400 x 400, with one and with two jobs,
// against exporting the same folder to PNG in the same run. The folders are made in the
// temporary folder (TMPDIR).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ExportRun.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

constexpr int kMaps = 160;
constexpr int kSide = 400;

// Walls and buildings in runs of cells, water and cliffs, scattered obstacles.
std::vector<char> MapBytes(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> types(std::size_t(kSide) * kSide, 0);
    for (int block = 0; block < 60; ++block) {
        const int x0 = int(random() % kSide), y0 = int(random() % kSide);
        const int w = 5 + int(random() % 40), h = 5 + int(random() % 40);
        const std::uint8_t type = random() % 4 == 0 ? 5 : random() % 3 == 0 ? 3 : 1;
        for (int y = y0; y < std::min(kSide, y0 + h); ++y) {
            for (int x = x0; x < std::min(kSide, x0 + w); ++x) {
                types[std::size_t(y) * kSide + std::size_t(x)] = type;
            }
        }
    }
    for (int i = 0; i < kSide * kSide / 50; ++i) {
        types[random() % types.size()] = 1;
    }
    std::vector<char> bytes(14 + std::size_t(20) * types.size());
    std::memcpy(bytes.data(), "GRAT\x01\x02", 6);
    const std::int32_t side = kSide;
    std::memcpy(bytes.data() + 6, &side, 4);
    std::memcpy(bytes.data() + 10, &side, 4);
    for (std::size_t c = 0; c < types.size(); ++c) {
        bytes[14 + 20 * c + 16] = char(types[c]);
    }
    return bytes;
}

struct Folders {
    fs::path root =
        fs::temp_directory_path() / ("tessvale-check-bench-" + std::to_string(::getpid()));
    fs::path maps = root / "maps";
    fs::path out = root / "out";

    Folders() {
        fs::create_directories(maps);
        fs::create_directories(out);
        for (int i = 0; i < kMaps; ++i) {
            const std::vector<char> bytes = MapBytes(unsigned(i));
            char name[32];
            std::snprintf(name, sizeof name, "map%03d.gat", i);
            std::ofstream(maps / name, std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        }
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

void RunFolder(benchmark::State& state, bool check) {
    const Folders& folders = TheFolders();
    ExportOptions options;
    options.paths = {folders.maps.string()};
    options.jobs = int(state.range(0));
    options.quiet = true;
    options.check = check;
    if (!check) {
        options.outputFolder = folders.out.string();
    }
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    const Console console{nowhere, nowhere, false};
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunExport(options, console));
    }
    std::fclose(nowhere);
    state.counters["maps/s"] =
        benchmark::Counter(double(kMaps) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExportFolderToPng(benchmark::State& state) {
    RunFolder(state, false);
}

void BM_CheckFolder(benchmark::State& state) {
    RunFolder(state, true);
}

BENCHMARK(BM_ExportFolderToPng)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckFolder)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessvale
