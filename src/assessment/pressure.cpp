#include "assessment/pressure.h"

#include <cstdint>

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

// Barlow's pressure at the thinnest wall [MPa]: left to right in extended
// precision, rounded once to a double.
double RawDesignPressure(const Job& job) {
  return static_cast<double>(2.0L * job.Smys * ThinnestWall(job) *
                             kDesignFactor / job.Diameter);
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

}  // namespace tubalis
