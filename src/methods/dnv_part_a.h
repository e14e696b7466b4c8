// DNV-RP-F101 (2015, republished 2017), Part A: the allowable corroded pipe
// pressure of one longitudinal defect under internal pressure, with partial
// safety factors for the safety class of the location and for the sizing
// accuracy of the inspection tool. It stands beside the three methods of
// methods.h (Part B among them) and is never one of kMethods: its factors
// are of another kind than their 0.72, so it takes no part in choosing the
// governing method unless the user names it as the basis.
//
// For a defect of depth d, length L on a pipe D x t (mm), SMTS (MPa), and
// the depth's standard deviation sd (mm):
//   StD[d/t] = sd / t (relative sizing) or sqrt(2) sd / t (absolute)
//   (d/t)*   = d/t + epsilon_d StD[d/t]
//   Q        = sqrt(1 + 0.31 (L / sqrt(D t))^2)
//   f_u      = (SMTS - f_u,temp) alpha_U
//   p_corr   = gamma_m 2 t f_u / (D - t) (1 - gamma_d (d/t)*)
//              / (1 - gamma_d (d/t)* / Q)
// Acceptance is p_li <= p_corr with p_li = gamma_inc MAOP (a buried onshore
// line: no external pressure). So that Part A reads as the others: the safe
// pressure Ps = p_corr / gamma_inc, the highest operating pressure the
// defect allows, and ERF = MAOP / Ps; there is no failure pressure. Plain
// double arithmetic evaluated left to right as written; no result is ever
// inf or NaN.
#ifndef TUBALIS_METHODS_DNV_PART_A_H_
#define TUBALIS_METHODS_DNV_PART_A_H_

#include <optional>
#include <string_view>

#include "methods/methods.h"

