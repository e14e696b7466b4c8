// The tolerance's part of the calculation trail: every number an engineer
// needs to check the PoE by hand.
#include "methods/tolerance_trail.h"

#include <gtest/gtest.h>

#include <string>

#include "methods/exceedance.h"

namespace tubalis {
namespace {

TEST(ToleranceTrail, ShowsSdDepthWithToleranceAndThePoeWithItsNumbers) {
  TrailTolerance t;
  t.tolerance_mm = 0.8;
  t.source = "z raportu";
  t.certainty_percent = 80;
  t.z = CertaintyZ(80);
  t.sd_mm = 0.8 / t.z;
  t.depth_mm = 1.6;
  t.depth_with_tolerance_mm = 2.4;
  MethodInput input{508, 8, 2.4, 100, 360, 460, 7};
  t.at_tolerance = AssessAllMethods(input);
  t.allowable_mm[1] = 1.6 + t.z * t.sd_mm;  // one z above: PoE 0.1
  t.poe[1] = ProbabilityOfExceedance(1.6, t.sd_mm, *t.allowable_mm[1]);
  t.rate_mm_per_year = 0.4;
  t.target_poe = 1e-3;
  t.years_to_target_poe = 2.5;
  const std::string trail = ExplainTolerance(t, ',');
  for (const char* text :
       {"tolerancja = 0,8 mm (z raportu), pewność 80 %",
        "z = Φ⁻¹(0,5 + 80 / 200) = 1,2816",
        "sd = tolerancja / z = 0,8 / 1,2816 = 0,6242 mm",
        "d z tolerancją = d + tolerancja = 1,6 + 0,8 = 2,4000 mm",
        "zmodyfikowana B31G przy tolerancji: Pf = ",
        "nie jest to prawdopodobieństwo pęknięcia",
        "PoE = 1 − Φ((d_dop − d) / sd)",
        "zmodyfikowana B31G: PoE = 1 − Φ((2,4000 − 1,6) / 0,6242) = 1 − "
        "Φ(1,2816) = ",
        "PoE(T) = 1 − Φ((d_dop − d − r · T) / √(sd² + (s_r · T)²)), r = 0,4 "
        "mm/rok, s_r = 0,0000 mm/rok",
        "lata do PoE = 1,0·10⁻³: 2,50"}) {
    EXPECT_NE(trail.find(text), std::string::npos) << text << "\n" << trail;
  }
  // Methods that do not apply today have no PoE line.
  EXPECT_EQ(trail.find("  B31G: PoE"), std::string::npos) << trail;
  t.years_to_target_poe.reset();
  EXPECT_NE(ExplainTolerance(t, '.').find("nie w ciągu 100 lat"),
            std::string::npos);
}

}  // namespace
}  // namespace tubalis
