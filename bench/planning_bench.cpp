// Integrity planning on a tally-sized run: interaction of 5,000 defects
// (must grow with the close pairs, not with the square of the count), the
// DNV runs of a large cluster, remaining lives, the workbook, and the
// crew's measurements read back and the run verified against them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "assessment/shape_class.h"
#include "methods/defect_input.h"
#include "planning/cluster_shape.h"
#include "planning/dig_sheets.h"
#include "planning/field_measurements.h"
#include "planning/field_reassessment.h"
#include "planning/field_verification.h"
#include "planning/job_plan.h"
#include "planning/interaction.h"
#include "planning/remaining_life.h"
#include "planning/tolerance_plan.h"
#include "planning/xlsx_workbook.h"

namespace tubalis {
namespace {

constexpr double kDiameter = 508;

// `count` defects over `length_m` of pipe, most in colonies of a few metres
// as corrosion comes, walls of 8 to 12.7 mm, welds every 12 m.
std::vector<PlanDefect> SyntheticRun(int count, double length_m) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double walls[] = {8.0, 8.8, 10.0, 12.7};
  std::vector<PlanDefect> defects;
  double colony_m = 0;
  for (int i = 0; i < count; ++i) {
    if (i % 8 == 0) colony_m = unit(rng) * length_m;
    PlanDefect d;
    d.number = i + 1;
    d.position_m = colony_m + unit(rng) * 3.0;
    d.clock_h = unit(rng) * 12;
    d.length_mm = 10 + unit(rng) * 590;
    d.width_mm = 10 + unit(rng) * 290;
    d.wall_mm = walls[rng() % 4];
    d.depth_mm = d.wall_mm * (0.05 + 0.6 * unit(rng));
    d.internal = unit(rng) < 0.2;
    defects.push_back(d);
  }
  return defects;
}

std::vector<double> Welds(double length_m) {
  std::vector<double> welds;
  for (double w = 12.0; w < length_m; w += 12.0) welds.push_back(w);
  return welds;
}

// range(0): defect count; range(1): metres of pipe they lie on.
void BM_FindClusters(benchmark::State& state, InteractionRule rule) {
  const auto length_m = static_cast<double>(state.range(1));
  const std::vector<PlanDefect> defects =
      SyntheticRun(static_cast<int>(state.range(0)), length_m);
  const std::vector<double> welds = Welds(length_m);
  std::size_t clusters = 0;
  for (auto _ : state) {
    const Clustering result = FindClusters(defects, kDiameter, rule, welds);
    clusters = result.clusters.size();
    benchmark::DoNotOptimize(result.cluster_of.data());
  }
  state.counters["clusters"] = static_cast<double>(clusters);
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_FindClusters, dnv, InteractionRule::kDnv)
    ->Args({1000, 50000})
    ->Args({5000, 50000})
    ->Args({20000, 50000})
    ->Args({5000, 1000})
    ->Args({5000, 100})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindClusters, sixt, InteractionRule::kSixT)
    ->Args({5000, 50000})
    ->Args({5000, 100})
    ->Unit(benchmark::kMicrosecond);

