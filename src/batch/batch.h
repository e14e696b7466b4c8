// The batch command: what the window's Open and "Obliczenia" do, for each of
// several data files, without the screen.
#ifndef TUBALIS_BATCH_BATCH_H_
#define TUBALIS_BATCH_BATCH_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tubalis {

struct BatchOptions {
  double smys = 360.0;         // MPa, the window's starting value
  std::optional<double> maop;  // MPa; without it MAOP is the design pressure
  std::vector<std::string> files;
  char decimal = '.';          // decimal separator of the chart texts
};

// A pressure or strength typed on the command line, with a point or a comma:
//   "360" -> 360, "7,5" -> 7.5, " 7.5" -> nullopt, "-1" -> nullopt,
//   "1e3" -> nullopt, "" -> nullopt
std::optional<double> ParseMpa(std::string_view text);

// Processes every file in turn, printing one summary line per file to `out`
// and one line per failure to `err`. Returns 0 when every file succeeded,
// 1 otherwise.
int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tubalis

#endif  // TUBALIS_BATCH_BATCH_H_
