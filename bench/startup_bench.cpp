// Start-up of the window: from nothing to a shown, painted TForm1. The
// first, cold start (application object, fonts, styles, the first window)
// is timed once before the benchmarks and reported; the benchmark then
// times every further window, as created and shown on an initialised
// application. Target: a cold start below 300 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>

#include "ui/form1.h"

namespace {

void ShowAndPaint(tubalis::TForm1& form) {
  form.show();
  QCoreApplication::processEvents();
  // Rendering into a pixmap paints every visible control once.
  benchmark::DoNotOptimize(form.grab());
}

void BM_WindowCreatedAndShown(benchmark::State& state) {
  for (auto _ : state) {
    tubalis::TForm1 form;
    ShowAndPaint(form);
  }
}
BENCHMARK(BM_WindowCreatedAndShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer cold;
  cold.start();
  QApplication application(argc, argv);
  double shown_ms = 0;
  {
    tubalis::TForm1 form;
    ShowAndPaint(form);
    shown_ms = cold.nsecsElapsed() / 1e6;
  }
  std::printf("cold start to a shown window: %.1f ms\n", shown_ms);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
