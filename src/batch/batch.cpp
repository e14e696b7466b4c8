#include "batch/batch.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/compute_action.h"
#include "assessment/pressure.h"
#include "batch/second_thread.h"
#include "charts/chart.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/number_forms.h"
#include "common/same_file.h"
#include "compare/history.h"
#include "compare/job_comparison.h"
#include "job/data_file.h"
#include "listings/result_files.h"
#include "methods/defect_input.h"
#include "methods/json_result.h"
#include "methods/trail.h"
#include "planning/dig_sheets.h"
#include "planning/field_measurements.h"
#include "planning/field_reassessment.h"
#include "planning/job_plan.h"
#include "planning/job_workbook.h"
#include "planning/measurement_sheet.h"
#include "planning/verification_chart.h"
#include "tally/tally.h"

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
                     "; MAOP " + WriteFixed(LowestMaop(job), 0, 1) +
                     " MPa; zapisano " + BaseName(ListingFileName(job, "wyn")) +
                     ", " + BaseName(ListingFileName(job, "tab")) + ", " +
                     BaseName(ChartFileName(job, 1)) + ", " +
                     BaseName(ChartFileName(job, 2));
  return line;
}

// --smts is checked against --smys before any file is read; a tally's own
// SMYS per joint is known only now, and refused before anything is written.
void CheckSmtsAgainstDefects(const Job& job, const BatchOptions& options) {
  if (!options.smts) return;
  for (int i = 1; i <= job.DefectCount; ++i) {
    const double smys = DefectSmys(job, job.Defects[i]);
    if (*options.smts < smys) {
      throw InputError("SMTS z --smts (" + WriteFixed(*options.smts, 0, 1) +
                       " MPa) mniejsze niż SMYS wady " + std::to_string(i) +
                       " (" + WriteFixed(smys, 0, 1) + " MPa)");
    }
  }
}

// What the window's Open does: the file read, SMYS taken, the design
// pressure derived and MAOP set to it or lowered to it. A vendor's tally:
// SMYS and MAOP typed on the command line apply to every defect alike;
// without them each joint keeps the report's own values (and a joint the
// report gives no SMYS takes --smys, 360 by default).
void LoadForRun(Job& job, const std::string& path,
                const BatchOptions& options) {
  if (IsTallyFile(path)) {
    TallyOptions tally;
    tally.diameter = options.diameter;
    // A typed tolerance overrides the report's anyway: a column of it
    // without a unit need not stop the run.
    tally.tolerance_given =
        options.tolerance.percent.has_value() || options.tolerance.mm.has_value();
    LoadTallyFile(job, path, tally);
    job.Smys = options.smys;
    if (options.smys_given) job.UseJointSmys = false;
    if (options.maop) job.UseJointMaop = false;
    CheckSmtsAgainstDefects(job, options);
    ComputeJointDesignPressures(job);
  } else {
    LoadDataFile(job, path);
    job.Smys = options.smys;
    CheckSmtsAgainstDefects(job, options);
    ComputeDesignPressure(job);
  }
  job.Maop = job.DesignPressure;
  if (options.maop) ApplyMaop(job, *options.maop);
  // A typed tolerance in mm must stay below every wall of the file.
  if (options.tolerance.mm) {
    for (int i = 1; i <= job.DefectCount; ++i) {
      ToleranceOf(job.Defects[i], options.tolerance);
    }
  }
}

// What a file's run made beside the listings and charts.
struct FileOutputs {
  std::optional<JobPlan> plan;
  // unique_ptr: the plan's rates refer to it, so it must not move.
  std::unique_ptr<JobComparison> comparison;
  // --field: the verification and the job at the depths assessed, which
  // the plan, the trail, the workbook and the excavation sheets take.
  std::optional<FieldReassessment> field;
  // --field: why the field file could not be read (the run then fails).
  std::optional<std::string> field_error;

