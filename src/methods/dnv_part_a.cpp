/*
 * Computes DNV-RP-F101 Part A for one defect. ComputePartATerms derives every factor and, through
 * FillPressures, p_corr and Ps. AssessPartA reruns its refusals so that each gets its own note,
 * then adds ERF and, on request, the allowable length and depth. Those come from a closed-form
 * estimate refined by LargestPassing with a ReachesMaop test. Front, Capacity and CapacityAt are
 * shared by the terms, the searches and PartASafePressureByDepth, so every path evaluates p_corr
 * in the same order. The key, name and parse functions round-trip the two settings enums.
 */
#include "methods/dnv_part_a.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/number_forms.h"
#include "methods/largest_passing.h"

// Arithmetic as in methods.cpp: plain doubles, each formula evaluated left
// to right as written, so that an independent evaluation in the same order
// reproduces every bit.

namespace tubalis {
namespace {

// Used both in Q and when LengthEstimate inverts Q, so the two stay consistent only while they
// share this value.
constexpr double kLengthCoefficient = 0.31;  // of Q
constexpr double kDepthLimit = kPartADepthLimit;  // on d/t, inclusive
// The factors' polynomials hold up to this StD[d/t]; beyond it the tool's
// sizing is too poor for Part A.
constexpr double kStdLimit = 0.16;
// The test is <=, so at StD[d/t] exactly 0.04 epsilon_d is still 0; just above it the polynomial
// gives about 0.0033.
constexpr double kEpsilonFree = 0.04;  // epsilon_d is 0 up to this StD
// Up to 50 degC the tensile strength needs no derating.
constexpr double kDeratingFrom = 50.0;
// Both derating lines meet here: 0.6·100 − 30 = 30 and 0.4·100 − 10 = 30.
constexpr double kDeratingBend = 100.0;

// As methods.cpp: the searches for the allowable length end where Q is
// about 1e100, every Ps at its long-defect value.
constexpr double kSearchLengthFactor = 1e100;
// Caps the search end so that root_dt·1e100 cannot overflow; SearchLengthEnd uses it once root_dt
// exceeds 1e50.
constexpr double kMaxSearchLength = 1e150;  // mm

// Notes copied into result.note; AssessPartA checks their conditions in a fixed order and keeps
// the first that holds.
constexpr std::string_view kNoteBadSd =
    "nie obliczono: odchylenie standardowe głębokości nie jest liczbą "
    "nieujemną";
constexpr std::string_view kNoteNoStrength =
    "nie obliczono: f_u nie jest dodatnie";
constexpr std::string_view kNoteStd = "nie stosuje się: StD[d/t] > 0,16";
constexpr std::string_view kNoteNoCapacity = "nie stosuje się: γd·(d/t)* ≥ 1";
constexpr std::string_view kNoteDeep = "nie stosuje się: d/t > 0,85";
constexpr std::string_view kNoteNoMaop = "brak ERF: MAOP nie jest dodatnie";
constexpr std::string_view kNoteOutOfRange =
    "nie obliczono: wynik poza zakresem liczb";

// p_corr from its front factor gamma_m 2 t f_u / (D - t) and gamma_d (d/t)*.
double Capacity(double front, double gs, double q) {
  // With Q = 1 the ratio cancels and p_corr equals the front factor; front 10, gs 0.5, Q 2 gives
  // 10·0.5/0.75 = 6.667.
  return front * (1.0 - gs) / (1.0 - gs / q);
}

// Depends on neither depth nor length, so each search computes it once and holds it fixed.
double Front(const PartATerms& terms, const MethodInput& in) {
  return terms.gamma_m * 2.0 * in.wall * terms.tensile_strength /
         (in.diameter - in.wall);
}

// p_corr at (d/t)* and Q, the other factors from `base`, where gamma_d
// (d/t)* < 1 and p_corr and Ps come out positive and finite; absent
// otherwise.
std::optional<double> CapacityAt(const PartATerms& base, double front,
                                 double depth_ratio_star, double q) {
  const double gs = base.gamma_d * depth_ratio_star;
  // The negated test also refuses a NaN gs.
  if (!(gs < 1.0)) return std::nullopt;
  const double capacity = Capacity(front, gs, q);
  // The capacity is returned, not Ps, and callers divide by the same ratio again, so their Ps has
  // the same bits as the one checked here.
  const double safe = capacity / base.incidental_ratio;
  if (!(std::isfinite(capacity) && capacity > 0 && std::isfinite(safe) &&
        safe > 0)) {
    return std::nullopt;
  }
  return capacity;
}

// Ps and p_corr of `terms` at `depth_ratio`, where gamma_d (d/t)* < 1 and
// both come out positive and finite.
void FillPressures(const PartATerms& base, double front, PartATerms& terms) {
  terms.capacity =
      CapacityAt(base, front, terms.depth_ratio_star, terms.bulging_factor);
  // Cleared first so that a previous Ps cannot survive when the capacity is now absent.
  terms.safe_pressure.reset();
  if (terms.capacity) {
    terms.safe_pressure = *terms.capacity / base.incidental_ratio;
  }
}

// Whether Part A's Ps at (d/t)* and Q still reaches MAOP: the searches'
// test, each search holding fixed what its variable leaves alone.
bool ReachesMaop(const PartATerms& base, double front, double depth_ratio_star,
                 double q, double maop) {
  const std::optional<double> capacity =
      CapacityAt(base, front, depth_ratio_star, q);
  // Same division as FillPressures, so the search's verdict agrees with the reported Ps.
  return capacity && *capacity / base.incidental_ratio >= maop;
}

bool AppliesAt(const PartATerms& terms) {
  return terms.depth_ratio <= kDepthLimit && terms.safe_pressure.has_value();
}

double SearchLengthEnd(const MethodInput& in) {
  const double root_dt = std::sqrt(in.diameter * in.wall);
  // Example: D 1000, t 10 gives root_dt 100 and an end of 1e102 mm.
  if (root_dt > kMaxSearchLength / kSearchLengthFactor) return kMaxSearchLength;
  return root_dt * kSearchLengthFactor;
}

// The practice's closed form: Q = gs / (1 - (p0 / p_li)(1 - gs)), valid
// where p0 (1 - gs) < p_li < p0; L from Q^2 = 1 + 0.31 L^2 / (D t).
std::optional<double> LengthEstimate(const PartATerms& terms,
                                     const MethodInput& in) {
  const double p0 = Front(terms, in);
  // p_li = gamma_inc·MAOP, so p_corr >= p_li is the same test as Ps >= MAOP.
  const double p_li = terms.incidental_ratio * in.maop;
  const double gs = terms.gamma_d * terms.depth_ratio_star;
  // From p0(1 − gs)/(1 − gs/Q) = p_li. A denominator that is not positive means no Q gives exactly
  // p_li.
  const double denominator = 1.0 - p0 / p_li * (1.0 - gs);
  if (!(denominator > 0)) return std::nullopt;
  const double q = gs / denominator;
  // q below 1 would need a negative squared length. Example: p0 20, gs 0.5, p_li 12 gives
  // denominator 0.1667 and q 3.0; with D·t 3100, L = sqrt(10000·8) = 282.8 mm.
  if (!(q >= 1.0) || !std::isfinite(q)) return std::nullopt;
  return std::sqrt(in.diameter * in.wall / kLengthCoefficient * (q * q - 1.0));
}

void FillAllowableLength(const PartATerms& terms, const MethodInput& in,
                         MethodResult& result) {
  // Only Q varies with the length: the depth's factors and the front stay.
  const bool applies = terms.depth_ratio <= kDepthLimit;
  const double front = Front(terms, in);
  const double root_dt = std::sqrt(in.diameter * in.wall);
  auto passes = [&](double length) {
    // The defect's d/t does not change with the length, so a defect beyond 0.85 fails at every
    // length and ends with allowable 0.
    if (!applies) return false;
    // Same order as length_factor and Q in ComputePartATerms, so at the defect's own length the
    // search sees the same Q bits.
    const double factor = length / root_dt;
    const double q =
        std::sqrt(1.0 + kLengthCoefficient * (factor * factor));
    return ReachesMaop(terms, front, terms.depth_ratio_star, q, in.maop);
  };
  if (!passes(0.0)) {
    result.allowable_length = 0.0;
    return;
  }
  const double end = SearchLengthEnd(in);
  // Passing even where Q is about 1e100 means the long-defect limit itself stays above MAOP, so no
  // finite length is reported.
  if (passes(end)) {
    result.allowable_length_unlimited = true;
    return;
  }
  result.allowable_length =
      LargestPassing(passes, 0.0, end, LengthEstimate(terms, in));
}

// The deepest depth with d/t <= 0.85 as d / t is computed.
double DepthEnd(double wall) {
  // 0.85·t may round to a quotient just above 0.85; step down until the division as computed is
  // within the limit.
  double depth = kDepthLimit * wall;
  while (depth > 0 && !(depth / wall <= kDepthLimit)) {
    depth = std::nextafter(depth, 0.0);
  }
  for (;;) {
    // Moves toward the wall, so upward; stops at the last double whose quotient still passes,
    // making the end exact in doubles.
    const double deeper = std::nextafter(depth, wall);
    if (!(deeper / wall <= kDepthLimit)) return depth;
    depth = deeper;
  }
}

// p_corr = p_li solved for gamma_d (d/t)* at the defect's Q, then d/t.
std::optional<double> DepthEstimate(const PartATerms& terms,
                                    const MethodInput& in) {
  const double w =
      terms.incidental_ratio * in.maop / Front(terms, in);
  // Solving p0(1 − gs)/(1 − gs/Q) = p_li gives gs = (1 − w)/(1 − w/Q); w 0.6, Q 1.5 gives gs
  // 0.4/0.6 = 0.667.
  const double denominator = 1.0 - w / terms.bulging_factor;
  if (!(denominator > 0)) return std::nullopt;
  const double gs = (1.0 - w) / denominator;
  const double ratio =
      gs / terms.gamma_d - terms.epsilon_d * terms.std_dt;
  if (!std::isfinite(ratio)) return std::nullopt;
  return ratio * in.wall;
}

void FillAllowableDepth(const PartATerms& terms, const MethodInput& in,
                        MethodResult& result) {
  // Only (d/t)* varies with the depth: Q and the front stay.
  const double front = Front(terms, in);
  auto passes = [&](double depth) {
    const double ratio = depth / in.wall;
    if (!(ratio <= kDepthLimit)) return false;
    // (d/t)* is rebuilt as ratio + epsilon_d·StD, in the same order as depth_ratio_star.
    return ReachesMaop(terms, front, ratio + terms.epsilon_d * terms.std_dt,
                       terms.bulging_factor, in.maop);
  };
  if (!passes(0.0)) {
    result.allowable_depth = 0.0;
    return;
  }
  const double end = DepthEnd(in.wall);
  if (passes(end)) {
    // Depth is bounded by d/t 0.85, so passing at the end gives that end, not an unlimited flag.
    result.allowable_depth = end;
    return;
  }
  result.allowable_depth =
      LargestPassing(passes, 0.0, end, DepthEstimate(terms, in));
}

PartAResult NotComputed(std::string_view note,
                        std::optional<PartATerms> terms = std::nullopt) {
  PartAResult out;
  // Every number stays absent; terms are kept where they were computed, for the calculation trail.
  out.result.note = note;
  out.terms = std::move(terms);
  return out;
}

// An absent value counts as finite, so only a present inf or NaN turns the result into "out of
// range".
bool Finite(const std::optional<double>& x) { return !x || std::isfinite(*x); }

}  // namespace

std::string_view SafetyClassKey(SafetyClass safety_class) {
  switch (safety_class) {
    case SafetyClass::kLow:
      return "low";
    case SafetyClass::kMedium:
      return "medium";
    case SafetyClass::kHigh:
      return "high";
    case SafetyClass::kVeryHigh:
      // Falls to the final return, which is where any value outside the first three cases ends.
      break;
  }
  return "very_high";
}

std::string_view DepthSizingKey(DepthSizing sizing) {
  // Anything but kAbsolute maps to "relative".
  return sizing == DepthSizing::kAbsolute ? "absolute" : "relative";
}

std::string_view SafetyClassName(SafetyClass safety_class) {
  switch (safety_class) {
    case SafetyClass::kLow:
      return "niska";
    case SafetyClass::kMedium:
      return "średnia";
    case SafetyClass::kHigh:
      return "wysoka";
    case SafetyClass::kVeryHigh:
      break;
  }
  return "bardzo wysoka";
}

std::string_view DepthSizingName(DepthSizing sizing) {
  return sizing == DepthSizing::kAbsolute ? "bezwzględny" : "względny";
}

SafetyClass ParseSafetyClass(std::string_view text) {
  for (const SafetyClass c : {SafetyClass::kLow, SafetyClass::kMedium,
                              SafetyClass::kHigh, SafetyClass::kVeryHigh}) {
    // Exact, case-sensitive byte comparison with the keys, so only what SafetyClassKey writes
    // parses back.
    if (text == SafetyClassKey(c)) return c;
  }
  throw InputError("Nieznana klasa bezpieczeństwa „" + std::string(text) +
                   "” (dozwolone: low, medium, high, very_high).");
}

DepthSizing ParseDepthSizing(std::string_view text) {
  for (const DepthSizing s : {DepthSizing::kRelative, DepthSizing::kAbsolute}) {
    if (text == DepthSizingKey(s)) return s;
  }
  throw InputError("Nieznany sposób pomiaru głębokości „" + std::string(text) +
                   "” (dozwolone: relative, absolute).");
}

void CheckPartASettings(const PartASettings& settings) {
  // Exact double comparison; a typed 0.96 or 1.00 parses to these very doubles.
  if (settings.alpha_u != kDefaultAlphaU &&
      settings.alpha_u != kAlphaUWithRequirementU) {
    throw InputError("Współczynnik α_U " + WriteFixed(settings.alpha_u, 0, 2) +
                     " jest niedozwolony (dozwolone: 0.96, 1.00).");
  }
  // The negated range test also refuses a NaN temperature.
  if (settings.temperature_c &&
      !(*settings.temperature_c >= kLowestTemperatureC &&
        *settings.temperature_c <= kHighestTemperatureC)) {
    throw InputError("Temperatura " +
                     WriteFixed(*settings.temperature_c, 0, 1) +
                     " °C jest poza zakresem od -50 do 200 °C.");
  }
  // The isfinite test adds infinity to the refusals; NaN already fails the comparison.
  if (!(settings.incidental_ratio >= 1.0) ||
      !std::isfinite(settings.incidental_ratio)) {
    throw InputError("Stosunek ciśnienia incydentalnego do projektowego " +
                     WriteFixed(settings.incidental_ratio, 0, 2) +
                     " jest mniejszy niż 1.");
  }
}

double PartAGammaM(SafetyClass safety_class, DepthSizing sizing) {
  // In each class absolute sizing takes the larger factor.
  const bool absolute = sizing == DepthSizing::kAbsolute;
  switch (safety_class) {
    case SafetyClass::kLow:
      return absolute ? 0.94 : 0.90;
    case SafetyClass::kMedium:
      return absolute ? 0.88 : 0.85;
    case SafetyClass::kHigh:
      return absolute ? 0.82 : 0.80;
    case SafetyClass::kVeryHigh:
      break;
  }
  return absolute ? 0.77 : 0.76;
}

double PartAGammaD(SafetyClass safety_class, double a) {
  switch (safety_class) {
    case SafetyClass::kLow:
      // The pieces meet: 1 + 4·0.04 = 1.16 = 1 + 0.22 − 0.06 at 0.04, and 1 + 0.44 − 0.24 = 1.2 at
      // 0.08.
      if (a < 0.04) return 1.0 + 4.0 * a;
      if (a < 0.08) return 1.0 + 5.5 * a - 37.5 * (a * a);
      return 1.2;
    case SafetyClass::kMedium:
      return 1.0 + 4.6 * a - 13.9 * (a * a);
    case SafetyClass::kHigh:
      return 1.0 + 4.3 * a - 4.1 * (a * a);
    case SafetyClass::kVeryHigh:
      break;
  }
  // The practice's own step at 0.03: 1.120 below, 1.1255 at it.
  if (a < 0.03) return 1.0 + 4.0 * a;
  return 0.92 + 7.1 * a - 8.3 * (a * a);
}

double PartAEpsilonD(double a) {
  if (a <= kEpsilonFree) return 0.0;
  return -1.33 + 37.5 * a - 104.2 * (a * a);
}

double PartAStdDepthRatio(DepthSizing sizing, double sd_mm, double wall_mm) {
  // Absolute sizing measures two surfaces (the wall and the remaining
  // ligament), each with the tool's error.
  if (sizing == DepthSizing::kAbsolute) {
    // sd 1 mm, t 10 mm gives 0.1 relative and 0.1414 absolute.
    return std::sqrt(2.0) * sd_mm / wall_mm;
  }
  return sd_mm / wall_mm;
}

double PartATemperatureDerating(std::optional<double> temperature_c) {
  // At 50 the first line also gives 0.6·50 − 30 = 0, so the derating is continuous.
  if (!temperature_c || *temperature_c <= kDeratingFrom) return 0.0;
  const double t = *temperature_c;
  if (t <= kDeratingBend) return 0.6 * t - 30.0;
  return 0.4 * t - 10.0;
}

std::optional<PartATerms> ComputePartATerms(const MethodInput& input,
                                            double sd_mm,
                                            const PartASettings& settings) {
  // Comes first: the header names a missing SMTS among InputRejection's refusals, and *input.smts
  // is read below.
  if (InputRejection(Method::kDnvRpF101, input)) return std::nullopt;
  if (!(std::isfinite(sd_mm) && sd_mm >= 0)) return std::nullopt;
  PartATerms terms;
  terms.std_dt = PartAStdDepthRatio(settings.sizing, sd_mm, input.wall);
  if (!(terms.std_dt <= kStdLimit)) return std::nullopt;
  terms.temperature_derating =
      PartATemperatureDerating(settings.temperature_c);
  terms.tensile_strength =
      (*input.smts - terms.temperature_derating) * settings.alpha_u;
  if (!(terms.tensile_strength > 0)) return std::nullopt;
  terms.gamma_m = PartAGammaM(settings.safety_class, settings.sizing);
  terms.gamma_d = PartAGammaD(settings.safety_class, terms.std_dt);
  terms.epsilon_d = PartAEpsilonD(terms.std_dt);
  terms.incidental_ratio = settings.incidental_ratio;
  terms.depth_ratio = input.depth / input.wall;
  terms.depth_ratio_star =
      terms.depth_ratio + terms.epsilon_d * terms.std_dt;
  terms.length_factor = input.length / std::sqrt(input.diameter * input.wall);
  terms.bulging_factor = std::sqrt(
      1.0 + kLengthCoefficient * (terms.length_factor * terms.length_factor));
  if (!std::isfinite(terms.bulging_factor)) return std::nullopt;
  // terms serves as both base and target; FillPressures reads only factors it does not write.
  FillPressures(terms, Front(terms, input), terms);
  return terms;
}

PartAResult AssessPartA(const MethodInput& input, double sd_mm,
                        const PartASettings& settings, bool allowables) {
  if (const auto rejection = InputRejection(Method::kDnvRpF101, input)) {
    return NotComputed(*rejection);
  }
  if (!(std::isfinite(sd_mm) && sd_mm >= 0)) return NotComputed(kNoteBadSd);
  // Repeated here, before ComputePartATerms, only to pick the StD note; that function gives a bare
  // absent for several causes.
  if (!(PartAStdDepthRatio(settings.sizing, sd_mm, input.wall) <= kStdLimit)) {
    return NotComputed(kNoteStd);
  }
  const std::optional<PartATerms> terms =
      ComputePartATerms(input, sd_mm, settings);
  if (!terms) {
    // Once the earlier checks pass, the causes left are f_u not positive or Q not finite, so
    // recomputing f_u tells the two apart.
    const double fu = (*input.smts -
                       PartATemperatureDerating(settings.temperature_c)) *
                      settings.alpha_u;
    return NotComputed(fu > 0 ? kNoteOutOfRange : kNoteNoStrength);
  }
  if (!terms->safe_pressure) {
    // Tells a gs at or past 1 apart from a capacity that overflowed or came out non-positive.
    const bool exhausted = !(terms->gamma_d * terms->depth_ratio_star < 1.0);
    return NotComputed(exhausted ? kNoteNoCapacity : kNoteOutOfRange, terms);
  }
  PartAResult out;
  out.terms = terms;
  MethodResult& result = out.result;
  result.safe_pressure = terms->safe_pressure;
  // Ps stays in the result; ERF and the allowables need a positive, finite MAOP.
  if (!(std::isfinite(input.maop) && input.maop > 0)) {
    result.note = kNoteNoMaop;
    return out;
  }
  result.erf = input.maop / *terms->safe_pressure;
  if (allowables) {
    FillAllowableLength(*terms, input, result);
    FillAllowableDepth(*terms, input, result);
  }
  if (!(Finite(result.erf) && Finite(result.allowable_length) &&
        Finite(result.allowable_depth))) {
    return NotComputed(kNoteOutOfRange, terms);
  }
  // A defect deeper than 0.85 still reports its numbers, only marked not applicable.
  if (AppliesAt(*terms)) {
    result.applicable = true;
  } else {
    result.note = kNoteDeep;
  }
  return out;
}

PartASafePressureByDepth::PartASafePressureByDepth(
    const MethodInput& input, double sd_mm, const PartASettings& settings)
    : input_(input) {
  MethodInput intact = input;
  // Terms taken at depth 0, so validity does not hang on the defect's own depth; only the
  // depth-independent factors are used.
  intact.depth = 0.0;
  terms_ = ComputePartATerms(intact, sd_mm, settings);
  if (terms_) front_ = Front(*terms_, input);
}

double PartASafePressureByDepth::operator()(double depth) const {
  // A NaN depth fails this test and gives 0.
  if (!terms_ || !(depth >= 0 && depth < input_.wall)) return 0.0;
  const PartATerms& t = *terms_;
  const double ratio = depth / input_.wall;
  if (!(ratio <= kDepthLimit)) return 0.0;
  const double gs = t.gamma_d * (ratio + t.epsilon_d * t.std_dt);
  if (!(gs < 1.0)) return 0.0;
  const double safe =
      Capacity(front_, gs, t.bulging_factor) / t.incidental_ratio;
  return std::isfinite(safe) && safe > 0 ? safe : 0.0;
}

bool PartAErfReachesOne(const PartAResult& part_a) {
  const std::optional<double>& erf = part_a.result.erf;
  if (erf) return *erf >= 1.0;
  // No capacity left at all: beyond any ERF.
  return part_a.terms && !part_a.terms->capacity;
}

}  // namespace tubalis
