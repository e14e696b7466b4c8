// A synthetic run written as the files the program reads, so that the
// comparison can be tested from the files through the job: a vendor's CSV
// tally (rows in the run's row order, the header being row 1) and a text
// data file (no welds, the defects numbered 1, 2, ... in odometer order).
#ifndef TUBALIS_TESTS_SUPPORT_RUN_FILES_H_
#define TUBALIS_TESTS_SUPPORT_RUN_FILES_H_

#include <string>

#include "compare/run.h"

namespace tubalis {

// The run's welds ("Girth Weld", each starting its joint) and anomalies
// ("Metal Loss", or "Cluster" for a vendor cluster) by their rows, which
// must be 2, 3, ... without a gap. Depths in mm, clocks as h:mm:ss, every
// number with 17 significant digits so that the job reads the run's own
// doubles (clocks to the second).
std::string TallyCsvText(const InspectionRun& run, double diameter_mm);

// The run's anomalies (vendor clusters left out) in odometer order as a
// text data file of pipe diameter `diameter_mm`.
std::string DataFileText(const InspectionRun& run, double diameter_mm);

// Writes `text` to `path`, replacing the file.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace tubalis

#endif  // TUBALIS_TESTS_SUPPORT_RUN_FILES_H_
