#include "assessment/pressure.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "assessment/b31g_constants.h"
#include "common/fp_check.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

// The thinnest wall of the job's defects [mm]. A later wall equal to the
// current thinnest takes its place (same value, so the order cannot matter).
// A job without defects has no wall: 0, so its design pressure is 0 and no
// wall left in slot 1 by an earlier, longer file is ever used.
double ThinnestWall(const Job& job) {
  if (job.DefectCount < 1) return 0.0;
  double thinnest = job.Defects[1].Wall;
  for (int i = 2; i <= job.DefectCount; ++i) {
    if (job.Defects[i].Wall <= thinnest) thinnest = job.Defects[i].Wall;
  }
  return thinnest;
}

// Barlow's pressure [MPa]: left to right in extended precision, rounded
// once to a double.
double BarlowPressure(double smys, double wall, double diameter) {
  return static_cast<double>(2.0L * smys * wall * kDesignFactor / diameter);
}

// At the thinnest wall.
double RawDesignPressure(const Job& job) {
  return BarlowPressure(job.Smys, ThinnestWall(job), job.Diameter);
}

double RoundToTenths(double raw) {
  // Ten times a double needs at most 57 significant bits: exact in the
  // 64-bit extended significand, so the tie decision is made on the true
  // product (the double nearest 8.35 lies below 8.35 and gives 8.3).
  const long double tenths = 10.0L * raw;
  const int64_t rounded = RoundHalfEven(tenths);
  // A correctly rounded double division gives the double nearest n / 10.
  return static_cast<double>(rounded) / 10.0;
}

}  // namespace

void ComputeDesignPressure(Job& job) {
  const double raw = CheckedArithmetic(
      "ciśnienie projektowe", [&job] { return RawDesignPressure(job); });
  job.DesignPressure = RoundToTenths(raw);
}

void ApplyMaop(Job& job, double entered) {
  job.Maop = entered > job.DesignPressure ? job.DesignPressure : entered;
}

double DefectSmys(const Job& job, const TDefect& defect) {
  return job.UseJointSmys && defect.JointSmys > 0 ? defect.JointSmys : job.Smys;
}

double DefectMaop(const Job& job, const TDefect& defect) {
  if (!job.UseJointMaop || !(defect.JointMaop > 0)) return job.Maop;
  return defect.JointMaop > defect.JointDesignPressure
             ? defect.JointDesignPressure
             : defect.JointMaop;
}

namespace {

template <class Value>
bool DiffersOverDefects(const Job& job, Value value) {
  for (int i = 2; i <= job.DefectCount; ++i) {
    if (value(job, job.Defects[i]) != value(job, job.Defects[1])) return true;
  }
  return false;
}

template <class Value>
double LowestOverDefects(const Job& job, Value value, double none) {
  if (job.DefectCount < 1) return none;
  double lowest = value(job, job.Defects[1]);
  for (int i = 2; i <= job.DefectCount; ++i) {
    lowest = std::min(lowest, value(job, job.Defects[i]));
  }
  return lowest;
}

}  // namespace

bool SmysDiffersBetweenJoints(const Job& job) {
  return job.UseJointSmys && DiffersOverDefects(job, DefectSmys);
}

bool MaopDiffersBetweenJoints(const Job& job) {
  return job.UseJointMaop && DiffersOverDefects(job, DefectMaop);
}

double LowestSmys(const Job& job) {
  return job.UseJointSmys ? LowestOverDefects(job, DefectSmys, job.Smys)
                          : job.Smys;
}

double LowestMaop(const Job& job) {
  return job.UseJointMaop ? LowestOverDefects(job, DefectMaop, job.Maop)
                          : job.Maop;
}

void ComputeJointDesignPressures(Job& job) {
  if (!job.UseJointSmys && !job.UseJointMaop) {
    ComputeDesignPressure(job);
    return;
  }
  // Each defect's own design pressure first; rounding is monotonic, so the
  // lowest rounded value of a joint is the rounded value at its thinnest
  // wall, as ComputeDesignPressure finds it for the job.
  std::vector<double> own(
      static_cast<std::size_t>(std::max(job.DefectCount, 0)));
  CheckedArithmetic("ciśnienie projektowe", [&job, &own] {
    for (int i = 1; i <= job.DefectCount; ++i) {
      const TDefect& defect = job.Defects[i];
      own[static_cast<std::size_t>(i - 1)] =
          BarlowPressure(DefectSmys(job, defect), defect.Wall, job.Diameter);
    }
  });
  // Rounded only once known to be finite.
  for (double& p : own) p = RoundToTenths(p);
  std::unordered_map<std::string, double> joint_lowest;
  for (int i = 1; i <= job.DefectCount; ++i) {
    const std::string& joint = job.Defects[i].Joint;
    if (joint.empty()) continue;
    const double p = own[static_cast<std::size_t>(i - 1)];
    const auto [it, added] = joint_lowest.emplace(joint, p);
    if (!added) it->second = std::min(it->second, p);
  }
  double lowest = 0;
  for (int i = 1; i <= job.DefectCount; ++i) {
    TDefect& defect = job.Defects[i];
    const double p = defect.Joint.empty() ? own[static_cast<std::size_t>(i - 1)]
                                          : joint_lowest.at(defect.Joint);
    defect.JointDesignPressure = p;
    lowest = i == 1 ? p : std::min(lowest, p);
  }
  if (job.UseJointSmys) {
    job.DesignPressure = lowest;
  } else {
    ComputeDesignPressure(job);
  }
}

}  // namespace tubalis
