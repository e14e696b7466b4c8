#include "listings/result_grid.h"

#include <algorithm>
#include <string_view>

#include "common/codepage.h"
#include "listings/reduction_text.h"

namespace tubalis {
namespace {

// The table's proportional font is lined up by eye: each character of a
// number takes about two blanks, so a column of width k gets k - 2n blanks
// before a text of n characters (never fewer than none).
std::string Aligned(std::string text, int k) {
  const int blanks = std::max(0, k - 2 * static_cast<int>(text.size()));
  return std::string(static_cast<size_t>(blanks), ' ') + text;
}

}  // namespace

std::array<std::string, kResultGridColumns> ResultGridHeader() {
  static const std::array<std::string, kResultGridColumns> header = {
      Utf8ToCp1250("  nr"),         Utf8ToCp1250("    połoz. [m]"),
      Utf8ToCp1250(" z/w"),         Utf8ToCp1250("godz."),
      Utf8ToCp1250("dług. [mm]"),   Utf8ToCp1250("szerok. [mm]"),
      Utf8ToCp1250("głebok. [mm]"), Utf8ToCp1250("ścianka [mm]"),
      Utf8ToCp1250("p bez. [MPa]"), Utf8ToCp1250("redukcja"),
  };
  return header;
}

std::array<std::string, kResultGridColumns> ResultGridRow(
    const TDefect& defect, Separators separators) {
  const char dec = separators.decimal;
  return {
      Aligned(std::to_string(defect.Nr), 6),
      Aligned(FormatNumber(defect.Position, 15, 2, separators), 25),
      "  " + defect.Side,
      Aligned(FormatFixed(defect.Clock, 4, 1, dec), 9),
      Aligned(FormatFixed(defect.Length, 4, 0, dec), 14),
      Aligned(FormatFixed(defect.Width, 4, 0, dec), 17),
      Aligned(FormatFixed(defect.Depth, 4, 1, dec), 15),
      Aligned(FormatFixed(defect.Wall, 4, 1, dec), 15),
      Aligned(FormatFixed(defect.SafePressure, 4, 1, dec), 13),
      ShowsReduction(defect.Reduction)
          ? FormatFixed(defect.Reduction, 5, 3, dec)
          : std::string(kNoReductionText),
  };
}

}  // namespace tubalis
