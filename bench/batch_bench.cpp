// tubalis-batch as scripts and job schedulers run it: the whole process on
// 1000-defect data files, one file and 50 files in one call, and the stages
// of one file inside the process, to see where the time goes.
//
// With --json (BatchProcessJson) the methods and the JSON file of each data
// file come on top: at most 20 % above BatchProcess/results:new. The
// BM_Stage{Methods,Plan,JsonText,JsonWritten} benchmarks split what it adds.
//
// Targets on a 2-core machine: the whole process on one file under 8 ms and
// under 12 MiB peak; each further file in the same call under 2 ms, that is
// BatchProcess/files:50 at most 98 ms above BatchProcess/files:1.
//
// The process benchmarks report the wall time of the call and, as counters,
// the processor time of the process (cpu_ms, user and system) and its peak
// resident memory (peak_MiB). With results:new the four result files of
// every data file are removed before each call, as on a first run; with
// results:old they are there and get replaced, which on ext4 makes the
// kernel write the replaced data back when each file is closed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actions/compute_action.h"
#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "charts/chart.h"
#include "charts/wmf_writer.h"
#include "common/file_names.h"
#include "job/data_file.h"
#include "job/job.h"
#include "listings/result_files.h"
#include "methods/defect_input.h"
#include "methods/json_result.h"
#include "planning/job_plan.h"
#include "synthetic_data.h"

extern char** environ;

namespace tubalis {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxFiles = 50;

// A scratch folder with kMaxFiles copies of one 1000-defect data file,
// removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string dir =
        (fs::temp_directory_path() / "tubalis-batch-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    dir_ = dir;
    const std::string data = SyntheticDataFile(kMaxDefects);
    for (int i = 1; i <= kMaxFiles; ++i) {
      files_.push_back((dir_ / ("rura" + std::to_string(i) + ".txt")).string());
      std::ofstream(files_.back(), std::ios::binary) << data;
    }
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const std::vector<std::string>& files() const { return files_; }

  void RemoveResults() const {
    for (const std::string& file : files_) {
      for (const std::string& result :
           {ReplaceLastChars(file, 3, "wyn"), ReplaceLastChars(file, 3, "tab"),
            ChartFileName(file, 1), ChartFileName(file, 2),
            ReplaceLastChars(file, 3, "json")}) {
        ::unlink(result.c_str());
      }
    }
  }

 private:
  fs::path dir_;
  std::vector<std::string> files_;
};

const Scratch& Files() {
  static const Scratch scratch;
  return scratch;
}

struct ChildUsage {
  double cpu_ms = 0;
  double peak_mib = 0;
};

// Runs `program` with `args`, standard output to /dev/null, and waits for
// it; a failing run ends the benchmark.
ChildUsage RunProcess(const std::string& program,
                      const std::vector<std::string>& args,
                      benchmark::State& state) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError(("failed: " + program).c_str());
    return {};
  }
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

void ReportUsage(benchmark::State& state, double cpu_ms, double peak_mib) {
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = peak_mib;
}

// Runs the batch command with `options` and the first `files` data files at
// every iteration, their earlier results removed first (out of the timing)
// when `new_results`, and reports its processor time and peak memory.
void MeasureBatch(benchmark::State& state, std::vector<std::string> options,
                  std::int64_t files, bool new_results) {
  const Scratch& scratch = Files();
  options.insert(options.end(), scratch.files().begin(),
                 scratch.files().begin() + files);
  double cpu_ms = 0, peak_mib = 0;
  for (auto _ : state) {
    if (new_results) {
      state.PauseTiming();
      scratch.RemoveResults();
      state.ResumeTiming();
    }
    const ChildUsage usage = RunProcess(TUBALIS_BATCH, options, state);
    cpu_ms += usage.cpu_ms;
    peak_mib = std::max(peak_mib, usage.peak_mib);
  }
  ReportUsage(state, cpu_ms, peak_mib);
}

