// A zoom change on a 2048 x 2048 map, from the input to the repainted view: by the window's
// key (Ctrl+plus, then Ctrl+minus back) against choosing the same items in the ZoomLevel
// combo box. Each iteration is two zoom changes, in and out again; Arg is the item zoomed
// from (0: 1 <-> 2 pixels a cell, 1: 2 <-> 3).

#include <benchmark/benchmark.h>

#include <QTest>

#include "DropDownBox.h"
#include "EditorBench.h"

namespace {

using tessvale::TfInterface;

struct ZoomWindow {
    explicit ZoomWindow(int fromIndex) {
        window.setClientSize(678, 642);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        tessvale::bench::ShowMapIn(window, 2048, 2048, fromIndex + 1);
        // Somewhere in the middle, where keeping the place means scrolling.
        window.mapDisplay->setScrollPosition(QPoint(1000, 1000) * window.zoom);
        window.mapDisplay->setFocus();
        QApplication::processEvents();
    }
    void repaintView() { window.mapDisplay->viewport()->repaint(); }
    TfInterface window;
};

void BM_ZoomByKey(benchmark::State& state) {
    ZoomWindow zoomWindow(int(state.range(0)));
    TfInterface& window = zoomWindow.window;
    for (auto _ : state) {
        QTest::keyClick(window.mapDisplay, Qt::Key_Plus, Qt::ControlModifier);
        zoomWindow.repaintView();
        QTest::keyClick(window.mapDisplay, Qt::Key_Minus, Qt::ControlModifier);
        zoomWindow.repaintView();
    }
    if (window.zoom != int(state.range(0)) + 1) {
        state.SkipWithError("the keys did not zoom");
    }
}

void BM_ZoomByComboBox(benchmark::State& state) {
    const int from = int(state.range(0));
    ZoomWindow zoomWindow(from);
    TfInterface& window = zoomWindow.window;
    auto choose = [&window](int index) {
        window.ZoomLevel->setCurrentIndex(index);
        emit window.ZoomLevel->activated(index);
    };
    for (auto _ : state) {
        choose(from + 1);
        zoomWindow.repaintView();
        choose(from);
        zoomWindow.repaintView();
    }
}

// In pairs, so each figure stands beside the one it is compared with.
BENCHMARK(BM_ZoomByKey)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomByComboBox)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomByKey)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomByComboBox)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
