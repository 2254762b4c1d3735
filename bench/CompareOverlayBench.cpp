// The window's comparison after a stroke of 100 cells on a 2048 x 2048 map at zoom 1: the
// cells compared again and the overlay drawn over them, against a full render of the map.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QPainter>
#include <cstdio>
#include <cstring>
#include <string>

#include "CompareMode.h"
#include "CompareOverlay.h"
#include "EditorBench.h"
#include "MapView.h"
#include "compare/OpenMapComparison.h"

namespace {

using tessvale::TfInterface;

constexpr int kSide = 2048;

// The window shows a random map compared with a copy of it edited in a few places.
struct ComparedWindow {
    TfInterface window;
    std::string other = "/tmp/tessvale-overlay-bench-" + std::to_string(::getpid()) + ".gat";

    ComparedWindow() {
        window.setClientSize(678, 642);
        window.show();
        tessvale::bench::ShowMapIn(window, kSide, kSide, 1);
        tessvale::TTessvaleMap copy = tessvale::bench::RandomMap(kSide, kSide);
        for (std::size_t x = 100; x < 400; x += 3) {
            copy.tiles[x][x].blocked = !copy.tiles[x][x].blocked;
        }
        std::memcpy(copy.storedWidth.data(), &copy.width, 4);  // the header the file gets
        std::memcpy(copy.storedHeight.data(), &copy.height, 4);
        tessvale::SaveMap(copy, other);
        window.compareMode().start(other);
        QApplication::processEvents();
    }
    ~ComparedWindow() { std::remove(other.c_str()); }
};

void BM_FullRender(benchmark::State& state) {
    ComparedWindow compared;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compared.window.RenderMap());
    }
}

void BM_OverlayAfterStroke(benchmark::State& state) {
    ComparedWindow compared;
    TfInterface& window = compared.window;
    tessvale::CompareOverlay overlay;
    overlay.show(window.compareMode().comparison());
    QImage target(12, 12, QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        const QRect cells(200 + (step * 37) % 1500, 300 + (step * 53) % 1500, 10, 10);
        window.document.beginStroke();
        window.document.paintBlock(
            cells, step % 2 ? tessvale::PaintValue::Wall() : tessvale::PaintValue::Open());
        window.document.endStroke();
        // What the view repaints of the overlay: the cells and one around them.
        const QRect exposed = cells.adjusted(-1, -1, 1, 1);
        QPainter painter(&target);
        painter.translate(-exposed.topLeft());
        overlay.paint(painter, 1, exposed);
        ++step;
    }
    state.counters["cells differ"] = double(window.compareMode().comparison()->changedCells());
}

BENCHMARK(BM_FullRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlayAfterStroke)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
