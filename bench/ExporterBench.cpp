// tessvale-export's speed: a folder of 160 maps of 400 x 400 to PNG at zoom 1, with one and
// with two jobs, in two colours, with --types and with --heights (and to BMP in two colours
// and with --heights), against reading the same files with one read() each. The folders are made in
// the temporary folder (TMPDIR).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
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
#include "uGatPort2.h"

namespace tessvale {
namespace {

namespace fs = std::filesystem;

constexpr int kMaps = 160;
constexpr int kSide = 400;
constexpr std::size_t kFileSize = 14 + std::size_t(20) * kSide * kSide;

// The folder of maps and the output folder, made once and removed at exit.
struct Folders {
    BenchFolder root{"tessvale-exporter-bench"};
    fs::path maps = root.path() / "maps";
    fs::path out = root.path() / "out";
    std::vector<std::string> files;

    Folders() {
        fs::create_directories(out);
        for (int i = 0; i < kMaps; ++i) {
            files.push_back((maps / BenchMapName(i)).string());
            WriteBenchFile(files.back(), BenchMapBytes({.side = kSide}, unsigned(i)));
        }
    }
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

// The least any reader of these maps must do: open, one read() of the whole file, close.
void BM_ReadEachMapOnce(benchmark::State& state) {
    const Folders& folders = TheFolders();
    std::vector<char> buffer(kFileSize);
    for (auto _ : state) {
        for (const std::string& file : folders.files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
            ::close(fd);
        }
    }
    state.counters["maps/s"] =
        benchmark::Counter(double(kMaps) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// User and system time of the whole process, every job's thread included, in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One run of tessvale-export over the folder per iteration. A first export writes new
// pictures; a second one replaces them, which some file systems make dearer: ext4 writes the
// data of a file renamed over another out at once.
void ExportFolder(benchmark::State& state, bool replacing, bool types = false, bool heights = false,
                  ExportFormat format = ExportFormat::Png) {
    const Folders& folders = TheFolders();
    ExportOptions options;
    options.paths = {folders.maps.string()};
    options.outputFolder = folders.out.string();
    options.format = format;
    options.zoom = 1;
    options.jobs = int(state.range(0));
    options.quiet = true;
    options.types = types;
    options.heights = heights;
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    const Console console{nowhere, nowhere, false};
    if (replacing && RunExport(options, console) != 0) {
        state.SkipWithError("a map failed");
    }
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (!replacing) {
            state.PauseTiming();
            fs::remove_all(folders.out);
            fs::create_directory(folders.out);
            state.ResumeTiming();
        }
        const double cpuBefore = ProcessCpuSeconds();
        const int status = RunExport(options, console);
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        if (status != 0) {
            state.SkipWithError("a map failed");
            break;
        }
    }
    std::fclose(nowhere);
    // The CPU column counts the benchmark's own thread only; this counts the jobs too.
    state.counters["process CPU ms"] = 1000 * cpuSeconds / double(state.iterations());
    state.counters["maps/s"] =
        benchmark::Counter(double(kMaps) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExportFolderToPng(benchmark::State& state) {
    ExportFolder(state, false);
}

void BM_ReexportFolderToPng(benchmark::State& state) {
    ExportFolder(state, true);
}

// The same folder with --types: every type in its own colour, a 4-bit PNG.
void BM_ExportFolderToPngTypes(benchmark::State& state) {
    ExportFolder(state, false, true);
}

// --heights: the map read once with its cells, its ground shaded, a 24-bit PNG drawn as it is
// written.
void BM_ExportFolderToPngHeights(benchmark::State& state) {
    ExportFolder(state, false, false, true);
}

void BM_ExportFolderToBmp(benchmark::State& state) {
    ExportFolder(state, false, false, false, ExportFormat::Bmp);
}

void BM_ExportFolderToBmpHeights(benchmark::State& state) {
    ExportFolder(state, false, false, true, ExportFormat::Bmp);
}

// For comparison: the editor's loader builds every cell's full record.
void BM_LoadMapEachMap(benchmark::State& state) {
    const Folders& folders = TheFolders();
    for (auto _ : state) {
        for (const std::string& file : folders.files) {
            TTessvaleMap map;
            LoadMap(file, map);
            benchmark::DoNotOptimize(map.tiles.row(0));
        }
    }
}

BENCHMARK(BM_ReadEachMapOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportFolderToPng)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportFolderToPngTypes)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportFolderToPngHeights)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportFolderToBmp)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportFolderToBmpHeights)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReexportFolderToPng)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadMapEachMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tessvale
