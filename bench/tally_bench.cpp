// Opening a vendor's tally: reading a generated report of 5,000 rows (about
// 4,500 metal-loss defects between 500 girth welds) from CSV and from XLSX
// written by libxlsxwriter, alone and with the per-joint design pressures
// and the assessment. Target: it must feel instant (well under 100 ms).
//
// BM_PeakHeap reports the most heap the reading holds at once for reports
// of 5,000 defects with 0 and with 45,000 further rows (valves, bends,
// welds): it grows with the defects, not with the file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/job.h"
#include "tally/tally.h"

namespace {

std::atomic<std::size_t> heap_now{0};
std::atomic<std::size_t> heap_peak{0};

void CountAllocation(void* p) {
  if (p == nullptr) return;
  const std::size_t now = heap_now += malloc_usable_size(p);
  std::size_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// GCC takes the replaced operator delete's free() for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The program's own allocations, counted (libcsv, libzip and expat allocate
// with malloc and keep only fixed buffers of a few tens of kilobytes).
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p != nullptr) heap_now -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tubalis {
namespace {

constexpr const char* kColumns[] = {
    "Joint Number", "log dist. [m]", "event",   "WT [mm]", "depth [%]",
    "length [mm]",  "width [mm]",    "O'clock", "ID/OD",   "SMYS [MPa]",
    "MAOP [bar]",   "OD [mm]",       "comment"};
constexpr int kColumnCount = 13;

// One row of the report: every tenth a girth weld starting a joint of 12 m
// (with wall, SMYS and MAOP), the rest metal loss over every depth band.
struct ReportRow {
  std::string cells[kColumnCount];
};

ReportRow MakeRow(int i) {
  ReportRow row;
  const int joint = i / 10 + 1;
  row.cells[0] = std::to_string(joint * 10);
  row.cells[1] = std::to_string(i * 1.2);
  if (i % 10 == 0) {
    row.cells[2] = "Girth Weld";
    row.cells[3] = joint % 3 == 0 ? "7.9" : "8.7";
    row.cells[9] = joint % 7 == 0 ? "290" : "360";
    row.cells[10] = joint % 5 == 0 ? "55" : "63";
    row.cells[11] = "508";
    return row;
  }
  row.cells[2] = i % 97 == 0 ? "Metal Loss Cluster" : "Metal Loss";
  row.cells[4] = std::to_string(5 + i % 70);
  row.cells[5] = std::to_string(10 + (i % 37) * 17);
  row.cells[6] = std::to_string(20 + i % 50);
  row.cells[7] = std::to_string(i % 12) + ":" + (i % 2 ? "30" : "00");
  row.cells[8] = i % 3 ? "External" : "Internal";
  row.cells[12] = "anomaly " + std::to_string(i);
  return row;
}

// `rows` rows as above; `others` rows of another feature behind each defect.
std::vector<ReportRow> Report(int rows, int others) {
  std::vector<ReportRow> report;
  for (int i = 0; i < rows; ++i) {
    report.push_back(MakeRow(i));
    if (i % 10 == 0) continue;
    for (int k = 0; k < others; ++k) {
      ReportRow valve = report.back();
      for (int c = 2; c < kColumnCount; ++c) valve.cells[c].clear();
      valve.cells[2] = "Valve";
      valve.cells[12] = "feature of the line " + std::to_string(k);
      report.push_back(std::move(valve));
    }
  }
  return report;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("tubalis_bench_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

std::string WriteCsv(const std::vector<ReportRow>& report,
                     const std::string& name) {
  const std::string path = TempPath(name);
  std::ofstream out(path, std::ios::binary);
  for (int c = 0; c < kColumnCount; ++c) out << (c ? "," : "") << kColumns[c];
  out << "\r\n";
  for (const ReportRow& row : report) {
    for (int c = 0; c < kColumnCount; ++c)
      out << (c ? "," : "") << row.cells[c];
    out << "\r\n";
  }
  return path;
}

std::string WriteXlsx(const std::vector<ReportRow>& report,
                      const std::string& name) {
  const std::string path = TempPath(name);
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Tally");
  for (int c = 0; c < kColumnCount; ++c)
    worksheet_write_string(sheet, 0, c, kColumns[c], nullptr);
  for (std::size_t i = 0; i < report.size(); ++i) {
    for (int c = 0; c < kColumnCount; ++c) {
      const std::string& cell = report[i].cells[c];
      if (cell.empty()) continue;
      const bool text = c == 2 || c == 7 || c == 8 || c == 12;
      if (text) {
        worksheet_write_string(sheet, static_cast<lxw_row_t>(i + 1), c,
                               cell.c_str(), nullptr);
      } else {
        worksheet_write_number(sheet, static_cast<lxw_row_t>(i + 1), c,
                               std::stod(cell), nullptr);
      }
    }
  }
  if (workbook_close(book) != LXW_NO_ERROR) std::abort();
  return path;
}

const std::string& CsvReport() {
  static const std::string path = WriteCsv(Report(5000, 0), "5000.csv");
  return path;
}
const std::string& XlsxReport() {
  static const std::string path = WriteXlsx(Report(5000, 0), "5000.xlsx");
  return path;
}

void Read(benchmark::State& state, const std::string& path, bool assess) {
  Job job;
  for (auto _ : state) {
    LoadTallyFile(job, path);
    if (assess) {
      ComputeJointDesignPressures(job);
      job.Maop = job.DesignPressure;
      AssessDefects(job);
    }
    benchmark::DoNotOptimize(job.Defects[job.DefectCount].Reduction);
  }
  state.counters["defects"] = job.DefectCount;
  state.counters["file_kB"] =
      static_cast<double>(std::filesystem::file_size(path)) / 1024;
}

void BM_ReadCsvTally(benchmark::State& state) {
  Read(state, CsvReport(), false);
}
void BM_ReadXlsxTally(benchmark::State& state) {
  Read(state, XlsxReport(), false);
}
void BM_ReadAndAssessCsvTally(benchmark::State& state) {
  Read(state, CsvReport(), true);
}
void BM_ReadAndAssessXlsxTally(benchmark::State& state) {
  Read(state, XlsxReport(), true);
}

BENCHMARK(BM_ReadCsvTally)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsxTally)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndAssessCsvTally)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndAssessXlsxTally)->Unit(benchmark::kMillisecond);

// Arguments: the format (0 CSV, 1 XLSX) and whether nine rows of other
// features follow each of the 5,000 defects (50,556 rows instead of 5,556).
void BM_PeakHeap(benchmark::State& state) {
  const bool xlsx = state.range(0) == 1;
  const bool padded = state.range(1) == 1;
  const std::vector<ReportRow> report = Report(5556, padded ? 9 : 0);
  const std::string name =
      std::string(padded ? "padded" : "plain") + (xlsx ? ".xlsx" : ".csv");
  const std::string path =
      xlsx ? WriteXlsx(report, name) : WriteCsv(report, name);
  std::size_t peak = 0;
  int defects = 0;
  for (auto _ : state) {
    Job job;
    const std::size_t before = heap_now.load();
    heap_peak = before;
    LoadTallyFile(job, path);
    peak = heap_peak.load() - before;
    defects = job.DefectCount;
  }
  state.counters["defects"] = defects;
  state.counters["file_kB"] =
      static_cast<double>(std::filesystem::file_size(path)) / 1024;
  state.counters["peak_heap_kB"] = static_cast<double>(peak) / 1024;
  std::filesystem::remove(path);
}
BENCHMARK(BM_PeakHeap)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"xlsx", "padded"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tubalis
