// Assessment of one metal-loss defect by three methods side by side:
//   b31g           ASME B31G-1991 (flow stress 1.1 SMYS, area factor 2/3)
//   modified_b31g  Modified B31G, "0.85 dL" (flow stress SMYS + 69 MPa)
//   dnv_rp_f101    DNV-RP-F101 (2010), Part B, single longitudinal defect
//                  under internal pressure (SMTS, model factor 0.9, usage
//                  factor 0.72)
// For each: failure pressure Pf, safe pressure Ps, ERF = MAOP / Ps, whether
// the method applies, the allowable length and depth at MAOP. Plain double
// arithmetic; lengths in mm, stresses and pressures in MPa. No result is ever
// inf or NaN: a value the formulas cannot give is absent, with the reason in
// `note`.
//
// This layer stands beside the B31G assessment of assessment/ and changes
// nothing of it: its b31g safe pressure is the formula's value, not capped at
// MAOP.
#ifndef TUBALIS_METHODS_METHODS_H_
#define TUBALIS_METHODS_METHODS_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tubalis {

enum class Method { kB31g, kModifiedB31g, kDnvRpF101 };

// The three, in the order of every table, listing and JSON object.
inline constexpr std::array<Method, 3> kMethods = {
    Method::kB31g, Method::kModifiedB31g, Method::kDnvRpF101};

// Position of `method` in kMethods: kB31g -> 0, kDnvRpF101 -> 2.
constexpr int MethodIndex(Method method) { return static_cast<int>(method); }

// The key of JSON and of the batch command's options:
//   kB31g -> "b31g", kModifiedB31g -> "modified_b31g",
//   kDnvRpF101 -> "dnv_rp_f101"
std::string_view MethodKey(Method method);

// The name an engineer reads (UTF-8):
//   kB31g -> "ASME B31G-1991", kModifiedB31g -> "Modified B31G (0,85 dL)",
//   kDnvRpF101 -> "DNV-RP-F101 (2010)"
std::string_view MethodName(Method method);

// The largest depth ratio d/t at which the method applies:
//   kB31g -> 0.8 (exclusive: d/t >= 0.8 is the deep band),
//   kModifiedB31g -> 0.8, kDnvRpF101 -> 0.85 (both inclusive).
double DepthLimitRatio(Method method);

// Whether the method applies at the depth ratio d/t (d / t as a double):
//   AppliesAtDepthRatio(kB31g, 0.8) -> false
//   AppliesAtDepthRatio(kModifiedB31g, 0.8) -> true
//   AppliesAtDepthRatio(kDnvRpF101, 0.85) -> true
// B31G's shallow band d/t < 0.1 applies (the defect is acceptable there).
bool AppliesAtDepthRatio(Method method, double depth_ratio);

// One defect as the methods see it. mm and MPa.
struct MethodInput {
  double diameter = 0;         // D, outside diameter
  double wall = 0;             // t, the defect's wall thickness
  double depth = 0;            // d
  double length = 0;           // L, axial length
  double smys = 0;             // specified minimum yield strength
  std::optional<double> smts;  // specified minimum tensile strength
  double maop = 0;             // maximum allowable operating pressure
};

// The intermediates of one method's failure pressure, as the formulas name
// them; the calculation trail prints them.
struct MethodTerms {
  double depth_ratio = 0;  // d/t
  // 1.1 SMYS (b31g), SMYS + 69 (modified_b31g), SMTS (dnv_rp_f101).
  double flow_stress = 0;
  // A = 0.893 L / sqrt(D t) (b31g), z = L^2 / (D t) (modified_b31g),
  // L / sqrt(D t) (dnv_rp_f101).
  double length_factor = 0;
  // sqrt(A^2 + 1) (b31g with A <= 4; absent for A > 4), M (modified_b31g),
  // Q (dnv_rp_f101).
  std::optional<double> bulging_factor;
  double failure_pressure = 0;  // Pf
  double safe_pressure = 0;     // Ps
};

// The intermediates of `method` for `input`, ignoring MAOP and whether the
// method applies; absent where the formula cannot take the input: a
// diameter, wall or SMYS (SMTS for DNV) not positive, a negative depth or
// length, d >= t, D <= t for DNV, SMTS unknown for DNV, a value that is not
// finite, or a Pf or Ps that is not a positive finite number.
//   D 762, t 9.525, d 3.81, L 203.2, SMYS 358.53:
//     b31g: A 2.12993, sqrt(A^2 + 1) 2.35297, Pf 8.1545 MPa (1182.7 psi)
//   D 812.8, t 19.1, d 13.4, L 203.2, SMTS 530.9:
//     dnv_rp_f101: Q 1.35074, Pf 15.866 MPa
std::optional<MethodTerms> ComputeTerms(Method method,
                                        const MethodInput& input);