  // The job the plan and its outputs assess: the field's where it re-assessed.
  const Job& Planned(const Job& job) const {
    return field ? *field->assessed : job;
  }
};

// The methods and the integrity plan of a computed job, from the run's
// options; with a comparison, a matched defect grows at its measured rate.
// With the field's re-assessment, `job` is the job at the depths assessed
// and the plan takes the field's tolerances and measurement dates.
JobPlan PlanFromOptions(const Job& job, const BatchOptions& options,
                        const JobComparison* comparison = nullptr,
                        const FieldReassessment* field = nullptr) {
  PlanSettings settings;
  settings.rule = options.interaction;
  settings.growth_mm_per_year = options.growth_mm_per_year;
  settings.date = options.date;
  settings.user_smts = options.smts;
  settings.tolerance = options.tolerance;
  settings.order = options.plan_order;
  settings.basis = options.basis;
  settings.region_margin_m = options.region_margin_m;
  settings.part_a = options.part_a;
  settings.dig_min_erf = options.dig_erf;
  settings.dig_max_years = options.dig_years;
  settings.assumed =
      AssumedValues(job, options.smys_given, options.maop.has_value());
  if (comparison) {
    settings.rate_of = GrowthRates(*comparison, options.min_growth_mm_per_year,
                                   options.growth_mm_per_year);
    settings.rate_sd_of =
        RateSpreads(*comparison, options.min_growth_mm_per_year,
                    options.growth_mm_per_year);
  }
  if (field) ApplyFieldToPlan(*field, settings);
  return PlanJob(job, AssessJobMethods(job, options.smts), settings);
}

// A defect's measured rate (its floor included) for taking a field depth
// back to the inspection date; none without a comparison, and none for a
// defect growing at the assumed rate only.
std::function<std::optional<double>(int slot)> MeasuredRates(
    const JobComparison* comparison, const BatchOptions& options) {
  if (!comparison || comparison->error) return {};
  const double min_growth = options.min_growth_mm_per_year;
  const double default_growth = options.growth_mm_per_year;
  return [comparison, min_growth,
          default_growth](int slot) -> std::optional<double> {
    const UsedGrowth used =
        UsedGrowthOf(*comparison, slot, min_growth, default_growth);
    if (used.rule == GrowthRule::kDefault) return std::nullopt;
    return used.mm_per_year;
  };
}

// The crew's measurements read and the run verified against them; a field
// file that cannot be read leaves `outputs.field` empty and its message in
// `outputs.field_error`, and the run goes on as without --field.
void ReassessFromFieldFile(const Job& job, const BatchOptions& options,
                           FileOutputs& outputs) {
  FieldReadOptions read;
  read.default_tolerance_mm = options.field_tolerance_mm;
  read.inspection_date = options.date;
  FieldFile file;
  try {
    file = ReadFieldFile(job, *options.field, read);
  } catch (const FieldFileError& e) {
    outputs.field_error = e.what();
    return;
  }
  FieldSettings settings;
  settings.file = *options.field;
  settings.field_tolerance_mm = options.field_tolerance_mm;
  settings.confidence = options.verification_confidence;
  outputs.field = ReassessFromField(
      job, file, settings, options.tolerance, options.date,
      MeasuredRates(outputs.comparison.get(), options));
}

DigSheetOptions DigOptions(const BatchOptions& options) {
  DigSheetOptions dig;
  dig.min_erf = options.dig_erf;
  dig.max_years = options.dig_years;
  return dig;
}

// "dig_sheets": {"file": "<stem>-wykopy.pdf", "entries": [indices into
// "plan"]} at the top of the JSON file.
JsonAdditions DigSheetsJsonAdditions(const Job& job, const JobPlan& plan,
                                     const DigSheetOptions& dig) {
  JsonAdditions additions;
  additions.job = [&job, &plan, dig](nlohmann::ordered_json& top) {
    nlohmann::ordered_json sheets;
    sheets["file"] = BaseName(DigSheetsPath(job.DataFileName));
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const std::size_t k : DigSheetEntries(plan, dig)) entries.push_back(k);
    sheets["entries"] = std::move(entries);
    top["dig_sheets"] = std::move(sheets);
  };
  return additions;
}

