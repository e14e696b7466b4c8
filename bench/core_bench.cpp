// One compute of a full job without the window: read a 1000-defect data
// file, assess it, build both listings (in memory, or written to disk).
// Target: well under 2 ms per job.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/data_file.h"
#include "job/job.h"
#include "listings/result_files.h"

namespace tubalis {
namespace {

// A data file of `count` defects spread over every depth band and both
// classes, CR LF line ends, Windows-1250 titles.
std::string SyntheticDataFile(int count) {
  std::string text =
      "TUBALIS\r\nGazoci\xB9g DN500 odcinek testowy\r\nPomiar t\xB3okiem\r\n"
      "D [mm]: 508.0\r\nnr  po\xB3o\xBF"
      "enie\r\n-\r\n-\r\n-\r\n";
  char line[128];
  for (int i = 1; i <= count; ++i) {
    const double depth = 0.3 + (i % 23) * 0.3;   // 0.3 .. 6.9 mm in wall 8
    const double length = 10.0 + (i % 37) * 17;  // 10 .. 622 mm
    std::snprintf(line, sizeof line,
                  "%4d %10.3f %c %4.1f %6.1f %5.1f %4.1f %4.1f\r\n", i,
                  i * 12.375, i % 2 ? 'z' : 'w', (i % 12) + 0.5, length,
                  20.0 + i % 50, depth, 8.0 + (i % 3) * 0.5);
    text += line;
  }
  return text;
}

void LoadAndAssess(Job& job, const std::string& file) {
  std::istringstream in(file);
  LoadDataFile(job, in);
  job.Smys = 360;
  ComputeDesignPressure(job);
  ApplyMaop(job, job.DesignPressure - 0.5);
  AssessDefects(job);
}

void BM_LoadAssessListings(benchmark::State& state) {
  const std::string file = SyntheticDataFile(kMaxDefects);
  Job job;
  for (auto _ : state) {
    LoadAndAssess(job, file);
    std::string wyn = WynListing(job);
    std::string tab = TabListing(job);
    benchmark::DoNotOptimize(wyn.data());
    benchmark::DoNotOptimize(tab.data());
  }
}
BENCHMARK(BM_LoadAssessListings)->Unit(benchmark::kMicrosecond);

void BM_LoadAssessWriteFiles(benchmark::State& state) {
  const std::string file = SyntheticDataFile(kMaxDefects);
  std::string dir =
      (std::filesystem::temp_directory_path() / "tubalis-bench-XXXXXX")
          .string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  Job job;
  for (auto _ : state) {
    LoadAndAssess(job, file);
    job.DataFileName = dir + "/rura.txt";
    WriteResultFiles(job);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadAssessWriteFiles)->Unit(benchmark::kMicrosecond);

// The stages alone, to see where a job's time goes.
void BM_Assess(benchmark::State& state) {
  Job job;
  LoadAndAssess(job, SyntheticDataFile(kMaxDefects));
  for (auto _ : state) {
    AssessDefects(job);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Assess)->Unit(benchmark::kMicrosecond);

void BM_Listings(benchmark::State& state) {
  Job job;
  LoadAndAssess(job, SyntheticDataFile(kMaxDefects));
  for (auto _ : state) {
    std::string wyn = WynListing(job);
    std::string tab = TabListing(job);
    benchmark::DoNotOptimize(wyn.data());
    benchmark::DoNotOptimize(tab.data());
  }
}
BENCHMARK(BM_Listings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tubalis
