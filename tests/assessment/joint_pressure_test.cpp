// Per-joint SMYS and MAOP of a vendor's tally: each defect assessed with
// its own joint's values, the job's design pressure the lowest over them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "common/error.h"

namespace tubalis {
namespace {

struct JointDefect {
  const char* joint;
  double smys;  // MPa, 0 = not given
  double maop;  // MPa, 0 = not given
  double wall;  // mm
};

// Diameter 508 mm; the job's own SMYS 360 MPa and MAOP 5.0 MPa.
Job TallyJob(std::initializer_list<JointDefect> defects) {
  Job job;
  job.Diameter = 508;
  job.Smys = 360;
  job.Maop = 5.0;
  for (const JointDefect& d : defects) {
    TDefect& defect = job.Defects[++job.DefectCount];
    defect.Nr = job.DefectCount;
    defect.Joint = d.joint;
    defect.JointSmys = d.smys;
    defect.JointMaop = d.maop;
    defect.Wall = d.wall;
    defect.Length = 150;
    defect.Depth = 4;
    job.UseJointSmys = job.UseJointSmys || d.smys > 0;
    job.UseJointMaop = job.UseJointMaop || d.maop > 0;
  }
  job.DataLoaded = true;
  return job;
}

// Barlow's pressures worked by hand, 2 * SMYS * t * 0.72 / 508:
//   360, 8.7 -> 8.8781 -> 8.9     360, 7.9 -> 8.0617 -> 8.1
//   290, 8.7 -> 7.1518 -> 7.2     290, 7.0 -> 5.7543 -> 5.8
TEST(ComputeJointDesignPressures,
     EachJointTakesItsThinnestWallAndTheJobItsLowest) {
  Job job = TallyJob({{"10", 360, 0, 8.7},
                      {"10", 360, 0, 7.9},
                      {"20", 290, 0, 8.7},
                      {"", 290, 0, 7.0}});
  ComputeJointDesignPressures(job);
  EXPECT_EQ(job.Defects[1].JointDesignPressure, 8.1);
  EXPECT_EQ(job.Defects[2].JointDesignPressure, 8.1);
  EXPECT_EQ(job.Defects[3].JointDesignPressure, 7.2);
  EXPECT_EQ(job.Defects[4].JointDesignPressure, 5.8);  // no joint: its own wall
  EXPECT_EQ(job.DesignPressure, 5.8);
}

TEST(ComputeJointDesignPressures, ADefectWithoutTheReportsSmysTakesTheJobs) {
  Job job = TallyJob({{"10", 290, 0, 8.7}, {"20", 0, 0, 8.7}});
  ComputeJointDesignPressures(job);
  EXPECT_EQ(job.Defects[1].JointDesignPressure, 7.2);
  EXPECT_EQ(job.Defects[2].JointDesignPressure, 8.9);
  EXPECT_EQ(DefectSmys(job, job.Defects[2]), 360);
}

// A text file's job, or a tally whose values the user has replaced, gets
// exactly what ComputeDesignPressure gives, whatever the slots carry.
TEST(ComputeJointDesignPressures, WithoutJointValuesIsTheJobsDesignPressure) {
  Job job = TallyJob({{"10", 290, 9.0, 8.7}, {"20", 250, 9.0, 7.9}});
  job.UseJointSmys = false;
  job.UseJointMaop = false;
  Job expected = job;
  ComputeDesignPressure(expected);
  ComputeJointDesignPressures(job);
  EXPECT_EQ(job.DesignPressure, expected.DesignPressure);
  EXPECT_EQ(job.DesignPressure, 8.1);
  EXPECT_EQ(job.Defects[1].JointDesignPressure, 0);
  EXPECT_EQ(DefectSmys(job, job.Defects[1]), 360);
  EXPECT_EQ(DefectMaop(job, job.Defects[1]), 5.0);
  EXPECT_FALSE(SmysDiffersBetweenJoints(job));
  EXPECT_FALSE(MaopDiffersBetweenJoints(job));
  EXPECT_EQ(LowestSmys(job), 360);
  EXPECT_EQ(LowestMaop(job), 5.0);
}

TEST(ComputeJointDesignPressures, JointMaopAloneKeepsTheJobsDesignPressure) {
  Job job = TallyJob({{"10", 0, 9.0, 8.7}, {"20", 0, 6.0, 7.9}});
  ComputeJointDesignPressures(job);
  EXPECT_EQ(job.DesignPressure, 8.1);
  EXPECT_EQ(job.Defects[1].JointDesignPressure, 8.9);
}

TEST(ComputeJointDesignPressures, ZeroDiameterFailsAndChangesNothing) {
  Job job = TallyJob({{"10", 290, 6.0, 8.7}});
  job.Diameter = 0;
  job.DesignPressure = 4.2;
  EXPECT_THROW(ComputeJointDesignPressures(job), ArithmeticError);
  EXPECT_EQ(job.DesignPressure, 4.2);
  EXPECT_EQ(job.Defects[1].JointDesignPressure, 0);
}

// Each joint's MAOP is lowered to its own design pressure, as ApplyMaop
// lowers the job's; a defect without one is assessed at the job's MAOP.
TEST(DefectMaop, LowersTheJointsMaopToItsDesignPressure) {
  Job job = TallyJob({{"10", 360, 8.5, 7.9},  // design 8.1
                      {"20", 290, 6.0, 8.7},  // design 7.2
                      {"30", 290, 0, 8.7}});  // no MAOP in the report
  ComputeJointDesignPressures(job);
  EXPECT_EQ(DefectMaop(job, job.Defects[1]), 8.1);
  EXPECT_EQ(DefectMaop(job, job.Defects[2]), 6.0);
  EXPECT_EQ(DefectMaop(job, job.Defects[3]), 5.0);
  EXPECT_TRUE(MaopDiffersBetweenJoints(job));
  EXPECT_EQ(LowestMaop(job), 5.0);
}

TEST(SmysDiffersBetweenJoints, ComparesWhatTheDefectsAreAssessedWith) {
  Job same = TallyJob({{"10", 360, 0, 8.7}, {"20", 0, 0, 8.7}});  // 360 both
  EXPECT_FALSE(SmysDiffersBetweenJoints(same));
  EXPECT_EQ(LowestSmys(same), 360);
  Job differ = TallyJob({{"10", 360, 0, 8.7}, {"20", 290, 0, 8.7}});
  EXPECT_TRUE(SmysDiffersBetweenJoints(differ));
  EXPECT_EQ(LowestSmys(differ), 290);
  differ.UseJointSmys = false;  // the user's SMYS for every defect
  EXPECT_FALSE(SmysDiffersBetweenJoints(differ));
  EXPECT_EQ(LowestSmys(differ), 360);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A defect of a joint assessed within the tally gets, to the bit, what the
// same defect gets alone in a job whose own SMYS and MAOP are its joint's.
TEST(AssessDefects, AssessesEachDefectWithItsJointsSmysAndMaop) {
  Job job =
      TallyJob({{"10", 360, 6.5, 8.0}, {"20", 245, 4.0, 8.0}, {"", 0, 0, 8.0}});
  const double lengths[] = {150, 600, 90};
  const double depths[] = {4, 4, 3.1};
  for (int i = 1; i <= 3; ++i) {
    job.Defects[i].Length = lengths[i - 1];
    job.Defects[i].Depth = depths[i - 1];
  }
  ComputeJointDesignPressures(job);
  AssessDefects(job);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    Job alone;
    alone.Diameter = job.Diameter;
    alone.Smys = DefectSmys(job, job.Defects[i]);
    alone.Maop = DefectMaop(job, job.Defects[i]);
    alone.DefectCount = 1;
    alone.Defects[1] = job.Defects[i];
    ClearTallyFields(alone.Defects[1]);
    AssessDefects(alone);
    const TDefect& a = job.Defects[i];
    const TDefect& b = alone.Defects[1];
    EXPECT_EQ(a.IsShort, b.IsShort);
    EXPECT_TRUE(SameBits(a.SafePressure, b.SafePressure)) << a.SafePressure;
    EXPECT_TRUE(SameBits(a.Reduction, b.Reduction)) << a.Reduction;
    EXPECT_TRUE(SameBits(a.LMax, b.LMax));
    EXPECT_TRUE(SameBits(a.LStar, b.LStar));
    EXPECT_TRUE(SameBits(a.LongReduction, b.LongReduction));
  }
  // The joints really differ: 245 MPa gives a lower safe pressure.
  EXPECT_EQ(DefectSmys(job, job.Defects[2]), 245);
  EXPECT_EQ(DefectMaop(job, job.Defects[1]), 6.5);
  EXPECT_EQ(DefectMaop(job, job.Defects[3]), 5.0);
}

}  // namespace
}  // namespace tubalis
