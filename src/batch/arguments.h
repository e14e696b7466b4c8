// The command line of tubalis-batch: the options of a run and the one place
// that reads them. A new option is a member of BatchOptions and a few lines
// in ParseBatchArguments; its help text goes into the manual page as well.
#ifndef TUBALIS_BATCH_ARGUMENTS_H_
#define TUBALIS_BATCH_ARGUMENTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "planning/calendar_date.h"
#include "planning/interaction.h"

namespace tubalis {

struct BatchOptions {
  double smys = 360.0;         // MPa, the window's starting value
  std::optional<double> maop;  // MPa; without it MAOP is the design pressure
  std::vector<std::string> files;  // as given, in order, repeats kept
  // Integrity planning: the interaction rule, the corrosion rate, the
  // inspection date, and which of the plan's outputs to write.
  InteractionRule interaction = InteractionRule::kDnv;
  double growth_mm_per_year = 0.4;
  std::optional<CalendarDate> date;
  bool xlsx = false;  // <stem>-wyniki.xlsx beside each data file
  bool json = false;  // <name>.json beside each data file, with the plan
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
// option keeps its last value.
//   --smys 415 --maop=7,5 a.txt b.txt -> options {415, 7.5, {a.txt, b.txt}}
//   a.txt                             -> options {360, nullopt, {a.txt}}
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
ParsedArguments ParseBatchArguments(int argc, const char* const argv[]);

}  // namespace tubalis

#endif  // TUBALIS_BATCH_ARGUMENTS_H_
