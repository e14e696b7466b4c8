/*
 * Checks the Part A assessment of a defect whose depth has a standard deviation. It covers the
 * separate factors (gamma_d, epsilon_d, gamma_m, temperature derating, StD[d/t]), then
 * ComputePartATerms, which combines them into a capacity. AssessPartA then turns that capacity
 * into a safe pressure Ps, an ERF and allowable depth and length, or a note saying why Part A does
 * not apply. Input builds every pipe with SMYS 360, and the Appendix helpers rebuild the worked
 * examples. The last tests cover CheckPartASettings and the key parsers, which throw InputError
 * with a Polish message.
 */
#include "methods/dnv_part_a.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "common/error.h"
#include "methods/exceedance.h"
#include "methods/methods.h"

namespace tubalis {
namespace {

double Next(double x) {
  // The next representable double upward, used to step just past an edge value.
  return std::nextafter(x, std::numeric_limits<double>::infinity());
}

std::string Rounded(double x, int decimals) {
  char text[64];
  // Tests compare these printed roundings rather than exact doubles, so a result counts as
  // matching when it agrees to the stated number of decimals.
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

MethodInput Input(double diameter, double wall, double depth, double length,
                  std::optional<double> smts, double maop) {
  MethodInput input;
  input.diameter = diameter;
  input.wall = wall;
  input.depth = depth;
  input.length = length;
  input.smys = 360;
  // smts is optional so that a case can leave SMTS unknown with std::nullopt.
  input.smts = smts;
  input.maop = maop;
  return input;
}

// --- The practice's worked examples (Appendix A) ----------------------------

// D 812.8, t 19.1, SMTS 530.9 MPa, L 200 mm, 75 degC, alpha_U 0.96.
MethodInput AppendixPipe(double depth) {
  return Input(812.8, 19.1, depth, 200, 530.9, 10);
}

// Medium class, alpha_u 0.96 and 75 °C, with the depth sizing as the only choice left to each
// example.
PartASettings AppendixSettings(DepthSizing sizing) {
  PartASettings settings;
  settings.safety_class = SafetyClass::kMedium;
  settings.sizing = sizing;
  settings.alpha_u = 0.96;
  settings.temperature_c = 75.0;
  return settings;
}

TEST(AppendixExample1, CapacityIs17Point08MpaAtStdPointZeroEight) {
  const double wall = 19.1;
  const PartASettings settings = AppendixSettings(DepthSizing::kRelative);
  const auto terms =
      ComputePartATerms(AppendixPipe(0.25 * wall), 0.08 * wall, settings);
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->gamma_m, 0.85);
  EXPECT_EQ(terms->temperature_derating, 15.0);
  EXPECT_NEAR(terms->gamma_d, 1.279, 5e-4);
  EXPECT_NEAR(terms->epsilon_d, 1.003, 5e-4);
  ASSERT_TRUE(terms->capacity);
  EXPECT_NEAR(*terms->capacity, 17.08, 17.08 * 0.0005);
}

TEST(AppendixExample1, CapacityIs17Point172MpaAtTenPerCentOfTheWallAt80) {
  const double wall = 19.1;
  // With relative sizing StD[d/t] is sd / wall, and the sd that DepthSd gives for these arguments
  // makes it 0.078030.
  const double sd = DepthSd(0.1 * wall, 80);
  const auto terms = ComputePartATerms(
      AppendixPipe(0.25 * wall), sd,
      AppendixSettings(DepthSizing::kRelative));
  ASSERT_TRUE(terms);
  EXPECT_EQ(Rounded(terms->std_dt, 6), "0.078030");
  ASSERT_TRUE(terms->capacity);
  EXPECT_EQ(Rounded(*terms->capacity, 3), "17.172");
}

TEST(AppendixExample2, AbsoluteSizingOfOneMillimetreAt80Gives185Point4Bar) {
  const double sd = DepthSd(1.0, 80);
  PartASettings settings = AppendixSettings(DepthSizing::kAbsolute);
  const auto terms = ComputePartATerms(AppendixPipe(4.8), sd, settings);
  ASSERT_TRUE(terms);
  EXPECT_EQ(Rounded(terms->std_dt, 4), "0.0578");
  EXPECT_EQ(terms->gamma_m, 0.88);
  ASSERT_TRUE(terms->capacity);
  // The capacity is in MPa, so × 10 gives bar. Absolute sizing multiplies StD by √2 and uses
  // gamma_m 0.88 rather than 0.85.
  EXPECT_NEAR(*terms->capacity * 10, 185.4, 185.4 * 0.001);

  // With no temperature the derating is 0, and the capacity rises from 185.4 to 190.8 bar.
  settings.temperature_c.reset();  // not above 50 degC
  const auto cool = ComputePartATerms(AppendixPipe(4.8), sd, settings);
  ASSERT_TRUE(cool && cool->capacity);
  EXPECT_EQ(cool->temperature_derating, 0.0);
  EXPECT_NEAR(*cool->capacity * 10, 190.8, 190.8 * 0.001);
}

// --- The factors -------------------------------------------------------------

TEST(PartAFactors, GammaDAtTheTablesColumns) {
  struct Row {
    SafetyClass safety_class;
    const char* at_004;
    const char* at_008;
    const char* at_016;
  };
  // The expected gamma_d at StD 0.04, 0.08 and 0.16 for each class, to three decimals.
  const Row rows[] = {
      {SafetyClass::kLow, "1.160", "1.200", "1.200"},
      {SafetyClass::kMedium, "1.162", "1.279", "1.380"},
      {SafetyClass::kHigh, "1.165", "1.318", "1.583"},
      {SafetyClass::kVeryHigh, "1.191", "1.435", "1.844"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(SafetyClassKey(row.safety_class)));
    EXPECT_EQ(Rounded(PartAGammaD(row.safety_class, 0.04), 3), row.at_004);
    EXPECT_EQ(Rounded(PartAGammaD(row.safety_class, 0.08), 3), row.at_008);
    EXPECT_EQ(Rounded(PartAGammaD(row.safety_class, 0.16), 3), row.at_016);
  }
}

TEST(PartAFactors, StepsWhereThePolynomialsChange) {
  // Very high: 1.120 just below 0.03, 1.1255 at it.
  EXPECT_EQ(Rounded(PartAGammaD(SafetyClass::kVeryHigh,
                                std::nextafter(0.03, 0.0)),
                    4),
            "1.1200");
  // Very high class jumps from 1.1200 just below 0.03 to 1.1255 at it, so the pieces do not meet
  // there; at StD 0 the medium class gives exactly 1.
  EXPECT_EQ(Rounded(PartAGammaD(SafetyClass::kVeryHigh, 0.03), 4), "1.1255");
  // Low: the three pieces meet at 0.04 (1.16) and 0.08 (1.2).
  EXPECT_EQ(Rounded(PartAGammaD(SafetyClass::kLow, 0.1), 3), "1.200");
  EXPECT_EQ(PartAGammaD(SafetyClass::kMedium, 0.0), 1.0);
}

TEST(PartAFactors, EpsilonDIsZeroUpToPointZeroFour) {
  EXPECT_EQ(PartAEpsilonD(0.0), 0.0);
  EXPECT_EQ(PartAEpsilonD(0.04), 0.0);
  // Zero up to and including 0.04, and positive from the very next double.
  EXPECT_GT(PartAEpsilonD(Next(0.04)), 0.0);
  EXPECT_EQ(Rounded(PartAEpsilonD(0.08), 3), "1.003");
  EXPECT_EQ(Rounded(PartAEpsilonD(0.16), 3), "2.002");
}

TEST(PartAFactors, GammaMByClassAndSizing) {
  struct Row {
    SafetyClass safety_class;
    double relative;
    double absolute;
  };
  // In each class, absolute sizing has a larger gamma_m than relative sizing.
  const Row rows[] = {{SafetyClass::kLow, 0.90, 0.94},
                      {SafetyClass::kMedium, 0.85, 0.88},
                      {SafetyClass::kHigh, 0.80, 0.82},
                      {SafetyClass::kVeryHigh, 0.76, 0.77}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(SafetyClassKey(row.safety_class)));
    EXPECT_EQ(PartAGammaM(row.safety_class, DepthSizing::kRelative),
              row.relative);
    EXPECT_EQ(PartAGammaM(row.safety_class, DepthSizing::kAbsolute),
              row.absolute);
  }
}

TEST(PartAFactors, TemperatureDeratingByBand) {
  // No temperature, and any temperature up to 50 °C, give no derating; above that the value grows
  // by band, reaching 70 at 200 °C.
  EXPECT_EQ(PartATemperatureDerating(std::nullopt), 0.0);
  EXPECT_EQ(PartATemperatureDerating(-50.0), 0.0);
  EXPECT_EQ(PartATemperatureDerating(50.0), 0.0);
  EXPECT_EQ(PartATemperatureDerating(75.0), 15.0);
  EXPECT_EQ(PartATemperatureDerating(100.0), 30.0);
  EXPECT_EQ(PartATemperatureDerating(150.0), 50.0);
  EXPECT_EQ(PartATemperatureDerating(200.0), 70.0);
}

TEST(PartAFactors, AbsoluteSizingDoublesTheVariance) {
  // Absolute sizing doubles the variance, so the ratio is √2 × sd / wall rather than sd / wall.
  EXPECT_EQ(PartAStdDepthRatio(DepthSizing::kRelative, 1.0, 10.0), 0.1);
  EXPECT_EQ(PartAStdDepthRatio(DepthSizing::kAbsolute, 1.0, 10.0),
            std::sqrt(2.0) * 1.0 / 10.0);
}

// --- Where Part A does not apply ----------------------------------------------

TEST(PartANotApplicable, EachCaseWithItsReason) {
  struct Row {
    const char* name;
    MethodInput input;
    double sd;
    const char* note;
    // numbers tells whether Ps and ERF are still given although Part A does not apply; only the
    // d/t > 0.85 case keeps them.
    bool numbers;  // Ps and ERF given
  };
  // With PartASettings{} the class and sizing are the defaults, and each row trips exactly one
  // refusal, including a negative sd and an unknown SMTS.
  const Row rows[] = {
      // StD[d/t] 0.161: beyond the tables.
      {"StdBeyondTables", Input(508, 10, 3, 100, 460, 7), 1.61,
       "nie stosuje się: StD[d/t] > 0,16", false},
      // d/t 0.851, sizing exact: a capacity, but deeper than Part A goes.
      {"DeeperThanPoint85", Input(508, 10, 8.51, 100, 460, 7), 0.0,
       "nie stosuje się: d/t > 0,85", true},
      // High class at StD 0.15: gamma_d 1.553, (d/t)* 0.793.
      {"NoCapacityLeft", Input(508, 10, 5, 100, 460, 7), 1.5,
       "nie stosuje się: γd·(d/t)* ≥ 1", false},
      {"SmtsUnknown", Input(508, 10, 3, 100, std::nullopt, 7), 0.5,
       "nie obliczono: nieznane SMTS", false},
      {"NegativeSd", Input(508, 10, 3, 100, 460, 7), -0.5,
       "nie obliczono: odchylenie standardowe głębokości nie jest liczbą "
       "nieujemną",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PartAResult part_a = AssessPartA(row.input, row.sd, PartASettings{});
    EXPECT_FALSE(part_a.result.applicable);
    EXPECT_EQ(part_a.result.note, row.note);
    // No row ever gives a failure pressure, whichever reason applies.
    EXPECT_FALSE(part_a.result.failure_pressure);
    EXPECT_EQ(part_a.result.safe_pressure.has_value(), row.numbers);
    EXPECT_EQ(part_a.result.erf.has_value(), row.numbers);
  }
}

TEST(PartANotApplicable, NoCapacityKeepsTheFactorsAndRaisesTheFlag) {
  const PartAResult part_a =
      AssessPartA(Input(508, 10, 5, 100, 460, 7), 1.5, PartASettings{});
  ASSERT_TRUE(part_a.terms);
  // The terms survive even when the capacity is missing, so a caller can still read gamma_d and
  // (d/t)*, and the ERF flag is raised.
  EXPECT_GE(part_a.terms->gamma_d * part_a.terms->depth_ratio_star, 1.0);
  EXPECT_FALSE(part_a.terms->capacity);
  EXPECT_TRUE(PartAErfReachesOne(part_a));
}

TEST(PartANotApplicable, MaopNotPositiveKeepsThePressureOnly) {
  const PartAResult part_a =
      AssessPartA(Input(508, 10, 3, 100, 460, 0), 0.5, PartASettings{});
  EXPECT_TRUE(part_a.result.safe_pressure);
  EXPECT_FALSE(part_a.result.erf);
  EXPECT_EQ(part_a.result.note, "brak ERF: MAOP nie jest dodatnie");
}

// --- Ps, ERF and the allowables ------------------------------------------------

TEST(PartAResult, SafePressureIsTheCapacityOverTheIncidentalRatio) {
  const MethodInput input = Input(508, 8, 3, 150, 460, 7);
  PartASettings settings;
  settings.incidental_ratio = 1.25;
  const PartAResult part_a = AssessPartA(input, 0.5, settings);
  ASSERT_TRUE(part_a.terms && part_a.terms->capacity);
  ASSERT_TRUE(part_a.result.safe_pressure);
  // Ps is the capacity divided by the incidental ratio, here 1.25, and ERF is MAOP / Ps, so a
  // defect passes when ERF ≤ 1.
  EXPECT_EQ(*part_a.result.safe_pressure, *part_a.terms->capacity / 1.25);
  EXPECT_EQ(*part_a.result.erf, 7 / *part_a.result.safe_pressure);
  EXPECT_TRUE(part_a.result.applicable);
  EXPECT_EQ(part_a.result.note, "");
}

// Ps at the allowable depth (length) reaches MAOP; at the next double
// Part A either no longer applies or Ps falls below MAOP.
TEST(PartAAllowables, ErfIsOneAtTheEdgeAndTheNextDoubleFails) {
  struct Row {
    const char* name;
    MethodInput input;
    double sd;
    SafetyClass safety_class;
    DepthSizing sizing;
  };
  const Row rows[] = {
      {"HighRelative", Input(508, 8, 3, 150, 460, 7), 0.5, SafetyClass::kHigh,
       DepthSizing::kRelative},
      {"LowAbsolute", Input(508, 8, 4, 300, 460, 6), 0.3, SafetyClass::kLow,
       DepthSizing::kAbsolute},
      {"VeryHighExact", Input(812.8, 19.1, 6, 200, 530.9, 14), 0.0,
       SafetyClass::kVeryHigh, DepthSizing::kRelative},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PartASettings settings;
    settings.safety_class = row.safety_class;
    settings.sizing = row.sizing;
    const PartAResult part_a = AssessPartA(row.input, row.sd, settings);
    ASSERT_TRUE(part_a.result.applicable);
    // A probe passes only if Part A applies and Ps ≥ MAOP, which is ERF ≤ 1.
    auto passes = [&](MethodInput at) {
      const PartAResult r = AssessPartA(at, row.sd, settings, false);
      return r.result.applicable && *r.result.safe_pressure >= at.maop;
    };
    ASSERT_TRUE(part_a.result.allowable_depth);
    MethodInput at = row.input;
    at.depth = *part_a.result.allowable_depth;
    EXPECT_TRUE(passes(at));
    // One double past the allowable depth must fail, so the allowable is the largest passing depth
    // down to the last bit; the same holds for length.
    at.depth = Next(at.depth);
    EXPECT_FALSE(passes(at));
    ASSERT_TRUE(part_a.result.allowable_length);
    at = row.input;
    at.length = *part_a.result.allowable_length;
    EXPECT_TRUE(passes(at));
    at.length = Next(at.length);
    EXPECT_FALSE(passes(at));
  }
}

TEST(PartAAllowables, ShallowDefectIsUnlimitedInLength) {
  const PartAResult part_a =
      AssessPartA(Input(508, 8, 0.5, 100, 460, 5), 0.2, PartASettings{});
  // Shallow enough that no length brings Ps below MAOP: the flag is set and no length value is
  // given.
  EXPECT_TRUE(part_a.result.allowable_length_unlimited);
  EXPECT_FALSE(part_a.result.allowable_length);
}

TEST(PartASafePressureByDepth, GivesTheBitsOfAssessPartA) {
  const MethodInput input = Input(508, 8, 3, 150, 460, 7);
  PartASettings settings;
  settings.sizing = DepthSizing::kAbsolute;
  settings.temperature_c = 120;
  // A function of depth built once from the other inputs; it gives AssessPartA's Ps at that depth,
  // or 0.0 where Part A does not apply.
  const PartASafePressureByDepth by_depth(input, 0.4, settings);
  ASSERT_TRUE(by_depth.valid());
  // 6.0 and 6.8 are 75% and 85% of the 8 mm wall, so the list reaches into the depths where Part A
  // may stop applying.
  for (const double depth : {0.0, 1.0, 3.0, 4.4, 6.0, 6.8}) {
    SCOPED_TRACE(depth);
    MethodInput at = input;
    at.depth = depth;
    const PartAResult part_a = AssessPartA(at, 0.4, settings, false);
    if (part_a.result.applicable) {
      EXPECT_EQ(by_depth(depth), *part_a.result.safe_pressure);
    } else {
      EXPECT_EQ(by_depth(depth), 0.0);
    }
  }
}

// --- The user's settings -------------------------------------------------------

TEST(PartASettingsCheck, RefusesWhatThePracticeDoesNotGive) {
  struct Row {
    const char* name;
    PartASettings settings;
    const char* message;
  };
  PartASettings alpha;
  alpha.alpha_u = 0.98;
  PartASettings hot;
  hot.temperature_c = 200.5;
  PartASettings cold;
  cold.temperature_c = -51;
  PartASettings ratio;
  ratio.incidental_ratio = 0.99;
  // Each refused setting gets its own message, which quotes the value: 0.98, 200.5, -51.0 and
  // 0.99.
  const Row rows[] = {
      {"AlphaU", alpha,
       "Współczynnik α_U 0.98 jest niedozwolony (dozwolone: 0.96, 1.00)."},
      {"Hot", hot, "Temperatura 200.5 °C jest poza zakresem od -50 do 200 °C."},
      {"Cold", cold,
       "Temperatura -51.0 °C jest poza zakresem od -50 do 200 °C."},
      {"Ratio", ratio,
       "Stosunek ciśnienia incydentalnego do projektowego 0.99 jest mniejszy "
       "niż 1."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      CheckPartASettings(row.settings);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
  // The limits themselves are allowed: alpha_u 1.00, 200 °C, -50 °C and a ratio of exactly 1.
  PartASettings edges;
  edges.alpha_u = 1.0;
  edges.temperature_c = 200;
  edges.incidental_ratio = 1.0;
  EXPECT_NO_THROW(CheckPartASettings(edges));
  edges.temperature_c = -50;
  EXPECT_NO_THROW(CheckPartASettings(edges));
}

TEST(PartASettingsCheck, KeysReadBackAndOthersAreRefused) {
  for (const SafetyClass c : {SafetyClass::kLow, SafetyClass::kMedium,
                              SafetyClass::kHigh, SafetyClass::kVeryHigh}) {
    // Each class's key parses back to the same class.
    EXPECT_EQ(ParseSafetyClass(SafetyClassKey(c)), c);
  }
  EXPECT_EQ(ParseDepthSizing("absolute"), DepthSizing::kAbsolute);
  EXPECT_EQ(ParseDepthSizing("relative"), DepthSizing::kRelative);
  try {
    // Parsing is case-sensitive: "High" is refused and the message lists the four accepted keys.
    ParseSafetyClass("High");
    ADD_FAILURE() << "accepted";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(),
                 "Nieznana klasa bezpieczeństwa „High” (dozwolone: low, "
                 "medium, high, very_high).");
  }
  EXPECT_THROW(ParseDepthSizing("ut"), InputError);
}

}  // namespace
}  // namespace tubalis
