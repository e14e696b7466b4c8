// The verification of a run against field measurements: the binomial
// interval and its outcome, the errors' figures, and the two corrections of
// the anomalies not measured.
#include "planning/field_verification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

// z of 95 % and 80 %, sqrt(2) erfinv(conf / 100) to 30 digits (mpmath).
constexpr double kZ95 = 1.9599639845400543;
// Both constants are checked against VerificationZ below. kZ95 sets the width of the interval and
// of the bias test; kZ80 turns a stated tolerance into a standard deviation in the tool-spread and
// widening tests.
constexpr double kZ80 = 1.2815515655446004;

// Renders a bound as the figures quote it, so the tests pin the rounding as well as the value, for
// example 0.97359… to "0.974".
std::string ThreeDecimals(double x) {
  return FormatFixed(x, {.precision = 15, .digits = 3, .decimal = '.'});
}

// Holds k of n measurements within tolerance, the bounds expected at 95 % confidence, their quoted
// text, and the outcome when those bounds are set against 80 %.
struct IntervalCase {
  int n, k;
  // By an independent computation of the formula (mpmath, 30 digits).
  double lower, upper;
  const char* lower_text;  // as the figures are quoted, three decimals
  const char* upper_text;
  VerificationOutcome outcome;  // against 80 %
};

// For 21 of 25, n + z² = 28.84, and the centre (21 + z²/2) / 28.84 = 0.795. The half-width
// z·sqrt(0.795 × 0.205 / 28.84) = 0.147 gives 0.647 to 0.942, which holds 0.8, so the outcome is
// consistent. 14 of 25 tops out at 0.733, below 0.8, so it fails. 46 of 50 starts at 0.806, above
// 0.8, so it exceeds. 3 of 3 would reach 1.056 before clipping.
constexpr IntervalCase kIntervalCases[] = {
    {25, 21, 0.6473056076995557, 0.9421236616618913, "0.647", "0.942",
     VerificationOutcome::kConsistent},
    {25, 14, 0.37052074188138096, 0.7334961880059332, "0.371", "0.733",
     VerificationOutcome::kFails},
    {50, 46, 0.8064694389051393, 0.9735985778228393, "0.806", "0.974",
     VerificationOutcome::kExceeds},
    // Clipped to [0, 1]: every one within, and none.
    {3, 3, 0.38252843120864144, 1.0, "0.383", "1.000",
     VerificationOutcome::kConsistent},
    {1, 0, 0.0, 0.832500514520587, "0.000", "0.833",
     VerificationOutcome::kConsistent},
};

// Each case is checked three ways, so a fault in the formula, the rounding or the comparison fails
// on its own line.
TEST(AgrestiCoullInterval, MatchesTheWorkedFiguresAndTheirOutcomes) {
  for (const IntervalCase& c : kIntervalCases) {
    SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.n));
    const ProportionInterval interval = AgrestiCoullInterval(c.n, c.k, kZ95);
    EXPECT_NEAR(interval.lower, c.lower, 1e-15);
    EXPECT_NEAR(interval.upper, c.upper, 1e-15);
    EXPECT_EQ(ThreeDecimals(interval.lower), c.lower_text);
    EXPECT_EQ(ThreeDecimals(interval.upper), c.upper_text);
    EXPECT_EQ(OutcomeAgainst(interval, 80), c.outcome);
  }
}

// The comparison is strict on both sides: a lower bound equal to 0.8 does not yet exceed, and an
// upper bound equal to 0.8 does not yet fail. Only 0.81 and 0.79 tip the outcome.
TEST(OutcomeAgainst, ABoundExactlyAtTheCertaintyIsConsistent) {
  EXPECT_EQ(OutcomeAgainst({0.8, 0.9}, 80), VerificationOutcome::kConsistent);
  EXPECT_EQ(OutcomeAgainst({0.7, 0.8}, 80), VerificationOutcome::kConsistent);
  EXPECT_EQ(OutcomeAgainst({0.81, 0.9}, 80), VerificationOutcome::kExceeds);
  EXPECT_EQ(OutcomeAgainst({0.7, 0.79}, 80), VerificationOutcome::kFails);
}

