// Benchmark: creating the main window, its first activation (store and 896 cells) and its first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "editor/app/TForm1.h"

namespace {

void windowStart(benchmark::State& state) {
    for (auto _ : state) {
        kubbo::TForm1 form;
        form.show();
        QPixmap picture = form.grab();  // paints every control and the whole grid once
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(windowStart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
