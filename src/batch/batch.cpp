#include "batch/batch.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <memory>

#include "actions/compute_action.h"
#include "assessment/pressure.h"
#include "charts/chart.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/number_forms.h"
#include "job/data_file.h"
#include "methods/defect_input.h"
#include "methods/json_result.h"
#include "planning/job_plan.h"
#include "planning/job_workbook.h"

namespace tubalis {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line an engineer can scan: how many defects of each class, how many
// lower the safe pressure below MAOP, the worst ratio, and the files written.
std::string Summary(const Job& job) {
  int short_count = 0;
  int reduced = 0;
  double lowest = 1.0;
  for (int i = 1; i <= job.DefectCount; ++i) {
    const TDefect& d = job.Defects[i];
    if (d.IsShort) ++short_count;
    if (d.Reduction < 1.0) {
      ++reduced;
      lowest = std::min(lowest, d.Reduction);
    }
  }
  const std::string& name = job.DataFileName;
  std::string line = name + ": wad " + std::to_string(job.DefectCount) +
                     " (krótkich " + std::to_string(short_count) +
                     ", długich " + std::to_string(job.DefectCount - short_count) +
                     "), z redukcją ciśnienia " + std::to_string(reduced) +
                     ", najmniejsza redukcja " +
                     (reduced ? WriteFixed(lowest, 0, 3) : std::string("-")) +
                     "; MAOP " + WriteFixed(job.Maop, 0, 1) +
                     " MPa; zapisano " + BaseName(ReplaceLastChars(name, 3, "wyn")) +
                     ", " + BaseName(ReplaceLastChars(name, 3, "tab")) + ", " +
                     BaseName(ChartFileName(name, 1)) + ", " +
                     BaseName(ChartFileName(name, 2));
  return line;
}

void ProcessFile(Job& job, const std::string& path,
                 const BatchOptions& options) {
  LoadDataFile(job, path);
  job.Smys = options.smys;
  ComputeDesignPressure(job);
  job.Maop = job.DesignPressure;
  if (options.maop) ApplyMaop(job, *options.maop);
  ComputeHooks hooks;
  hooks.decimal = options.decimal;
  RunComputeAction(job, hooks);
}

// ---- Integrity planning -------------------------------------------------
// The plan of a computed job from the run's options.
JobPlan PlanFromOptions(const Job& job, const BatchOptions& options,
                        const std::vector<MethodSet>& sets) {
  PlanSettings settings;
  settings.rule = options.interaction;
  settings.growth_mm_per_year = options.growth_mm_per_year;
  settings.date = options.date;
  return PlanJob(job, sets, settings);
}

// The JSON members the plan adds; `plan` must outlive them. The place where
// the JSON result's writing takes the plan's members.
JsonAdditions PlanJsonAdditionsFromOptions(const Job& job, const JobPlan& plan) {
  return PlanJsonAdditions(job, plan);
}

// Writes the plan's outputs asked for: the JSON result (with the plan) and
// the workbook. The workbook comes last and on its own: when it cannot be
// written the other outputs stay, and the fault is reported for this file.
void WritePlanOutputs(const Job& job, const BatchOptions& options) {
  if (!options.json && !options.xlsx) return;
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  const JobPlan plan = PlanFromOptions(job, options, sets);
  if (options.json) {
    WriteJsonResult(job, sets, std::nullopt,
                    PlanJsonAdditionsFromOptions(job, plan));
  }
  if (options.xlsx) WritePlanWorkbook(job, plan);
}
// ---- end of integrity planning ------------------------------------------

// Frees a locale object made by newlocale.
struct LocaleDeleter {
  void operator()(locale_t locale) const { freelocale(locale); }
};

}  // namespace

char UserDecimalSeparator() {
  // newlocale with "" resolves LC_ALL, LC_NUMERIC and LANG as setlocale
  // would, into a separate object; the process's own locale is untouched.
  const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter> numeric(
      newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr)));
  if (!numeric) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, numeric.get());
  // The chart texts are Windows-1250 and take the separator as one byte;
  // every locale's own decimal mark is ASCII, anything else falls back.
  if (radix == nullptr || radix[0] == '\0' ||
      static_cast<unsigned char>(radix[0]) > 0x7F) {
    return '.';
  }
  return radix[0];
}

int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& path : options.files) {
    // A fresh job per file: nothing of an earlier file can leak into this one.
    auto job = std::make_unique<Job>();
    try {
      ProcessFile(*job, path, options);
      out << Summary(*job) << '\n';
      WritePlanOutputs(*job, options);
    } catch (const Error& e) {
      err << "tubalis-batch: " << path << ": " << e.what() << '\n';
      status = 1;
    }
    out.flush();
  }
  return status;
}

int BatchMain(int argc, const char* const argv[], std::ostream& out,
              std::ostream& err) {
  ParsedArguments parsed = ParseBatchArguments(argc, argv);
  out << parsed.out;
  err << parsed.err;
  if (!parsed.options) return parsed.exit_status;
  parsed.options->decimal = UserDecimalSeparator();
  return RunBatch(*parsed.options, out, err);
}

}  // namespace tubalis
