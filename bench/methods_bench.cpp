// The three methods and the JSON result document of a full job of 1000
// defects over every depth band and both classes, and the calculation trail
// of one defect. The JSON file may add at most a fifth to the batch
// command's whole run on such a file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "common/json_text.h"
#include "job/job.h"
#include "methods/defect_input.h"
#include "methods/json_result.h"
#include "methods/trail.h"

namespace tubalis {
namespace {

// Depths 0.3 .. 6.9 mm in walls 8 .. 9 mm, lengths 10 .. 622 mm.
Job SyntheticJob() {
  Job job;
  job.DataFileName = "rura.txt";
  job.Diameter = 508;
  job.Smys = 360;
  for (int i = 1; i <= kMaxDefects; ++i) {
    TDefect& defect = job.Defects[i];
    defect.Nr = i;
    defect.Position = i * 12.375;
    defect.Side = i % 2 ? " z" : " w";
    defect.Clock = (i % 12) + 0.5;
    defect.Length = 10.0 + (i % 37) * 17;
    defect.Width = 20.0 + i % 50;
    defect.Depth = 0.3 + (i % 23) * 0.3;
    defect.Wall = 8.0 + (i % 3) * 0.5;
  }
  job.DefectCount = kMaxDefects;
  job.DataLoaded = true;
  ComputeDesignPressure(job);
  ApplyMaop(job, job.DesignPressure - 0.5);
  AssessDefects(job);
  return job;
}

void BM_AssessJobMethods(benchmark::State& state) {
  const Job job = SyntheticJob();
  for (auto _ : state) {
    std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
    benchmark::DoNotOptimize(sets.data());
  }
}
BENCHMARK(BM_AssessJobMethods)->Unit(benchmark::kMicrosecond);

// The text of the JSON file from the methods' results, as the file is made
// (one defect at a time), and as a whole document of objects.
void BM_JobResultText(benchmark::State& state) {
  const Job job = SyntheticJob();
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  for (auto _ : state) {
    std::string text = JobResultText(job, sets, std::nullopt);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_JobResultText)->Unit(benchmark::kMicrosecond);

void BM_JobResultJsonDocument(benchmark::State& state) {
  const Job job = SyntheticJob();
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  for (auto _ : state) {
    std::string text = JsonText(JobResultJson(job, sets, std::nullopt));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_JobResultJsonDocument)->Unit(benchmark::kMicrosecond);

// What --json adds to a batch run: the methods and the file.
void BM_WriteJsonResult(benchmark::State& state) {
  Job job = SyntheticJob();
  std::string dir =
      (std::filesystem::temp_directory_path() / "tubalis-bench-XXXXXX")
          .string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  job.DataFileName = dir + "/rura.txt";
  for (auto _ : state) WriteJsonResult(job, std::nullopt);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteJsonResult)->Unit(benchmark::kMicrosecond);

void BM_ExplainDefect(benchmark::State& state) {
  const Job job = SyntheticJob();
  for (auto _ : state) {
    std::string text = ExplainDefect(job, 500, ',', std::nullopt);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ExplainDefect)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tubalis