// Runs the compute action on the loaded file. The methods and the plan only
// when an output needs them (--json, --xlsx, --explain, --previous,
// --dig-sheets, --field): a run without those does no more work than before
// they existed. With them, the comparison, the field's verification, the
// methods, the plan and the JSON file are made on a second
// thread while the listings and charts are made and written: the thread
// starts once the assessment is done, the job is only read from then until
// the action ends, and the wait below keeps the thread inside the action.
FileOutputs ProcessFile(Job& job, const std::string& path,
                        const BatchOptions& options) {
  LoadForRun(job, path, options);
  ComputeHooks hooks;
  hooks.decimal = options.decimal;
  FileOutputs outputs;
  // Declared after the outputs it fills: an action that fails waits for it
  // before they go.
  std::optional<SecondThread> planning;
  if (options.json || options.xlsx || options.explain || options.previous ||
      options.dig_sheets || options.field) {
    hooks.assessed = [&planning, &job, &options, &outputs] {
      planning.emplace([&job, &options, &outputs] {
        if (options.previous) {
          outputs.comparison = std::make_unique<JobComparison>(
              options.earlier.empty()
                  ? ComparePreviousFile(*options.previous, job, options.years)
                  : CompareHistory(options.earlier, job));
        }
        if (options.field) ReassessFromFieldFile(job, options, outputs);
        outputs.plan =
            PlanFromOptions(outputs.Planned(job), options,
                            outputs.comparison.get(),
                            outputs.field ? &*outputs.field : nullptr);
        if (options.json) {
          JsonAdditions additions =
              ChainJsonAdditions(
                  ChainJsonAdditions(
                      AppliedRangesJsonAdditions(job, options.smts),
                      PlanJsonAdditions(job, *outputs.plan)),
                  ToleranceJsonAdditions(*outputs.plan));
          if (options.dig_sheets) {
            additions = ChainJsonAdditions(
                std::move(additions),
                DigSheetsJsonAdditions(job, *outputs.plan,
                                       DigOptions(options)));
          }
          if (outputs.comparison) {
            additions = ChainJsonAdditions(
                std::move(additions),
                ComparisonJsonAdditions(*outputs.comparison,
                                        options.min_growth_mm_per_year,
                                        options.growth_mm_per_year));
            additions = ChainJsonAdditions(
                std::move(additions),
                HistoryJsonAdditions(*outputs.comparison));
          }
          // Part A's members last: every member before them stays where
          // a run without Part A wrote it.
          additions = ChainJsonAdditions(
              std::move(additions), PartAJsonAdditions(*outputs.plan));
          // The verification's last, for the same reason.
          additions = ChainJsonAdditions(
              std::move(additions),
              FieldJsonAdditions(outputs.field ? &*outputs.field : nullptr));
          WriteJsonResult(job, outputs.plan->sets, options.smts, additions);
        }
      });
    };
  }
  RunComputeAction(job, hooks);
  // A failure of the JSON file is the file's failure, as a listing's is.
  if (planning) planning->Wait();
  return outputs;
}

// The measurement sheet of the excavations `entries`, unless it would
// take the name of the field file the run read its measurements from: the
// crew's file is never written over. Returns the warning saying so, or
// nothing. Throws IoError as WriteMeasurementSheet does.
std::optional<std::string> WriteMeasurementSheetBesideField(
    const Job& job, const JobPlan& plan,
    const std::vector<std::size_t>& entries,
    const std::optional<std::string>& field_file) {
  const std::string sheet = MeasurementSheetPath(job.DataFileName);
  if (field_file && NamesSameFile(sheet, *field_file)) {
    return "nie zapisano arkusza pomiarów " + sheet +
           ": to plik pomiarów podany w --field, nowy arkusz zastąpiłby "
           "wpisane w nim pomiary";
  }
  WriteMeasurementSheet(job, plan, entries);
  return std::nullopt;
}

