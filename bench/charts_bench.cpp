// Recording and saving both charts of a full defect table (1000 defects).
// Target: both charts recorded and written in under 5 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "assessment/assess.h"
#include "charts/chart.h"
#include "job/job.h"

namespace tubalis {
namespace {

// D 508, SMYS 360, MAOP 7.0; lengths and depths spread so that about half
// the defects are short, and both charts carry numbered (red) points. The
// chart files go to a scratch directory removed at exit.
struct BenchJob {
  BenchJob() {
    dir = std::filesystem::temp_directory_path().string() +
          "/charts_bench_XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    job.DataFileName = dir + "/rura.txt";
    job.TitleLine1 = "Gazociag DN500";
    job.TitleLine2 = "odcinek 1";
    job.DiameterLabel = "DN";
    job.Diameter = 508;
    job.Smys = 360;
    job.DesignPressure = 8.1;
    job.Maop = 7.0;
    for (int i = 1; i <= kMaxDefects; ++i) {
      TDefect& d = job.Defects[i];
      d.Nr = i;
      d.Wall = 8;
      d.Length = 20 + (i * 37) % 600;
      d.Depth = 0.5 + (i * 13) % 60 / 10.0;
    }
    job.DefectCount = kMaxDefects;
    job.DataLoaded = true;
    AssessDefects(job);
  }
  ~BenchJob() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir;
  Job job;
};

const Job& FullJob() {
  static BenchJob bench;
  return bench.job;
}

void BM_RecordShortChart(benchmark::State& state) {
  const Job& job = FullJob();
  const TChartSpec spec = ShortDefectChartSpec();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RecordDefectChart(job, spec, ','));
  }
}
BENCHMARK(BM_RecordShortChart)->Unit(benchmark::kMicrosecond);

void BM_RecordLongChart(benchmark::State& state) {
  const Job& job = FullJob();
  const TChartSpec spec = LongDefectChartSpec();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RecordDefectChart(job, spec, ','));
  }
}
BENCHMARK(BM_RecordLongChart)->Unit(benchmark::kMicrosecond);

void BM_DrawAndSaveBothCharts(benchmark::State& state) {
  const Job& job = FullJob();
  for (auto _ : state) {
    DrawShortDefectChart(job, ',', nullptr);
    DrawLongDefectChart(job, ',', nullptr);
  }
}
BENCHMARK(BM_DrawAndSaveBothCharts)->Unit(benchmark::kMillisecond);

// The same with no chart files there before: overwriting an existing file
// makes ext4 write its data back when it is closed (a few milliseconds on a
// virtual disk), which a newly created file does not wait for.
void BM_DrawAndSaveBothChartsAsNewFiles(benchmark::State& state) {
  const Job& job = FullJob();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(ChartFileName(job.DataFileName, 1));
    std::filesystem::remove(ChartFileName(job.DataFileName, 2));
    state.ResumeTiming();
    DrawShortDefectChart(job, ',', nullptr);
    DrawLongDefectChart(job, ',', nullptr);
  }
}
BENCHMARK(BM_DrawAndSaveBothChartsAsNewFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tubalis
