#include "MapCellsReader.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "FileIo.h"
#include "GatLayout.h"
#include "SystemMemory.h"

namespace tessvale {
namespace {

using gat::kCellSize;
using gat::kHeaderSize;
using gat::LoadLittleEndian32;
// The cells LoadMapStates reads at a time, beside the states.
constexpr std::size_t kCellsPerBlock = 6553;

// The size the file's header gives, once checked by the format's rules.
std::pair<std::int32_t, std::int32_t> ReadSize(const std::string& path) {
    FileReader file(path);
    std::uint8_t header[kHeaderSize];
    if (const std::size_t got = file.read(header, kHeaderSize); got < kHeaderSize) {
        throw std::runtime_error("The file is too short for a map: " + std::to_string(got) +
                                 " of the header's " + std::to_string(kHeaderSize) + " bytes.");
    }
    const auto width = std::int32_t(LoadLittleEndian32(header + gat::kWidthOffset));
    const auto height = std::int32_t(LoadLittleEndian32(header + gat::kHeightOffset));
    CheckGridRange(width, height);
    return {width, height};
}

}  // namespace

void CheckMapHeader(const std::string& path) {
    ReadSize(path);
}

// The header is read first for the memory check, which LoadMapStates leaves to its caller.
void ReadMapCells(const std::string& path, bool countTypes, TMapStates& map) {
    const auto [width, height] = ReadSize(path);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::size_t blockBytes = std::min(count, kCellsPerBlock) * kCellSize;
    if (!FitsInMemory(std::uint64_t(count) + blockBytes)) {
        throw EOutOfMemory();
    }
    LoadMapStates(path, map, countTypes);
}

std::string ShortMapWarning(const TMapStates& map) {
    return map.name + " holds only " + std::to_string(map.cellsInFile) + " of its " +
           std::to_string(map.width) + " x " + std::to_string(map.height) +
           " cells; the missing cells were filled in.";
}

}  // namespace tessvale
