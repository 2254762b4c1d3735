// Writing one small picture-sized file (4 KB, not flushed, as the exporter writes) into a
// folder that already holds 0, 1,000 or 20,000 files: what each write pays for looking
// through its folder for files that crashed writers left behind.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileIo.h"

namespace {

void BM_WriteIntoAFolderOfFiles(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tessvale-writer-bench-" + std::to_string(state.range(0)));
    std::filesystem::create_directories(folder);
    for (long i = 0; i < state.range(0); ++i) {
        std::ofstream(folder / ("m" + std::to_string(i) + ".png"));
    }
    const std::vector<char> bytes(4096, 'x');
    const std::string target = (folder / "picture.png").string();
    for (auto _ : state) {
        tessvale::AtomicFileWriter file(target, tessvale::Durability::Unflushed,
                                        tessvale::Links::Replace, tessvale::InPlaceWrites::Refused);
        file.write(bytes.data(), bytes.size());
        file.commit();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteIntoAFolderOfFiles)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