// The workbook, the excavation sheets and the measurement sheet, the last
// outputs, each on its own: when one cannot be written the other outputs
// stay. The workbook's and the measurement sheet's failures are reported
// here (false), the excavation sheets' is thrown as the file's. All only
// read the jobs and the plan, so with the workbook and the sheets asked
// for the workbook is written on a second thread beside the sheets: on a
// long line each takes seconds. The workbook's message comes first, as
// when one followed the other.
//
// `job` is the inspection's; with a verification, the workbook and the
// excavation sheets take the assessed job, the plan was made of, while the
// measurement sheet sends the inspection's sizes out to be measured.
bool WriteWorkbookAndSheets(const Job& job, const JobPlan& plan,
                            const FileOutputs& outputs,
                            const BatchOptions& options,
                            const std::string& path, std::ostream& err) {
  const FieldReassessment* field =
      outputs.field ? &*outputs.field : nullptr;
  const Job& planned = field && field->assessed ? *field->assessed : job;
  std::optional<std::string> workbook_failure;
  const auto write_workbook = [&] {
    try {
      WritePlanWorkbook(
          planned, plan,
          {outputs.comparison.get(), options.min_growth_mm_per_year, field});
    } catch (const Error& e) {
      workbook_failure = e.what();
    }
  };
  std::optional<std::string> measurement_failure;
  std::optional<std::string> measurement_warning;
  std::exception_ptr sheets_failure;
  {
    std::optional<SecondThread> workbook;
    if (options.xlsx && options.dig_sheets) {
      workbook.emplace(write_workbook);
    } else if (options.xlsx) {
      write_workbook();
    }
    if (options.dig_sheets) {
      try {
        WriteDigSheets(planned, plan, DigOptions(options));
      } catch (...) {
        sheets_failure = std::current_exception();
      }
      try {
        measurement_warning = WriteMeasurementSheetBesideField(
            job, plan, DigSheetEntries(plan, DigOptions(options)),
            options.field);
      } catch (const Error& e) {
        measurement_failure = e.what();
      }
    }
    if (workbook) workbook->Wait();
  }
  if (workbook_failure) {
    err << "tubalis-batch: " << path << ": " << *workbook_failure << '\n';
  }
  if (measurement_warning) {
    err << "tubalis-batch: ostrzeżenie: " << *measurement_warning << '\n';
  }
  if (measurement_failure) {
    err << "tubalis-batch: " << path << ": " << *measurement_failure << '\n';
  }
  if (sheets_failure) std::rethrow_exception(sheets_failure);
  return !workbook_failure && !measurement_failure;
}

// The unity chart of a verification, beside the data file whenever one was
// made, as the defect charts are: a failure is the run's, the other
// outputs stay.
bool WriteVerificationChartOf(const Job& job, const FileOutputs& outputs,
                              const BatchOptions& options,
                              const std::string& path, std::ostream& err) {
  if (!outputs.field) return true;
  try {
    WriteVerificationChart(*outputs.field, job.DataFileName, options.decimal);
  } catch (const Error& e) {
    err << "tubalis-batch: " << path << ": " << e.what() << '\n';
    return false;
  }
  return true;
}

