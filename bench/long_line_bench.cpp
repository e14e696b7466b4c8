// tubalis-batch on long lines: vendor tallies of 10,000 and 100,000
// anomalies (long_line_tally.h) with --json, --xlsx and --dig-sheets each
// alone and all together, and the real day: a tally of 2,600 anomalies
// with two earlier runs and every output (about 300 excavation sheets).
//
// Targets on a 2-core machine: 100,000 anomalies with all three outputs
// under 20 s and 400 MiB peak, --json alone under 3 s, --xlsx alone under
// 12 s; the time per anomaly (us_per_anomaly) at 100,000 at most 1.5 times
// that at 10,000; the real day under 0.5 s.
//
// Each benchmark reports the wall time of one whole process, and as
// counters its processor time (cpu_ms), its peak resident memory
// (peak_MiB) and the wall time per anomaly. The outputs of a run are left
// in place, as a scheduler's second run would find them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "long_line_tally.h"

extern char** environ;

namespace tubalis {
namespace {

struct ProcessUsage {
  double wall_ms = 0;
  double cpu_ms = 0;
  double peak_mib = 0;
};

// Runs the batch command with `args` in the tallies' folder, its standard
// output to /dev/null; a failing run ends the benchmark.
ProcessUsage RunBatchCommand(const std::vector<std::string>& args,
                             benchmark::State& state) {
  const std::string program = TUBALIS_BATCH;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                  argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError(("failed: " + program).c_str());
    return {};
  }
  const std::chrono::duration<double, std::milli> wall =
      std::chrono::steady_clock::now() - start;
  const auto ms = [](const timeval& t) {
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
  };
  return {wall.count(), ms(usage.ru_utime) + ms(usage.ru_stime),
          usage.ru_maxrss / 1024.0};
}

void Measure(benchmark::State& state, std::vector<std::string> args,
             double anomalies) {
  double cpu_ms = 0, wall_ms = 0, peak_mib = 0;
  for (auto _ : state) {
    const ProcessUsage usage = RunBatchCommand(args, state);
    cpu_ms += usage.cpu_ms;
    wall_ms += usage.wall_ms;
    peak_mib = std::max(peak_mib, usage.peak_mib);
  }
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = peak_mib;
  state.counters["us_per_anomaly"] = benchmark::Counter(
      1e3 * wall_ms / anomalies, benchmark::Counter::kAvgIterations);
}

// The outputs by number: 0 --json, 1 --xlsx, 2 --dig-sheets, 3 all three.
std::vector<std::string> Outputs(std::int64_t which) {
  switch (which) {
    case 0:
      return {"--json"};
    case 1:
      return {"--xlsx"};
    case 2:
      return {"--dig-sheets"};
    default:
      return {"--json", "--xlsx", "--dig-sheets"};
  }
}

void BM_LongLine(benchmark::State& state) {
  const std::int64_t anomalies = state.range(0);
  std::vector<std::string> args = Outputs(state.range(1));
  args.push_back(LongLineFolder() +
                 (anomalies == 10'000 ? "/linia10k.csv" : "/linia100k.csv"));
  Measure(state, args, static_cast<double>(anomalies));
}
BENCHMARK(BM_LongLine)
    ->ArgNames({"anomalies", "outputs"})
    ->ArgsProduct({{10'000, 100'000}, {0, 1, 2, 3}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The listings and charts alone, for what the outputs add.
void BM_LongLineListings(benchmark::State& state) {
  const std::int64_t anomalies = state.range(0);
  Measure(state,
          {LongLineFolder() +
           (anomalies == 10'000 ? "/linia10k.csv" : "/linia100k.csv")},
          static_cast<double>(anomalies));
}
BENCHMARK(BM_LongLineListings)
    ->ArgNames({"anomalies"})
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A working day's run: the newest tally with its two earlier runs.
void BM_RealDay(benchmark::State& state) {
  const std::string& folder = LongLineFolder();
  Measure(state,
          {"--json", "--xlsx", "--dig-sheets", "--previous",
           folder + "/dzien2011.csv@2011-06-01", "--previous",
           folder + "/dzien2019.csv@2019-06-01", "--date", "2026-06-01",
           folder + "/dzien.csv"},
          2'600);
}
BENCHMARK(BM_RealDay)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tubalis
