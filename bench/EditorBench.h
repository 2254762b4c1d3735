#pragma once

// Shared by the editor benchmarks: a main window on the offscreen platform holding a
// map of random cells.

#include <QApplication>
#include <cstdlib>
#include <random>

#include "BitRows.h"
#include "ImageView.h"
#include "uInterface.h"

namespace tessvale::bench {

inline TTessvaleMap RandomMap(int width, int height) {
    TTessvaleMap map;
    map.name = "bench.gat";
    map.width = width;
    map.height = height;
    map.tiles = TTileset(width, height);
    std::mt19937 random(1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            map.tiles[std::size_t(x)][std::size_t(y)].blocked = random() % 4 == 0;
        }
    }
    return map;
}

inline void ShowMapIn(TfInterface& window, int width, int height, int zoom) {
    window.showNewMap(RandomMap(width, height));
    window.zoom = zoom;
    window.ShowMap();
}

// How many cells the step last made changed.
inline std::uint64_t CellsOfLastStep(const MapDocument& document) {
    std::uint64_t cells = 0;
    document.history().toUndo()->forEachRow(
        document.width(), [&](int, const std::uint64_t* bits, int left, int right) {
            cells += bitrows::CountColumns(bits, left, right);
        });
    return cells;
}

// Runs the benchmarks inside an application object.
inline int RunWithApplication(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tessvale::bench
