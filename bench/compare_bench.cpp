// Comparison of two runs of one line: two tallies of 5,000 anomalies with
// their girth welds, and two text-like runs without welds, drawn by the
// tests' synthetic generator. Target: well under a second per comparison.
// The counters give the matching's precision and recall against the truth,
// and those of a plain greedy nearest match on the same alignment.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "compare/compare.h"
#include "compare/history.h"
#include "compare/job_comparison.h"
#include "run_files.h"
#include "synthetic_runs.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

SyntheticPair Pair(bool welds, int anomalies, uint64_t seed) {
  SyntheticOptions options;
  options.seed = seed;
  options.welds = welds;
  // About 1.08 anomalies per joint are drawn.
  options.joints = anomalies * 100 / 108;
  return MakeSyntheticPair(options);
}

void Report(benchmark::State& state, const SyntheticPair& pair,
            const Comparison& comparison) {
  const MatchQuality ours = ScoreMatches(pair, comparison.result.matches);
  const MatchQuality greedy = ScoreMatches(
      pair, GreedyNearestMatches(pair.previous, pair.current, comparison.map,
                                 comparison.model));
  state.counters["anomalies"] =
      static_cast<double>(pair.previous.anomalies.size());
  state.counters["precision"] = ours.Precision();
  state.counters["recall"] = ours.Recall();
  state.counters["greedy_precision"] = greedy.Precision();
  state.counters["greedy_recall"] = greedy.Recall();
  state.counters["welds_matched"] =
      static_cast<double>(comparison.welds.size());
  state.counters["residual_rms_m"] = comparison.residual_rms_m;
}

void BM_CompareRuns(benchmark::State& state) {
  const SyntheticPair pair =
      Pair(state.range(0) != 0, static_cast<int>(state.range(1)), 7);
  Comparison comparison;
  for (auto _ : state) {
    comparison = CompareRuns(pair.previous, pair.current);
    benchmark::DoNotOptimize(comparison.result.matches.data());
  }
  Report(state, pair, comparison);
}
BENCHMARK(BM_CompareRuns)
    ->ArgNames({"welds", "anomalies"})
    ->Args({1, 5000})
    ->Args({0, 5000})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond);

