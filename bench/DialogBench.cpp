// The Open dialog, opened through File, Open... and cancelled, again and again: its time and
// the heap it leaves behind a dialog (counter heap_per_dialog, bytes, after a warm-up that
// fills Qt's caches). Arg 0 runs with no icon theme, Arg 1 with the Adwaita theme, as a
// desktop has one. Run it under heaptrack to see where what is left goes.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>

#include "EditorBench.h"

namespace {

using tessvale::TfInterface;

std::int64_t HeapInUse() {
    QCoreApplication::processEvents();
    return std::int64_t(mallinfo2().uordblks);
}

// Resident memory, as a system monitor shows it: heap, thread stacks, mapped files and all.
std::int64_t Resident() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return std::int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// Cancels the next file dialog once it is up.
void CancelNextDialog() {
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        } else {
            CancelNextDialog();
        }
    });
}

void BM_OpenDialogCancelled(benchmark::State& state) {
    const QString theme = state.range(0) == 0 ? QString() : QStringLiteral("Adwaita");
    QIcon::setThemeName(theme);
    const QTemporaryDir folder;
    for (int i = 0; i < 20; ++i) {
        QFile(folder.filePath(QString("map%1.gat").arg(i))).open(QIODevice::WriteOnly);
    }
    QDir::setCurrent(folder.path());
    TfInterface window;
    window.show();
    QApplication::processEvents();
    auto openAndCancel = [&window] {
        CancelNextDialog();
        window.mnOpen_->trigger();
    };
    for (int i = 0; i < 10; ++i) {
        openAndCancel();
    }
    const std::int64_t heapBefore = HeapInUse(), residentBefore = Resident();
    for (auto _ : state) {
        openAndCancel();
    }
    const double dialogs = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["heap_per_dialog"] = double(HeapInUse() - heapBefore) / dialogs;
    state.counters["rss_per_dialog"] = double(Resident() - residentBefore) / dialogs;
}

BENCHMARK(BM_OpenDialogCancelled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessvale::bench::RunWithApplication(argc, argv);
}
