#include "assessment/pressure.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "common/error.h"

namespace tubalis {
namespace {

Job PipeWithWalls(double smys, double diameter,
                  std::initializer_list<double> walls) {
  Job job;
  job.Smys = smys;
  job.Diameter = diameter;
  for (double wall : walls) job.Defects[++job.DefectCount].Wall = wall;
  job.DataLoaded = true;
  return job;
}

struct DesignCase {
  const char* what;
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
    {"B31G example, raw 8.0617", 360, 508, 7.9, 8.1},
    {"tie 6.25 goes to the even tenth", 625, 144, 1, 6.2},
    {"tie 6.75 goes to the even tenth", 675, 144, 1, 6.8},
    {"double below 8.35 gives 8.3", 835, 144, 1, 8.3},
    {"whole number stays whole", 500, 900, 10, 8.0},
    {"raw 8.1638 at wall 8", 360, 508, 8, 8.2},
    {"SMYS 0", 0, 508, 8, 0.0},
};

TEST(ComputeDesignPressure, RoundsBarlowPressureToTenthsHalfEven) {
  for (const DesignCase& c : kDesignCases) {
    SCOPED_TRACE(c.what);
    Job job = PipeWithWalls(c.smys, c.diameter, {c.wall});
    ComputeDesignPressure(job);
    EXPECT_EQ(job.DesignPressure, c.expected);
  }
}

TEST(ComputeDesignPressure, UsesThinnestWallOfTheJob) {
  Job job = PipeWithWalls(360, 508, {9.0, 7.9, 8.5, 7.9, 12.0});
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, 8.1);
}

TEST(ComputeDesignPressure, IgnoresSlotsBeyondDefectCount) {
  Job job = PipeWithWalls(360, 508, {7.9, 8.0, 1.0});
  job.DefectCount = 2;  // slot 3 left over from a longer file
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, 8.1);
}

TEST(ComputeDesignPressure, JobWithoutDefectsGetsZero) {
  Job job = PipeWithWalls(360, 508, {7.9});
  job.DefectCount = 0;  // slot 1 still holds an earlier file's defect
  job.DesignPressure = 8.1;
  ComputeDesignPressure(job);
  EXPECT_EQ(job.DesignPressure, 0.0);
}

TEST(ComputeDesignPressure, ZeroDiameterFailsAndKeepsEarlierValue) {
  for (double smys : {360.0, 0.0}) {
    SCOPED_TRACE(smys);
    Job job = PipeWithWalls(smys, 0, {7.9});
    job.DesignPressure = 5.5;
    EXPECT_THROW(ComputeDesignPressure(job), ArithmeticError);
    EXPECT_EQ(job.DesignPressure, 5.5);
  }
}

TEST(ComputeDesignPressure, EmptyFileWithZeroDiameterFails) {
  Job job;  // what an empty data file loads: no defect, diameter 0
  job.DataLoaded = true;
  job.Smys = 360;
  EXPECT_THROW(ComputeDesignPressure(job), ArithmeticError);
}

TEST(ApplyMaop, HoldsEnteredValueAtOrBelowDesignPressure) {
  struct Case {
    double design, entered, expected;
  };
  for (const Case& c :
       {Case{8.4, 9.9, 8.4}, Case{8.4, 5.0, 5.0}, Case{8.4, 8.4, 8.4},
        Case{8.4, 0.0, 0.0}, Case{0.0, 7.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << c.design << " " << c.entered);
    Job job;
    job.DesignPressure = c.design;
    ApplyMaop(job, c.entered);
    EXPECT_EQ(job.Maop, c.expected);
  }
}

}  // namespace
}  // namespace tubalis
