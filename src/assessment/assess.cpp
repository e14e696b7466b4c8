#include "assessment/assess.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "assessment/b31g_constants.h"
#include "assessment/pressure.h"
#include "common/fp_check.h"

// Arithmetic: every formula below is evaluated in long double (the x87
// extended format, 64-bit significand) and rounded to a double where a value
// is held: r, P, A, q, s, the denominator of R1, R1, w, den2, z, z^2 and the
// stored results. Constants of the formulas are extended values (suffix L);
// only the limits that the rules compare in double arithmetic (4 on A, 0.1
// and 0.8 on d/t) are doubles. b31g_constants.h holds both.

namespace tubalis {
namespace {

// An allowable length beyond the range of a double means no length limit:
// every finite Length is within it. The largest double keeps inf out of the
// job; only the comparison Length <= LMax ever reads it.
constexpr double kUnboundedLength = std::numeric_limits<double>::max();
// Smallest extended value that rounds to infinity as a double
// (DBL_MAX plus half its last place).
constexpr long double kDoubleOverflow = 0x1p1024L - 0x1p970L;

// Barlow's pressure at the defect's own wall [MPa], not rounded, with the
// SMYS of the defect's joint (the job's, unless a tally gives one per joint).
double DefectPressure(const Job& job, const TDefect& defect) {
  return static_cast<double>(2.0L * DefectSmys(job, defect) * defect.Wall *
                             kDesignFactor * kTemperatureFactor / job.Diameter);
}

// A = 0.893 * L / sqrt(D * t), the B31G length factor.
double LengthFactor(const Job& job, const TDefect& defect) {
  return static_cast<double>(
      kLengthFactorCoefficient * defect.Length /
      std::sqrt(static_cast<long double>(job.Diameter) * defect.Wall));
}

// LMax = sqrt(D * t) * 1.12 * B, B = sqrt(q^2 - 1), q = r / (1.1 r - 0.15)
// [mm], for 0.1 <= r < 0.8 (then |q| >= 1).
//
// The denominator 1.1 r - 0.15 vanishes near r = 3/22 (Depth 1.5 in Wall
// 11). In plain double arithmetic (1.1 and 0.15 as doubles, the product
// rounded to a double) it is exactly 0 for r = 1.5 / 11. Here, with 1.1 and
// 0.15 extended and the product kept extended, it is -0x1.998p-57
// (about -1.1e-17): q is about -1.2e16 and LMax about 1.1e18 mm, so the
// defect is within LMax either way. A scan of the doubles around 3/22 finds
// none for which the extended denominator is exactly 0; the guard below
// still treats 0 as no limit instead of dividing by it.
double MaxAllowableLength(const Job& job, const TDefect& defect, double r) {
  const long double denominator = kFlowStressFactor * r - kBFactorOffset;
  if (denominator == 0.0L) return kUnboundedLength;
  const double q = static_cast<double>(r / denominator);
  const double s =
      static_cast<double>(std::sqrt(static_cast<long double>(q) * q - 1.0L));
  const long double lmax =
      std::sqrt(static_cast<long double>(job.Diameter) * defect.Wall) *
      (kLengthCoefficient * s);
  if (lmax >= kDoubleOverflow) return kUnboundedLength;
  return static_cast<double>(lmax);
}

// R1 = (1 - 2/3 r) / (1 - 2/3 r / sqrt(A^2 + 1)), the short-defect factor.
double ShortDefectFactor(double r, double a) {
  const double denominator = static_cast<double>(
      1.0L -
      kAreaFactor * r / std::sqrt(static_cast<long double>(a) * a + 1.0L));
  return static_cast<double>((1.0L - kAreaFactor * r) / denominator);
}

// L*(x): the length factor, times 1.12, at which the short-defect formula
// with MAOP in place of P gives the pressure ratio x; negative when no length
// gives x.
double NormalisedLength(double x, double r) {
  const double den2 =
      static_cast<double>(kLStarFlowAreaFactor * r + x - kFlowStressFactor);
  const double z = static_cast<double>(kLStarAreaFactor * x * r / den2);
  const double z2 = static_cast<double>(static_cast<long double>(z) * z);
  if (z2 >= 1.0) {
    return static_cast<double>(kLengthCoefficient * std::sqrt(z2 - 1.0L));
  }
  return static_cast<double>(-kLengthCoefficient * std::sqrt(1.0L - z2));
}

// The results of one defect, held apart until the arithmetic is known to
// be sound. Empty optionals are the fields its case leaves as they were.
struct Outcome {
  bool is_short = true;
  double safe_pressure = 0;
  double reduction = 0;
  std::optional<double> lmax;
  std::optional<double> lstar;
  std::optional<double> long_reduction;
};

class DefectAssessment {
 public:
  // Writes into `outcome`, which must be fresh.
  DefectAssessment(const Job& job, const TDefect& defect, Outcome& outcome)
      : job_(job),
        defect_(defect),
        outcome_(outcome),
        maop_(DefectMaop(job, defect)),
        r_(DepthRatio(defect)),
        p_(DefectPressure(job, defect)),
        a_(LengthFactor(job, defect)) {
    outcome_.is_short = a_ <= kShortLimit;
  }

