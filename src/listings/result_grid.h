// Texts of the on-screen results table, free of any window toolkit: the
// window copies them into its cells. Windows-1250 bytes.
#ifndef TUBALIS_LISTINGS_RESULT_GRID_H_
#define TUBALIS_LISTINGS_RESULT_GRID_H_

#include <array>
#include <string>

#include "common/number_forms.h"
#include "job/job.h"

namespace tubalis {

constexpr int kResultGridColumns = 10;

// Row 0 of the results table, Windows-1250 bytes:
//   "  nr", "    połoz. [m]", " z/w", "godz.", "dług. [mm]", "szerok. [mm]",
//   "głebok. [mm]", "ścianka [mm]", "p bez. [MPa]", "redukcja"
std::array<std::string, kResultGridColumns> ResultGridHeader();

// Row texts of one defect with the locale's separators. Numbers get blanks
// in front by the length n of their text: max(0, k - 2n) with k = 6 (Nr),
// 25 (Position), 9 (Clock), 14 (Length), 17 (Width), 15 (Depth, Wall),
// 13 (SafePressure). With {',', '\xA0'}:
//   Nr 7 -> "    7"; Nr 1000 -> "1000"
//   Position 1234.5 -> 9 blanks + "1\xA0" "234,50"
//   Side " z" -> "   z"
//   Clock 3.5 -> "   3,5"; Length 150 -> 8 blanks + "150";
//   Length 10000 -> 8 blanks + "1E4"; Length 12345 -> "1,235E4"
//   SafePressure 6.99 -> 7 blanks + "7,0"
//   Reduction 0.998 -> "0,998"; Reduction 1.0 -> "  -"
std::array<std::string, kResultGridColumns> ResultGridRow(
    const TDefect& defect, Separators separators);

}  // namespace tubalis

#endif  // TUBALIS_LISTINGS_RESULT_GRID_H_