// The comparison's line under the file's summary:
//   "  porównanie z stary.csv (lat 3.00): spoin sparowanych 120, rozrzut
//    0.042 m; wad sparowanych 950, nowych 40, nieodnalezionych 31"
std::string ComparisonLine(const JobComparison& c) {
  // Years from two dates are rarely whole; two decimals are a few days.
  std::string line = "  porównanie z " + c.previous_file + " (lat " +
                     WriteFixed(c.years, 0, 2) + "): ";
  if (c.basis == AlignmentBasis::kWelds) {
    line += "spoin sparowanych " + std::to_string(c.welds_matched);
  } else {
    line += "bez spoin, dopasowanie po wadach";
  }
  line += ", rozrzut " + WriteFixed(c.residual_rms_m, 0, 3) +
          " m; wad sparowanych " + std::to_string(c.matches.size()) +
          ", nowych " + std::to_string(c.new_slots.size()) +
          ", nieodnalezionych " + std::to_string(c.not_found_again.size());
  return line;
}

// A typed value without the zeros after its last digit: 360 -> "360",
// 358.5 -> "358.5".
std::string ShortNumber(double value) {
  std::string text = WriteFixed(value, 0, 3);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// What a tally did not give and the run assumed, one warning each for
// standard error, beside the reading's own, so that standard output keeps
// only the lines a script reads:
//   "Plik ili2007.csv: raport nie podaje SMYS: przyjęto 360 MPa (--smys)"
//   "Plik ili2007.csv: raport nie podaje ciśnienia operacyjnego: przyjęto
//    MAOP równe ciśnieniu projektowemu (--maop)"
// A text data file never gives them: they are the user's values by its
// design, and its run says nothing.
std::vector<std::string> AssumedWarnings(const Job& job,
                                         const BatchOptions& options) {
  std::vector<std::string> warnings;
  if (!IsTallyJob(job)) return warnings;
  const std::string file = "Plik " + job.DataFileName + ": ";
  for (const std::string& key :
       AssumedValues(job, options.smys_given, options.maop.has_value())) {
    if (key == "smys_mpa") {
      warnings.push_back(file + "raport nie podaje SMYS: przyjęto " +
                         ShortNumber(options.smys) + " MPa (--smys)");
    } else if (key == "maop_mpa") {
      warnings.push_back(file +
                         "raport nie podaje ciśnienia operacyjnego: przyjęto "
                         "MAOP równe ciśnieniu projektowemu (--maop)");
    }
  }
  return warnings;
}

// The line of an older pair of several runs, as ComparisonLine with the
// newer run named:
//   "  porównanie 2007.csv z 2015.csv (lat 7.97): spoin sparowanych ..."
std::string OlderPairLine(const JobComparison& pair, const HistoryRun& run) {
  std::string line = ComparisonLine(pair);
  const std::string head = "  porównanie z " + pair.previous_file + " (";
  return "  porównanie " + pair.previous_file + " z " + run.next_file + " (" +
         line.substr(head.size());
}

// The verification's line under the file's summary:
//   "  weryfikacja z pomiary.csv: zmierzono 25, w tolerancji 21 (84.0 %),
//    przedział 0.647-0.942 przy ufności 95 %: wyniki zgodne z deklarowaną
//    dokładnością"
// With nothing measured, the note instead of the figures.
std::string VerificationLine(const FieldReassessment& field) {
  const VerificationFigures& f = field.figures;
  std::string line = "  weryfikacja z " + BaseName(field.settings.file) + ": ";
  if (!f.outcome || !f.interval || !f.all.fraction) return line + f.note;
  line += "zmierzono " + std::to_string(f.all.n) + ", w tolerancji " +
          std::to_string(f.all.within) + " (" +
          WriteFixed(*f.all.fraction * 100, 0, 1) + " %), przedział " +
          WriteFixed(f.interval->lower, 0, 3) + "-" +
          WriteFixed(f.interval->upper, 0, 3) + " przy ufności " +
          ShortNumber(f.confidence) + " %: " +
          std::string(VerificationOutcomeText(*f.outcome));
  if (field.depth_shift_mm > 0) {
    line += "; głębokości niezmierzone głębsze o " +
            WriteFixed(field.depth_shift_mm, 0, 3) + " mm";
  }
  if (field.widened > 0) {
    line += "; tolerancji poszerzonych " + std::to_string(field.widened);
  }
  return line;
}

// The field's lines of a trail go under its heading line ("Wada nr ..."),
// before the inputs they changed.
std::string WithFieldTrail(std::string trail, const std::string& field) {
  if (field.empty()) return trail;
  const std::size_t end = trail.find('\n');
  const std::size_t at = end == std::string::npos ? trail.size() : end + 1;
  trail.insert(at, field);
  return trail;
}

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
      const FileOutputs outputs = ProcessFile(*job, path, options);
      const std::optional<JobPlan>& plan = outputs.plan;
      // The job the plan assessed: the field's depths where it re-assessed.
      const Job& planned = outputs.Planned(*job);
      // The trail is made before anything is printed, so that a defect the
      // file does not have gives only the error line.
      std::string trail;
      if (options.explain) {
        trail = ExplainDefect(
            planned, *options.explain, options.decimal, options.smts,
            plan ? TrailClusterOf(planned, *plan, *options.explain)
                 : std::nullopt,
            options.basis);
        if (outputs.field) {
          trail = WithFieldTrail(
              std::move(trail),
              ExplainField(*outputs.field, *job, *options.explain,
                           options.decimal));
        }
        if (plan) {
          if (const auto tolerance =
                  TrailToleranceOf(planned, *plan, *options.explain)) {
            trail += ExplainTolerance(*tolerance, options.decimal);
          }
          trail += ExplainPartA(planned, *plan, plan->part_a,
                                *options.explain, options.decimal);
        }
      }
      std::vector<std::string> warnings = job->ColumnWarnings;
      warnings.insert(warnings.end(), job->LoadWarnings.begin(),
                      job->LoadWarnings.end());
      if (outputs.comparison) {
        warnings.insert(warnings.end(), outputs.comparison->warnings.begin(),
                        outputs.comparison->warnings.end());
      }
      for (std::string& warning : AssumedWarnings(*job, options)) {
        warnings.push_back(std::move(warning));
      }
      if (outputs.field) {
        warnings.insert(warnings.end(), outputs.field->warnings.begin(),
                        outputs.field->warnings.end());
      }
      for (const std::string& warning : warnings) {
        err << "tubalis-batch: ostrzeżenie: " << warning << '\n';
      }
      out << Summary(*job) << '\n';
      // A comparison that could not be made leaves the file's own results
      // standing (planned at the default rate); the run still fails, so that
      // a script notices.
      if (outputs.comparison) {
        // The older pairs of several runs first, each with the next newer
        // run, oldest first; the newest earlier run's with the file last.
        for (const HistoryRun& run : outputs.comparison->history) {
          if (!run.with_next) continue;
          const JobComparison& pair = *run.with_next;
          if (pair.error) {
            err << "tubalis-batch: " << path << ": porównanie " << run.file
                << " z następnym przebiegiem niewykonane: " << *pair.error
                << '\n';
            status = 1;
          } else {
            out << OlderPairLine(pair, run) << '\n';
          }
        }
        if (outputs.comparison->error) {
          err << "tubalis-batch: " << path << ": porównanie z "
              << *options.previous << " niewykonane: "
              << *outputs.comparison->error << '\n';
          status = 1;
        } else {
          out << ComparisonLine(*outputs.comparison) << '\n';
        }
      }
      // A field file that cannot be read leaves every other output as a
      // run without it writes them; the run fails, so that a script
      // notices.
      if (outputs.field_error) {
        err << "tubalis-batch: " << path << ": " << *outputs.field_error
            << '\n';
        status = 1;
      }
      if (outputs.field) out << VerificationLine(*outputs.field) << '\n';
      out << trail;
      if (!WriteVerificationChartOf(*job, outputs, options, path, err)) {
        status = 1;
      }
      if (!WriteWorkbookAndSheets(*job, *plan, outputs, options, path, err)) {
        status = 1;
      }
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
