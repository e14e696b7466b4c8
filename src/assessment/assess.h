// Assessment of every defect of the job by ASME B31G (area factor two
// thirds, flow stress 1.1 * SMYS).
#ifndef TUBALIS_ASSESSMENT_ASSESS_H_
#define TUBALIS_ASSESSMENT_ASSESS_H_

#include "job/job.h"

namespace tubalis {

// Writes the results of defects 1..DefectCount, in that order, from
// Diameter, Smys and Maop and each defect's Length, Depth and Wall. A
// tally's defect with its joint's SMYS or MAOP is assessed with those
// (DefectSmys, DefectMaop in pressure.h) instead.
// Every defect gets IsShort, SafePressure and Reduction; a short one gets
// LStar, a long one LongReduction (a long defect whose pressure exceeds MAOP
// in the middle band gets both); LMax is written only for a depth ratio
// 0.1 <= d/t < 0.8. A field its case does not write keeps its value.
//   Diameter 508, Smys 360, Maop 7.0, Wall 8:
//     Length 150, Depth 4   -> short, LMax 53.5, SafePressure 6.99,
//                              Reduction 0.998, LStar 0.851
//     Length 600, Depth 4   -> long, SafePressure 4.49, Reduction 0.641
//     Length 150, Depth 0.5 -> SafePressure 7.0, Reduction 1.0 (shallow)
//     Length 150, Depth 6.4 -> SafePressure 0, Reduction 0 (deep)
// An allowable length too large for a double (1.1 * d/t - 0.15 vanishing)
// is stored as the largest double: the defect is within it.
// Throws ArithmeticError naming the defect where a Wall, the Diameter or
// Maop is 0 or D * t is negative; the defects before it keep their new
// results, that defect and the later ones are left untouched.
void AssessDefects(Job& job);

// Which of the fields LMax, LStar and LongReduction AssessDefects writes
// for defect `slot` of `job` (1..DefectCount); the others keep what they
// held. Follows the same cases, from the same inputs:
//   the four examples above -> {lmax, lstar}, {lmax, long_reduction},
//   {lstar}, {lstar}; Length 600, Depth 6.4 (deep, long) -> {long_reduction}
// Throws ArithmeticError naming the defect where AssessDefects would.
struct WrittenResults {
  bool lmax = false;
  bool lstar = false;
  bool long_reduction = false;
};
WrittenResults ResultsWrittenFor(const Job& job, int slot);

}  // namespace tubalis

#endif  // TUBALIS_ASSESSMENT_ASSESS_H_
