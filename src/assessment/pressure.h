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

}  // namespace tubalis

#endif  // TUBALIS_ASSESSMENT_PRESSURE_H_
