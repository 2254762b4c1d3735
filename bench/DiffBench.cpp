// Comparing maps: two 2048 x 2048 maps compared, reading included, against reading both with
// the editor's loader in the same run; and tessvale-export --diff over two folders of 160
// maps of 400 x 400 against exporting one of them to PNG. The files are made in the
// temporary folder (TMPDIR).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchMaps.h"
#include "DiffRun.h"
#include "ExportRun.h"
#include "compare/ComparedCells.h"
#include "compare/MapComparison.h"
#include "uGatPort2.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

// Maps as servers keep them: walls in blocks, heights that vary.
std::vector<char> MapBytes(int side, unsigned seed) {
    return BenchMapBytes({.side = side, .blocks = side / 6, .scattered = 0}, seed);
}

// The same map edited: a wall moved here and there, a few heights changed.
std::vector<char> Edited(std::vector<char> bytes, int side, unsigned seed, int edits) {
    std::mt19937 random(seed);
    for (int e = 0; e < edits; ++e) {
        const int x0 = int(random() % unsigned(side - 10)),
                  y0 = int(random() % unsigned(side - 10));
        for (int y = y0; y < y0 + 6; ++y) {
            for (int x = x0; x < x0 + 8; ++x) {
                char* cell =
                    bytes.data() + 14 + 20 * (std::size_t(y) * std::size_t(side) + std::size_t(x));
                cell[16] = char(cell[16] == 1 ? 0 : 1);
                if (x == x0) {
                    cell[3] ^= 0x01;
                }
            }
        }
    }
    return bytes;
}

struct Files {
    BenchFolder root{"tessvale-diff-bench"};
    std::string largeOld = (root.path() / "large-old.gat").string();
    std::string largeNew = (root.path() / "large-new.gat").string();
    fs::path oldMaps = root.path() / "old", newMaps = root.path() / "new",
             out = root.path() / "out";

    Files() {
        const std::vector<char> large = MapBytes(2048, 1);
        WriteBenchFile(largeOld, large);
        WriteBenchFile(largeNew, Edited(large, 2048, 2, 40));
        for (int i = 0; i < 160; ++i) {
            const std::string name = BenchMapName(i);
            const std::vector<char> map = MapBytes(400, unsigned(i));
            WriteBenchFile(oldMaps / name, map);
            WriteBenchFile(newMaps / name, i % 4 == 0 ? Edited(map, 400, unsigned(i), 3) : map);
        }
        fs::create_directories(out);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_ReadBothLargeMaps(benchmark::State& state) {
    const Files& files = TheFiles();
    for (auto _ : state) {
        TTessvaleMap before, after;
        LoadMap(files.largeOld, before);
        LoadMap(files.largeNew, after);
        benchmark::DoNotOptimize(after.tiles.cellBytes());
    }
}

// For scale: one read() of each whole file into one buffer of ordinary 4 KB pages, reused.
void BM_PlainReadBothLargeMaps(benchmark::State& state) {
    const Files& files = TheFiles();
    std::vector<char> buffer(fs::file_size(files.largeOld));
    for (auto _ : state) {
        for (const std::string& path : {files.largeOld, files.largeNew}) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
            ::close(fd);
        }
    }
}

// As --diff compares them: the files read into a block each, compared, the regions found.
void BM_CompareLargeMaps(benchmark::State& state) {
    const Files& files = TheFiles();
    std::uint64_t changed = 0;
    for (auto _ : state) {
        const MapComparison comparison(ReadMapCells(files.largeOld), ReadMapCells(files.largeNew));
        changed = comparison.changedCells();
        benchmark::DoNotOptimize(comparison.regions().data());
    }
    state.counters["changed cells"] = double(changed);
}

// The same maps read by the editor's loader first, as a comparison of two loaded maps has them.
void BM_CompareLoadedLargeMaps(benchmark::State& state) {
    const Files& files = TheFiles();
    for (auto _ : state) {
        TTessvaleMap before, after;
        LoadMap(files.largeOld, before);
        LoadMap(files.largeNew, after);
        const MapComparison comparison(before, after);
        benchmark::DoNotOptimize(comparison.regions().data());
    }
}

Console Nowhere(std::FILE* nowhere) {
    return Console{nowhere, nowhere, false};
}

void BM_ExportNewFolderToPng(benchmark::State& state) {
    const Files& files = TheFiles();
    ExportOptions options;
    options.paths = {files.newMaps.string()};
    options.outputFolder = files.out.string();
    options.jobs = int(state.range(0));
    options.quiet = true;
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(files.out);
        fs::create_directory(files.out);
        state.ResumeTiming();
        if (RunExport(options, Nowhere(nowhere)) != 0) {
            state.SkipWithError("a map failed");
            break;
        }
    }
    std::fclose(nowhere);
}

void BM_DiffFolders(benchmark::State& state) {
    const Files& files = TheFiles();
    ExportOptions options;
    options.diff = true;
    options.paths = {files.oldMaps.string(), files.newMaps.string()};
    options.jobs = int(state.range(0));
    options.quiet = true;
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        if (RunDiff(options, Nowhere(nowhere)) != 1) {
            state.SkipWithError("the folders should differ");
            break;
        }
    }
    std::fclose(nowhere);
}

BENCHMARK(BM_ReadBothLargeMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadBothLargeMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareLargeMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareLoadedLargeMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportNewFolderToPng)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DiffFolders)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessvale
