// The batch command: what the window's Open and "Obliczenia" do, for each of
// several data files, without the screen.
#ifndef TUBALIS_BATCH_BATCH_H_
#define TUBALIS_BATCH_BATCH_H_

#include <ostream>

#include "batch/arguments.h"

namespace tubalis {

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC,
// LANG), read without changing the process's locale, which stays "C" so
// that no library turns its numbers to commas:
//   pl_PL.UTF-8 -> ',', C or en_US.UTF-8 -> '.',
//   a locale that is not installed -> '.',
//   a separator that is not one ASCII byte -> '.'
char UserDecimalSeparator();

// Processes every file in turn, printing one summary line per file to `out`
// and one line per failure to `err`. Returns 0 when every file succeeded,
// 1 otherwise.
int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);

// The whole command: reads the arguments, takes the chart texts' separator
// from UserDecimalSeparator and runs; returns the exit status (0, 1, or 2
// for a bad argument, when nothing is read or written).
int BatchMain(int argc, const char* const argv[], std::ostream& out,
              std::ostream& err);

}  // namespace tubalis

#endif  // TUBALIS_BATCH_BATCH_H_
