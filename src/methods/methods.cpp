#include "methods/methods.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "methods/largest_passing.h"

// Arithmetic: plain doubles, each formula evaluated left to right as it is
// written (2 * S * t / D * (1 - a r) / (1 - a r / M)), so that an
// independent evaluation in the same order reproduces every bit. No step
// divides by zero or takes the root of a negative number for an input that
// passes FormulaRejection; the few guards below keep even the estimates of
// the searches free of floating-point faults.

namespace tubalis {
namespace {

// ASME B31G-1991.
constexpr double kB31gFlowFactor = 1.1;           // flow stress / SMYS
constexpr double kB31gLengthCoefficient = 0.893;  // of A
constexpr double kB31gAreaFactor = 2.0 / 3.0;     // parabolic area
constexpr double kB31gShortLimit = 4.0;           // on A: A <= 4 is short
constexpr double kB31gShallowLimit = 0.1;         // on d/t
constexpr double kB31gDeepLimit = 0.8;            // on d/t, exclusive
// Ps / Pf of both B31G methods.
constexpr double kDesignFactor = 0.72;

// Modified B31G.
constexpr double kModifiedFlowAddend = 69.0;  // MPa, added to SMYS
constexpr double kModifiedAreaFactor = 0.85;
constexpr double kModifiedZLimit = 50.0;  // on z: the two forms of M
constexpr double kModifiedLinear = 0.6275;
constexpr double kModifiedQuadratic = 0.003375;
constexpr double kModifiedSlope = 0.032;
constexpr double kModifiedOffset = 3.3;
constexpr double kModifiedDepthLimit = 0.8;  // on d/t, inclusive

// DNV-RP-F101 (2010), Part B.
constexpr double kDnvLengthCoefficient = 0.31;  // of Q
constexpr double kDnvModelFactor = 0.9;
constexpr double kDnvUsageFactor = 0.72;
constexpr double kDnvDepthLimit = 0.85;  // on d/t, inclusive

// The searches for the allowable length stop at this length factor
// L / sqrt(D t): every Ps has then reached its long-defect value to the last
// place (B31G's long form, M or Q about 1e100), and L * L stays far from
// overflow. kMaxSearchLength bounds it for very large D t.
constexpr double kSearchLengthFactor = 1e100;
constexpr double kMaxSearchLength = 1e150;  // mm

constexpr std::string_view kNoteShallow =
    "dopuszczalna bez obliczeń: d/t < 0,1";
constexpr std::string_view kNoteB31gDeep = "nie stosuje się: d/t ≥ 0,8";
constexpr std::string_view kNoteModifiedDeep = "nie stosuje się: d/t > 0,8";
constexpr std::string_view kNoteDnvDeep = "nie stosuje się: d/t > 0,85";
constexpr std::string_view kNoteNoMaop = "brak ERF: MAOP nie jest dodatnie";
constexpr std::string_view kNoteOutOfRange =
    "nie obliczono: wynik poza zakresem liczb";

// The area factor a of Ps = C (1 - a d/t) / (1 - a (d/t) / M).
double AreaFactor(Method method) {
  switch (method) {
    case Method::kB31g:
      return kB31gAreaFactor;
    case Method::kModifiedB31g:
      return kModifiedAreaFactor;
    case Method::kDnvRpF101:
      break;
  }
  return 1.0;
}

MethodTerms B31gTerms(const MethodInput& in) {
  MethodTerms terms;
  const double r = in.depth / in.wall;
  terms.depth_ratio = r;
  terms.flow_stress = kB31gFlowFactor * in.smys;
  const double a =
      kB31gLengthCoefficient * in.length / std::sqrt(in.diameter * in.wall);
  terms.length_factor = a;
  if (a <= kB31gShortLimit) {
    const double m = std::sqrt(a * a + 1.0);
    terms.bulging_factor = m;
    terms.failure_pressure = 2.0 * terms.flow_stress * in.wall / in.diameter *
                             (1.0 - kB31gAreaFactor * r) /
                             (1.0 - kB31gAreaFactor * r / m);
  } else {
    terms.failure_pressure =
        2.0 * terms.flow_stress * in.wall / in.diameter * (1.0 - r);
  }
  terms.safe_pressure = kDesignFactor * terms.failure_pressure;
  return terms;
}

// M of Modified B31G; the two forms meet with a step up at z = 50
// (4.8926 below, 4.9 above).
double ModifiedBulging(double z) {
  if (z <= kModifiedZLimit) {
    return std::sqrt(1.0 + kModifiedLinear * z - kModifiedQuadratic * (z * z));
  }
  return kModifiedSlope * z + kModifiedOffset;
}

MethodTerms ModifiedTerms(const MethodInput& in) {
  MethodTerms terms;
  const double r = in.depth / in.wall;
  terms.depth_ratio = r;
  terms.flow_stress = in.smys + kModifiedFlowAddend;
  const double z = in.length * in.length / (in.diameter * in.wall);
  terms.length_factor = z;
  const double m = ModifiedBulging(z);
  terms.bulging_factor = m;
  terms.failure_pressure = 2.0 * terms.flow_stress * in.wall / in.diameter *
                           (1.0 - kModifiedAreaFactor * r) /
                           (1.0 - kModifiedAreaFactor * r / m);
  terms.safe_pressure = kDesignFactor * terms.failure_pressure;
  return terms;
}

MethodTerms DnvTerms(const MethodInput& in) {
  MethodTerms terms;
  const double r = in.depth / in.wall;
  terms.depth_ratio = r;
  terms.flow_stress = *in.smts;
  const double l = in.length / std::sqrt(in.diameter * in.wall);
  terms.length_factor = l;
  const double q = std::sqrt(1.0 + kDnvLengthCoefficient * (l * l));
  terms.bulging_factor = q;
  terms.failure_pressure = 2.0 * in.wall * terms.flow_stress /
                           (in.diameter - in.wall) * (1.0 - r) / (1.0 - r / q);
  terms.safe_pressure =
      kDnvModelFactor * kDnvUsageFactor * terms.failure_pressure;
  return terms;
}

// The terms of an input FormulaRejection accepts.
MethodTerms RawTerms(Method method, const MethodInput& in) {
  switch (method) {
    case Method::kB31g:
      return B31gTerms(in);
    case Method::kModifiedB31g:
      return ModifiedTerms(in);
    case Method::kDnvRpF101:
      break;
  }
  return DnvTerms(in);
}

double RawSafePressure(Method method, const MethodInput& in) {
  return RawTerms(method, in).safe_pressure;
}

// Finiteness is tested first: an ordered comparison with NaN raises the
// invalid-operation flag.
bool InputsFinite(Method method, const MethodInput& in) {
  const bool smts_finite =
      method != Method::kDnvRpF101 || !in.smts || std::isfinite(*in.smts);
  return std::isfinite(in.diameter) && std::isfinite(in.wall) &&
         std::isfinite(in.depth) && std::isfinite(in.length) &&
         std::isfinite(in.smys) && smts_finite &&
         std::isfinite(in.diameter * in.wall);
}

// Why the formula of `method` cannot take `in`; nothing when it can. The
// strength checked is the one the method uses.
std::optional<std::string_view> FormulaRejection(Method method,
                                                 const MethodInput& in) {
  const bool dnv = method == Method::kDnvRpF101;
  if (dnv && !in.smts) return "nie obliczono: nieznane SMTS";
  if (!InputsFinite(method, in)) {
    return "nie obliczono: dane nie są liczbami skończonymi";
  }
  if (!(in.diameter > 0)) return "nie obliczono: średnica nie jest dodatnia";
  if (!(in.wall > 0)) {
    return "nie obliczono: grubość ścianki nie jest dodatnia";
  }
  if (in.depth < 0) return "nie obliczono: głębokość jest ujemna";
  if (in.length < 0) return "nie obliczono: długość jest ujemna";
  if (!(in.depth < in.wall)) {
    return "nie obliczono: głębokość nie mniejsza niż grubość ścianki";
  }
  if (dnv) {
    if (!(*in.smts > 0)) return "nie obliczono: SMTS nie jest dodatnie";
    if (!(in.diameter > in.wall)) {
      return "nie obliczono: średnica nie większa niż grubość ścianki";
    }
  } else if (!(in.smys > 0)) {
    return "nie obliczono: SMYS nie jest dodatnie";
  }
  return std::nullopt;
}

bool TermsSound(const MethodTerms& terms) {
  const bool bulging_finite =
      !terms.bulging_factor || std::isfinite(*terms.bulging_factor);
  return std::isfinite(terms.depth_ratio) && std::isfinite(terms.flow_stress) &&
         std::isfinite(terms.length_factor) && bulging_finite &&
         std::isfinite(terms.failure_pressure) &&
         std::isfinite(terms.safe_pressure) && terms.failure_pressure > 0 &&
         terms.safe_pressure > 0;
}

// For Ps = C (1 - ar) / (1 - ar / M) with ar = a d/t: the M at which
// Ps = MAOP, from (1 - ar) = w (1 - ar / M), w = MAOP / C. None where
// the long-defect limit C (1 - ar) reaches MAOP (no finite M).
std::optional<double> BulgingAtMaop(double c, double ar, double maop) {
  const double w = maop / c;
  const double denominator = w - (1.0 - ar);
  if (!(denominator > 0)) return std::nullopt;
  return ar * w / denominator;
}

// The same equation solved for ar at a given M.
std::optional<double> AreaRatioAtMaop(double c, double m, double maop) {
  const double w = maop / c;
  const double denominator = 1.0 - w / m;
  if (!(denominator > 0)) return std::nullopt;
  return (1.0 - w) / denominator;
}

// B31G: the length at which A reaches 4, the end of the short form.
double B31gShortEnd(const MethodInput& in) {
  return kB31gShortLimit * std::sqrt(in.diameter * in.wall) /
         kB31gLengthCoefficient;
}

// z for a Modified B31G M: the smaller root of
// 0.003375 z^2 - 0.6275 z + (M^2 - 1) = 0 up to z = 50, the step at
// z = 50 when M falls between the two forms there, the linear form beyond.
double ModifiedZForBulging(double m) {
  if (m <= ModifiedBulging(kModifiedZLimit)) {
    const double c = m * m - 1.0;
    const double discriminant =
        kModifiedLinear * kModifiedLinear - 4.0 * kModifiedQuadratic * c;
    // The root in its cancellation-free form.
    return 2.0 * c / (kModifiedLinear + std::sqrt(discriminant));
  }
  if (m <= kModifiedSlope * kModifiedZLimit + kModifiedOffset) {
    return kModifiedZLimit;
  }
  return (m - kModifiedOffset) / kModifiedSlope;
}

// The closed-form allowable length, where Ps at zero length reaches MAOP
// and no length keeps it there: the starting point of the search.
std::optional<double> LengthEstimate(Method method, const MethodInput& in,
                                     double c) {
  const double ar = AreaFactor(method) * (in.depth / in.wall);
  std::optional<double> m = BulgingAtMaop(c, ar, in.maop);
  // C and Ps at zero length may differ in the last place, so M can come out
  // a hair below 1; its square root would then be NaN.
  if (m && !(*m >= 1.0)) m = 1.0;
  const double root_dt = std::sqrt(in.diameter * in.wall);
  switch (method) {
    case Method::kB31g: {
      // Past A = 4 the long form holds and is already below MAOP.
      if (!m || *m * *m - 1.0 > kB31gShortLimit * kB31gShortLimit) {
        return B31gShortEnd(in);
      }
      return std::sqrt(*m * *m - 1.0) * root_dt / kB31gLengthCoefficient;
    }
    case Method::kModifiedB31g:
      if (!m) return std::nullopt;
      return std::sqrt(ModifiedZForBulging(*m) * (in.diameter * in.wall));
    case Method::kDnvRpF101:
      break;
  }
  if (!m) return std::nullopt;
  return std::sqrt((*m * *m - 1.0) / kDnvLengthCoefficient) * root_dt;
}

// The longest length the search looks at; Ps there is the long-defect limit.
double SearchLengthEnd(const MethodInput& in) {
  const double root_dt = std::sqrt(in.diameter * in.wall);
  if (root_dt > kMaxSearchLength / kSearchLengthFactor) {
    return kMaxSearchLength;
  }
  return root_dt * kSearchLengthFactor;
}

// Ps of the pipe without the defect, C in Ps = C (1 - ar) / (1 - ar / M):
// the value every Ps reaches at zero depth.
double IntactSafePressure(Method method, const MethodInput& in) {
  MethodInput intact = in;
  intact.depth = 0.0;
  return RawSafePressure(method, intact);
}

void FillAllowableLength(Method method, const MethodInput& in, double c,
                         MethodResult& result) {
  auto passes = [&](double length) {
    MethodInput at = in;
    at.length = length;
    return RawSafePressure(method, at) >= in.maop;
  };
  if (!passes(0.0)) {
    result.allowable_length = 0.0;
    return;
  }
  const double end = SearchLengthEnd(in);
  if (passes(end)) {
    result.allowable_length_unlimited = true;
    return;
  }
  result.allowable_length =
      LargestPassing(passes, 0.0, end, LengthEstimate(method, in, c));
}

// The deepest depth at which the method still applies, as d / t is
// computed: the limit times t, moved to the last double on the right side.
double DepthEnd(Method method, double wall) {
  double depth = DepthLimitRatio(method) * wall;
  while (depth > 0 && !AppliesAtDepthRatio(method, depth / wall)) {
    depth = std::nextafter(depth, 0.0);
  }
  for (;;) {
    const double deeper = std::nextafter(depth, wall);
    if (!AppliesAtDepthRatio(method, deeper / wall)) return depth;
    depth = deeper;
  }
}

// The closed-form allowable depth at the defect's length.
std::optional<double> DepthEstimate(Method method, const MethodInput& in,
                                    const MethodTerms& terms, double c) {
  if (!terms.bulging_factor) {
    // B31G's long form: C (1 - d/t) = MAOP.
    return (1.0 - in.maop / c) * in.wall;
  }
  const std::optional<double> ar =
      AreaRatioAtMaop(c, *terms.bulging_factor, in.maop);
  if (!ar) return std::nullopt;
  return *ar / AreaFactor(method) * in.wall;
}

// `terms` are those of the defect itself: its length fixes M.
void FillAllowableDepth(Method method, const MethodInput& in,
                        const MethodTerms& terms, double c,
                        MethodResult& result) {
  auto passes = [&](double depth) {
    MethodInput at = in;
    at.depth = depth;
    return RawSafePressure(method, at) >= in.maop;
  };
  // Ps at zero depth is C exactly, whatever the length: (1 - 0) / (1 - 0).
  if (!(c >= in.maop)) {
    result.allowable_depth = 0.0;
    return;
  }
  const double end = DepthEnd(method, in.wall);
  if (passes(end)) {
    result.allowable_depth = end;
    return;
  }
  result.allowable_depth =
      LargestPassing(passes, 0.0, end, DepthEstimate(method, in, terms, c));
}

bool ResultSound(const MethodResult& result) {
  auto sound = [](const std::optional<double>& x) {
    return !x || std::isfinite(*x);
  };
  return sound(result.erf) && sound(result.allowable_length) &&
         sound(result.allowable_depth);
}

std::string_view DeepNote(Method method) {
  switch (method) {
    case Method::kB31g:
      return kNoteB31gDeep;
    case Method::kModifiedB31g:
      return kNoteModifiedDeep;
    case Method::kDnvRpF101:
      break;
  }
  return kNoteDnvDeep;
}

void SetApplicability(Method method, const MethodTerms& terms,
                      MethodResult& result) {
  if (!AppliesAtDepthRatio(method, terms.depth_ratio)) {
    result.note = DeepNote(method);
    return;
  }
  result.applicable = true;
  if (method == Method::kB31g && terms.depth_ratio < kB31gShallowLimit) {
    result.acceptable_without_calculation = true;
    result.note = kNoteShallow;
  }
}

MethodResult NotComputed(std::string_view note) {
  MethodResult result;
  result.note = note;
  return result;
}

}  // namespace

std::string_view MethodKey(Method method) {
  switch (method) {
    case Method::kB31g:
      return "b31g";
    case Method::kModifiedB31g:
      return "modified_b31g";
    case Method::kDnvRpF101:
      break;
  }
  return "dnv_rp_f101";
}

std::string_view MethodName(Method method) {
  switch (method) {
    case Method::kB31g:
      return "ASME B31G-1991";
    case Method::kModifiedB31g:
      return "Modified B31G (0,85 dL)";
    case Method::kDnvRpF101:
      break;
  }
  return "DNV-RP-F101 (2010)";
}

double DepthLimitRatio(Method method) {
  switch (method) {
    case Method::kB31g:
      return kB31gDeepLimit;
    case Method::kModifiedB31g:
      return kModifiedDepthLimit;
    case Method::kDnvRpF101:
      break;
  }
  return kDnvDepthLimit;
}

bool AppliesAtDepthRatio(Method method, double depth_ratio) {
  if (method == Method::kB31g) return depth_ratio < kB31gDeepLimit;
  return depth_ratio <= DepthLimitRatio(method);
}

std::optional<std::string_view> InputRejection(Method method,
                                               const MethodInput& input) {
  return FormulaRejection(method, input);
}

std::optional<MethodTerms> ComputeTerms(Method method,
                                        const MethodInput& input) {
  if (FormulaRejection(method, input)) return std::nullopt;
  const MethodTerms terms = RawTerms(method, input);
  if (!TermsSound(terms)) return std::nullopt;
  return terms;
}

std::optional<double> FailurePressureAt(Method method,
                                        const MethodInput& input) {
  const std::optional<MethodTerms> terms = ComputeTerms(method, input);
  if (!terms) return std::nullopt;
  return terms->failure_pressure;
}

std::optional<double> SafePressureAt(Method method, const MethodInput& input) {
  const std::optional<MethodTerms> terms = ComputeTerms(method, input);
  if (!terms) return std::nullopt;
  return terms->safe_pressure;
}

SafePressureByDepth::SafePressureByDepth(Method method,
                                         const MethodInput& input)
    : method_(method), input_(input) {
  MethodInput intact = input;
  intact.depth = 0.0;
  const std::optional<MethodTerms> terms = ComputeTerms(method, intact);
  if (!terms) return;
  // The front factor as the formulas compute it, left to right: the same
  // double for every depth.
  if (method == Method::kDnvRpF101) {
    front_ = 2.0 * input.wall * terms->flow_stress / (input.diameter - input.wall);
  } else {
    front_ = 2.0 * terms->flow_stress * input.wall / input.diameter;
  }
  bulging_ = terms->bulging_factor;
  fast_ = true;
}

std::optional<double> SafePressureByDepth::operator()(double depth) const {
  // Depths the formula takes; anything else (and a result that is not a
  // positive finite number) goes the whole way, to get its answer.
  if (fast_ && depth >= 0 && depth < input_.wall) {
    const double r = depth / input_.wall;
    double ps = 0;
    switch (method_) {
      case Method::kB31g:
        ps = kDesignFactor *
             (bulging_ ? front_ * (1.0 - kB31gAreaFactor * r) /
                             (1.0 - kB31gAreaFactor * r / *bulging_)
                       : front_ * (1.0 - r));
        break;
      case Method::kModifiedB31g:
        ps = kDesignFactor * (front_ * (1.0 - kModifiedAreaFactor * r) /
                              (1.0 - kModifiedAreaFactor * r / *bulging_));
        break;
      case Method::kDnvRpF101:
        ps = kDnvModelFactor * kDnvUsageFactor *
             (front_ * (1.0 - r) / (1.0 - r / *bulging_));
        break;
    }
    if (std::isfinite(ps) && ps > 0) return ps;
  }
  MethodInput at = input_;
  at.depth = depth;
  return SafePressureAt(method_, at);
}

namespace {

// One method's Pf, Ps, ERF and applicability; with `allowables`, also its
// allowable length and depth at MAOP (searches the tolerance pass skips).
MethodResult Assess(Method method, const MethodInput& input, bool allowables) {
  if (const auto rejection = FormulaRejection(method, input)) {
    return NotComputed(*rejection);
  }
  const MethodTerms terms = RawTerms(method, input);
  if (!TermsSound(terms)) return NotComputed(kNoteOutOfRange);
  MethodResult result;
  result.failure_pressure = terms.failure_pressure;
  result.safe_pressure = terms.safe_pressure;
  if (!(std::isfinite(input.maop) && input.maop > 0)) {
    result.note = kNoteNoMaop;
    return result;
  }
  result.erf = input.maop / terms.safe_pressure;
  if (allowables) {
    const double c = IntactSafePressure(method, input);
    FillAllowableLength(method, input, c, result);
    FillAllowableDepth(method, input, terms, c, result);
  }
  if (!ResultSound(result)) return NotComputed(kNoteOutOfRange);
  SetApplicability(method, terms, result);
  return result;
}

}  // namespace

MethodResult AssessByMethod(Method method, const MethodInput& input) {
  return Assess(method, input, /*allowables=*/true);
}

bool MayGovern(const MethodResult& result) {
  return result.applicable && !result.acceptable_without_calculation &&
         result.safe_pressure.has_value();
}

std::optional<Method> GoverningMethod(const MethodSet& set) {
  std::optional<Method> governing;
  for (const Method method : kMethods) {
    const MethodResult& result = set[method];
    if (!MayGovern(result)) continue;
    if (!governing || *result.safe_pressure < *set[*governing].safe_pressure) {
      governing = method;
    }
  }
  return governing;
}

MethodResult AssessWithoutAllowables(Method method, const MethodInput& input) {
  return Assess(method, input, /*allowables=*/false);
}

MethodSet AssessAllWithoutAllowables(const MethodInput& input) {
  MethodSet set;
  for (const Method method : kMethods) {
    set.results[MethodIndex(method)] = AssessWithoutAllowables(method, input);
  }
  set.governing = GoverningMethod(set);
  return set;
}

MethodSet AssessAllMethods(const MethodInput& input) {
  MethodSet set;
  for (const Method method : kMethods) {
    set.results[MethodIndex(method)] = AssessByMethod(method, input);
  }
  set.governing = GoverningMethod(set);
  return set;
}

bool GoverningErfReachesOne(const MethodSet& set) {
  if (!set.governing) return false;
  const std::optional<double>& erf = set[*set.governing].erf;
  return erf && *erf >= 1.0;
}

AssessmentBasis ParseAssessmentBasis(std::string_view text) {
  for (const AssessmentBasis basis :
       {AssessmentBasis::kLowest, AssessmentBasis::kB31g,
        AssessmentBasis::kModifiedB31g, AssessmentBasis::kDnvRpF101,
        AssessmentBasis::kDnvRpF101A}) {
    if (text == AssessmentBasisKey(basis)) return basis;
  }
  throw InputError("Nieznana podstawa oceny „" + std::string(text) +
                   "” (dozwolone: lowest, b31g, modified_b31g, dnv_rp_f101, "
                   "dnv_rp_f101_a).");
}

std::string_view AssessmentBasisKey(AssessmentBasis basis) {
  switch (basis) {
    case AssessmentBasis::kLowest:
      return "lowest";
    case AssessmentBasis::kB31g:
      return "b31g";
    case AssessmentBasis::kModifiedB31g:
      return "modified_b31g";
    case AssessmentBasis::kDnvRpF101:
      return "dnv_rp_f101";
    case AssessmentBasis::kDnvRpF101A:
      return "dnv_rp_f101_a";
  }
  return "lowest";
}

std::string_view AssessmentBasisName(AssessmentBasis basis) {
  switch (basis) {
    case AssessmentBasis::kLowest:
      return "najniższe ciśnienie bezpieczne";
    case AssessmentBasis::kB31g:
      return "B31G";
    case AssessmentBasis::kModifiedB31g:
      return "zmodyfikowana B31G";
    case AssessmentBasis::kDnvRpF101:
      return "DNV-RP-F101";
    case AssessmentBasis::kDnvRpF101A:
      return "DNV-RP-F101 cz. A";
  }
  return "";
}

std::optional<Method> BasisMethod(AssessmentBasis basis) {
  switch (basis) {
    case AssessmentBasis::kLowest:
      return std::nullopt;
    case AssessmentBasis::kB31g:
      return Method::kB31g;
    case AssessmentBasis::kModifiedB31g:
      return Method::kModifiedB31g;
    case AssessmentBasis::kDnvRpF101:
      return Method::kDnvRpF101;
    case AssessmentBasis::kDnvRpF101A:
      break;
  }
  return std::nullopt;
}

BasisGoverning GoverningUnderBasis(const MethodSet& set,
                                   AssessmentBasis basis) {
  if (basis == AssessmentBasis::kDnvRpF101A) {
    return {GoverningMethod(set), false};
  }
  const std::optional<Method> named = BasisMethod(basis);
  if (!named) return {GoverningMethod(set), true};
  const MethodResult& result = set[*named];
  // B31G chosen as the basis speaks in its shallow band too: the operator's
  // procedure takes its numbers there as computed.
  const bool applies = *named == Method::kB31g
                           ? result.applicable && result.safe_pressure
                           : MayGovern(result);
  if (applies) return {named, true};
  return {GoverningMethod(set), false};
}

RepairAtOnce RepairAtOnceOf(const MethodSet& set, double depth_mm,
                            double wall_mm, double maop_mpa) {
  if (!(maop_mpa > 0) || !std::isfinite(maop_mpa) || !(wall_mm > 0) ||
      !std::isfinite(wall_mm)) {
    return RepairAtOnce::kNone;
  }
  bool any = false;
  bool at_limit = false;
  for (const Method method : kMethods) {
    const MethodResult& result = set[method];
    if (!result.applicable) continue;
    any = true;
    if (result.safe_pressure && *result.safe_pressure <= maop_mpa) {
      return RepairAtOnce::kAtMaop;
    }
    if (depth_mm >= DepthLimitRatio(method) * wall_mm) at_limit = true;
  }
  if (!any) {
    return depth_mm >= DepthLimitRatio(Method::kB31g) * wall_mm
               ? RepairAtOnce::kNoMethod
               : RepairAtOnce::kNone;
  }
  return at_limit ? RepairAtOnce::kDepthLimit : RepairAtOnce::kNone;
}

}  // namespace tubalis
