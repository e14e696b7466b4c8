/*
 * Renders the sizing-tolerance part of a defect's calculation trail from values already computed
 * in TrailTolerance, formatting them and deriving only the displayed PoE argument. The section
 * first gives the tolerance, z, sd and the depth with tolerance. It then gives each method's
 * result at that depth and the governing method there. Last come the PoE per method that applies
 * today, the PoE formula over time, and the years to the target PoE.
 */
#include "methods/tolerance_trail.h"

#include <string_view>

#include "methods/names.h"
#include "methods/trail_numbers.h"

namespace tubalis {

std::string ExplainTolerance(const TrailTolerance& t, char decimal) {
  const TrailNumbers n(decimal);
  std::string out = "\nTolerancja głębokości (narzędzie inspekcyjne)\n";
  // Each body line is indented two spaces under its unindented section heading, like the rest of
  // the trail.
  const auto line = [&out](const std::string& text) {
    out += "  " + text + "\n";
  };
  line("tolerancja = " + n.General(t.tolerance_mm) + " mm (" + t.source +
       "), pewność " + n.General(t.certainty_percent) + " %");
  line("z = Φ⁻¹(" + n.General(0.5) + " + " + n.General(t.certainty_percent) +
       " / 200) = " + n.Fixed(t.z, 4));
  line("sd = tolerancja / z = " + n.General(t.tolerance_mm) + " / " +
       n.Fixed(t.z, 4) + " = " + n.Fixed(t.sd_mm, 4) + " mm");
  // A depth with tolerance taken from the tally is shown as reported, not as the sum d +
  // tolerance.
  if (t.depth_with_tolerance_from_tally) {
    line("d z tolerancją = " + n.General(t.depth_with_tolerance_mm) +
         " mm (z raportu)");
  } else {
    line("d z tolerancją = d + tolerancja = " + n.General(t.depth_mm) + " + " +
         n.General(t.tolerance_mm) + " = " +
         n.Fixed(t.depth_with_tolerance_mm, 4) + " mm");
  }
  for (const Method method : kMethods) {
    const MethodResult& r = t.at_tolerance[method];
    std::string text = std::string(MethodTitle(method)) + " przy tolerancji: ";
    // A method whose formula cannot take the input has no Pf or Ps, so only its note, the reason,
    // is printed.
    if (r.failure_pressure && r.safe_pressure) {
      text += "Pf = " + n.Fixed(*r.failure_pressure, 3) + " MPa, Ps = " +
              n.Fixed(*r.safe_pressure, 3) + " MPa";
      if (r.erf) text += ", ERF = " + n.Fixed(*r.erf, 3);
      if (!r.note.empty()) text += "; " + r.note;
    } else {
      text += r.note;
    }
    line(text);
  }
  line(t.at_tolerance.governing
           ? "metoda rozstrzygająca przy tolerancji: " +
                 std::string(MethodTitle(*t.at_tolerance.governing))
           : std::string("żadna metoda nie ma zastosowania przy tolerancji"));

  out += "\nPrawdopodobieństwo przekroczenia głębokości dopuszczalnej (PoE; "
         "nie jest to prawdopodobieństwo pęknięcia)\n";
  line("PoE = 1 − Φ((d_dop − d) / sd) = ½ · erfc((d_dop − d) / (sd · √2))");
  bool any = false;
  for (const Method method : kMethods) {
    const int i = MethodIndex(method);
    // Only methods with both an allowable depth and a PoE are listed; `any` records whether one
    // was, for the fallback line and the wording of the years line.
    if (!t.poe[i] || !t.allowable_mm[i]) continue;
    any = true;
    // With sd 0 the division has no meaning, so the 0.0 is never shown: the Φ(argument) step below
    // is added only for a positive sd.
    const double argument =
        t.sd_mm > 0 ? (*t.allowable_mm[i] - t.depth_mm) / t.sd_mm : 0.0;
    std::string text = std::string(MethodTitle(method)) + ": PoE = 1 − Φ((" +
                       n.Fixed(*t.allowable_mm[i], 4) + " − " +
                       n.General(t.depth_mm) + ") / " + n.Fixed(t.sd_mm, 4) +
                       ")";
    if (t.sd_mm > 0) text += " = 1 − Φ(" + n.Fixed(argument, 4) + ")";
    text += " = " + n.Probability(*t.poe[i]);
    line(text);
  }
  if (!any) line("żadna metoda nie ma dziś zastosowania: PoE nie jest liczone");
  line("PoE(T) = 1 − Φ((d_dop − d − r · T) / √(sd² + (s_r · T)²)), r = " +
       n.General(t.rate_mm_per_year) + " mm/rok, s_r = " +
       n.Fixed(t.rate_sd_mm_per_year, 4) + " mm/rok");
  std::string years = "lata do PoE = " + n.Probability(t.target_poe) + ": ";
  // Absent years means the target PoE is not reached within the horizon; a 0 reads as "already
  // reached" only when some method gave a PoE today.
  if (!t.years_to_target_poe) {
    years += "nie w ciągu " + n.General(t.horizon_years) + " lat";
  } else if (*t.years_to_target_poe == 0) {
    years += any ? "0 (już osiągnięte)" : "0";
  } else {
    years += n.Fixed(*t.years_to_target_poe, 2);
  }
  line(years);
  return out;
}

}  // namespace tubalis
