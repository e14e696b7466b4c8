// The command line of tubalis-batch: the options of a run and the one place
// that reads them. A new option is a member of BatchOptions and a few lines
// in ParseBatchArguments; its help text goes into the manual page as well.
#ifndef TUBALIS_BATCH_ARGUMENTS_H_
#define TUBALIS_BATCH_ARGUMENTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/history.h"
#include "planning/calendar_date.h"
#include "methods/dnv_part_a.h"
#include "methods/methods.h"
#include "planning/field_location.h"
#include "planning/field_verification.h"
#include "planning/interaction.h"
#include "planning/repair_plan.h"
#include "planning/tolerance_plan.h"

namespace tubalis {

struct BatchOptions {
  double smys = 360.0;         // MPa, the window's starting value
  bool smys_given = false;     // --smys typed: it then applies to every defect
                               // of a tally, whatever SMYS its joints have
  std::optional<double> maop;  // MPa; without it MAOP is the design pressure
  std::optional<double> diameter;  // mm, for a tally that gives none
  std::vector<std::string> files;  // as given, in order, repeats kept
  // Methods (B31G, Modified B31G, DNV-RP-F101) beside the assessment.
  bool json = false;           // also write <name>.json
  std::optional<double> smts;  // MPa, for every defect; at least smys
  std::optional<int> explain;  // print the trail of the K-th defect (1..)
  // Integrity planning: the interaction rule, the corrosion rate, the
  // inspection date, and which of the plan's outputs to write.
  InteractionRule interaction = InteractionRule::kDnv;
  double growth_mm_per_year = 0.4;
  std::optional<CalendarDate> date;
  bool xlsx = false;  // <stem>-wyniki.xlsx beside each data file
  // Comparison with the previous run of the line: its file, the years
  // between the two runs (from --years, or from --previous-date to --date),
  // and the least rate a matched anomaly grows at.
  std::optional<std::string> previous;
  double years = 0;  // above 0 whenever previous is set
  // Every earlier run, oldest first, the newest being `previous` with
  // `years`; its date as given (none with --years). --previous may repeat:
  // with two or more each is FILE@YYYY-MM-DD and --date is needed.
  std::vector<EarlierRun> earlier;
  double min_growth_mm_per_year = 0.1;
  // The tool's sizing tolerance (--tolerance, --tolerance-mm, --certainty),
  // the target probability of exceedance (--target-poe), the spread of
  // every rate (--growth-sd), and the plan's order (--plan-order).
  ToleranceSettings tolerance;
  PlanOrder plan_order = PlanOrder::kLife;
  // The plan for the field: the method that governs, and the margin at each
  // end of a structural repair within which a defect counts as repaired.
  AssessmentBasis basis = AssessmentBasis::kLowest;
  double region_margin_m = kDefaultRegionMargin;
  // The excavation sheets (<stem>-wykopy.pdf) and which plan entries they
  // hold: governing ERF at least dig_erf, or life at most dig_years.
  bool dig_sheets = false;
  double dig_erf = 1.0;
  double dig_years = 5.0;
  // DNV-RP-F101 Part A, reported beside the three methods (--safety-class,
  // --sizing, --alpha-u, --temperature, --incidental-ratio).
  PartASettings part_a;
  // The crew's measurements read back (--field, one data file only), the
  // tolerance of a measurement whose row gives none (--field-tolerance-mm)
  // and the confidence of the verification (--verification-confidence).
  std::optional<std::string> field;
  double field_tolerance_mm = kDefaultFieldToleranceMm;
  double verification_confidence = kDefaultVerificationConfidence;
  char decimal = '.';  // decimal separator of the chart texts (not an option:
                       // BatchMain takes it from the user's locale)
};

// The command line read: either the options of a run, or the end of the
// command before any file is touched.
struct ParsedArguments {
  std::optional<BatchOptions> options;  // set when there is a run to make
  int exit_status = 0;  // without options: 0 after --help or --version,
                        // 2 for a bad argument
  std::string out;      // text for standard output: the help, the version
  std::string err;      // text for standard error: one line naming the fault
};

// A pressure or strength typed on the command line, with a point or a comma:
//   "360" -> 360, "7,5" -> 7.5, " 7.5" -> nullopt, "-1" -> nullopt,
//   "1e3" -> nullopt, "" -> nullopt
std::optional<double> ParseMpa(std::string_view text);

// Reads argv[1..argc-1] (argv[0] is not used; the messages name the command
// tubalis-batch). Options may stand before, between or after the files,
// their values after a blank or "="; "--" ends the options. A repeated
// option keeps its last value, except --previous: each adds an earlier run.
//   --smys 415 --maop=7,5 a.txt b.txt -> options {415, 7.5, {a.txt, b.txt}}
//   a.txt                             -> options {360, nullopt, {a.txt}}
//   --diameter 508 raport.csv         -> options {360, nullopt, 508, {raport.csv}}
//   --diameter 0 raport.csv -> status 2,
//                       err "tubalis-batch: niepoprawna wartość --diameter: '0'\n"
//   --version -> status 0, out "tubalis-batch 1.0.0\n"
//   --help    -> status 0, out the Polish description of every option
//   --smys abc a.txt -> status 2,
//                       err "tubalis-batch: niepoprawna wartość --smys: 'abc'\n"
//   (nothing)        -> status 2,
//                       err "tubalis-batch: nie podano pliku danych (zob. --help)\n"
//   --x a.txt        -> status 2,
//                       err "tubalis-batch: nieznana opcja '--x' (zob. --help)\n"
//   a.txt --maop     -> status 2,
//                       err "tubalis-batch: brak wartości opcji --maop\n"
//   --json --smts 460 --explain 3 a.txt -> options {json, smts 460, explain 3}
//   --smts 300 a.txt (below the SMYS 360) -> status 2, err
//     "tubalis-batch: SMTS z --smts (300 MPa) mniejsze niż SMYS (360 MPa)\n"
//   (below a defect's own SMYS from a tally: an error for that file only)
//   --explain 0 a.txt -> status 2,
//                        err "tubalis-batch: niepoprawna wartość --explain: '0'\n"
//   --json --previous old.csv --years 3 new.csv
//     -> options {json, previous old.csv, years 3, min growth 0.1, {new.csv}}
//   --previous old.csv --previous-date 2021-03-15 --date 2024-03-15 new.csv
//     -> years 1096 / 365.2425
//   --previous old.csv new.csv -> status 2 (no years), err
//     "tubalis-batch: --previous wymaga --years albo --previous-date z --date\n"
//   --years 0 (or a previous date not before --date) -> status 2
//   --basis modified_b31g --region-margin 0,3 a.csv -> basis, margin 0.3
//   --basis lowest2, --region-margin -1, --dig-erf -1, --dig-years -1
//     -> status 2
//   --previous a.csv@2007-06-01 --previous b.csv@2015-05-20
//   --date 2022-09-01 c.csv
//     -> earlier {a.csv 2007-06-01, b.csv 2015-05-20}, previous b.csv,
//        years from 2015-05-20 to 2022-09-01
//   two or more --previous with --years or --previous-date, without
//   --date, without a date, with a bad date, the same file twice, two
//   runs of one date, a run not before --date -> status 2
//   --tolerance 12,5 --certainty 90 --target-poe 1E-4 --growth-sd 0.05
//     --plan-order poe a.txt -> tolerance {12.5 %, certainty 90, target
//     1e-4, growth sd 0.05}, plan order poe
//   --tolerance 100, --tolerance 5 --tolerance-mm 1, --certainty 100,
//   --target-poe 1, --growth-sd -1, --plan-order x -> status 2
//   --safety-class medium --sizing absolute --alpha-u 1 --temperature=-10
//   --incidental-ratio 1,2 a.txt -> part_a {medium, absolute, 1.0, -10, 1.2}
//   --safety-class x, --sizing ut, --alpha-u 0.98, --temperature 201,
//   --temperature=-51, --incidental-ratio 0.99 -> status 2
//   --field pomiary.xlsx --field-tolerance-mm 0,3
//   --verification-confidence 90 a.csv -> field pomiary.xlsx, 0.3, 90
//   --field p.csv a.csv b.csv, --field-tolerance-mm -1,
//   --verification-confidence 0 (or 100) -> status 2
// A probability as typed: a point or a comma, an exponent allowed.
//   "0.001", "0,001", "1e-3", "1E-3" -> 0.001; "abc", "", "inf" -> nullopt
std::optional<double> ParseProbability(std::string_view text);

ParsedArguments ParseBatchArguments(int argc, const char* const argv[]);

}  // namespace tubalis

#endif  // TUBALIS_BATCH_ARGUMENTS_H_
