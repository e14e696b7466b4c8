// What the methods take from the job for one defect: the one place that
// decides a defect's SMYS, SMTS and MAOP.
#ifndef TUBALIS_METHODS_DEFECT_INPUT_H_
#define TUBALIS_METHODS_DEFECT_INPUT_H_

#include <optional>
#include <string>
#include <vector>

#include "job/job.h"
#include "methods/methods.h"

namespace tubalis {

// SMTS of the line-pipe grade (EN ISO 3183 / API 5L, PSL 2) whose SMYS lies
// within 1 % of `smys` [MPa]; absent for any other SMYS.
//   245 -> 415, 290 -> 415, 320 -> 435, 360 -> 460, 390 -> 490,
//   415 -> 520, 450 -> 535, 485 -> 570, 555 -> 625, 625 -> 695,
//   690 -> 760, 830 -> 915
//   358.53 (52 000 psi) -> 460; 356.4 and 363.6 (1 % off) -> 460;
//   363.7 -> absent; 0 -> absent
// An SMYS typed as the decimal at exactly 1 % counts as within it, although
// its nearest double may lie a hair beyond.
std::optional<double> GradeSmts(double smys);

// The SMTS that the methods use with `smys`: the user's value when given
// (for every defect alike), otherwise GradeSmts(smys).
//   DefectSmts(360, {}) -> 460; DefectSmts(360, 500) -> 500;
//   DefectSmts(300, {}) -> absent
std::optional<double> DefectSmts(double smys, std::optional<double> user_smts);

// The methods' input for `defect` of `job`: Diameter, the defect's Wall,
// Depth and Length, DefectSmys and DefectMaop (the job's Smys and Maop for
// a text file; the joint's values for a tally that gives them),
// DefectSmts(that SMYS, user_smts).
//   tally, joint SMYS 290, no --smts -> smys 290, smts 415
MethodInput MethodInputFor(const Job& job, const TDefect& defect,
                           std::optional<double> user_smts);

// The values the job's assessment assumed because neither the data nor the
// user gave them, as JSON keys: "smys_mpa" when some defect takes the job's
// SMYS without the report giving one and without the user typing it,
// "maop_mpa" likewise for the operating pressure (MAOP then is the design
// pressure). A text data file gives neither.
//   tally giving SMYS and MOP on every joint -> {}
//   tally giving neither, nothing typed      -> {"smys_mpa", "maop_mpa"}
//   the same with --smys 415 typed           -> {"maop_mpa"}
std::vector<std::string> AssumedValues(const Job& job, bool smys_typed,
                                       bool maop_typed);

// The lowest and highest of a value the methods applied over the job's
// defects; `differs` when they are not the same (a tally whose joints
// differ: the window then says "wg odcinków").
struct AppliedRange {
  double lowest = 0;
  double highest = 0;
  bool differs = false;
};

// SMYS, SMTS and MAOP as MethodInputFor gives them to defects
// 1..DefectCount. A job without defects gives its own Smys and Maop (and
// DefectSmts of that Smys). SMTS is absent when no defect has one (no grade
// known and none typed); defects without one are left out of its range.
//   tally joints SMYS 358.53 and 289.58, no SMTS typed:
//     SMYS {289.58, 358.53, differs}, SMTS {415, 460, differs}
//   the same with SMTS 500 typed: SMTS {500, 500}
AppliedRange AppliedSmys(const Job& job);
std::optional<AppliedRange> AppliedSmts(const Job& job,
                                        std::optional<double> user_smts);
AppliedRange AppliedMaop(const Job& job);

// The first defect (slot, 1-based) whose SMYS is above `smts`, 0 when none
// is: an SMTS below SMYS is no steel, and is refused.
int FirstDefectAboveSmts(const Job& job, double smts);

// AssessAllMethods for defects 1..DefectCount, in that order (element i is
// defect i + 1).
std::vector<MethodSet> AssessJobMethods(const Job& job,
                                        std::optional<double> user_smts);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_DEFECT_INPUT_H_