// Why the formula of `method` cannot take `input` (the first of
// ComputeTerms' reasons, as AssessByMethod's note writes it); absent when
// it can take it. Another method on the same defect (DNV-RP-F101's Part A)
// refuses an input for the same reasons in the same words.
//   kDnvRpF101 without SMTS -> "nie obliczono: nieznane SMTS"
std::optional<std::string_view> InputRejection(Method method,
                                               const MethodInput& input);

// Pf and Ps alone, from ComputeTerms (absent where it is). For searches over
// a depth or a length: copy the input, replace `depth` or `length`, call.
std::optional<double> FailurePressureAt(Method method,
                                        const MethodInput& input);
std::optional<double> SafePressureAt(Method method, const MethodInput& input);

// SafePressureAt(method, input with `depth` replaced) at many depths, the
// other values fixed, for the searches over a growing depth: what does not
// depend on depth is computed once. The same bits as SafePressureAt, absent
// where it is absent.
class SafePressureByDepth {
 public:
  SafePressureByDepth(Method method, const MethodInput& input);
  std::optional<double> operator()(double depth) const;

 private:
  Method method_;
  MethodInput input_;
  // The formula's factor in front of the depth's terms, 2 S t / D (both
  // B31G methods) or 2 t S / (D - t) (DNV), and the bulging factor (absent
  // for B31G's long form); set when the input takes the formula at depth 0.
  bool fast_ = false;
  double front_ = 0;
  std::optional<double> bulging_;
};

// Everything a method says about one defect.
struct MethodResult {
  std::optional<double> failure_pressure;  // Pf, MPa
  std::optional<double> safe_pressure;     // Ps, MPa
  std::optional<double> erf;               // MAOP / Ps
  // The method applies to this defect and all its numbers exist. B31G in
  // the shallow band applies (acceptable without calculation) but never
  // governs: see acceptable_without_calculation.
  bool applicable = false;
  bool acceptable_without_calculation = false;  // b31g, d/t < 0.1
  // Polish, UTF-8: why the method does not apply or was not computed, or
  // the shallow-band remark; "" otherwise.
  std::string note;
  // The largest length L (a double) with Ps(L) >= MAOP at the defect's
  // depth: Ps(next double above L) < MAOP. 0 when Ps(0) < MAOP.
  std::optional<double> allowable_length;
  // Every length passes; allowable_length is then absent.
  bool allowable_length_unlimited = false;
  // The largest depth d (a double) at which the method applies and
  // Ps(d) >= MAOP at the defect's length; 0 when Ps(0) < MAOP.
  std::optional<double> allowable_depth;
};

// Notes (UTF-8), the first that holds, in this order:
//   "nie obliczono: ..." the formula cannot take the input (see
//       ComputeTerms): "nie obliczono: nieznane SMTS",
//       "nie obliczono: głębokość nie mniejsza niż grubość ścianki",
//       "nie obliczono: średnica nie większa niż grubość ścianki", ...
//       Every number absent.
//   "brak ERF: MAOP nie jest dodatnie" Pf and Ps given, the rest absent.
//   "nie stosuje się: d/t ≥ 0,8" (b31g), "nie stosuje się: d/t > 0,8"
//       (modified_b31g), "nie stosuje się: d/t > 0,85" (dnv_rp_f101):
//       every number given, applicable false.
//   "dopuszczalna bez obliczeń: d/t < 0,1" (b31g): every number given,
//       applicable and acceptable_without_calculation true.
// The allowable length and depth use closed forms for a first estimate and
// a bisection over doubles (until the midpoint equals an end) that makes the
// answer exact for the method's own Ps as computed.
//   D 508, t 8, d 4, L 150, SMYS 360, SMTS 460, MAOP 7 (d/t 0.5):
//     b31g:          Pf 9.705, Ps 6.988, ERF 1.0018, allowable length
//                    148.09, allowable depth 3.979
//     modified_b31g: Pf 9.752, Ps 7.021, ERF 0.9970, 152.41, 4.025
//     dnv_rp_f101:   Pf 10.565, Ps 6.846, ERF 1.0225, 138.43, 3.838
//   the same with d 0.5 (d/t 0.0625): b31g applicable, acceptable without
//     calculation, note "dopuszczalna bez obliczeń: d/t < 0,1"; every
//     method's allowable length unlimited
//   the same with d 7 (d/t 0.875): no method applies, each reports its
//     numbers
MethodResult AssessByMethod(Method method, const MethodInput& input);

