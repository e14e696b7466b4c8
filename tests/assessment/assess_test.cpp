#include "assessment/assess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

// A value no assessment writes: a field still holding it was left alone.
constexpr double kUntouched = -777.25;

// A pipe of diameter 508 mm, SMYS 360 MPa (P at wall 8 about 8.16 MPa,
// sqrt(D t) about 63.7 mm).
Job Pipe(double maop) {
  Job job;
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = maop;
  job.DataLoaded = true;
  return job;
}

TDefect& AddDefect(Job& job, double length, double depth, double wall = 8) {
  TDefect& defect = job.Defects[++job.DefectCount];
  defect.Nr = job.DefectCount;
  defect.Length = length;
  defect.Depth = depth;
  defect.Wall = wall;
  defect.LMax = kUntouched;
  defect.SafePressure = kUntouched;
  defect.Reduction = kUntouched;
  defect.LStar = kUntouched;
  defect.LongReduction = kUntouched;
  return defect;
}

// Three significant digits, trailing zeros kept: 1.20, 0.998, 164.
std::string ThreeDigits(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%#.3g", x);
  std::string result = text;
  if (result.back() == '.') result.pop_back();
  return result;
}

// What a case must leave in one result field.
struct Expect {
  enum Kind { kKept, kExact, kAbout } kind;
  double exact = 0;
  const char* about = nullptr;
};
constexpr Expect Kept() { return {Expect::kKept}; }
constexpr Expect Exact(double x) { return {Expect::kExact, x}; }
constexpr Expect About(const char* text) { return {Expect::kAbout, 0, text}; }

void Check(const char* field, double actual, const Expect& expect) {
  SCOPED_TRACE(field);
  switch (expect.kind) {
    case Expect::kKept:
      EXPECT_EQ(actual, kUntouched);
      break;
    case Expect::kExact:
      EXPECT_EQ(actual, expect.exact);
      break;
    case Expect::kAbout:
      EXPECT_EQ(ThreeDigits(actual), expect.about);
      break;
  }
}

using test_support::PrintTo;
using test_support::RowName;

struct Case {
  const char* name;
  double maop, length, depth;
  bool is_short;
  Expect safe_pressure, reduction, lmax, lstar, long_reduction;
};

// Wall 8 mm. LStar values of the unreduced cases and the LongReduction of
// the deep long defect were worked out independently with exact rationals
// (b31g_reference.py); the others are the published example figures.
const Case kCases[] = {
    {"MiddleShortBeyondLMax", 7.0, 150, 4, true, About("6.99"), About("0.998"),
     About("53.5"), About("0.851"), Kept()},
    {"MiddleShortSafePressureAboveMaop", 6.0, 150, 4, true, Exact(6.0),
     Exact(1.0), About("53.5"), About("-0.488"), Kept()},
    {"MiddleLongBeyondLMax", 7.0, 600, 4, false, About("4.49"), About("0.641"),
     About("53.5"), Kept(), About("0.641")},
    {"MiddleLongSafePressureAboveMaop", 4.0, 600, 4, false, Exact(4.0),
     Exact(1.0), About("53.5"), About("-0.870"), About("1.12")},
    {"MiddleShortWithinLMax", 7.0, 40, 4, true, Exact(7.0), Exact(1.0),
     About("53.5"), About("-0.589"), Kept()},
    // d/t exactly 0.1 is in the middle band.
    {"RatioExactlyOneTenthWithinLMax", 7.0, 150, 0.8, true, Exact(7.0),
     Exact(1.0), About("164"), About("-1.03"), Kept()},
    {"ShallowShort", 7.0, 150, 0.5, true, Exact(7.0), Exact(1.0), Kept(),
     About("-1.08"), Kept()},
    {"ShallowLongRatioAboveOne", 7.0, 600, 0.5, false, Exact(7.0), Exact(1.0),
     Kept(), Kept(), About("1.20")},
    // d/t exactly 0.8 is deep.
    {"RatioExactlyEightTenthsIsDeep", 7.0, 150, 6.4, true, Exact(0.0),
     Exact(0.0), Kept(), About("1.36"), Kept()},
    {"DeepShort", 7.0, 150, 7, true, Exact(0.0), Exact(0.0), Kept(),
     About("1.44"), Kept()},
    {"DeepLong", 7.0, 600, 6.4, false, Exact(0.0), Exact(0.0), Kept(), Kept(),
     About("0.257")},
};

class AssessCase : public testing::TestWithParam<Case> {};

TEST_P(AssessCase, WritesItsOwnFields) {
  const Case& c = GetParam();
  Job job = Pipe(c.maop);
  TDefect& defect = AddDefect(job, c.length, c.depth);
  defect.IsShort = !c.is_short;
  AssessDefects(job);
  EXPECT_EQ(defect.IsShort, c.is_short);
  Check("SafePressure", defect.SafePressure, c.safe_pressure);
  Check("Reduction", defect.Reduction, c.reduction);
  Check("LMax", defect.LMax, c.lmax);
  Check("LStar", defect.LStar, c.lstar);
  Check("LongReduction", defect.LongReduction, c.long_reduction);
}

