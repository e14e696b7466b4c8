// The reduction column of both listings and of the results table: a ratio
// of at most 0.999 is shown as a number, a larger one (in practice 1.0, no
// reduction) as two blanks and a hyphen.
#ifndef TUBALIS_LISTINGS_REDUCTION_TEXT_H_
#define TUBALIS_LISTINGS_REDUCTION_TEXT_H_

#include <string_view>

namespace tubalis {

inline constexpr std::string_view kNoReductionText = "  -";

// ShowsReduction(0.999) -> true, ShowsReduction(1.0) -> false. The test is
// made on doubles against the double 0.999.
inline bool ShowsReduction(double reduction) {
  constexpr double kLargestShown = 0.999;
  return reduction <= kLargestShown;
}

}  // namespace tubalis

#endif  // TUBALIS_LISTINGS_REDUCTION_TEXT_H_