// Runs of one cluster of range(0) members in a row, 120 mm apart.
void BM_ProfileRuns(benchmark::State& state) {
  std::vector<PlanDefect> members;
  for (int i = 0; i < state.range(0); ++i) {
    PlanDefect d;
    d.position_m = 100.0 + 0.17 * i;
    d.length_mm = 50;
    d.depth_mm = 1 + (i % 5) * 0.5;
    d.wall_mm = 8;
    d.internal = i % 3 == 0;
    members.push_back(d);
  }
  for (auto _ : state) {
    const std::vector<ProfileRun> runs = ProfileRuns(members);
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_ProfileRuns)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// Remaining life of 5,000 defects by three methods of the shapes of B31G,
// Modified B31G and DNV, at 0.4 mm/year.
void BM_RemainingLife(benchmark::State& state) {
  const std::vector<PlanDefect> defects = SyntheticRun(5000, 50000);
  for (auto _ : state) {
    double total = 0;
    for (const PlanDefect& d : defects) {
      const double t = d.wall_mm;
      const double q = std::sqrt(
          1 + 0.31 * std::pow(d.length_mm / std::sqrt(kDiameter * t), 2));
      const double z = d.length_mm * d.length_mm / (kDiameter * t);
      const double m = z <= 50 ? std::sqrt(1 + 0.6275 * z - 0.003375 * z * z)
                               : 0.032 * z + 3.3;
      const LifeMethod methods[] = {
          {[&](double depth) {
             return 0.72 * 2 * 396 * t / kDiameter * (1 - depth / t);
           },
           0.8 * t},
          {[&](double depth) {
             const double x = depth / t;
             return 0.72 * 2 * 429 * t / kDiameter * (1 - 0.85 * x) /
                    (1 - 0.85 * x / m);
           },
           0.8 * t},
          {[&](double depth) {
             const double x = depth / t;
             return 0.648 * 2 * t * 460 / (kDiameter - t) * (1 - x) /
                    (1 - x / q);
           },
           0.85 * t},
      };
      const RemainingLife life =
          ComputeRemainingLife(d.depth_mm, 0.4, 5.0, methods);
      if (life.years) total += *life.years;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_RemainingLife)->Unit(benchmark::kMillisecond);

// A sheet of 5,000 rows and 20 number columns written to a file.
void BM_WriteWorkbook(benchmark::State& state) {
  Sheet sheet;
  sheet.name = "wyniki";
  for (int c = 0; c < 20; ++c) {
    sheet.columns.push_back({"Kolumna " + std::to_string(c) + " [mm]",
                             SheetColumn::Format::kFixed, 2});
  }
  for (int r = 0; r < 5000; ++r) {
    std::vector<Cell> row;
    for (int c = 0; c < 20; ++c) row.emplace_back(r * 0.37 + c * 1.1);
    sheet.rows.push_back(std::move(row));
  }
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("tubalis-bench-" + std::to_string(::getpid()) + ".xlsx"))
          .string();
  for (auto _ : state) WriteWorkbook(path, {&sheet, 1});
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteWorkbook)->Unit(benchmark::kMillisecond);

// The whole plan of a 5,000-defect job: clusters, their assessment by every
// method, every remaining life and the repair order (the methods of the
// single defects are computed before, as the batch command does).
void BM_PlanJob(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Job job;
  job.Diameter = kDiameter;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  job.Defects.Grow(count);
  job.DefectCount = count;
  const std::vector<PlanDefect> run = SyntheticRun(count, 20000);
  for (int slot = 1; slot <= count; ++slot) {
    const PlanDefect& p = run[static_cast<std::size_t>(slot - 1)];
    TDefect& d = job.Defects[slot];
    d.Nr = p.number;
    d.Position = p.position_m;
    d.Clock = p.clock_h;
    d.Length = p.length_mm;
    d.Width = p.width_mm;
    d.Depth = p.depth_mm;
    d.Wall = p.wall_mm;
    d.Side = p.internal ? " w" : " z";
  }
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlanJob(job, sets, PlanSettings{}));
  }
}
BENCHMARK(BM_PlanJob)->Arg(5000)->Unit(benchmark::kMillisecond);

// The crew's measurements back: a 500-row field file (CSV in memory, every
// tenth anomaly) read for a 5,000-defect job and the run verified and
// assessed again (the job copied and its B31G assessment redone). Target:
// under 20 ms of processor time.
void BM_ReadAndVerifyField(benchmark::State& state) {
  const int count = 5000;
  Job job;
  job.Diameter = kDiameter;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  job.Defects.Grow(count);
  job.DefectCount = count;
  const std::vector<PlanDefect> run = SyntheticRun(count, 20000);
  std::mt19937 rng(77);
  std::normal_distribution<double> error(-0.2, 0.4);
  std::string csv = "Nr wady,Zmierzona głębokość [mm],Data pomiaru\n";
  for (int slot = 1; slot <= count; ++slot) {
    const PlanDefect& p = run[static_cast<std::size_t>(slot - 1)];
    TDefect& d = job.Defects[slot];
    d.Nr = p.number;
    d.Position = p.position_m;
    d.Length = p.length_mm;
    d.Width = p.width_mm;
    d.Depth = p.depth_mm;
    d.Wall = p.wall_mm;
    d.Side = " z";
    if (slot % 10 == 0) {
      const double field = std::max(0.0, p.depth_mm - error(rng));
      csv += std::to_string(p.number) + "," + std::to_string(field) +
             ",2024-06-0" + std::to_string(1 + slot % 9) + "\n";
    }
  }
  FieldReadOptions options;
  options.inspection_date = CalendarDate::Parse("2024-05-01");
  FieldSettings settings;
  settings.file = "pomiary.csv";
  for (auto _ : state) {
    const FieldFile field = ReadFieldBytes(job, csv, FieldFormat::kCsv,
                                           "pomiary.csv", options);
    benchmark::DoNotOptimize(ReassessFromField(
        job, field, settings, ToleranceSettings{}, options.inspection_date,
        [](int) -> std::optional<double> { return 0.1; }));
  }
}
BENCHMARK(BM_ReadAndVerifyField)->Unit(benchmark::kMillisecond);