INSTANTIATE_TEST_SUITE_P(AssessDefects, AssessCase, testing::ValuesIn(kCases),
                         RowName<Case>);

struct ExactCase {
  const char* name;
  double length, depth, wall;
  double lmax, safe_pressure, reduction, lstar, long_reduction;
};

// Every rounding of the assessment emulated with exact rationals
// (b31g_reference.py): extended constants 0.72L, 0.893L, 1.1L, 2/3 to 19
// digits, 0.15L, 1.12L and the eleven-decimal LStar constants. Between them
// these defects change if any one constant were a double instead.
const ExactCase kExactCases[] = {
    {"MiddleShortBeyondLMax", 150, 4, 8, 0x1.ac658e8410710p+5,
     0x1.bf36eeee6b076p+2, 0x1.ff1a35a2c3762p-1, 0x1.b3da68b81af74p-1,
     kUntouched},
    {"MiddleLongBeyondLMax", 600, 4, 8, 0x1.ac658e8410710p+5,
     0x1.1f5d73385c3dap+2, 0x1.486accd2b28f9p-1, kUntouched,
     0x1.486accd2b28f9p-1},
    {"MiddleShortDepth5Length146", 146, 5, 8, 0x1.52ed753be7071p+5,
     0x1.9a5de4851a619p+2, 0x1.d4fd97738bdd3p-1, 0x1.1555cd8bcf665p+0,
     kUntouched},
    {"MiddleShortDepth5Length150", 150, 5, 8, 0x1.52ed753be7071p+5,
     0x1.9861f290b0065p+2, 0x1.d2b91537a4998p-1, 0x1.1be413da76b60p+0,
     kUntouched},
    {"DeepShortDepth7", 150, 7, 8, kUntouched, 0, 0, 0x1.71b09a918009ep+0,
     kUntouched},
    {"DeepShortDepth6_4", 150, 6.4, 8, kUntouched, 0, 0, 0x1.5c1bd7ba7ffe2p+0,
     kUntouched},
    // 1.1 * r - 0.15 is -0x1.998p-57 here, not zero: LMax about 1.03e18.
    {"VanishingLMaxDenominator", 150, 1.5, 11, 0x1.c8c8b072e9988p+59, 7.0, 1.0,
     -0x1.175e23c046d64p+0, kUntouched},
};

class ExactRoundingCase : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactRoundingCase, MatchesToTheLastBit) {
  const ExactCase& c = GetParam();
  Job job = Pipe(7.0);
  TDefect& defect = AddDefect(job, c.length, c.depth, c.wall);
  AssessDefects(job);
  EXPECT_EQ(defect.LMax, c.lmax) << std::hexfloat << defect.LMax;
  EXPECT_EQ(defect.SafePressure, c.safe_pressure)
      << std::hexfloat << defect.SafePressure;
  EXPECT_EQ(defect.Reduction, c.reduction) << std::hexfloat << defect.Reduction;
  EXPECT_EQ(defect.LStar, c.lstar) << std::hexfloat << defect.LStar;
  EXPECT_EQ(defect.LongReduction, c.long_reduction)
      << std::hexfloat << defect.LongReduction;
}

INSTANTIATE_TEST_SUITE_P(AssessDefects, ExactRoundingCase,
                         testing::ValuesIn(kExactCases), RowName<ExactCase>);

TEST(AssessDefects, LStarAtMaopEqualToPIsTheDefectsOwnLength) {
  Job job = Pipe(7.0);
  TDefect& defect = AddDefect(job, 150, 4);
  // P at wall 8, rounded as the assessment holds it.
  job.Maop = 0x1.053dae9053dafp+3;
  AssessDefects(job);
  EXPECT_EQ(ThreeDigits(defect.Reduction), "0.856");
  const double own = 150 / std::sqrt(508.0 * 8.0);
  EXPECT_EQ(ThreeDigits(defect.LStar), "2.35");
  EXPECT_LT(std::fabs(defect.LStar / own - 1), 0.0002);
}

TEST(AssessDefects, LengthFactorOfExactlyFourIsShort) {
  // The largest length whose A rounds to exactly 4.0 (exact rationals).
  constexpr double kLengthAtFour = 0x1.1d8d577240a9bp+8;  // 285.55 mm
  Job job = Pipe(7.0);
  TDefect& at_four = AddDefect(job, kLengthAtFour, 4);
  TDefect& above = AddDefect(job, std::nextafter(kLengthAtFour, 1000.0), 4);
  AssessDefects(job);
  EXPECT_TRUE(at_four.IsShort);
  EXPECT_FALSE(above.IsShort);
}

