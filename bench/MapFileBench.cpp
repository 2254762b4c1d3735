// Loading and saving a 2048 x 2048 map (84 MB), against one plain read() and one plain
// write() + fsync() of the same bytes in the same run; and opening it as a document (read
// and set up, no window), with the memory it then holds a cell.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MapDocument.h"
#include "uGatPort2.h"

namespace {

constexpr int kSide = 2048;
// Fourteen bytes come before the cells and twenty bytes per cell follow, so the size is 14 + 20 ×
// 2048 × 2048 = 83,886,094 bytes.
constexpr std::size_t kFileSize = 14 + std::size_t(20) * kSide * kSide;

// The function-local static builds the file once, on the first call, and every benchmark shares
// it. The process id in the name keeps two runs from writing to the same file. main removes the
// file after all benchmarks.
const std::string& MapFile() {
    static const std::string path = [] {
        std::string name = "/tmp/tessvale-bench-" + std::to_string(::getpid()) + ".gat";
        std::vector<char> bytes(kFileSize);
        // The fixed seed writes the same bytes on every run, and masking with 0x03 keeps each byte
        // between 0 and 3.
        std::mt19937 random(7);
        for (auto& byte : bytes) {
            byte = char(random() & 0x03);  // types 0 to 3 and assorted values
        }
        const int size[2] = {kSide, kSide};
        // The width and height, 2048 each, go in at byte 6 as two ints, over eight of the random
        // bytes.
        std::memcpy(bytes.data() + 6, size, 8);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // any benchmark opens it.
        std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return name;
    }();
    return path;
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    // The second field of statm is resident pages; multiplying by the page size turns it into
    // bytes.
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = MapFile();
    for (auto _ : state) {
        // A fresh buffer in each iteration means the first touch of its pages falls inside the
        // timed read.
        std::unique_ptr<char[]> buffer(new char[kFileSize]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buffer.get(), kFileSize));
        ::close(fd);
    }
    // Setting the bytes processed makes the framework report throughput in bytes per second.
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));
}

// The same read into a buffer that was touched before, so no page faults are counted.
void BM_PlainReadIntoWarmBuffer(benchmark::State& state) {
    const std::string& path = MapFile();
    // Filling with 1 touches every page before the loop starts.
    std::vector<char> buffer(kFileSize, 1);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buffer.data(), kFileSize));
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));
}

void BM_LoadMap(benchmark::State& state) {
    const std::string& path = MapFile();
    for (auto _ : state) {
        // The map is destroyed at the end of each iteration, so every load starts from an empty
        // map.
        tessvale::TTessvaleMap map;
        tessvale::LoadMap(path, map);
        benchmark::DoNotOptimize(map.tiles.row(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));

    // One more load stays alive after timing; the growth in resident bytes divided by the
    // 4,194,304 cells gives bytes per cell.
    const long before = ResidentBytes();
    tessvale::TTessvaleMap map;
    tessvale::LoadMap(path, map);
    state.counters["bytes_per_cell"] = double(ResidentBytes() - before) / (double(kSide) * kSide);
}

void BM_OpenDocument(benchmark::State& state) {
    const std::string& path = MapFile();
    for (auto _ : state) {
        tessvale::TTessvaleMap map;
        tessvale::LoadMap(path, map);
        tessvale::MapDocument document(std::move(map));
        benchmark::DoNotOptimize(document.typeCounts().data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));

    const long before = ResidentBytes();
    tessvale::TTessvaleMap map;
    tessvale::LoadMap(path, map);
    const tessvale::MapDocument document(std::move(map));
    state.counters["bytes_per_cell"] = double(ResidentBytes() - before) / (double(kSide) * kSide);
}

void BM_PlainWriteAndFsync(benchmark::State& state) {
    std::vector<char> bytes(kFileSize, 1);
    // The write goes to its own file, so the shared map is never overwritten.
    const std::string path = MapFile() + ".plain";
    for (auto _ : state) {
        ::unlink(path.c_str());
        // After the unlink, each iteration creates a new file rather than writing over old blocks,
        // and fsync puts the time to reach storage inside the loop.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));
}

void BM_SaveMap(benchmark::State& state) {
    tessvale::TTessvaleMap map;
    // The map is loaded once, outside the loop, so only SaveMap is timed.
    tessvale::LoadMap(MapFile(), map);
    const std::string path = MapFile() + ".saved";
    for (auto _ : state) {
        ::unlink(path.c_str());
        tessvale::SaveMap(map, path);
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFileSize));
}

// MinTime(1.0) keeps each benchmark running for at least one second.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainReadIntoWarmBuffer)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainWriteAndFsync)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveMap)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The .plain and .saved copies are unlinked by their own benchmarks; only the shared source
    // file is left to remove.
    std::remove(MapFile().c_str());
    return 0;
}
