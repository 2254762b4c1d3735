// libFuzzer target: any byte sequence as a .gat file loads into a consistent map or raises
// one of the map's own errors. Anything else (a crash, a sanitizer report, another
// exception) is a finding.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "SystemMemory.h"
#include "uGatPort2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large grids are legitimate but would only measure the allocator: past 4 MiB the
    // loader must say "Out of memory" instead.
    tessvale::SetMemoryLimitForTesting(4u << 20);

    const int fd = ::memfd_create("fuzz.gat", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) {
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    tessvale::TTessvaleMap map;
    try {
        tessvale::LoadMap(path, map);
    } catch (const tessvale::EInOutError&) {
    } catch (const tessvale::ERangeError&) {
    } catch (const tessvale::EOutOfMemory&) {
    }
    ::close(fd);

    if (map.width < 0 || map.height < 0 || map.tiles.size() != std::size_t(map.width)) {
        std::abort();
    }
    if (map.width == 0) {
        return 0;
    }
    // Columns are views of one block, so the first and the last stand for all of them.
    if (map.tiles[0].size() != std::size_t(map.height) ||
        map.tiles[map.tiles.size() - 1].size() != std::size_t(map.height)) {
        std::abort();
    }
    for (std::int32_t y = 0; y < map.height; ++y) {
        const tessvale::TTileRow row = map.tiles.row(std::size_t(y));
        for (std::size_t x = 0; x < row.size(); ++x) {
            const tessvale::TTile tile = row[x];
            if (tile.blocked != (tile.cellType == 1) || tile.values != tile.valuesCopy) {
                std::abort();
            }
        }
    }
    return 0;
}
