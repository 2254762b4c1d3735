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

#include "BenchMaps.h"
#include "ExportRun.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

constexpr int kMaps = 160;
constexpr int kSide = 400;

// Walls and buildings in runs of cells, water and cliffs, scattered obstacles.
struct Folders {
    BenchFolder root{"tessvale-check-bench"};
    fs::path maps = root.path() / "maps";
    fs::path out = root.path() / "out";

    Folders() {
        fs::create_directories(out);
        for (int i = 0; i < kMaps; ++i) {
            WriteBenchFile(
                maps / BenchMapName(i),
                BenchMapBytes({.side = kSide, .water = true, .heights = false}, unsigned(i)));
        }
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