// The whole process on the first `files` data files.
void BM_BatchProcess(benchmark::State& state) {
  MeasureBatch(state, {}, state.range(0), state.range(1) != 0);
}
BENCHMARK(BM_BatchProcess)
    ->ArgNames({"files", "results"})
    ->Args({1, 1})
    ->Args({kMaxFiles, 1})
    ->Args({1, 0})
    ->Args({kMaxFiles, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same with --json: the methods of every defect and the JSON file as
// well. Target: at most 20 % above BatchProcess with the same arguments.
void BM_BatchProcessJson(benchmark::State& state) {
  MeasureBatch(state, {"--json"}, state.range(0), true);
}
BENCHMARK(BM_BatchProcessJson)
    ->ArgNames({"files"})
    ->Arg(1)
    ->Arg(kMaxFiles)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --json with the sizing tolerance typed and a spread of every rate, so
// that every PoE search runs over time: the tolerance is always on with
// --json (10 % of the wall by default), and what it adds (every method at
// the depth with tolerance, a few erfc calls per method, the years to the
// target PoE, the larger JSON text) must stay within 10 % of
// BatchProcessJson/files:1 as it was without it (BM_StageTolerance alone).
// Measured on the 2-core machine under load (processor time of the process,
// medians of 60 runs): without --json 9.0 ms before the tolerance existed
// and 9.4 ms with --tolerance typed (the plan and the tolerance are not
// computed without an output that needs them); with --json 21.2 ms before,
// 25.8 ms with the default tolerance and 26.2 ms with --tolerance 12
// --growth-sd 0.05. Of those +4.6 ms the tolerance's computing is about
// 1 ms (BM_StageTolerance); the rest is the JSON text, 58 % longer with
// the new members (1.32 MB to 2.08 MB), and its writing.
void BM_BatchProcessJsonTolerance(benchmark::State& state) {
  MeasureBatch(state, {"--json", "--tolerance", "12", "--growth-sd", "0.05"},
               state.range(0), true);
}
BENCHMARK(BM_BatchProcessJsonTolerance)
    ->ArgNames({"files"})
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// With --xlsx the plan and its workbook come on top, and with them the
// loading of libxlsxwriter (and libcrypto and the rest it needs), which a
// run without a workbook or an XLSX tally never pays.
void BM_BatchProcessWorkbook(benchmark::State& state) {
  MeasureBatch(state, {"--xlsx"}, 1, false);
}
BENCHMARK(BM_BatchProcessWorkbook)->UseRealTime()->Unit(benchmark::kMillisecond);

// Process start and end alone: the command asked only for its version. An
// empty C++ program linked to the same C++ library costs a good part of it.
void BM_BatchProcessStart(benchmark::State& state) {
  double cpu_ms = 0, peak_mib = 0;
  for (auto _ : state) {
    const ChildUsage usage = RunProcess(TUBALIS_BATCH, {"--version"}, state);
    cpu_ms += usage.cpu_ms;
    peak_mib = std::max(peak_mib, usage.peak_mib);
  }
  ReportUsage(state, cpu_ms, peak_mib);
}
BENCHMARK(BM_BatchProcessStart)->UseRealTime()->Unit(benchmark::kMillisecond);

// The stages of one file, as the command runs them, on a loaded job.
struct LoadedJob {
  LoadedJob() {
    LoadDataFile(job, Files().files().front());
    job.Smys = 360;
    ComputeDesignPressure(job);
    job.Maop = job.DesignPressure;
    AssessDefects(job);
  }
  Job job;
};

Job& TheJob() {
  static LoadedJob loaded;
  return loaded.job;
}

void BM_StageRead(benchmark::State& state) {
  Job& job = TheJob();
  for (auto _ : state) LoadDataFile(job, Files().files().front());
}
BENCHMARK(BM_StageRead)->Unit(benchmark::kMicrosecond);

void BM_StageAssess(benchmark::State& state) {
  Job& job = TheJob();
  for (auto _ : state) {
    ComputeDesignPressure(job);
    job.Maop = job.DesignPressure;
    AssessDefects(job);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StageAssess)->Unit(benchmark::kMicrosecond);

void BM_StageListingTexts(benchmark::State& state) {
  const Job& job = TheJob();
  for (auto _ : state) {
    benchmark::DoNotOptimize(WynListing(job));
    benchmark::DoNotOptimize(TabListing(job));
  }
}
BENCHMARK(BM_StageListingTexts)->Unit(benchmark::kMicrosecond);

// The listing texts and their writing; the writing alone is the difference
// to BM_StageListingTexts.
void BM_StageListingsWritten(benchmark::State& state) {
  const Job& job = TheJob();
  for (auto _ : state) {
    state.PauseTiming();
    Files().RemoveResults();
    state.ResumeTiming();
    WriteResultFiles(job);
  }
}
BENCHMARK(BM_StageListingsWritten)->Unit(benchmark::kMicrosecond);

void BM_StageChartsRecorded(benchmark::State& state) {
  const Job& job = TheJob();
  const TChartSpec short_spec = ShortDefectChartSpec();
  const TChartSpec long_spec = LongDefectChartSpec();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RecordDefectChart(job, short_spec, ','));
    benchmark::DoNotOptimize(RecordDefectChart(job, long_spec, ','));
  }
}
BENCHMARK(BM_StageChartsRecorded)->Unit(benchmark::kMicrosecond);

// Both recorded charts turned into metafile records and written.
void BM_StageChartsWritten(benchmark::State& state) {
  const Job& job = TheJob();
  const Metafile short_chart = RecordDefectChart(job, ShortDefectChartSpec(), ',');
  const Metafile long_chart = RecordDefectChart(job, LongDefectChartSpec(), ',');
  const std::string short_path = ChartFileName(job.DataFileName, 1);
  const std::string long_path = ChartFileName(job.DataFileName, 2);
  for (auto _ : state) {
    state.PauseTiming();
    Files().RemoveResults();
    state.ResumeTiming();
    WriteWmfFile(short_chart, short_path);
    WriteWmfFile(long_chart, long_path);
  }
}
BENCHMARK(BM_StageChartsWritten)->Unit(benchmark::kMicrosecond);

// What --json adds, stage by stage, on the same job: the three methods of
// every defect, the plan (clusters and remaining lives), the JSON text, and
// the text written to its file.
void BM_StageMethods(benchmark::State& state) {
  const Job& job = TheJob();
  for (auto _ : state) {
    std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
    benchmark::DoNotOptimize(sets.data());
  }
}
BENCHMARK(BM_StageMethods)->Unit(benchmark::kMicrosecond);

void BM_StagePlan(benchmark::State& state) {
  const Job& job = TheJob();
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  for (auto _ : state) {
    JobPlan plan = PlanJob(job, sets, PlanSettings{});
    benchmark::DoNotOptimize(plan.defects.data());
  }
}
BENCHMARK(BM_StagePlan)->Unit(benchmark::kMicrosecond);

// DNV-RP-F101 Part A of every defect and cluster alone, on a plan already
// made: one formula and the two searches for the allowables per defect,
// the lowest run of every cluster. Target: the methods stage with Part A
// (BM_StageMethods + this) at most a third above BM_StageMethods.
// Measured on the 2-core machine under load (processor time, medians of 5):
// BM_StageMethods 1.01 ms before Part A and 1.08 ms after (unchanged
// code), BM_StagePartA 0.60 ms with every step of the searches assessing
// the whole defect again; BM_StagePlan (which now holds Part A) 2.05 ms
// before, 2.84 ms after; BM_BatchProcessJson/files:1 29.3 ms before,
// 39.4 ms after. The searches now hold fixed what their variable leaves
// alone (the length moves only Q, the depth only (d/t)*), with the same
// arithmetic: on the quiet machine BM_StageMethods 0.96 ms, BM_StagePartA
// 0.29 ms, the stage with Part A 31 % above the three methods alone.
void BM_StagePartA(benchmark::State& state) {
  const Job& job = TheJob();
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  for (auto _ : state) {
    PlanPartA part_a = AssessPlanPartA(job, plan, PartASettings{});
    benchmark::DoNotOptimize(part_a.defects.data());
  }
}
BENCHMARK(BM_StagePartA)->Unit(benchmark::kMicrosecond);

// The plan's tolerance part alone, on a plan already made: every method at
// the depth with tolerance, the PoE and the years to the target PoE of
// every defect and cluster (the default tolerance, a rate spread of 0.05
// mm/year so that the searches run).
void BM_StageTolerance(benchmark::State& state) {
  const Job& job = TheJob();
  PlanSettings settings;
  settings.tolerance.growth_sd = 0.05;
  JobPlan plan = PlanJob(job, AssessJobMethods(job, std::nullopt), settings);
  for (auto _ : state) {
    AddTolerance(job, plan);
    benchmark::DoNotOptimize(plan.defect_tolerance.data());
  }
}
BENCHMARK(BM_StageTolerance)->Unit(benchmark::kMicrosecond);

// The JSON text of the tolerance's members alone is the difference to
// BM_StageJsonText.
void BM_StageJsonTextTolerance(benchmark::State& state) {
  const Job& job = TheJob();
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  const JsonAdditions additions = ChainJsonAdditions(
      PlanJsonAdditions(job, plan), ToleranceJsonAdditions(plan));
  for (auto _ : state) {
    std::string text = JobResultText(job, plan.sets, std::nullopt, additions);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StageJsonTextTolerance)->Unit(benchmark::kMicrosecond);

void BM_StageJsonText(benchmark::State& state) {
  const Job& job = TheJob();
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  const JsonAdditions additions = PlanJsonAdditions(job, plan);
  for (auto _ : state) {
    std::string text = JobResultText(job, plan.sets, std::nullopt, additions);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StageJsonText)->Unit(benchmark::kMicrosecond);

void BM_StageJsonWritten(benchmark::State& state) {
  const Job& job = TheJob();
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  const JsonAdditions additions = PlanJsonAdditions(job, plan);
  for (auto _ : state) {
    state.PauseTiming();
    Files().RemoveResults();
    state.ResumeTiming();
    WriteJsonResult(job, plan.sets, std::nullopt, additions);
  }
}
BENCHMARK(BM_StageJsonWritten)->Unit(benchmark::kMicrosecond);

// Everything one file costs inside the process: read, assess, both listings
// and both charts written.
void BM_OneFileInProcess(benchmark::State& state) {
  Job& job = TheJob();
  ComputeHooks hooks;
  hooks.decimal = ',';
  for (auto _ : state) {
    state.PauseTiming();
    Files().RemoveResults();
    state.ResumeTiming();
    LoadDataFile(job, Files().files().front());
    job.Smys = 360;
    ComputeDesignPressure(job);
    job.Maop = job.DesignPressure;
    RunComputeAction(job, hooks);
  }
}
BENCHMARK(BM_OneFileInProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tubalis