TEST(VerificationOutcome, KeysAndWords) {
  EXPECT_EQ(VerificationOutcomeKey(VerificationOutcome::kExceeds), "exceeds");
  EXPECT_EQ(VerificationOutcomeKey(VerificationOutcome::kConsistent),
            "consistent");
  EXPECT_EQ(VerificationOutcomeKey(VerificationOutcome::kFails), "fails");
  EXPECT_EQ(VerificationOutcomeText(VerificationOutcome::kExceeds),
            "narzędzie spełnia deklarowaną dokładność z nadwyżką");
  EXPECT_EQ(VerificationOutcomeText(VerificationOutcome::kConsistent),
            "wyniki zgodne z deklarowaną dokładnością");
  EXPECT_EQ(VerificationOutcomeText(VerificationOutcome::kFails),
            "narzędzie nie spełnia deklarowanej dokładności");
}

// The confidence must lie strictly inside (0, 100). Both ends, values beyond them and NaN are each
// expected to throw InputError.
TEST(VerificationZ, IsTheTwoSidedQuantileAndRefusesOutOfRange) {
  EXPECT_NEAR(VerificationZ(95), kZ95, 1e-15);
  EXPECT_NEAR(VerificationZ(80), kZ80, 1e-15);
  for (double bad : {0.0, 100.0, -5.0, 100.5, std::nan("")}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(VerificationZ(bad), InputError);
  }
  try {
    VerificationZ(100);
    FAIL();
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(),
                 "Ufność weryfikacji 100 % nie leży w przedziale (0, 100).");
  }
}

// Every depth and tolerance below is a binary fraction, so each error and
// combined tolerance is exact.
TEST(WithinTolerance, AnErrorExactlyAtTheCombinedToleranceIsWithin) {
  // sqrt(0.75^2 + 1^2) = 1.25
  const double combined = CombinedTolerance(0.75, 1.0);
  // SizingError is the ILI depth minus the field depth, and WithinTolerance compares its size with
  // the tolerance. 4.25 − 3.0 = 1.25 is within in either sign; 1.3125 is not.
  EXPECT_EQ(combined, 1.25);
  EXPECT_TRUE(WithinTolerance(SizingError(4.25, 3.0), combined));
  EXPECT_TRUE(WithinTolerance(SizingError(3.0, 4.25), combined));
  EXPECT_FALSE(WithinTolerance(SizingError(4.25, 2.9375), combined));
  EXPECT_FALSE(WithinTolerance(SizingError(2.9375, 4.25), combined));
  EXPECT_EQ(SizingError(3.0, 3.5), -0.5);  // the tool reads shallow
}

// Every measurement built here carries tolerances 0.75 and 1.0, so its combined tolerance is the
// 1.25 mm above, and only the depths and shape vary.
MeasuredDepth Measured(double ili, double field,
                       std::optional<ShapeClass> shape = std::nullopt) {
  return MeasuredDepth{ili, 0.75, field, 1.0, shape};
}

TEST(FiguresOf, BiasAndSampleSpreadOfTheErrors) {
  // Errors -0.5, 0.125, 0.375 (all within 1.25): mean 0, squares 0.25 +
  // 0.015625 + 0.140625 over n - 1 = 2.
  const std::vector<MeasuredDepth> measured = {
      Measured(3.0, 3.5), Measured(2.25, 2.125), Measured(4.375, 4.0)};
  // The spread divides by n − 1: 0.40625 / 2 = 0.203125.
  const ErrorFigures figures = FiguresOf(measured);
  EXPECT_EQ(figures.n, 3);
  EXPECT_EQ(figures.within, 3);
  EXPECT_EQ(figures.fraction, 1.0);
  EXPECT_EQ(figures.bias_mm, 0.0);
  ASSERT_TRUE(figures.sd_mm);
  EXPECT_NEAR(*figures.sd_mm, std::sqrt(0.203125), 1e-16);
}

