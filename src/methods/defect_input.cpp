#include "methods/defect_input.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "assessment/pressure.h"

namespace tubalis {
namespace {

struct Grade {
  double smys;  // MPa
  double smts;  // MPa
};

// EN ISO 3183 / API 5L, PSL 2: L245 (B) .. L830 (X120).
constexpr Grade kGrades[] = {
    {245, 415}, {290, 415}, {320, 435}, {360, 460}, {390, 490}, {415, 520},
    {450, 535}, {485, 570}, {555, 625}, {625, 695}, {690, 760}, {830, 915},
};

constexpr double kGradeTolerance = 0.01;  // relative to the grade's SMYS

}  // namespace

std::optional<double> GradeSmts(double smys) {
  if (!std::isfinite(smys)) return std::nullopt;
  for (const Grade& grade : kGrades) {
    // The difference is exact (the two lie within a factor of two). One
    // unit in the last place of smys admits the decimal 1 % itself: 363.6
    // is held as 363.60000000000002, 3.6000000000000227 above 360.
    const double allowed =
        kGradeTolerance * grade.smys + std::nextafter(smys, INFINITY) - smys;
    if (std::abs(smys - grade.smys) <= allowed) return grade.smts;
  }
  return std::nullopt;
}

std::optional<double> DefectSmts(double smys, std::optional<double> user_smts) {
  if (user_smts) return user_smts;
  return GradeSmts(smys);
}

MethodInput MethodInputFor(const Job& job, const TDefect& defect,
                           std::optional<double> user_smts) {
  MethodInput input;
  input.diameter = job.Diameter;
  input.wall = defect.Wall;
  input.depth = defect.Depth;
  input.length = defect.Length;
  // A tally's joints may be of different grades and pressures: each defect
  // takes its own joint's SMYS, the SMTS of that grade and its own MAOP.
  // A text file's job gives Smys and Maop here.
  const double smys = DefectSmys(job, defect);
  input.smys = smys;
  input.smts = DefectSmts(smys, user_smts);
  input.maop = DefectMaop(job, defect);
  return input;
}

namespace {

AppliedRange RangeOver(const Job& job,
                       double (*value)(const Job&, const TDefect&),
                       double without_defects) {
  if (job.DefectCount <= 0) return {without_defects, without_defects, false};
  AppliedRange range{value(job, job.Defects[1]), value(job, job.Defects[1]),
                     false};
  for (int slot = 2; slot <= job.DefectCount; ++slot) {
    const double x = value(job, job.Defects[slot]);
    range.lowest = std::min(range.lowest, x);
    range.highest = std::max(range.highest, x);
  }
  range.differs = range.lowest != range.highest;
  return range;
}

}  // namespace

AppliedRange AppliedSmys(const Job& job) {
  return RangeOver(job, DefectSmys, job.Smys);
}

AppliedRange AppliedMaop(const Job& job) {
  return RangeOver(job, DefectMaop, job.Maop);
}

std::optional<AppliedRange> AppliedSmts(const Job& job,
                                        std::optional<double> user_smts) {
  if (user_smts) return AppliedRange{*user_smts, *user_smts, false};
  if (job.DefectCount <= 0) {
    const std::optional<double> smts = GradeSmts(job.Smys);
    if (!smts) return std::nullopt;
    return AppliedRange{*smts, *smts, false};
  }
  std::optional<AppliedRange> range;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    const std::optional<double> smts =
        GradeSmts(DefectSmys(job, job.Defects[slot]));
    if (!smts) continue;
    if (!range) {
      range = AppliedRange{*smts, *smts, false};
      continue;
    }
    range->lowest = std::min(range->lowest, *smts);
    range->highest = std::max(range->highest, *smts);
  }
  if (range) range->differs = range->lowest != range->highest;
  return range;
}

int FirstDefectAboveSmts(const Job& job, double smts) {
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    if (smts < DefectSmys(job, job.Defects[slot])) return slot;
  }
  return 0;
}

std::vector<MethodSet> AssessJobMethods(const Job& job,
                                        std::optional<double> user_smts) {
  std::vector<MethodSet> sets;
  sets.reserve(static_cast<size_t>(std::max(job.DefectCount, 0)));
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    sets.push_back(
        AssessAllMethods(MethodInputFor(job, job.Defects[slot], user_smts)));
  }
  return sets;
}

std::vector<std::string> AssumedValues(const Job& job, bool smys_typed,
                                       bool maop_typed) {
  bool smys = !smys_typed;
  bool maop = !maop_typed;
  if (IsTallyJob(job)) {
    // A tally speaks for the joints it gives values on; one defect without
    // is enough for the value to have been assumed.
    bool smys_missing = !job.UseJointSmys;
    bool maop_missing = !job.UseJointMaop;
    for (int i = 1; i <= job.DefectCount && !(smys_missing && maop_missing);
         ++i) {
      smys_missing = smys_missing || job.Defects[i].JointSmys <= 0;
      maop_missing = maop_missing || job.Defects[i].JointMaop <= 0;
    }
    smys = smys && smys_missing;
    maop = maop && maop_missing;
  }
  std::vector<std::string> keys;
  if (smys) keys.push_back("smys_mpa");
  if (maop) keys.push_back("maop_mpa");
  return keys;
}

}  // namespace tubalis
