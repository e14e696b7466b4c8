// One compute of a full job without the window: read a 1000-defect data
// file, assess it, build both listings (in memory, or written to disk).
// Target: well under 2 ms per job.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/data_file.h"
#include "job/job.h"
#include "listings/result_files.h"
#include "synthetic_data.h"

namespace tubalis {
namespace {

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
