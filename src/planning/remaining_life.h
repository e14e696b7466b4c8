// Remaining life of a corroding defect: depth grows linearly at a constant
// rate (mm/year), length stays, until the pipe's safe pressure falls to MAOP
// or the depth leaves the range an assessment method covers.
#ifndef TUBALIS_PLANNING_REMAINING_LIFE_H_
#define TUBALIS_PLANNING_REMAINING_LIFE_H_

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace tubalis {

// A method that applies to the defect today, as the growth sees it.
struct LifeMethod {
  LifeMethod() = default;
  LifeMethod(std::function<double(double depth_mm)> ps, double limit_mm,
             std::optional<double> crossing_mm = std::nullopt)
      : safe_pressure(std::move(ps)),
        depth_limit_mm(limit_mm),
        crossing_depth_mm(crossing_mm) {}

  // Safe pressure Ps (MPa) at a depth (mm), the other dimensions fixed. It is
  // called only for depths from today's up to below depth_limit_mm and must
  // not rise with depth there (the first crossing is then the one found).
  std::function<double(double depth_mm)> safe_pressure;
  // The deepest the method assesses (mm), e.g. 0.8 t or 0.85 t.
  double depth_limit_mm = 0;
  // Optional: about the depth (mm) at which Ps reaches MAOP, e.g. a closed
  // form's answer, for a method whose Ps is everywhere from today's depth up
  // to below the limit finite and within a relative kLifeHintTolerance of a
  // function that does not rise with depth (a formula evaluated in doubles:
  // rounding moves it by some 1e-15). The search then decides the depths
  // clearly on either side of the crossing from two values of Ps near it,
  // checked with that tolerance, and computes Ps only in between; the years
  // found are the same as without the hint, which serves only speed.
  std::optional<double> crossing_depth_mm;
};

// The relative difference a hinted Ps may have from a non-rising function
// of depth (see LifeMethod::crossing_depth_mm).
inline constexpr double kLifeHintTolerance = 1e-13;

// What ends the life first.
enum class LifeEnd {
  kNone,        // unlimited, or not computed
  kPressure,    // Ps falls to MAOP
  kDepthLimit,  // the depth reaches the method's limit
};

struct RemainingLife {
  // False when no method was given: the life cannot be judged.
  bool computed = false;
  // Years until the first method's Ps falls to MAOP or its depth limit is
  // reached; nullopt for an unlimited life (a zero rate and Ps above MAOP).
  std::optional<double> years;
  // Half the remaining life; nullopt with it.
  std::optional<double> next_inspection_years;
  int governing = -1;  // index of the method that ends the life, -1 without
  LifeEnd end = LifeEnd::kNone;
};

// The shortest, over `methods`, of the years until that method's Ps at
// depth_mm + rate * years falls to maop_mpa (Ps <= MAOP) or that depth
// reaches its limit; 0 when one is already there (today's depth at or beyond
// a limit, or Ps already at or below MAOP), whatever the rate. The time is
// found by bisection to the last bit: `years` is the smallest double at
// which the method is done, the double before it not. The method with the
// lowest index wins a tie.
//   Ps(d) = 10 (1 - d / 8), MAOP 5, limit 6.4, depth 2, rate 0.5
//     -> years 3.9999999999999991 (the first double at which 2 + 0.5 y
//        rounds to depth 4), kPressure, next inspection half of it
//   same, limit 3  -> years 1.9999999999999996, kDepthLimit
//   same, rate 0   -> years nullopt (unlimited)
//   depth 7        -> years 0, kDepthLimit
//   no methods     -> computed false
// Throws InputError for a rate that is negative or not a number (see
// CheckGrowthRate), a depth that is negative or not a number, a MAOP that
// is not a positive number, or a depth limit that is not a number;
// ArithmeticError when a Ps callable returns inf or NaN, or the years to a
// depth limit exceed the range of a double; an exception from a Ps callable
// passes through.
RemainingLife ComputeRemainingLife(double depth_mm, double rate_mm_per_year,
                                   double maop_mpa,
                                   std::span<const LifeMethod> methods);

// Throws InputError unless the rate is a finite number >= 0.
//   CheckGrowthRate(-0.1) -> "Tempo wzrostu głębokości -0.1 mm/rok jest
//                             ujemne."
void CheckGrowthRate(double rate_mm_per_year);

// A growth rate as the user types it, decimal point: "0.4" -> 0.4,
// "0" -> 0, "2e-1" -> 0.2; "-0.1", "abc", "0.4x", "" throw InputError.
double ParseGrowthRate(std::string_view text);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_REMAINING_LIFE_H_
