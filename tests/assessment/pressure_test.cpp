/*
 * Tests ComputeDesignPressure, which is Barlow's 2 * SMYS * t * 0.72 / D from the thinnest wall
 * among slots 1 to DefectCount, rounded to tenths with ties to even. The tests cover a zero result
 * without defects and the failure on a zero diameter, which leaves the stored value unchanged.
 * They also check that ApplyMaop holds the entered MAOP at or below the design pressure.
 */
#include "assessment/pressure.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

// Each wall fills the next defect slot from 1 and carries nothing else, so DefectCount equals the
// number of walls given.
Job PipeWithWalls(double smys, double diameter,
                  std::initializer_list<double> walls) {
  Job job;
  job.Smys = smys;
  job.Diameter = diameter;
  for (double wall : walls) job.Defects[++job.DefectCount].Wall = wall;
  job.DataLoaded = true;
  return job;
}

using test_support::PrintTo;
using test_support::RowName;

struct DesignCase {
  const char* name;
  double smys;      // MPa
  double diameter;  // mm
  double wall;      // mm
  double expected;  // MPa
};

// Raw values worked out with exact rationals: 2 * 625 * 1 * 0.72 / 144 and
// 2 * 675 * 0.72 / 144 are exactly 6.25 and 6.75; 2 * 835 * 0.72 / 144
// rounds to the double just below 8.35, whose tenfold (83.49999...) would
// round to 83.5 if it were rounded to a double first.
constexpr DesignCase kDesignCases[] = {
    {"B31gExampleRaw8_0617", 360, 508, 7.9, 8.1},
    {"Tie6_25GoesToTheEvenTenth", 625, 144, 1, 6.2},
    {"Tie6_75GoesToTheEvenTenth", 675, 144, 1, 6.8},
    {"DoubleBelow8_35Gives8_3", 835, 144, 1, 8.3},
    {"WholeNumberStaysWhole", 500, 900, 10, 8.0},
    {"Raw8_1638AtWall8", 360, 508, 8, 8.2},
    {"Smys0", 0, 508, 8, 0.0},
};

class DesignPressure : public testing::TestWithParam<DesignCase> {};

// Worked case: 2 * 360 * 7.9 * 0.72 / 508 = 8.0617, which rounds to 8.1. At wall 8 the raw value
// is 8.1638, giving 8.2. With SMYS 0 the result is exactly 0.
TEST_P(DesignPressure, RoundsBarlowPressureToTenthsHalfEven) {
  const DesignCase& c = GetParam();
  Job job = PipeWithWalls(c.smys, c.diameter, {c.wall});
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, c.expected);
}

INSTANTIATE_TEST_SUITE_P(ComputeDesignPressure, DesignPressure,
                         testing::ValuesIn(kDesignCases), RowName<DesignCase>);

TEST(ComputeDesignPressure, UsesThinnestWallOfTheJob) {
  // Only the 7.9 mm wall decides the result, so the answer matches the single-wall case. The 12.0
  // mm wall would give a higher pressure.
  Job job = PipeWithWalls(360, 508, {9.0, 7.9, 8.5, 7.9, 12.0});
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, 8.1);
}

TEST(ComputeDesignPressure, IgnoresSlotsBeyondDefectCount) {
  // Slot 3's 1.0 mm wall would give about 1.0 MPa, so the 8.1 shows that slot 3 was not read.
  Job job = PipeWithWalls(360, 508, {7.9, 8.0, 1.0});
  job.DefectCount = 2;  // slot 3 left over from a longer file
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, 8.1);
}

TEST(ComputeDesignPressure, JobWithoutDefectsGetsZero) {
  Job job = PipeWithWalls(360, 508, {7.9});
  job.DefectCount = 0;  // slot 1 still holds an earlier file's defect
  job.DesignPressure = 8.1;
  // With no defects the result is 0, replacing the 8.1 rather than keeping it.
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, 0.0);
}

struct SmysCase {
  const char* name;
  double smys;
};

class ZeroDiameter : public testing::TestWithParam<SmysCase> {};

// 0 / 0 with SMYS 0 fails as well: it is not a design pressure of 0.
TEST_P(ZeroDiameter, FailsAndKeepsTheEarlierValue) {
  // Diameter 0 gives 360 / 0 or 0 / 0. Both throw ArithmeticError, and the earlier 5.5 stays.
  Job job = PipeWithWalls(GetParam().smys, 0, {7.9});
  job.DesignPressure = 5.5;
  EXPECT_THROW(ComputeDesignPressure(job), ArithmeticError);
  EXPECT_EQ(job.DesignPressure, 5.5);
}

INSTANTIATE_TEST_SUITE_P(ComputeDesignPressure, ZeroDiameter,
                         testing::Values(SmysCase{"Smys360", 360.0},
                                         SmysCase{"Smys0", 0.0}),
                         RowName<SmysCase>);

// A job without defects still fails on diameter 0, so an empty defect list does not bypass the
// diameter check.
TEST(ComputeDesignPressure, EmptyFileWithZeroDiameterFails) {
  Job job;  // what an empty data file loads: no defect, diameter 0
  job.DataLoaded = true;
  job.Smys = 360;
  EXPECT_THROW(ComputeDesignPressure(job), ArithmeticError);
}

struct MaopCase {
  const char* name;
  double design, entered, expected;
};

class HeldMaop : public testing::TestWithParam<MaopCase> {};

// The held MAOP is the smaller of the entered value and DesignPressure. A design pressure of 0
// therefore gives an MAOP of 0 even when 7.0 is entered.
TEST_P(HeldMaop, IsTheEnteredValueAtOrBelowDesignPressure) {
  const MaopCase& c = GetParam();
  Job job;
  job.DesignPressure = c.design;
  ApplyMaop(job, c.entered);
  EXPECT_EQ(job.Maop, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ApplyMaop, HeldMaop,
    testing::Values(MaopCase{"AboveIsLowered", 8.4, 9.9, 8.4},
                    MaopCase{"BelowIsKept", 8.4, 5.0, 5.0},
                    MaopCase{"EqualIsKept", 8.4, 8.4, 8.4},
                    MaopCase{"ZeroIsKept", 8.4, 0.0, 0.0},
                    MaopCase{"ZeroDesignPressure", 0.0, 7.0, 0.0}),
    RowName<MaopCase>);

}  // namespace
}  // namespace tubalis