// One error of 3.0 − 5.0 = −2 lies outside 1.25, so within and fraction are zero. Bias and spread
// stay unset below two measurements, and an empty list is accepted with n of 0.
TEST(FiguresOf, BiasAndSpreadNeedTwoMeasurements) {
  const std::vector<MeasuredDepth> one = {Measured(3.0, 5.0)};
  const ErrorFigures figures = FiguresOf(one);
  EXPECT_EQ(figures.n, 1);
  EXPECT_EQ(figures.within, 0);
  EXPECT_EQ(figures.fraction, 0.0);
  EXPECT_FALSE(figures.bias_mm);
  EXPECT_FALSE(figures.sd_mm);
  const ErrorFigures none = FiguresOf({});
  EXPECT_EQ(none.n, 0);
  EXPECT_FALSE(none.fraction);
}

// 25 measured, 21 within: the worked case, consistent with 80 %.
std::vector<MeasuredDepth> TwentyOneOfTwentyFive() {
  // The first 21 alternate errors of 0.5 and −0.25, eleven and ten because i runs from 0 to 20,
  // and all are within 1.25. The last four each err by −2 and fall outside.
  std::vector<MeasuredDepth> measured;
  for (int i = 0; i < 21; ++i) {
    const double error = (i % 2 == 0 ? 0.5 : -0.25);
    measured.push_back(Measured(3.0 + error, 3.0, ShapeClass::kPitting));
  }
  for (int i = 0; i < 4; ++i) {
    measured.push_back(Measured(
        3.0, 5.0, i < 2 ? ShapeClass::kGeneral : ShapeClass::kPinhole));
  }
  return measured;
}

// VerifyRun takes 95 % as the interval's confidence and 80 % as the certainty it is judged
// against. It reports a class only when that class has three or more measurements.
TEST(VerifyRun, GivesTheIntervalOutcomeAndTheClassesWithThreeOrMore) {
  const std::vector<MeasuredDepth> measured = TwentyOneOfTwentyFive();
  const VerificationFigures v = VerifyRun(measured, 95, 80);
  EXPECT_EQ(v.all.n, 25);
  EXPECT_EQ(v.all.within, 21);
  EXPECT_EQ(v.all.fraction, 21.0 / 25.0);
  ASSERT_TRUE(v.interval);
  EXPECT_EQ(ThreeDecimals(v.interval->lower), "0.647");
  EXPECT_EQ(ThreeDecimals(v.interval->upper), "0.942");
  EXPECT_EQ(v.outcome, VerificationOutcome::kConsistent);
  EXPECT_EQ(v.confidence, 95);
  EXPECT_EQ(v.certainty, 80);
  EXPECT_TRUE(v.note.empty());
  // Only pitting has three or more; two general and two pinholes do not.
  ASSERT_EQ(v.by_class.size(), 1u);
  EXPECT_EQ(v.by_class[0].first, ShapeClass::kPitting);
  EXPECT_EQ(v.by_class[0].second.n, 21);
  EXPECT_EQ(v.by_class[0].second.within, 21);
  // 11 errors of 0.5 and 10 of -0.25: mean 3 / 21.
  EXPECT_NEAR(*v.by_class[0].second.bias_mm, 3.0 / 21.0, 1e-16);
}

// With nothing measured there is no interval and no outcome, only a note. Confidence and certainty
// are still checked, so out-of-range values throw even on empty input.
TEST(VerifyRun, NothingMeasuredHasNoOutcomeAndSaysSo) {
  const VerificationFigures v = VerifyRun({}, 95, 80);
  EXPECT_EQ(v.all.n, 0);
  EXPECT_FALSE(v.interval);
  EXPECT_FALSE(v.outcome);
  EXPECT_EQ(v.note,
            "Nie zmierzono w terenie żadnej anomalii: weryfikacji narzędzia "
            "nie przeprowadzono.");
  EXPECT_THROW(VerifyRun({}, 95, 100), InputError);
  EXPECT_THROW(VerifyRun({}, 0, 80), InputError);
}