// What the batch command does with --previous: the previous tally read
// from its file and compared with the current job, already loaded. Both
// tallies hold 5,000 anomalies and their welds.
void BM_ComparePreviousTally(benchmark::State& state) {
  namespace fs = std::filesystem;
  const SyntheticPair pair = Pair(true, 5000, 7);
  const fs::path folder =
      fs::temp_directory_path() /
      ("tubalis-compare-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string previous = (folder / "stary.csv").string();
  const std::string current_file = (folder / "nowy.csv").string();
  WriteTextFile(previous, TallyCsvText(pair.previous, 508));
  WriteTextFile(current_file, TallyCsvText(pair.current, 508));
  auto current = std::make_unique<Job>();
  LoadTallyFile(*current, current_file);
  JobComparison comparison;
  for (auto _ : state) {
    comparison = ComparePreviousFile(previous, *current, 6);
    benchmark::DoNotOptimize(comparison.matches.data());
  }
  if (comparison.error) state.SkipWithError(comparison.error->c_str());
  state.counters["matches"] = static_cast<double>(comparison.matches.size());
  fs::remove_all(folder);
}
BENCHMARK(BM_ComparePreviousTally)->Unit(benchmark::kMillisecond);

// Pairs drawn from the noise measured between real runs (MakeRealNoisePair):
// two tallies of about 5,000 rows each (1,595 and 1,607 welds, the rest
// anomalies). Target: under 100 ms of processor time.
void BM_CompareRealNoise(benchmark::State& state) {
  RealNoiseOptions options;
  options.seed = 7;
  options.anomalies_per_joint = 2.0;
  const SyntheticPair pair = MakeRealNoisePair(options);
  Comparison comparison;
  for (auto _ : state) {
    comparison = CompareRuns(pair.previous, pair.current);
    benchmark::DoNotOptimize(comparison.result.matches.data());
  }
  const MatchQuality quality = ScoreMatches(pair, comparison.result.matches);
  const WeldQuality welds = ScoreWelds(pair, comparison.welds);
  state.counters["rows"] = static_cast<double>(pair.previous.anomalies.size() +
                                               pair.previous.welds.size());
  state.counters["precision"] = quality.Precision();
  state.counters["recall"] = quality.Recall();
  state.counters["welds_correct"] =
      static_cast<double>(welds.correct) / welds.common;
}
BENCHMARK(BM_CompareRealNoise)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The weld alignment of long runs: 20,000 welds drawn from real noise, and
// 20,000 welds of joints all exactly 12.0 m in both runs (no joint says
// where it lies; only the odometers and the ends do). Target: under 1 s.
void BM_AlignLongRun(benchmark::State& state) {
  RealNoiseOptions options;
  options.seed = 8;
  options.joints = 20000;
  options.anomalies_per_joint = 0.05;
  const SyntheticPair pair = MakeRealNoisePair(options);
  WeldAlignment alignment;
  for (auto _ : state) {
    alignment = AlignOnWelds(pair.previous, pair.current);
    benchmark::DoNotOptimize(alignment.pairs.data());
  }
  const WeldQuality welds = ScoreWelds(pair, alignment.pairs);
  state.counters["welds_correct"] =
      static_cast<double>(welds.correct) / welds.common;
}
BENCHMARK(BM_AlignLongRun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AlignPeriodicRun(benchmark::State& state) {
  InspectionRun previous, current;
  previous.name = "a.csv";
  current.name = "b.csv";
  for (int k = 0; k < 20000; ++k) {
    previous.welds.push_back({k + 2, 12.0 * k, std::to_string(k)});
    current.welds.push_back({k + 2, 12.0 * k, std::to_string(k)});
  }
  WeldAlignment alignment;
  for (auto _ : state) {
    alignment = AlignOnWelds(previous, current);
    benchmark::DoNotOptimize(alignment.pairs.data());
  }
  int same = 0;
  for (const WeldPair& p : alignment.pairs) same += p.previous == p.current;
  state.counters["welds_correct"] = same / 20000.0;
}
BENCHMARK(BM_AlignPeriodicRun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A long line against an identical copy of itself, its joints repeating a
// stretch of 1,605 (a 17 km tally copied along the line): 13,000 and
// 61,000 welds, about 1.65 anomalies a joint. Every weld and anomaly must
// pair; the time per weld must not grow with the line. Target: 61,000
// welds (about 100,000 anomalies) under 3 s.
void BM_CompareCopyOfLongLine(benchmark::State& state) {
  RepeatingLineOptions options;
  options.welds = static_cast<int>(state.range(0));
  const InspectionRun run = MakeRepeatingLine(options);
  Comparison comparison;
  for (auto _ : state) {
    try {
      comparison = CompareRuns(run, run);
    } catch (const CompareError& e) {
      state.SkipWithError(e.what());
      return;
    }
    benchmark::DoNotOptimize(comparison.result.matches.data());
  }
  size_t taking_part = 0;
  for (const RunAnomaly& a : run.anomalies) taking_part += !a.vendor_cluster;
  size_t same = 0;
  for (const AnomalyMatch& m : comparison.result.matches) {
    same += m.previous == m.current;
  }
  state.counters["anomalies"] = static_cast<double>(taking_part);
  state.counters["welds_paired"] =
      static_cast<double>(comparison.welds.size()) / run.welds.size();
  state.counters["anomalies_paired"] =
      static_cast<double>(same) / static_cast<double>(taking_part);
}
BENCHMARK(BM_CompareCopyOfLongLine)
    ->ArgName("welds")
    ->Arg(13000)
    ->Arg(61000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// Three runs of one line through their files, as the batch command takes
// them: 2007 and 2015 (the pair drawn from real noise, tallies of about
// 5,000 rows) and 2022 (the 2015 run re-read 0.35 mm deeper), the current
// one already loaded. Target: under 250 ms.
void BM_CompareThreeRuns(benchmark::State& state) {
  namespace fs = std::filesystem;
  RealNoiseOptions options;
  options.seed = 7;
  options.anomalies_per_joint = 2.0;
  const SyntheticPair pair = MakeRealNoisePair(options);
  InspectionRun newest = pair.current;
  for (RunAnomaly& a : newest.anomalies) a.depth_mm += 0.35;
  const fs::path folder =
      fs::temp_directory_path() /
      ("tubalis-history-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string oldest = (folder / "2007.csv").string();
  const std::string middle = (folder / "2015.csv").string();
  const std::string current_file = (folder / "2022.csv").string();
  WriteTextFile(oldest, TallyCsvText(pair.previous, 610));
  WriteTextFile(middle, TallyCsvText(pair.current, 610));
  WriteTextFile(current_file, TallyCsvText(newest, 610));
  auto current = std::make_unique<Job>();
  LoadTallyFile(*current, current_file);
  JobComparison comparison;
  for (auto _ : state) {
    comparison = CompareHistory(
        {{oldest, "2007-06-01", 15.25}, {middle, "2015-06-01", 7.25}},
        *current);
    benchmark::DoNotOptimize(comparison.matches.data());
  }
  if (comparison.error) state.SkipWithError(comparison.error->c_str());
  int three = 0;
  for (const DefectGrowth& g : comparison.growth_of_slot) {
    three += g.fit == GrowthFit::kLeastSquares;
  }
  state.counters["three_runs"] = three;
  fs::remove_all(folder);
}
BENCHMARK(BM_CompareThreeRuns)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace tubalis