namespace tubalis {

// The safety class of the location (the consequence of a failure).
enum class SafetyClass { kLow, kMedium, kHigh, kVeryHigh };

// How the tool reports depth: relative (magnetic flux leakage, a fraction
// of the wall) or absolute (ultrasonic, in mm).
enum class DepthSizing { kRelative, kAbsolute };

// The key of JSON and of the batch command:
//   kLow -> "low", kMedium -> "medium", kHigh -> "high",
//   kVeryHigh -> "very_high"; kRelative -> "relative", kAbsolute -> "absolute"
std::string_view SafetyClassKey(SafetyClass safety_class);
std::string_view DepthSizingKey(DepthSizing sizing);

// The names an engineer reads (UTF-8): "niska", "średnia", "wysoka",
// "bardzo wysoka"; "względny", "bezwzględny".
std::string_view SafetyClassName(SafetyClass safety_class);
std::string_view DepthSizingName(DepthSizing sizing);

// The key read back; anything else throws InputError:
//   "high" -> kHigh; "High" -> "Nieznana klasa bezpieczeństwa „High”
//   (dozwolone: low, medium, high, very_high)."
//   "absolute" -> kAbsolute; "ut" -> "Nieznany sposób pomiaru głębokości
//   „ut” (dozwolone: relative, absolute)."
SafetyClass ParseSafetyClass(std::string_view text);
DepthSizing ParseDepthSizing(std::string_view text);

// The user's choices for Part A, with our defaults: class high (onshore
// lines near people, our conservative assumption), relative sizing (the
// magnetic flux leakage tools of most runs), alpha_U 0.96 (supplementary
// requirement U not shown), no temperature (not above 50 degC) and the
// practice's ratio of incidental to design pressure, 1.10.
inline constexpr double kDefaultAlphaU = 0.96;
inline constexpr double kAlphaUWithRequirementU = 1.00;
inline constexpr double kDefaultIncidentalRatio = 1.10;
inline constexpr double kLowestTemperatureC = -50.0;
inline constexpr double kHighestTemperatureC = 200.0;

struct PartASettings {
  SafetyClass safety_class = SafetyClass::kHigh;
  DepthSizing sizing = DepthSizing::kRelative;
  double alpha_u = kDefaultAlphaU;
  std::optional<double> temperature_c;  // absent: not above 50 degC
  double incidental_ratio = kDefaultIncidentalRatio;
};

// Throws InputError (Polish, the whole sentence) for alpha_U other than
// 0.96 or 1.00, a temperature outside -50 .. 200 degC or not a number, an
// incidental ratio below 1 or not a number:
//   alpha_U 0.98 -> "Współczynnik α_U 0.98 jest niedozwolony (dozwolone:
//   0.96, 1.00)."
void CheckPartASettings(const PartASettings& settings);

// gamma_m by class and sizing:
//   low 0.90 / 0.94, medium 0.85 / 0.88, high 0.80 / 0.82,
//   very_high 0.76 / 0.77 (relative / absolute)
double PartAGammaM(SafetyClass safety_class, DepthSizing sizing);

// gamma_d at a = StD[d/t] (the practice's polynomials; a <= 0.16 is the
// range they hold in):
//   low 1.160, 1.200, 1.200; medium 1.162, 1.279, 1.380;
//   high 1.165, 1.318, 1.583; very_high 1.191, 1.435, 1.844
//   at a = 0.04, 0.08, 0.16 (to three places)
double PartAGammaD(SafetyClass safety_class, double std_dt);

// epsilon_d at a = StD[d/t]: 0 up to 0.04, then
// -1.33 + 37.5 a - 104.2 a^2: 0.08 -> 1.00312, 0.16 -> 2.00248.
double PartAEpsilonD(double std_dt);

// StD[d/t] from the depth's standard deviation in mm:
//   relative: sd / t; absolute: sqrt(2) sd / t
double PartAStdDepthRatio(DepthSizing sizing, double sd_mm, double wall_mm);

// f_u,temp (MPa), the derating of the tensile strength at a temperature
// (degC): absent or up to 50 -> 0; 75 -> 15 (0.6 T - 30 to 100);
// 150 -> 50 (0.4 T - 10 to 200).
double PartATemperatureDerating(std::optional<double> temperature_c);

// Every factor of one defect's Part A, as the calculation trail prints it.
struct PartATerms {
  double std_dt = 0;                // StD[d/t]
  double gamma_m = 0;
  double gamma_d = 0;
  double epsilon_d = 0;
  double depth_ratio = 0;           // d/t
  double depth_ratio_star = 0;      // (d/t)*
  double length_factor = 0;         // L / sqrt(D t)
  double bulging_factor = 0;        // Q
  double temperature_derating = 0;  // f_u,temp, MPa
  double tensile_strength = 0;      // f_u, MPa
  double incidental_ratio = 0;      // gamma_inc
  // p_corr and Ps = p_corr / gamma_inc (MPa); absent where gamma_d (d/t)*
  // reaches 1 (no capacity is left) or a value is out of range.
  std::optional<double> capacity;
  std::optional<double> safe_pressure;
};

// One defect's Part A: its result in the form of the other methods'
// (failure_pressure always absent), and its factors where they exist
// (absent where the input is refused or StD[d/t] is beyond 0.16).
struct PartAResult {
  MethodResult result;
  std::optional<PartATerms> terms;
};

// The factors and pressures of `input` with the depth's standard deviation
// `sd_mm`, ignoring MAOP and applicability; absent for an input that
// InputRejection(kDnvRpF101, ...) refuses, an sd that is negative or not a
// number, f_u not positive, or StD[d/t] above 0.16.
//   Appendix A, example 1: D 812.8, t 19.1, SMTS 530.9, 75 degC,
//   alpha_U 0.96, L 200, d/t 0.25, medium, relative, StD 0.08
//   -> p_corr 17.083 MPa
std::optional<PartATerms> ComputePartATerms(const MethodInput& input,
                                            double sd_mm,
                                            const PartASettings& settings);

// Notes (UTF-8), the first that holds:
//   "nie obliczono: ..." as AssessByMethod(kDnvRpF101) words it (SMTS
//     unknown, ...), "nie obliczono: odchylenie standardowe głębokości nie
//     jest liczbą nieujemną", "nie obliczono: f_u nie jest dodatnie":
//     every number absent;
//   "nie stosuje się: StD[d/t] > 0,16": every number absent;
//   "nie stosuje się: γd·(d/t)* ≥ 1": no capacity; every number absent;
//   "brak ERF: MAOP nie jest dodatnie": Ps given, the rest absent;
//   "nie stosuje się: d/t > 0,85": every number given, applicable false.
// With `allowables`, the allowable length and depth at MAOP: the largest
// double at which Part A applies and Ps >= MAOP, the next double failing,
// by the closed forms as the first estimate and a bisection over doubles.
PartAResult AssessPartA(const MethodInput& input, double sd_mm,
                        const PartASettings& settings, bool allowables = true);

// Part A's Ps at many depths, the other values and StD[d/t] fixed, for the
// searches over a growing depth: the same bits as AssessPartA's Ps; 0 where
// Part A does not apply (beyond d/t 0.85 or gamma_d (d/t)* at 1): no
// capacity is left there. Absent where the input is refused.
class PartASafePressureByDepth {
 public:
  PartASafePressureByDepth(const MethodInput& input, double sd_mm,
                           const PartASettings& settings);
  bool valid() const { return terms_.has_value(); }
  double operator()(double depth) const;

 private:
  MethodInput input_;
  std::optional<PartATerms> terms_;  // at depth 0
  double front_ = 0;                 // gamma_m 2 t f_u / (D - t)
};

// The deepest d/t at which Part A applies (inclusive).
inline constexpr double kPartADepthLimit = 0.85;

// The flag of a defect or cluster that a plan passes by the other methods
// while its Part A ERF has reached 1.
inline constexpr std::string_view kPartAErfFlag = "DNV-RP-F101 cz. A: ERF ≥ 1";

// The method's key and name: "dnv_rp_f101_a", "DNV-RP-F101 cz. A".
inline constexpr std::string_view kPartAKey = "dnv_rp_f101_a";
inline constexpr std::string_view kPartAName = "DNV-RP-F101 cz. A";

// Whether Part A applies and its ERF is at least 1.
bool PartAErfReachesOne(const PartAResult& part_a);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_DNV_PART_A_H_