struct ShiftCase {
  const char* why;
  double bias, sd;
  int n;
  double expected;
};

// A shift is expected only when bias + z·sd/sqrt(n) is below zero, and the shift is then the size
// of the bias: −0.30 + 0.157 = −0.143 gives 0.30. An end of exactly zero gives none, and with
// fewer than two measurements there is nothing to shift by.
TEST(BiasShift, OnlyWhereTheMeansIntervalLiesWhollyBelowZero) {
  constexpr ShiftCase kCases[] = {
      // -0.30 + 1.96 x 0.40 / 5 = -0.143
      {"shallow beyond doubt", -0.30, 0.40, 25, 0.30},
      // -0.10 + 0.157 = 0.057
      {"shallow within the mean's spread", -0.10, 0.40, 25, 0},
      {"deep", 0.30, 0.40, 25, 0},
      // No spread at all: the mean itself decides.
      {"every error alike", -0.25, 0.0, 4, 0.25},
      {"no error", 0.0, 0.0, 4, 0},
  };
  for (const ShiftCase& c : kCases) {
    SCOPED_TRACE(c.why);
    ErrorFigures figures;
    figures.n = c.n;
    figures.bias_mm = c.bias;
    figures.sd_mm = c.sd;
    EXPECT_EQ(BiasShift(figures, kZ95), c.expected);
  }
  ErrorFigures one;  // n < 2: no bias, no shift
  one.n = 1;
  EXPECT_EQ(BiasShift(one, kZ95), 0);
}

// The tool's spread is sqrt(sd² − (tolerance / z)²), held at zero when the field's share is the
// larger. 0.3² = 0.09 falls short of 0.152, and a field tolerance of 0 leaves the whole 0.4.
TEST(ToolSd, TakesTheFieldsShareOutOfTheSpread) {
  // sd_field = 0.5 / z(80 %) = 0.390152; 0.64 - 0.152219 = 0.487781.
  EXPECT_NEAR(ToolSd(0.8, 0.5, kZ80), 0.6984134591383272, 1e-15);
  // The errors spread less than the field alone would: nothing is left.
  EXPECT_EQ(ToolSd(0.3, 0.5, kZ80), 0);
  EXPECT_EQ(ToolSd(0.4, 0, kZ80), 0.4);
}

// Widening swaps in the tool's spread and rescales it by z: 1.28155 × 0.698413 = 0.895 mm, added
// to the 3.0 mm depth. When the tolerance is kept, 0.8 stands, but sd_mm still reports 0.8 / z.
TEST(WidenTolerance, TheLargerOfTheOwnAndTheToolsSpread) {
  // Own sd 0.8 / z = 0.624243...; the tool's 0.698413 is larger.
  const WidenedTolerance wide =
      WidenTolerance(3.0, 0.8, 0.6984134591383272, kZ80);
  EXPECT_TRUE(wide.widened);
  EXPECT_EQ(wide.sd_mm, 0.6984134591383272);
  EXPECT_NEAR(wide.tolerance_mm, 0.8950528619561431, 1e-15);
  EXPECT_NEAR(wide.depth_with_tolerance_mm, 3.895052861956143, 1e-15);
  // A tool spread below the stated one leaves the tolerance as stated.
  const WidenedTolerance kept = WidenTolerance(3.0, 0.8, 0.5, kZ80);
  EXPECT_FALSE(kept.widened);
  EXPECT_EQ(kept.tolerance_mm, 0.8);
  EXPECT_EQ(kept.depth_with_tolerance_mm, 3.8);
  EXPECT_NEAR(kept.sd_mm, 0.8 / kZ80, 1e-16);
}

}  // namespace
}  // namespace tubalis