// The excavation sheets of 100 excavations: the list and a sheet each,
// cairo loaded by the first. An excavation is one defect, or a cluster of
// 40 members 30 mm apart whose table runs onto a continuation page. Target:
// under 0.5 s for 100 single defects; per excavation no more for the 100th
// than for the first.
void BM_WriteDigSheets(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int members = static_cast<int>(state.range(1));
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("tubalis-bench-sheets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Job job;
  job.DataFileName = (folder / "raport.csv").string();
  job.SourceFormat = "csv";
  job.Diameter = kDiameter;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  job.Defects.Grow(count * members);
  job.DefectCount = count * members;
  for (int joint = 1; joint <= count; ++joint) {
    for (int m = 0; m < members; ++m) {
      const int slot = (joint - 1) * members + m + 1;
      TDefect& d = job.Defects[slot];
      d.Nr = slot;
      d.SourceRow = slot + 1;
      // One excavation per joint, far apart.
      d.Position = 12.0 * joint + 3.5 + 0.03 * m;
      d.Clock = 4.5;
      d.Length = members > 1 ? 20 : 150;
      d.Width = 60;
      d.Depth = 4.5;  // ERF above 1 at MAOP 7
      d.Wall = 8;
      d.Side = " z";
      d.Joint = std::to_string(10 * joint);
    }
    job.Welds.push_back({12.0 * joint, std::to_string(10 * joint)});
    job.Markers.push_back(
        {12.0 * joint + 6, "AGM " + std::to_string(joint) +
                               ": AT LINE MARKER 7' DOWNSTREAM OF ROAD"});
  }
  const JobPlan plan =
      PlanJob(job, AssessJobMethods(job, std::nullopt), PlanSettings{});
  std::size_t written = 0;
  for (auto _ : state) {
    written = WriteDigSheets(job, plan, DigSheetOptions{}).size();
  }
  state.counters["excavations"] = static_cast<double>(written);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteDigSheets)
    ->Args({100, 1})
    ->Args({100, 40})
    ->Unit(benchmark::kMillisecond);

// A field file of 500 measured anomalies read back for a tally of 5,000
// and the run verified against them: what --field adds to the batch
// command before the re-assessment. Each row names its anomaly by the
// report's row and its number, gives a measured depth (the inspection's
// off by up to +-0.6 mm), a tolerance on every fifth row and a date.
// Target: under 20 ms of processor time.
void BM_ReadFieldAndVerify(benchmark::State& state) {
  constexpr int kTally = 5000;
  constexpr int kMeasured = 500;
  Job job;
  job.DataFileName = "/tmp/raport.csv";
  job.SourceFormat = "csv";
  job.Diameter = kDiameter;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  job.Defects.Grow(kTally);
  job.DefectCount = kTally;
  const std::vector<PlanDefect> run = SyntheticRun(kTally, 20000);
  for (int slot = 1; slot <= kTally; ++slot) {
    const PlanDefect& p = run[static_cast<std::size_t>(slot - 1)];
    TDefect& d = job.Defects[slot];
    d.Nr = slot;
    d.SourceRow = slot + 1;
    d.Position = p.position_m;
    d.Length = p.length_mm;
    d.Width = p.width_mm;
    d.Depth = p.depth_mm;
    d.Wall = p.wall_mm;
  }
  std::mt19937 rng(27);
  std::string csv =
      "Wykop;Nr wady;Wiersz raportu;Głębokość ILI [mm];Data pomiaru;"
      "Zmierzona głębokość [mm];Tolerancja pomiaru [mm];Uwagi\n";
  char line[200];
  for (int k = 0; k < kMeasured; ++k) {
    const int slot = 1 + k * (kTally / kMeasured);
    const TDefect& d = job.Defects[slot];
    const double off = (static_cast<int>(rng() % 121) - 60) / 100.0;
    std::snprintf(line, sizeof line, "%d;%d;%d;%.2f;2026-0%d-1%d;%.2f;%s;\n",
                  k / 3 + 1, d.Nr, d.SourceRow, d.Depth, 5 + k % 4, k % 10,
                  std::max(0.0, d.Depth - off), k % 5 == 0 ? "0.40" : "");
    csv += line;
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("tubalis-field-bench-" + std::to_string(::getpid()) + ".csv");
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(csv.data(), 1, csv.size(), file);
    std::fclose(file);
  }
  FieldReadOptions read;
  read.inspection_date = CalendarDate::Parse("2026-04-01");
  const ToleranceSettings tolerance;
  std::size_t read_back = 0, warnings = 0;
  for (auto _ : state) {
    const FieldFile field = ReadFieldFile(job, path.string(), read);
    read_back = field.measurements.size();
    warnings = field.warnings.size();
    std::vector<MeasuredDepth> measured;
    measured.reserve(field.measurements.size());
    for (const FieldMeasurement& m : field.measurements) {
      const TDefect& d = job.Defects[m.slot];
      measured.push_back({d.Depth, ToleranceOf(d, tolerance).tolerance_mm,
                          m.depth_mm, m.tolerance_mm,
                          ClassifyShape(d.Length, d.Width, d.Wall)});
    }
    benchmark::DoNotOptimize(
        VerifyRun(measured, kDefaultVerificationConfidence,
                  tolerance.certainty));
  }
  // Every row read, none refused: the measure is of the whole file.
  state.counters["measured"] = static_cast<double>(read_back);
  state.counters["warnings"] = static_cast<double>(warnings);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadFieldAndVerify)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tubalis
