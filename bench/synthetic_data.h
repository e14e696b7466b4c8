// A data file of `count` defects for the benchmarks, spread over every depth
// band and both classes: CR LF line ends, Windows-1250 titles, D 508 mm.
#ifndef TUBALIS_BENCH_SYNTHETIC_DATA_H_
#define TUBALIS_BENCH_SYNTHETIC_DATA_H_

#include <cstdio>
#include <string>

namespace tubalis {

inline std::string SyntheticDataFile(int count) {
  std::string text =
      "TUBALIS\r\nGazoci\xB9g DN500 odcinek testowy\r\nPomiar t\xB3okiem\r\n"
      "D [mm]: 508.0\r\nnr  po\xB3o\xBF"
      "enie\r\n-\r\n-\r\n-\r\n";
  char line[128];
  for (int i = 1; i <= count; ++i) {
    const double depth = 0.3 + (i % 23) * 0.3;   // 0.3 .. 6.9 mm in wall 8
    const double length = 10.0 + (i % 37) * 17;  // 10 .. 622 mm
    std::snprintf(line, sizeof line,
                  "%4d %10.3f %c %4.1f %6.1f %5.1f %4.1f %4.1f\r\n", i,
                  i * 12.375, i % 2 ? 'z' : 'w', (i % 12) + 0.5, length,
                  20.0 + i % 50, depth, 8.0 + (i % 3) * 0.5);
    text += line;
  }
  return text;
}

}  // namespace tubalis

#endif  // TUBALIS_BENCH_SYNTHETIC_DATA_H_
