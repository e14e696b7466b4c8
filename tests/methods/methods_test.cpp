/*
 * Tests the B31G, Modified B31G and DNV-RP-F101 methods against published example figures, then
 * checks their allowable bounds, depth-ratio bands, rejection of inputs the formulas cannot take,
 * the choice of governing method, the repair-at-once reasons, the grade table's SMTS, the
 * LargestPassing search and SafePressureByDepth. Most checks build a MethodInput with Input and
 * vary one field with WithLength or WithDepth. They run AssessByMethod or AssessAllMethods, then
 * probe SafePressureAt at a bound and at the next double, so each bound is checked to the last
 * place rather than to a tolerance. Parameterised suites take their rows from constant tables and
 * name each row through RowName or PrintTo.
 */
#include "methods/methods.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "common/fp_check.h"
#include "fixture_jobs.h"
#include "job/data_file.h"
#include "methods/defect_input.h"
#include "methods/largest_passing.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::RowName;

constexpr double kMpaPerPsi = 0.006894757293168361;  // 6894.757293168361 Pa

// `x` with `decimals` decimals, as a published figure is quoted.
std::string Rounded(double x, int decimals) {
  char text[64];
  // snprintf rounds to the requested decimals and cuts any longer text at the buffer's end; the
  // figures compared here have only a few integer digits.
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string Psi(std::optional<double> mpa) {
  // Converts MPa back to psi and quotes one decimal, so a test compares with the published psi
  // figure as text, e.g. "1182.7". An absent pressure becomes "absent", which matches no figure:
  // the test fails with readable output instead of dereferencing an empty optional.
  return mpa ? Rounded(*mpa / kMpaPerPsi, 1) : "absent";
}

double Next(double x) {
  // The next double upward: a bound x is proven the last passing value by checking x passes and
  // Next(x) fails.
  return std::nextafter(x, std::numeric_limits<double>::infinity());
}

MethodInput Input(double diameter, double wall, double depth, double length,
                  double smys, std::optional<double> smts, double maop) {
  // Fields not set here keep MethodInput's defaults; lengths are in mm and stresses and pressures
  // in MPa, as the published example's conversion shows.
  MethodInput input;
  input.diameter = diameter;
  input.wall = wall;
  input.depth = depth;
  input.length = length;
  input.smys = smys;
  input.smts = smts;
  input.maop = maop;
  return input;
}

MethodInput WithLength(MethodInput input, double length) {
  // Taken by value, so the caller's input stays as it was and the result differs from it in length
  // alone.
  input.length = length;
  return input;
}

MethodInput WithDepth(MethodInput input, double depth) {
  input.depth = depth;
  return input;
}

// MethodKey's text serves as the instantiation suffix and the trace label.
std::string Name(Method method) { return std::string(MethodKey(method)); }

// --- The published example --------------------------------------------------

// D = 30 in, t = 0.375 in, d = 0.15 in, L = 8 in, SMYS 52 000 psi,
// SMTS 66 700 psi, in mm and MPa.
MethodInput PublishedExample() {
  // 30 in = 762 mm, 0.375 in = 9.525 mm, 0.15 in = 3.81 mm, 8 in = 203.2 mm; the stresses as the
  // comment above gives them in psi.
  return Input(762, 9.525, 3.81, 203.2, 358.53, 459.88, 5);
}

TEST(PublishedExample, B31gFailurePressureIs1182Point7Psi) {
  // B31G-2012's M = sqrt(1 + 0.8 z) would give 1182.5.
  EXPECT_EQ(Psi(FailurePressureAt(Method::kB31g, PublishedExample())),
            "1182.7");
}

TEST(PublishedExample, ModifiedB31gFailurePressureIs1219Point3Psi) {
  // The example adds 10 000 psi to SMYS where the method adds 69 MPa: the
  // SMYS given here makes SMYS + 69 MPa equal 62 000 psi.
  MethodInput input = PublishedExample();
  input.smys = 62000 * kMpaPerPsi - 69;
  EXPECT_EQ(Psi(FailurePressureAt(Method::kModifiedB31g, input)), "1219.3");
}

TEST(PublishedExample, DnvFailurePressureIs1334Point2PsiWithQ1Point6624) {
  const MethodInput input = PublishedExample();
  EXPECT_EQ(Psi(FailurePressureAt(Method::kDnvRpF101, input)), "1334.2");
  const std::optional<MethodTerms> terms =
      ComputeTerms(Method::kDnvRpF101, input);
  // The DNV bulging factor Q must be present before it is rounded to four decimals.
  ASSERT_TRUE(terms && terms->bulging_factor);
  EXPECT_EQ(Rounded(*terms->bulging_factor, 4), "1.6624");
}

TEST(PublishedExample, DnvFailurePressureOfThickWallIs15Point866Mpa) {
  // Given directly in mm and MPa, so no psi conversion is involved.
  const MethodInput input = Input(812.8, 19.1, 13.4, 203.2, 450, 530.9, 10);
  const std::optional<double> pf = FailurePressureAt(Method::kDnvRpF101, input);
  ASSERT_TRUE(pf);
  EXPECT_EQ(Rounded(*pf, 3), "15.866");
}

// --- Allowable length and depth ---------------------------------------------

// B31G-1991 steps down at A = 4 and Modified B31G at z = 50; there the
// allowable length may be the step and Ps need not meet MAOP.
bool StepsBetween(Method method, const MethodInput& at,
                  const MethodInput& beyond) {
  const std::optional<MethodTerms> a = ComputeTerms(method, at);
  const std::optional<MethodTerms> b = ComputeTerms(method, beyond);
  if (!a || !b) return false;
  // The step each form of B31G has; DNV has none, which the method check below excludes whatever
  // value is picked here.
  const double step = method == Method::kB31g ? 4.0 : 50.0;
  // True only when the length factor crosses the step between the two inputs, so the caller skips
  // the closeness to MAOP that a continuous Ps would give.
  return method != Method::kDnvRpF101 && a->length_factor <= step &&
         b->length_factor > step;
}

void ExpectNear(double ps, double maop) {
  // Relative tolerance: on a continuous curve, Ps at the last passing double lies within rounding
  // of MAOP.
  EXPECT_LE(std::abs(ps - maop), 1e-9 * maop) << "Ps " << ps;
}

void CheckAllowableLength(Method method, const MethodInput& input,
                          const MethodResult& result) {
  SCOPED_TRACE("allowable length");
  // An unlimited length carries no value, and Ps must stay at or above MAOP out to 1e12 mm.
  if (result.allowable_length_unlimited) {
    EXPECT_FALSE(result.allowable_length);
    for (const double length : {0.0, 1e3, 1e6, 1e12}) {
      EXPECT_GE(*SafePressureAt(method, WithLength(input, length)), input.maop);
    }
    return;
  }
  ASSERT_TRUE(result.allowable_length);
  const double length = *result.allowable_length;
  // A zero allowable length means even a zero-length defect falls below MAOP.
  if (length == 0) {
    EXPECT_LT(*SafePressureAt(method, WithLength(input, 0)), input.maop);
    return;
  }
  const MethodInput at = WithLength(input, length);
  const MethodInput beyond = WithLength(input, Next(length));
  // Ps at the bound meets MAOP and fails at the next double; only where no step lies between must
  // it also be close to MAOP.
  const double ps = *SafePressureAt(method, at);
  EXPECT_GE(ps, input.maop);
  EXPECT_LT(*SafePressureAt(method, beyond), input.maop);
  if (!StepsBetween(method, at, beyond)) ExpectNear(ps, input.maop);
}

void CheckAllowableDepth(Method method, const MethodInput& input,
                         const MethodResult& result) {
  SCOPED_TRACE("allowable depth");
  ASSERT_TRUE(result.allowable_depth);
  const double depth = *result.allowable_depth;
  // A zero allowable depth means even depth 0 falls below MAOP at this length.
  if (depth == 0) {
    EXPECT_LT(*SafePressureAt(method, WithDepth(input, 0)), input.maop);
    return;
  }
  const double ps = *SafePressureAt(method, WithDepth(input, depth));
  EXPECT_GE(ps, input.maop);
  EXPECT_TRUE(AppliesAtDepthRatio(method, depth / input.wall));
  const double deeper = Next(depth);
  // When the next double lies outside the method's band, the bound is the band limit rather than
  // the depth where Ps meets MAOP, so the remaining checks do not apply.
  if (!AppliesAtDepthRatio(method, deeper / input.wall)) return;  // the limit
  EXPECT_LT(*SafePressureAt(method, WithDepth(input, deeper)), input.maop);
  ExpectNear(ps, input.maop);
}

void CheckNoInfinityOrNan(const MethodResult& result) {
  // Every optional output that is present must be finite; absent ones are skipped.
  for (const std::optional<double>& x :
       {result.failure_pressure, result.safe_pressure, result.erf,
        result.allowable_length, result.allowable_depth}) {
    if (x) {
      EXPECT_TRUE(std::isfinite(*x));
    }
  }
}

void CheckAllowables(Method method, const MethodInput& input) {
  const MethodResult result = AssessByMethod(method, input);
  // The ASSERT returns from this helper only, so the bound checks are skipped for an input without
  // a safe pressure.
  ASSERT_TRUE(result.safe_pressure);
  CheckNoInfinityOrNan(result);
  CheckAllowableLength(method, input, result);
  CheckAllowableDepth(method, input, result);
}

std::string Describe(const MethodInput& in) {
  // std::to_string gives six decimals; the text only labels failures.
  return "D " + std::to_string(in.diameter) + " t " + std::to_string(in.wall) +
         " d " + std::to_string(in.depth) + " L " + std::to_string(in.length) +
         " MAOP " + std::to_string(in.maop);
}

class AllowableTest : public testing::TestWithParam<Method> {};

// Pipes from small to large, depths over every band, lengths from pits to
// long corrosion, MAOP from half to above the intact pipe's safe pressure.
TEST_P(AllowableTest, BoundsHoldOnAGridOfDefects) {
  const Method method = GetParam();
  for (const double diameter : {273.0, 508.0, 1016.0}) {
    for (const double wall : {5.0, 8.0, 12.7}) {
      for (const double ratio : {0.0, 0.05, 0.2, 0.5, 0.75, 0.8, 0.84, 0.9}) {
        for (const double length : {0.0, 10.0, 100.0, 300.0, 1000.0, 5000.0}) {
          const MethodInput intact =
              Input(diameter, wall, 0, length, 360, 460, 1);
          // c is the intact pipe's safe pressure at this diameter, wall and length; MAOP is then
          // set as a share of it.
          const double c = *SafePressureAt(method, intact);
          // The share 1.05 puts MAOP above the intact pipe's Ps, driving the zero-depth and
          // zero-length branches; the grid gives 3 × 3 × 8 × 6 × 5 = 2160 inputs per method.
          for (const double share : {0.5, 0.8, 0.95, 0.999, 1.05}) {
            const MethodInput input = Input(diameter, wall, ratio * wall,
                                            length, 360, 460, share * c);
            SCOPED_TRACE(Describe(input));
            CheckAllowables(method, input);
          }
        }
      }
    }
  }
}

TEST_P(AllowableTest, BoundsHoldOnEveryDefectOfTheExample) {
  const Method method = GetParam();
  Job job;
  // The example data file; SMYS 360 and the design pressure derived from it give a realistic MAOP.
  LoadDataFile(job, TUBALIS_EXAMPLES "/rura.txt");
  job.Smys = 360;
  ComputeDesignPressure(job);
  // Three MAOPs: the design pressure, then two lower ones; {} below means no user SMTS, so the
  // grade table supplies it.
  for (const double maop : {job.DesignPressure, 6.0, 4.0}) {
    job.Maop = maop;
    for (int slot = 1; slot <= job.DefectCount; ++slot) {
      const MethodInput input = MethodInputFor(job, job.Defects[slot], {});
      SCOPED_TRACE("defect " + std::to_string(slot) + ", " + Describe(input));
      CheckAllowables(method, input);
    }
  }
}

// One instantiation per entry of kMethods, named by the method's key.
INSTANTIATE_TEST_SUITE_P(Methods, AllowableTest, testing::ValuesIn(kMethods),
                         [](const auto& row) { return Name(row.param); });

// --- The steps of B31G at A = 4 and Modified B31G at z = 50 -----------------

// D 512, t 8: sqrt(D t) = 64 exactly, so A = 4 needs 0.893 L = 256.
double LengthWithAFour() {
  // 256 / 0.893 gives A = 4 in exact arithmetic, but rounding in A may miss 4.0; the loop walks up
  // to 64 doubles upward, testing each with its neighbours, and returns 0 if none gives exactly 4.
  double length = 256 / 0.893;
  for (int step = 0; step < 64; ++step) {
    for (const double candidate :
         {std::nextafter(length, 0.0), length, Next(length)}) {
      const MethodInput input = Input(512, 8, 4, candidate, 360, {}, 1);
      if (ComputeTerms(Method::kB31g, input)->length_factor == 4.0) {
        return candidate;
      }
    }
    length = Next(length);
  }
  return 0;
}

TEST(B31gStep, AOfExactlyFourIsShortAndTheNextLengthLong) {
  const double length = LengthWithAFour();
  ASSERT_NE(length, 0) << "no length gives A = 4 exactly";
  // The largest such length: the next one is past 4.
  double last = length;
  // Walks to the largest length still giving A exactly 4, so Next(last) is the first long defect.
  while (ComputeTerms(Method::kB31g, Input(512, 8, 4, Next(last), 360, {}, 1))
             ->length_factor == 4.0) {
    last = Next(last);
  }
  const MethodInput at = Input(512, 8, 4, last, 360, {}, 1);
  const MethodTerms short_terms = *ComputeTerms(Method::kB31g, at);
  const MethodTerms long_terms =
      *ComputeTerms(Method::kB31g, WithLength(at, Next(last)));
  // At A = 4 the short form still applies, with bulging factor sqrt(16 + 1); the long form has
  // none.
  EXPECT_TRUE(short_terms.bulging_factor);  // sqrt(A^2 + 1) = sqrt(17)
  EXPECT_EQ(*short_terms.bulging_factor, std::sqrt(17.0));
  EXPECT_FALSE(long_terms.bulging_factor);
  // The long form does not depend on the length.
  EXPECT_EQ(long_terms.failure_pressure,
            *FailurePressureAt(Method::kB31g, WithLength(at, 10 * last)));
  // The long form's Pf is lower, so Ps drops as the length passes the step.
  EXPECT_GT(short_terms.failure_pressure, long_terms.failure_pressure);

  // With MAOP between the two, the allowable length is the step itself.
  MethodInput between = at;
  // A MAOP midway between the two safe pressures passes at last and fails at Next(last), so the
  // allowable length is the step even though Ps there is not near MAOP.
  between.maop = (short_terms.safe_pressure + long_terms.safe_pressure) / 2;
  const MethodResult result = AssessByMethod(Method::kB31g, between);
  ASSERT_TRUE(result.allowable_length);
  EXPECT_EQ(*result.allowable_length, last);
}

// D 500, t 10, L 500: z = 250000 / 5000 = 50 exactly. Expected values from
// methods_reference.py.
TEST(ModifiedB31gStep, MChangesFormAtZFifty) {
  // Depth 5 on wall 10 is d/t 0.5; z = L² / (D t) = 250000 / 5000 = 50.
  const MethodInput at = Input(500, 10, 5, 500, 360, {}, 1);
  const MethodTerms below = *ComputeTerms(
      Method::kModifiedB31g, WithLength(at, std::nextafter(500.0, 0.0)));
  const MethodTerms fifty = *ComputeTerms(Method::kModifiedB31g, at);
  const MethodTerms above =
      *ComputeTerms(Method::kModifiedB31g, WithLength(at, Next(500)));
  // Up to z = 50 the bulging factor grows with L; just past it, M switches to the linear form,
  // 0.032 × 50 + 3.3 = 4.9, and Pf drops from 10.80564 to 10.80409.
  EXPECT_LT(below.length_factor, 50);
  EXPECT_LE(*below.bulging_factor, *fifty.bulging_factor);
  EXPECT_EQ(fifty.length_factor, 50);
  EXPECT_EQ(*fifty.bulging_factor, 4.892596447695231);  // sqrt(23.9375)
  EXPECT_EQ(fifty.failure_pressure, 10.805642298850278);
  EXPECT_EQ(above.length_factor, 50.000000000000014);
  EXPECT_EQ(*above.bulging_factor, 4.9);  // 0.032 z + 3.3
  EXPECT_EQ(above.failure_pressure, 10.80408938547486);

  // With MAOP within the step, the allowable length is L at z = 50.
  MethodInput between = at;
  // The midpoint MAOP passes at L = 500 and fails at Next(500), so the step is the bound.
  between.maop = (fifty.safe_pressure + above.safe_pressure) / 2;
  const MethodResult result = AssessByMethod(Method::kModifiedB31g, between);
  ASSERT_TRUE(result.allowable_length);
  EXPECT_EQ(*result.allowable_length, 500);
}

// --- Applicability ----------------------------------------------------------

struct BandCase {
  const char* name;
  Method method;
  double wall, depth;
  // Expected outcome and note; the note is matched as the exact Polish text the methods write.
  bool applicable;
  bool without_calculation;
  const char* note;
};

// Lets gtest print the row's name instead of its bytes when a check fails.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandTest : public testing::TestWithParam<BandCase> {};

TEST_P(BandTest, DepthRatioDecidesApplicability) {
  const BandCase& c = GetParam();
  const MethodResult result =
      AssessByMethod(c.method, Input(508, c.wall, c.depth, 100, 360, 460, 5));
  EXPECT_EQ(result.applicable, c.applicable);
  EXPECT_EQ(result.acceptable_without_calculation, c.without_calculation);
  EXPECT_EQ(result.note, c.note);
  // The numbers stay, applicable or not.
  EXPECT_TRUE(result.failure_pressure && result.safe_pressure && result.erf &&
              result.allowable_depth);
  // Exactly one of an allowable length value and the unlimited flag.
  EXPECT_NE(result.allowable_length.has_value(),
            result.allowable_length_unlimited);
}

// Neighbouring doubles of each band edge, so a row tests a ratio just inside or just outside:
// kBelow8 / 10 lies below 0.8 and kAbove17 / 20 above 0.85.
const double kAbove8 = std::nextafter(8.0, 9.0);
const double kBelow8 = std::nextafter(8.0, 0.0);
const double kAbove17 = std::nextafter(17.0, 18.0);
const double kBelow1 = std::nextafter(1.0, 0.0);

// 8 / 10 and 17 / 20 are the doubles 0.8 and 0.85; 1 / 10 is 0.1.
const BandCase kBandCases[] = {
    {"B31gBelowPointOneIsAcceptableWithoutCalculation", Method::kB31g, 10,
     kBelow1, true, true, "dopuszczalna bez obliczeń: d/t < 0,1"},
    {"B31gAtPointOneIsCalculated", Method::kB31g, 10, 1, true, false, ""},
    {"B31gBelowPointEightApplies", Method::kB31g, 10, kBelow8, true, false, ""},
    {"B31gAtPointEightDoesNotApply", Method::kB31g, 10, 8, false, false,
     "nie stosuje się: d/t ≥ 0,8"},
    {"ModifiedAtPointEightApplies", Method::kModifiedB31g, 10, 8, true, false,
     ""},
    {"ModifiedAbovePointEightDoesNotApply", Method::kModifiedB31g, 10, kAbove8,
     false, false, "nie stosuje się: d/t > 0,8"},
    {"ModifiedShallowIsCalculated", Method::kModifiedB31g, 10, kBelow1, true,
     false, ""},
    {"DnvAtPointEightyFiveApplies", Method::kDnvRpF101, 20, 17, true, false,
     ""},
    {"DnvAbovePointEightyFiveDoesNotApply", Method::kDnvRpF101, 20, kAbove17,
     false, false, "nie stosuje się: d/t > 0,85"},
};

INSTANTIATE_TEST_SUITE_P(Bands, BandTest, testing::ValuesIn(kBandCases),
                         RowName<BandCase>);

TEST(DepthLimit, AllowableDepthEndsAtTheLastDepthTheMethodTakes) {
  // No length: every depth keeps Ps at the intact value, so the allowable
  // depth is the limit.
  const MethodInput input = Input(508, 10, 1, 0, 360, 460, 5);
  // B31G's band excludes 0.8 itself, so its allowable depth is the double below 8; Modified B31G
  // includes 8; DNV reaches 0.85 × 10 = 8.5.
  const MethodSet set = AssessAllMethods(input);
  EXPECT_EQ(*set[Method::kB31g].allowable_depth, kBelow8);  // d/t < 0.8
  EXPECT_EQ(*set[Method::kModifiedB31g].allowable_depth, 8);
  EXPECT_EQ(*set[Method::kDnvRpF101].allowable_depth, 8.5);
  EXPECT_EQ(DepthLimitRatio(Method::kB31g), 0.8);
  EXPECT_EQ(DepthLimitRatio(Method::kModifiedB31g), 0.8);
  EXPECT_EQ(DepthLimitRatio(Method::kDnvRpF101), 0.85);
}

// --- Inputs the formulas cannot take ----------------------------------------

struct RejectCase {
  const char* name;
  MethodInput input;
  const char* b31g_note;  // modified_b31g alike
  const char* dnv_note;
};

// d/t 0.5 with SMTS given: a defect every method computes, from which each reject row changes one
// field.
MethodInput Sound() { return Input(508, 8, 4, 150, 360, 460, 7); }

// Takes a captureless lambda as a plain function pointer and applies it to a fresh copy of Sound.
MethodInput Changed(void (*change)(MethodInput&)) {
  MethodInput input = Sound();
  change(input);
  return input;
}

const RejectCase kRejectCases[] = {
    {"ZeroWall", Changed([](MethodInput& in) { in.wall = 0; }),
     "nie obliczono: grubość ścianki nie jest dodatnia",
     "nie obliczono: grubość ścianki nie jest dodatnia"},
    {"DepthEqualsWall", Changed([](MethodInput& in) { in.depth = 8; }),
     "nie obliczono: głębokość nie mniejsza niż grubość ścianki",
     "nie obliczono: głębokość nie mniejsza niż grubość ścianki"},
    {"DepthBeyondWall", Changed([](MethodInput& in) { in.depth = 9; }),
     "nie obliczono: głębokość nie mniejsza niż grubość ścianki",
     "nie obliczono: głębokość nie mniejsza niż grubość ścianki"},
    {"NegativeDepth", Changed([](MethodInput& in) { in.depth = -1; }),
     "nie obliczono: głębokość jest ujemna",
     "nie obliczono: głębokość jest ujemna"},
    {"NegativeLength", Changed([](MethodInput& in) { in.length = -1; }),
     "nie obliczono: długość jest ujemna",
     "nie obliczono: długość jest ujemna"},
    {"ZeroDiameter", Changed([](MethodInput& in) { in.diameter = 0; }),
     "nie obliczono: średnica nie jest dodatnia",
     "nie obliczono: średnica nie jest dodatnia"},
    {"ZeroSmys", Changed([](MethodInput& in) { in.smys = 0; }),
     "nie obliczono: SMYS nie jest dodatnie", ""},
    {"UnknownSmts", Changed([](MethodInput& in) { in.smts.reset(); }), "",
     "nie obliczono: nieznane SMTS"},
    {"NegativeSmts", Changed([](MethodInput& in) { in.smts = -460; }), "",
     "nie obliczono: SMTS nie jest dodatnie"},
    {"NanDepth", Changed([](MethodInput& in) {
       in.depth = std::numeric_limits<double>::quiet_NaN();
     }),
     "nie obliczono: dane nie są liczbami skończonymi",
     "nie obliczono: dane nie są liczbami skończonymi"},
    {"InfiniteLength", Changed([](MethodInput& in) {
       in.length = std::numeric_limits<double>::infinity();
     }),
     "nie obliczono: dane nie są liczbami skończonymi",
     "nie obliczono: dane nie są liczbami skończonymi"},
    // B31G's formulas hold for any positive D; DNV's divides by D - t.
    {"DiameterEqualsWall",
     Changed([](MethodInput& in) { in.diameter = in.wall; }), "",
     "nie obliczono: średnica nie większa niż grubość ścianki"},
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectTest : public testing::TestWithParam<RejectCase> {};

void ExpectNotComputed(const MethodResult& result, const char* note) {
  // A rejected input gives its reason, is not applicable, and carries no number or flag at all.
  EXPECT_EQ(result.note, note);
  EXPECT_FALSE(result.applicable);
  EXPECT_FALSE(result.failure_pressure || result.safe_pressure || result.erf ||
               result.allowable_length || result.allowable_depth ||
               result.allowable_length_unlimited);
}

TEST_P(RejectTest, GivesTheReasonAndNoNumber) {
  const RejectCase& c = GetParam();
  const MethodSet set = AssessAllMethods(c.input);
  for (const Method method : {Method::kB31g, Method::kModifiedB31g}) {
    SCOPED_TRACE(Name(method));
    // An empty note means this method must still compute despite the change, e.g. B31G without an
    // SMTS.
    if (*c.b31g_note != '\0') {
      ExpectNotComputed(set[method], c.b31g_note);
    } else {
      CheckNoInfinityOrNan(set[method]);
      EXPECT_TRUE(set[method].safe_pressure);
    }
  }
  // Likewise for DNV, e.g. a zero SMYS, which DNV's formula does not use.
  if (*c.dnv_note != '\0') {
    ExpectNotComputed(set[Method::kDnvRpF101], c.dnv_note);
  } else {
    EXPECT_TRUE(set[Method::kDnvRpF101].safe_pressure);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, RejectTest, testing::ValuesIn(kRejectCases),
                         RowName<RejectCase>);

TEST(Reject, NoMethodGovernsWhenNoneCanBeComputed) {
  MethodInput input = Sound();
  input.wall = 0;
  // A zero wall is rejected by every method, so none is left to govern.
  EXPECT_FALSE(AssessAllMethods(input).governing);
}

TEST(Reject, MaopNotPositiveKeepsThePressuresOnly) {
  // With MAOP zero or negative the pressures are still computed, but ERF and both bounds, which
  // need a positive MAOP, are left out and nothing governs.
  for (const double maop : {0.0, -1.0}) {
    MethodInput input = Sound();
    input.maop = maop;
    const MethodSet set = AssessAllMethods(input);
    for (const Method method : kMethods) {
      SCOPED_TRACE(Name(method));
      const MethodResult& result = set[method];
      EXPECT_TRUE(result.failure_pressure && result.safe_pressure);
      EXPECT_FALSE(result.erf || result.allowable_length ||
                   result.allowable_depth || result.allowable_length_unlimited);
      EXPECT_FALSE(result.applicable);
      EXPECT_EQ(result.note, "brak ERF: MAOP nie jest dodatnie");
    }
    EXPECT_FALSE(set.governing);
  }
}

// Callers may run the methods inside CheckedArithmetic: no input, sound or
// rejected, may leave a division by zero, an invalid operation or an
// overflow behind (an ordered comparison with NaN would be one).
TEST(FloatingPoint, NoInputRaisesAFault) {
  std::vector<MethodInput> inputs;
  // Every reject row plus a grid of 6 × 4 × 5 = 120 defects at D 508, t 8, spanning each band edge
  // and MAOPs on both sides of Ps.
  for (const RejectCase& c : kRejectCases) inputs.push_back(c.input);
  for (const double ratio : {0.0, 0.05, 0.5, 0.8, 0.85, 0.9}) {
    for (const double length : {0.0, 50.0, 500.0, 5000.0}) {
      for (const double maop : {1.0, 5.0, 7.0, 8.5, 20.0}) {
        inputs.push_back(Input(508, 8, ratio * 8, length, 360, 460, maop));
      }
    }
  }
  for (const MethodInput& input : inputs) {
    SCOPED_TRACE(Describe(input));
    // A fault inside CheckedArithmetic would come out as an exception, which EXPECT_NO_THROW
    // reports with the traced input.
    EXPECT_NO_THROW(
        CheckedArithmetic("metody", [&] { return AssessAllMethods(input); }));
  }
}

// --- Governing method -------------------------------------------------------

TEST(Governing, IsTheApplicableMethodWithTheLowestSafePressure) {
  // Ps (methods_reference.py): b31g 6.988, modified 7.021, dnv 6.846.
  const MethodSet set = AssessAllMethods(Input(508, 8, 4, 150, 360, 460, 7));
  // DNV has the lowest safe pressure of the applicable methods, and it is below MAOP 7.
  EXPECT_EQ(set.governing, Method::kDnvRpF101);
  EXPECT_TRUE(GoverningErfReachesOne(set));
  // Without SMTS, B31G has the lowest Ps of the two left.
  const MethodSet without_dnv =
      AssessAllMethods(Input(508, 8, 4, 150, 360, {}, 7));
  // Without an SMTS DNV is not computed, leaving B31G's 6.988 below Modified B31G's 7.021.
  EXPECT_EQ(without_dnv.governing, Method::kB31g);
}

TEST(Governing, ExcludesB31gInItsShallowBand) {
  // d/t 0.0625. Ps: b31g 8.819 (ERF above 1 at MAOP 9), modified 9.530,
  // dnv 9.384.
  const MethodSet set = AssessAllMethods(Input(508, 8, 0.5, 100, 360, 460, 9));
  ASSERT_TRUE(set[Method::kB31g].erf);
  EXPECT_GT(*set[Method::kB31g].erf, 1);
  EXPECT_TRUE(set[Method::kB31g].applicable);
  // B31G applies at d/t 0.0625 yet may not govern there; DNV, the next lowest at 9.384, governs,
  // and with MAOP 9 its ERF stays below one.
  EXPECT_FALSE(MayGovern(set[Method::kB31g]));
  EXPECT_EQ(set.governing, Method::kDnvRpF101);
  EXPECT_FALSE(GoverningErfReachesOne(set));
}

TEST(Governing, IsAbsentWhenNoMethodApplies) {
  // d/t 0.875 lies beyond every method's band; the safe pressures are still given.
  const MethodSet set = AssessAllMethods(Input(508, 8, 7, 600, 360, 460, 7));
  EXPECT_FALSE(set.governing);
  EXPECT_FALSE(GoverningErfReachesOne(set));
  for (const Method method : kMethods) {
    EXPECT_TRUE(set[method].safe_pressure) << Name(method);
  }
}

// --- Repair at once -----------------------------------------------------------

struct AtOnceCase {
  const char* name;
  MethodInput input;
  // The reason expected, kNone where no repair is due.
  RepairAtOnce want;
};

class AtOnceTest : public testing::TestWithParam<AtOnceCase> {};

TEST_P(AtOnceTest, NamesWhyTheLifeIsOverToday) {
  const MethodInput& in = GetParam().input;
  // The decision takes the whole set together with the defect's depth, wall and MAOP.
  EXPECT_EQ(RepairAtOnceOf(AssessAllMethods(in), in.depth, in.wall, in.maop),
            GetParam().want);
}

// D 508, t 8, SMYS 360, SMTS 460, MAOP 7.
const AtOnceCase kAtOnceCases[] = {
    {"BeyondEveryLimit", Input(508, 8, 7, 150, 360, 460, 7),
     RepairAtOnce::kNoMethod},
    // d/t 0.825: past both B31G limits, and DNV needs an SMTS.
    {"BeyondB31gLimitsWithoutSmts", Input(508, 8, 6.6, 10, 360, std::nullopt, 7),
     RepairAtOnce::kNoMethod},
    {"DnvStillAppliesAtZeroPointEightTwoFive",
     Input(508, 8, 6.6, 10, 360, 460, 7), RepairAtOnce::kNone},
    // d/t exactly 0.85: DNV applies, and its limit is reached.
    {"AtDnvDepthLimit", Input(508, 8, 6.8, 10, 360, 460, 7),
     RepairAtOnce::kDepthLimit},
    {"B31gPsBelowMaop", Input(508, 8, 4, 150, 360, 460, 7),
     RepairAtOnce::kAtMaop},
    {"Acceptable", Input(508, 8, 4, 100, 360, 460, 7), RepairAtOnce::kNone},
    {"MaopNotPositive", Input(508, 8, 7, 150, 360, 460, 0), RepairAtOnce::kNone},
    {"WallNotPositive", Input(508, 0, 7, 150, 360, 460, 7), RepairAtOnce::kNone},
};

INSTANTIATE_TEST_SUITE_P(Defects, AtOnceTest, testing::ValuesIn(kAtOnceCases),
                         RowName<AtOnceCase>);

// --- Agreement with the existing assessment --------------------------------

int64_t UlpDistance(double a, double b) {
  int64_t ia;
  int64_t ib;
  // memcpy reads the bit patterns without aliasing; for two positive finite doubles their
  // difference counts the representable doubles between them.
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  return ia > ib ? ia - ib : ib - ia;
}

// Where the B31G assessment computes PS or PL and keeps it (middle band,
// beyond LMax, below MAOP), the b31g method's Ps is the same value, up to
// the assessment's extended precision.
TEST(ExistingAssessment, KeptSafePressureEqualsB31gPs) {
  Job job = test_support::ExampleJob();
  int compared = 0;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    const TDefect& defect = job.Defects[slot];
    // Only defects whose assessment wrote LMax are in the middle band; those not longer than LMax,
    // or with Ps at or above MAOP, are skipped.
    const bool middle_band = ResultsWrittenFor(job, slot).lmax;
    if (!middle_band || defect.Length <= defect.LMax ||
        defect.SafePressure >= job.Maop) {
      continue;
    }
    SCOPED_TRACE("defect " + std::to_string(slot));
    const std::optional<double> ps =
        SafePressureAt(Method::kB31g, MethodInputFor(job, defect, {}));
    ASSERT_TRUE(ps);
    // Up to 4 places apart, since the assessment computes in extended precision.
    EXPECT_LE(UlpDistance(*ps, defect.SafePressure), 4)
        << *ps << " vs " << defect.SafePressure;
    ++compared;
  }
  // The example must hold such defects, or the test proves nothing.
  EXPECT_GE(compared, 5);
}

// --- Grade table ------------------------------------------------------------

struct GradeCase {
  const char* name;
  double smys;
  std::optional<double> smts;
};

void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class GradeTest : public testing::TestWithParam<GradeCase> {};

TEST_P(GradeTest, GivesTheGradeSmts) {
  // GradeSmts returns an optional, so a row with nullopt expects no grade to match.
  EXPECT_EQ(GradeSmts(GetParam().smys), GetParam().smts);
}

// An SMYS within 1 % of a grade takes that grade: 360 × 0.99 = 356.4 and 360 × 1.01 = 363.6 match,
// 356.3 and 363.7 do not; 0 and NaN match none.
const GradeCase kGradeCases[] = {
    {"L245", 245, 415},
    {"L290", 290, 415},
    {"L320", 320, 435},
    {"L360", 360, 460},
    {"L390", 390, 490},
    {"L415", 415, 520},
    {"L450", 450, 535},
    {"L485", 485, 570},
    {"L555", 555, 625},
    {"L625", 625, 695},
    {"L690", 690, 760},
    {"L830", 830, 915},
    {"X52In52000Psi", 358.53, 460},
    {"OnePercentBelow", 356.4, 460},
    {"OnePercentAbove", 363.6, 460},
    {"JustBeyondOnePercentBelow", 356.3, std::nullopt},
    {"JustBeyondOnePercentAbove", 363.7, std::nullopt},
    {"BetweenGrades", 300, std::nullopt},
    {"Zero", 0, std::nullopt},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Grades, GradeTest, testing::ValuesIn(kGradeCases),
                         RowName<GradeCase>);

TEST(DefectInput, TakesTheJobsValuesAndTheUsersSmtsFirst) {
  Job job;
  job.Diameter = 508;
  job.Smys = 360;
  job.Maop = 7.5;
  TDefect& defect = job.Defects[1];
  defect.Wall = 8;
  defect.Depth = 2;
  defect.Length = 120;
  job.DefectCount = 1;
  // Diameter, SMYS and MAOP come from the job, wall, depth and length from the defect; with no
  // user SMTS, SMYS 360 gives the grade's 460.
  const MethodInput from_grade = MethodInputFor(job, defect, {});
  EXPECT_EQ(from_grade.diameter, 508);
  EXPECT_EQ(from_grade.wall, 8);
  EXPECT_EQ(from_grade.depth, 2);
  EXPECT_EQ(from_grade.length, 120);
  EXPECT_EQ(from_grade.smys, 360);
  EXPECT_EQ(from_grade.smts, 460);
  EXPECT_EQ(from_grade.maop, 7.5);
  // A user SMTS replaces the grade's.
  EXPECT_EQ(MethodInputFor(job, defect, 500.0).smts, 500);
  job.Smys = 300;
  // SMYS 300 is within 1 % of no grade, so the SMTS is absent.
  EXPECT_EQ(MethodInputFor(job, defect, {}).smts, std::nullopt);
}

// --- The search -------------------------------------------------------------

struct SearchCase {
  const char* name;
  std::optional<double> estimate;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchTest, EndsOnNeighbouringDoublesWhateverTheEstimate) {
  const auto passes = [](double x) { return x * x <= 2.0; };
  // The largest double in [0, 2] whose square is at most 2: the next one, 1.4142135623730951,
  // squares to above 2 in double arithmetic.
  EXPECT_EQ(LargestPassing(passes, 0.0, 2.0, GetParam().estimate),
            1.414213562373095);
}

// No estimate, the exact answer, one double too high, far below, far above, and outside [0, 2]
// altogether: each must end on the same double.
const SearchCase kSearchCases[] = {
    {"NoEstimate", std::nullopt},
    {"ExactEstimate", 1.414213562373095},
    {"EstimateAPlaceHigh", 1.4142135623730951},
    {"EstimateFarBelow", 0.1},
    {"EstimateFarAbove", 1.9},
    {"EstimateOutsideTheRange", 5.0},
};

INSTANTIATE_TEST_SUITE_P(Estimates, SearchTest, testing::ValuesIn(kSearchCases),
                         RowName<SearchCase>);

TEST(Search, FindsARootNearZeroToTheLastPlace) {
  // A bracket from 0 must shrink through the exponents to reach 1e-300.
  const auto passes = [](double x) { return x <= 1e-300; };
  // The answer must be exactly 1e-300, the largest passing double, not merely a value close to it.
  EXPECT_EQ(LargestPassing(passes, 0.0, 1.0, std::nullopt), 1e-300);
}

// The searches over a growing depth compute Ps from the terms that do not
// depend on depth: over random defects and depths, including the edges the
// formula refuses (d < 0, d >= t) and inputs it cannot take, the same bits
// as SafePressureAt, and absent where it is.
TEST(SafePressureByDepth, GivesTheBitsOfSafePressureAt) {
  // Fixed seed, so a failure reproduces with the same defects.
  std::mt19937_64 rng(7031);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 2000; ++n) {
    MethodInput input;
    input.diameter = 50 + 1500 * unit(rng);
    // Every 97th defect has a wall larger than its diameter, which DNV's D - t rejects.
    input.wall = n % 97 == 0 ? input.diameter * 1.5 : 3 + 30 * unit(rng);
    input.depth = input.wall * unit(rng);
    // Both forms of B31G and of M, and zero length.
    input.length = n % 13 == 0 ? 0.0 : 3000 * unit(rng) * unit(rng);
    // Every 101st has a negative SMYS and every 89th no SMTS, so rejected inputs are compared too.
    input.smys = n % 101 == 0 ? -1.0 : 200 + 600 * unit(rng);
    if (n % 89 != 0) input.smts = input.smys * (1.05 + 0.3 * unit(rng));
    input.maop = 1 + 10 * unit(rng);
    for (const Method method : kMethods) {
      // Built once per method and defect, then asked at 20 depths.
      const SafePressureByDepth by_depth(method, input);
      for (int k = 0; k < 20; ++k) {
        // Fixed edges first: zero, the wall itself, just below zero and the double below the wall;
        // then random depths.
        const double depth = k == 0   ? 0.0
                             : k == 1 ? input.wall
                             : k == 2 ? -1e-9
                             : k == 3 ? std::nextafter(input.wall, 0.0)
                                      : input.wall * unit(rng);
        MethodInput at = input;
        at.depth = depth;
        SCOPED_TRACE(::testing::Message() << "defect " << n << " method "
                                          << MethodKey(method) << " depth "
                                          << depth);
        const std::optional<double> expected = SafePressureAt(method, at);
        const std::optional<double> got = by_depth(depth);
        // Presence must agree first; then the exact bits, so even a last-place difference fails.
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (expected) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(*got),
                    std::bit_cast<std::uint64_t>(*expected));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tubalis