TEST(AssessDefects, AllowableLengthBeyondDoubleRangeIsUnbounded) {
  // The vanishing denominator of depth 1.5 in wall 11, on a pipe scaled by
  // 2^970: the allowable length exceeds the largest double and means no
  // limit, not an overflow.
  const double scale = std::ldexp(1.0, 970);
  Job job = Pipe(7.0);
  job.Diameter = 508 * scale;
  TDefect& defect = AddDefect(job, 150, 1.5 * scale, 11 * scale);
  AssessDefects(job);
  EXPECT_EQ(defect.LMax, std::numeric_limits<double>::max());
  EXPECT_EQ(defect.SafePressure, 7.0);
  EXPECT_EQ(defect.Reduction, 1.0);
  EXPECT_TRUE(std::isfinite(defect.LStar));
}

TEST(AssessDefects, WithoutDefectsDoesNothing) {
  Job job = Pipe(0.0);  // MAOP 0 would fail any defect
  AddDefect(job, 150, 4);
  job.DefectCount = 0;
  EXPECT_NO_THROW(AssessDefects(job));
  EXPECT_EQ(job.Defects[1].SafePressure, kUntouched);
}

// Defects 1 and 3 are sound; defect 2 carries the fault.
void ExpectFailureAtSecondDefect(Job& job) {
  try {
    AssessDefects(job);
    ADD_FAILURE() << "no ArithmeticError";
  } catch (const ArithmeticError& e) {
    EXPECT_NE(std::string(e.what()).find("wada nr 42"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ThreeDigits(job.Defects[1].SafePressure), "6.99");
  for (int slot : {2, 3}) {
    SCOPED_TRACE(slot);
    const TDefect& d = job.Defects[slot];
    EXPECT_EQ(d.SafePressure, kUntouched);
    EXPECT_EQ(d.Reduction, kUntouched);
    EXPECT_EQ(d.LMax, kUntouched);
    EXPECT_EQ(d.LStar, kUntouched);
    EXPECT_EQ(d.LongReduction, kUntouched);
  }
}

struct ZeroWallCase {
  const char* name;
  double depth;
};

class ZeroWall : public testing::TestWithParam<ZeroWallCase> {};

TEST_P(ZeroWall, StopsAtThatDefect) {
  Job job = Pipe(7.0);
  AddDefect(job, 150, 4);
  AddDefect(job, 150, GetParam().depth, 0).Nr = 42;
  AddDefect(job, 150, 4);
  ExpectFailureAtSecondDefect(job);
}

// A depth in a zero wall is an infinite d/t; no depth, 0/0.
INSTANTIATE_TEST_SUITE_P(AssessDefects, ZeroWall,
                         testing::Values(ZeroWallCase{"Depth4", 4.0},
                                         ZeroWallCase{"Depth0", 0.0}),
                         RowName<ZeroWallCase>);

TEST(AssessDefects, NegativeDiameterTimesWallStopsAtThatDefect) {
  Job job = Pipe(7.0);
  AddDefect(job, 150, 4);
  AddDefect(job, 150, 4, -8).Nr = 42;
  AddDefect(job, 150, 4);
  ExpectFailureAtSecondDefect(job);
}

struct Shape {
  const char* name;
  double length, depth;
};

class ZeroMaop : public testing::TestWithParam<Shape> {};

TEST_P(ZeroMaop, FailsAtTheFirstDefect) {
  Job job = Pipe(0.0);
  TDefect& defect = AddDefect(job, GetParam().length, GetParam().depth);
  EXPECT_THROW(AssessDefects(job), ArithmeticError);
  EXPECT_EQ(defect.SafePressure, kUntouched);
  EXPECT_EQ(defect.Reduction, kUntouched);
}

// Every case divides by MAOP somewhere.
INSTANTIATE_TEST_SUITE_P(AssessDefects, ZeroMaop,
                         testing::Values(Shape{"ShallowShort", 150, 0.5},
                                         Shape{"ShallowLong", 600, 0.5},
                                         Shape{"MiddleWithinLMax", 40, 4},
                                         Shape{"MiddleShort", 150, 4},
                                         Shape{"MiddleLong", 600, 4},
                                         Shape{"DeepShort", 150, 7},
                                         Shape{"DeepLong", 600, 7}),
                         RowName<Shape>);

TEST(AssessDefects, ZeroDiameterFails) {
  Job job = Pipe(7.0);
  job.Diameter = 0;
  AddDefect(job, 150, 4);
  EXPECT_THROW(AssessDefects(job), ArithmeticError);
}

TEST(AssessDefects, RepeatedAssessmentGivesTheSameResults) {
  Job job = Pipe(7.0);
  AddDefect(job, 150, 4);
  AddDefect(job, 600, 0.5);
  AssessDefects(job);
  const TDefect first = job.Defects[1];
  const TDefect second = job.Defects[2];
  AssessDefects(job);
  EXPECT_EQ(job.Defects[1].LStar, first.LStar);
  EXPECT_EQ(job.Defects[1].SafePressure, first.SafePressure);
  EXPECT_EQ(job.Defects[2].LongReduction, second.LongReduction);
}

}  // namespace
}  // namespace tubalis