// The three results of one defect and the governing method: the one with
// the lowest Ps among those that apply (b31g in its shallow band excluded),
// the first in kMethods on a tie; absent when none applies.
struct MethodSet {
  std::array<MethodResult, 3> results;
  std::optional<Method> governing;

  const MethodResult& operator[](Method method) const {
    return results[MethodIndex(method)];
  }
};

MethodSet AssessAllMethods(const MethodInput& input);

// AssessByMethod without the searches for the allowable length and depth
// (both left absent, allowable_length_unlimited false): Pf, Ps, ERF, the
// note and whether the method applies, the same bits as AssessByMethod's.
// For a defect assessed again at another depth (the sizing tolerance).
MethodResult AssessWithoutAllowables(Method method, const MethodInput& input);
MethodSet AssessAllWithoutAllowables(const MethodInput& input);

// Whether a result takes part in choosing the governing method.
bool MayGovern(const MethodResult& result);

// The governing method of `set`'s results: the lowest Ps among those that
// may govern, the first method on a tie; absent when none may.
std::optional<Method> GoverningMethod(const MethodSet& set);

// The defect needs attention: the governing method's ERF is at least 1.
// No governing method -> false.
bool GoverningErfReachesOne(const MethodSet& set);

// The assessment basis: which method governs a defect. kLowest is the
// lowest Ps over the methods that apply (GoverningMethod); a named method
// governs wherever it applies, the lowest applicable one elsewhere.
// kDnvRpF101A names DNV-RP-F101 Part A, which is none of the three (see
// dnv_part_a.h): the plan lets it govern where it applies; among the three
// it is a basis that never applies.
enum class AssessmentBasis {
  kLowest,
  kB31g,
  kModifiedB31g,
  kDnvRpF101,
  kDnvRpF101A
};

// The basis as the batch command and JSON write it:
//   "lowest" -> kLowest, "b31g", "modified_b31g", "dnv_rp_f101",
//   "dnv_rp_f101_a";
//   anything else (case counts) throws InputError "Nieznana podstawa oceny
//   „B31G” (dozwolone: lowest, b31g, modified_b31g, dnv_rp_f101,
//   dnv_rp_f101_a)."
AssessmentBasis ParseAssessmentBasis(std::string_view text);
std::string_view AssessmentBasisKey(AssessmentBasis basis);
// The basis as the window names it (UTF-8): "najniższe ciśnienie
// bezpieczne", "B31G", "zmodyfikowana B31G", "DNV-RP-F101",
// "DNV-RP-F101 cz. A".
std::string_view AssessmentBasisName(AssessmentBasis basis);
// The method of the three a basis names; absent for kLowest and
// kDnvRpF101A.
std::optional<Method> BasisMethod(AssessmentBasis basis);

// The governing method of a defect or cluster under a basis, and whether
// the basis's own method governs (always true for kLowest).
//   kLowest -> GoverningMethod(set), true
//   kModifiedB31g where it applies -> modified_b31g, true
//   kDnvRpF101 with SMTS unknown -> GoverningMethod(set), false
//   kDnvRpF101A -> GoverningMethod(set), false: the lowest of the three,
//     where Part A does not govern
//   kB31g at d/t 0.05 (acceptable without calculation) -> b31g, true: as a
//     basis B31G governs in its shallow band too, with its computed numbers
struct BasisGoverning {
  std::optional<Method> method;
  bool basis_applied = true;
};
BasisGoverning GoverningUnderBasis(const MethodSet& set, AssessmentBasis basis);

// Why a defect or a cluster is to be repaired at once ("do naprawy
// natychmiast"): its remaining life is 0 whatever the rate, as
// ComputeRemainingLife finds it from the methods that apply today.
//   kNoMethod     no method applies and the depth is at or beyond 0.8 t,
//                 the lowest of the methods' depth limits (the deepest
//                 defects: d/t > 0.85 is beyond every limit);
//   kDepthLimit   a method applies, but the depth is already at its limit;
//   kAtMaop       a method that applies gives Ps <= MAOP today.
// kNone otherwise, and for a MAOP or wall that is not a positive number
// (no life can be judged then).
//   D 508, t 8, SMYS 360, SMTS 460, MAOP 7: d 7 (d/t 0.875) -> kNoMethod;
//   d 4, L 150 -> kAtMaop (b31g Ps 6.988); d 4, L 100 -> kNone
enum class RepairAtOnce { kNone, kNoMethod, kDepthLimit, kAtMaop };
RepairAtOnce RepairAtOnceOf(const MethodSet& set, double depth_mm,
                            double wall_mm, double maop_mpa);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_METHODS_H_
