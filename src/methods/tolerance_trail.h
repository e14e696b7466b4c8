// The sizing tolerance's part of a defect's calculation trail: the depth
// error's sd, the depth with tolerance and each method there, and the
// probability of exceedance with its numbers put in.
#ifndef TUBALIS_METHODS_TOLERANCE_TRAIL_H_
#define TUBALIS_METHODS_TOLERANCE_TRAIL_H_

#include <array>
#include <optional>
#include <string>

#include "methods/methods.h"

namespace tubalis {

struct TrailTolerance {
  double tolerance_mm = 0;
  std::string source;  // "z raportu", "podana", "domyślna (10 % ...)" UTF-8
  double certainty_percent = 80;
  double z = 0;
  double sd_mm = 0;
  double depth_mm = 0;  // reported
  double depth_with_tolerance_mm = 0;
  bool depth_with_tolerance_from_tally = false;
  MethodSet at_tolerance;
  // Per method (kMethods order), for those that apply today: the allowable
  // depth at MAOP and the PoE against it.
  std::array<std::optional<double>, 3> allowable_mm;
  std::array<std::optional<double>, 3> poe;
  double rate_mm_per_year = 0;
  double rate_sd_mm_per_year = 0;
  double target_poe = 0;
  std::optional<double> years_to_target_poe;
  double horizon_years = 100;
};

// The lines, UTF-8, numbers with `decimal`:
//   "Tolerancja głębokości"
//   "  tolerancja = 0,8 mm (z raportu), pewność 80 %"
//   "  z = Φ⁻¹(0,5 + 80 / 200) = 1,2816"
//   "  sd = tolerancja / z = 0,8 / 1,2816 = 0,6242 mm"
//   "  d + tolerancja = 1,6 + 0,8 = 2,4 mm"
//   one line per method at that depth (Pf, Ps, ERF or its note), the
//   governing method there; then the PoE's formula, per method its numbers,
//   the formula over time with r and s_r, and the years to the target.
std::string ExplainTolerance(const TrailTolerance& tolerance, char decimal);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_TOLERANCE_TRAIL_H_