  void Run() {
    if (r_ < kShallowLimit) {
      Unreduced(maop_, 1.0);
    } else if (r_ >= kDeepLimit) {
      Unreduced(0.0, 0.0);
    } else {
      outcome_.lmax = MaxAllowableLength(job_, defect_, r_);
      if (defect_.Length <= *outcome_.lmax) {
        Unreduced(maop_, 1.0);
      } else {
        Reduced();
      }
    }
  }

 private:
  // Shallow band, middle band within LMax (MAOP, 1.0) and deep band (0, 0).
  void Unreduced(double safe_pressure, double reduction) {
    outcome_.safe_pressure = safe_pressure;
    outcome_.reduction = reduction;
    if (outcome_.is_short) {
      outcome_.lstar = NormalisedLength(W(), r_);
    } else {
      outcome_.long_reduction = static_cast<double>(LongPressure() / maop_);
    }
  }

  // Middle band beyond LMax: the class's own safe pressure, held at MAOP.
  void Reduced() {
    if (outcome_.is_short) {
      outcome_.safe_pressure =
          static_cast<double>(kFlowStressFactor * p_ * R1());
      outcome_.reduction = Ratio(outcome_.safe_pressure);
      outcome_.lstar = NormalisedLength(outcome_.reduction, r_);
    } else {
      outcome_.safe_pressure = static_cast<double>(LongPressure());
      outcome_.reduction = Ratio(outcome_.safe_pressure);
      outcome_.long_reduction = outcome_.reduction;
    }
    if (outcome_.safe_pressure > maop_) {
      // A long defect gets an LStar too, from its own A as if short, and
      // keeps its LongReduction above 1.
      outcome_.safe_pressure = maop_;
      outcome_.reduction = 1.0;
      outcome_.lstar = NormalisedLength(W(), r_);
    }
  }

  double Ratio(double pressure) const {
    return static_cast<double>(static_cast<long double>(pressure) / maop_);
  }

  // PL = 1.1 P (1 - r), the long-defect safe pressure, kept extended.
  long double LongPressure() const {
    return kFlowStressFactor * p_ * (1.0L - r_);
  }

  // R1 and w only where a case needs them: a deep long defect must not fail
  // on a factor it never uses.
  double R1() {
    if (!r1_) r1_ = ShortDefectFactor(r_, a_);
    return *r1_;
  }

  // w = (1.1 R1) (P / MAOP), the short-defect safe pressure over MAOP.
  double W() {
    return static_cast<double>((kFlowStressFactor * R1()) *
                               (static_cast<long double>(p_) / maop_));
  }

  const Job& job_;
  const TDefect& defect_;
  Outcome& outcome_;
  const double maop_;
  const double r_;  // d/t
  const double p_;  // MPa
  const double a_;
  std::optional<double> r1_;
};

void Store(const Outcome& outcome, TDefect& defect) {
  defect.IsShort = outcome.is_short;
  defect.SafePressure = outcome.safe_pressure;
  defect.Reduction = outcome.reduction;
  if (outcome.lmax) defect.LMax = *outcome.lmax;
  if (outcome.lstar) defect.LStar = *outcome.lstar;
  if (outcome.long_reduction) defect.LongReduction = *outcome.long_reduction;
}

std::string DefectName(const TDefect& defect, int slot) {
  return "wada nr " + std::to_string(defect.Nr) + " (" + std::to_string(slot) +
         ". wada pliku danych)";
}

}  // namespace

WrittenResults ResultsWrittenFor(const Job& job, int slot) {
  const TDefect& defect = job.Defects[slot];
  Outcome outcome;
  CheckedArithmetic(DefectName(defect, slot),
                    [&] { DefectAssessment(job, defect, outcome).Run(); });
  return {outcome.lmax.has_value(), outcome.lstar.has_value(),
          outcome.long_reduction.has_value()};
}

void AssessDefects(Job& job) {
  // The first fault ends the assessment, so one clearing of the flags serves
  // every defect (clearing the x87 flags is the costliest step of a
  // defect). A defect's results are stored only after its check.
  CheckedArithmeticRun run;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    TDefect& defect = job.Defects[slot];
    // Built in place: a copy of the results after the fact costs more than
    // the check.
    Outcome outcome;
    run.Step([&] { DefectAssessment(job, defect, outcome).Run(); },
             [&] { return DefectName(defect, slot); });
    Store(outcome, defect);
  }
}

}  // namespace tubalis
