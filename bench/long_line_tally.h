// A vendor's tally of a long line for the benchmarks, drawn as the tallies
// the program reads look (examples/raport.csv, tests/data/tally/*.csv):
// joints of 12 to 18 m, each opened by a "Girth Weld" row with its wall,
// SMYS and MAOP; most joints clean, the others with one to three "Metal
// Loss" rows, and now and then a corroded patch of 10 to 40 anomalies
// close together, some under a vendor "Metal Loss Cluster" row; every few
// kilometres a marker ("Above Ground Marker", "Valve") and a repair region
// ("Start Composite Wrap" .. "End Composite Wrap", "Sleeve Start" ..
// "Sleeve End"). On average about two anomalies a joint.
//
// The line is drawn once from one std::mt19937_64 seeded with `seed` (the
// draws made by hand from its bits, so a seed gives the same file with any
// standard library). An earlier run of the same line (`years_before` > 0)
// reads it with a shorter odometer (0.2 per mille a year, plus an offset),
// each anomaly shallower by its own growth rate, and a few anomalies it did
// not report yet.
#ifndef TUBALIS_BENCH_LONG_LINE_TALLY_H_
#define TUBALIS_BENCH_LONG_LINE_TALLY_H_

#include <cstdint>
#include <string>

namespace tubalis {

struct LongLineOptions {
  int anomalies = 100'000;  // metal-loss rows of the line, vendor clusters
                            // not counted
  std::uint64_t seed = 25;
  double years_before = 0;  // 0: the current run
};

// The tally as CSV text (comma-separated, point decimals, CR LF lines).
std::string LongLineTally(const LongLineOptions& options);

// A fresh folder under the system's temporary folder, with the tallies the
// long-line benchmarks read, written once per process and removed at exit:
//   linia10k.csv, linia100k.csv: 10,000 and 100,000 anomalies;
//   dzien.csv with dzien2011.csv and dzien2019.csv: the real day's 2,600
//   anomalies and two earlier runs of it, 15 and 7 years before 2026.
const std::string& LongLineFolder();

}  // namespace tubalis

#endif  // TUBALIS_BENCH_LONG_LINE_TALLY_H_
