// The constants of the ASME B31G assessment and the depth ratio d/t, in one
// place for the assessment and for the charts that draw its curves.
//
// Each literal's type is deliberate. A constant the formulas hold in
// extended precision carries L (0.72L is not 0.72, a double rounded before
// it widens); a limit the rules compare in double arithmetic is a double.
// The results are compared bit for bit, and a constant changed from one to
// the other changes them: the denominator of q at r = 1.5 / 11,
//   kFlowStressFactor * r - kBFactorOffset -> -0x1.998p-57
//   the same with 1.1 and 0.15 as doubles  -> +0x1.e4p-58
#ifndef TUBALIS_ASSESSMENT_B31G_CONSTANTS_H_
#define TUBALIS_ASSESSMENT_B31G_CONSTANTS_H_

#include <limits>

#include "job/job.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "the B31G formulas are evaluated in the x87 extended format "
              "(64-bit significand); another long double changes results");

namespace tubalis {

// Barlow's formula and the B31G safe-pressure formulas, extended.
inline constexpr long double kDesignFactor = 0.72L;      // F of Barlow
inline constexpr long double kTemperatureFactor = 1.0L;  // T, no derating
inline constexpr long double kLengthFactorCoefficient = 0.893L;  // of A
inline constexpr long double kFlowStressFactor = 1.1L;  // flow stress / SMYS
inline constexpr long double kAreaFactor = 0.6666666666666666667L;  // 2/3
inline constexpr long double kBFactorOffset = 0.15L;  // of q = r / (1.1 r - ..)
inline constexpr long double kLengthCoefficient = 1.12L;  // of LMax and LStar

// The normalised-length formula carries its own eleven-decimal constants,
// not 2/3 and 1.1 * 2/3: they decide the last digits of LStar.
inline constexpr long double kLStarAreaFactor = 0.66666666666L;
inline constexpr long double kLStarFlowAreaFactor = 0.73333333333L;

// The limits of the cases, compared as doubles.
inline constexpr double kShortLimit = 4.0;    // on A: A <= 4 is short
inline constexpr double kShallowLimit = 0.1;  // on d/t: below is shallow
inline constexpr double kDeepLimit = 0.8;     // on d/t: at or above is deep

// The chart's reduction curves solve the short-defect relation for d/t with
// eight-decimal constants of their own, and end at d/t 0.8 and L* 0.51 as
// extended values (for a double d/t, d >= kCurveDeepLimit and
// d >= kDeepLimit agree; the curve keeps its own).
inline constexpr long double kCurveAreaFactor = 0.66666666L;
inline constexpr long double kCurveFlowAreaFactor = 0.73333333L;
inline constexpr long double kCurveDeepLimit = 0.8L;
inline constexpr long double kCurveShortestLength = 0.51L;  // L*

// d/t, the depth ratio, evaluated extended and held as a double:
//   Depth 4, Wall 8 -> 0.5; Depth 0.8, Wall 8 -> 0.1 (the double nearest).
inline double DepthRatio(const TDefect& defect) {
  return static_cast<double>(static_cast<long double>(defect.Depth) /
                             defect.Wall);
}

}  // namespace tubalis

#endif  // TUBALIS_ASSESSMENT_B31G_CONSTANTS_H_
