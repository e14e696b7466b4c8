// Design pressure of the pipeline and the MAOP held within it.
#ifndef TUBALIS_ASSESSMENT_PRESSURE_H_
#define TUBALIS_ASSESSMENT_PRESSURE_H_

#include "job/job.h"

namespace tubalis {

// DesignPressure := Barlow's pressure 2 * Smys * t * 0.72 / Diameter at the
// thinnest wall t of defects 1..DefectCount, rounded to 0.1 MPa (a half
// tenth going to the even tenth). Pressures in MPa, lengths in mm.
//   Smys 360, Diameter 508, thinnest wall 7.9 -> 8.06... -> 8.1
//   raw 6.25 -> 6.2, raw 6.75 -> 6.8, raw nearest double to 8.35 -> 8.3
//   Smys 0 -> 0; DefectCount 0 -> 0 (no wall of an earlier file is used)
// Throws ArithmeticError when Diameter is 0 (DesignPressure unchanged).
void ComputeDesignPressure(Job& job);

// Maop := entered, lowered to DesignPressure when above it; no lower limit.
//   DesignPressure 8.4: entered 9.9 -> 8.4, entered 5.0 -> 5.0
void ApplyMaop(Job& job, double entered);

// Per-joint values of a vendor's tally. A joint is the defects that share
// the vendor's joint number; a defect without one is a joint of its own.
// While neither UseJointSmys nor UseJointMaop is set (every text file), each
// function below gives exactly what the job's own values give.

// The SMYS a defect is assessed with [MPa]: its joint's from the report
// while UseJointSmys and the report gave one (JointSmys > 0), else Smys.
//   Smys 360, UseJointSmys, JointSmys 290 -> 290; JointSmys 0 -> 360
double DefectSmys(const Job& job, const TDefect& defect);

// The MAOP a defect is assessed with [MPa]: while UseJointMaop and the
// report gave one (JointMaop > 0), its joint's operating pressure lowered
// to the joint's design pressure (JointDesignPressure), as ApplyMaop lowers
// the job's; else Maop.
//   JointMaop 6.9, JointDesignPressure 6.2 -> 6.2; JointMaop 5.0 -> 5.0
double DefectMaop(const Job& job, const TDefect& defect);

// Whether defects 1..DefectCount are assessed with more than one SMYS
// (MAOP); false while the per-joint values are not used.
bool SmysDiffersBetweenJoints(const Job& job);
bool MaopDiffersBetweenJoints(const Job& job);

// ComputeDesignPressure for a job with per-joint values; run it wherever
// ComputeDesignPressure runs (after a load, after every change of Smys).
// Each joint's JointDesignPressure is Barlow's pressure at the thinnest
// wall of its defects with their SMYS, rounded to 0.1 MPa as the job's is;
// DesignPressure is the lowest over the defects. Without per-joint values it
// is ComputeDesignPressure itself and leaves JointDesignPressure alone.
//   Diameter 508; joint "10": SMYS 360, walls 8.7 and 7.9 -> 8.1;
//   joint "20": SMYS 290, wall 8.7 -> 7.2; DesignPressure -> 7.2
// Throws ArithmeticError when Diameter is 0 (nothing is changed).
void ComputeJointDesignPressures(Job& job);

// What the listings and charts print as the job's SMYS and MAOP: the lowest
// over the defects while per-joint values are used, else Smys and Maop.
double LowestSmys(const Job& job);
double LowestMaop(const Job& job);

}  // namespace tubalis

#endif  // TUBALIS_ASSESSMENT_PRESSURE_H_
