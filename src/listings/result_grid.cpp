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
  const FixedOptions tenths{.precision = 4, .digits = 1, .decimal = dec};
  const FixedOptions whole{.precision = 4, .digits = 0, .decimal = dec};
  return {
      Aligned(std::to_string(defect.Nr), 6),
      Aligned(FormatNumber(defect.Position, {.precision = 15,
                                             .digits = 2,
                                             .separators = separators}),
              25),
      "  " + defect.Side,
      Aligned(FormatFixed(defect.Clock, tenths), 9),
      Aligned(FormatFixed(defect.Length, whole), 14),
      Aligned(FormatFixed(defect.Width, whole), 17),
      Aligned(FormatFixed(defect.Depth, tenths), 15),
      Aligned(FormatFixed(defect.Wall, tenths), 15),
      Aligned(FormatFixed(defect.SafePressure, tenths), 13),
      ShowsReduction(defect.Reduction)
          ? FormatFixed(defect.Reduction,
                        {.precision = 5, .digits = 3, .decimal = dec})
          : std::string(kNoReductionText),
  };
}

}  // namespace tubalis
