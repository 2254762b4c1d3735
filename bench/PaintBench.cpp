// One painting step (the cells, the block in mapImage and the view's repaint of what
// changed) on a 2048 x 2048 map against a 64 x 64 map, both at zoom 5, in the two-colour
// view (second argument 0), the cell-types view (1) and the heights view (2).

#include <benchmark/benchmark.h>

#include "CellView.h"
#include "EditorBench.h"
#include "MapView.h"

namespace {

using tessvale::TfInterface;

void BM_PaintStep(benchmark::State& state) {
    const int side = int(state.range(0));
    TfInterface window;
    window.setClientSize(678, 642);
    window.show();
    tessvale::bench::ShowMapIn(window, side, side, 5);
    if (state.range(1) != 0) {
        window.mapView().setCellView(state.range(1) == 1 ? tessvale::CellView::Types
                                                         : tessvale::CellView::Heights);
        window.ShowMap();
    }
    window.brushSize = 5;
    QApplication::processEvents();
    // The steps of one long drag, as the window paints them between a press and a release.
    window.document.beginStroke();
    int step = 0;
    for (auto _ : state) {
        // Strokes over the visible part of the picture, in both colours.
        const QPoint p((step * 7) % 300, (step * 13) % 300);
        window.PaintCells(p, step % 2 ? window.openColor : window.barrierColor, window.document);
        window.mapDisplay->viewport()->repaint(window.mapDisplay->viewport()->rect().intersected(
            QRect(p - QPoint(30, 30), QSize(60, 60))));
        ++step;
    }
    window.document.endStroke();
}

BENCHMARK(BM_PaintStep)
    ->Args({64, 0})
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({2048, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
