#include "planning/remaining_life.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

// One method's course: the depth after `years`, and whether the method is
// done there (its limit reached or Ps at or below MAOP).
class Course {
 public:
  Course(double depth_mm, double rate, double maop_mpa, const LifeMethod& m)
      : depth_mm_(depth_mm), rate_(rate), maop_mpa_(maop_mpa), method_(m) {}

  double DepthAfter(double years) const { return depth_mm_ + rate_ * years; }

  bool AtLimit(double years) const {
    return DepthAfter(years) >= method_.depth_limit_mm;
  }

  bool Done(double years) const {
    if (AtLimit(years)) return true;
    const double depth_mm = DepthAfter(years);
    if (depth_mm <= passes_to_mm_) return false;
    if (depth_mm >= done_from_mm_) return true;
    const double ps_mpa = method_.safe_pressure(depth_mm);
    // NaN compares false and would pass for "above MAOP" for ever.
    if (!std::isfinite(ps_mpa)) {
      throw ArithmeticError("Ciśnienie bezpieczne przy głębokości " +
                            FormatGeneral(depth_mm) +
                            " mm nie jest liczbą skończoną.");
    }
    return ps_mpa <= maop_mpa_;
  }

  // From the method's hint, the depths at and below which Ps is surely
  // above MAOP and those at and beyond which it is surely at or below it,
  // so that Done answers there without computing Ps; where the checks fail,
  // Done computes Ps as without a hint. Call once Done(0) is false.
  //
  // Why this cannot change an answer: Ps(d) = f(d) (1 + e(d)) with f not
  // rising and |e| <= k (k = kLifeHintTolerance). A value Ps(lo) >
  // MAOP (1 + 3k) gives, for every d <= lo, Ps(d) >= f(d) (1 - k) >=
  // f(lo) (1 - k) >= Ps(lo) (1 - k) / (1 + k) > MAOP; a value Ps(hi) <=
  // MAOP (1 - 3k) gives Ps(d) <= MAOP for every d >= hi alike. The depth
  // after some years, as rounded, never falls as the years grow.
  void UseHint() {
    if (!method_.crossing_depth_mm) return;
    const double hint = *method_.crossing_depth_mm;
    const double limit = method_.depth_limit_mm;
    if (!std::isfinite(hint) || !(hint > depth_mm_)) return;
    // The narrower the window the fewer values of Ps the search computes;
    // a flat Ps (a very short defect) needs a wider one to clear the
    // tolerance.
    constexpr double kWindows[] = {1e-12, 1e-10, 1e-8, 1e-6, 1e-4, 1e-2};
    double passes_to = -std::numeric_limits<double>::infinity();
    double done_from = std::numeric_limits<double>::infinity();
    const double below = std::nextafter(limit, 0.0);
    for (const double window : kWindows) {
      const double lo = std::min(hint * (1.0 - window), below);
      if (!(lo > depth_mm_)) break;
      const double ps_mpa = method_.safe_pressure(lo);
      if (!std::isfinite(ps_mpa)) return;  // not what the hint promised
      if (ps_mpa > maop_mpa_ * (1.0 + 3.0 * kLifeHintTolerance)) {
        passes_to = lo;
        break;
      }
    }
    for (const double window : kWindows) {
      const double hi = hint * (1.0 + window);
      if (!(hi < limit)) break;  // the limit ends the life there anyway
      const double ps_mpa = method_.safe_pressure(hi);
      if (!std::isfinite(ps_mpa)) return;
      if (ps_mpa <= maop_mpa_ * (1.0 - 3.0 * kLifeHintTolerance)) {
        done_from = hi;
        break;
      }
    }
    passes_to_mm_ = passes_to;
    done_from_mm_ = done_from;
  }

 private:
  double depth_mm_;
  double rate_;
  double maop_mpa_;
  const LifeMethod& method_;
  // Done without computing Ps: false at depths up to passes_to_mm_, true
  // from done_from_mm_ on (UseHint); none before.
  double passes_to_mm_ = -std::numeric_limits<double>::infinity();
  double done_from_mm_ = std::numeric_limits<double>::infinity();
};

// Smallest double in (done_not, done] at which the course is done, given it
// is not at done_not and is at done. Non-negative doubles order as their bit
// patterns, so halving the pattern interval reaches adjacent doubles in at
// most 64 steps, wherever the answer lies between 0 and the largest double.
double FirstDone(const Course& course, double done_not, double done) {
  std::uint64_t low = std::bit_cast<std::uint64_t>(done_not);
  std::uint64_t high = std::bit_cast<std::uint64_t>(done);
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (course.Done(std::bit_cast<double>(middle))) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return std::bit_cast<double>(high);
}

// Years until the depth reaches the limit, raised to the first double at
// which depth + rate * years, as rounded, is at the limit.
double YearsToLimit(const Course& course, double depth_mm, double rate,
                    double limit_mm) {
  double years = (limit_mm - depth_mm) / rate;
  if (!std::isfinite(years)) {
    throw ArithmeticError("Czas do osiągnięcia głębokości granicznej " +
                          FormatGeneral(limit_mm) + " mm przy tempie " +
                          FormatGeneral(rate) +
                          " mm/rok przekracza zakres liczb.");
  }
  while (!course.AtLimit(years)) {
    years = std::nextafter(years, std::numeric_limits<double>::infinity());
  }
  return years;
}

// Life by one method: 0 when done today, nullopt when never done.
std::optional<double> MethodLife(Course& course, double depth_mm,
                                 double rate, const LifeMethod& method) {
  if (course.Done(0.0)) return 0.0;
  if (rate == 0) return std::nullopt;
  course.UseHint();
  const double limit_years =
      YearsToLimit(course, depth_mm, rate, method.depth_limit_mm);
  return FirstDone(course, 0.0, limit_years);
}

}  // namespace

void CheckGrowthRate(double rate_mm_per_year) {
  if (std::isnan(rate_mm_per_year)) {
    throw InputError("Tempo wzrostu głębokości nie jest liczbą.");
  }
  if (rate_mm_per_year < 0) {
    throw InputError("Tempo wzrostu głębokości " +
                     FormatGeneral(rate_mm_per_year) + " mm/rok jest ujemne.");
  }
  if (std::isinf(rate_mm_per_year)) {
    throw InputError("Tempo wzrostu głębokości nie może być nieskończone.");
  }
}

double ParseGrowthRate(std::string_view text) {
  double rate = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, rate);
  if (text.empty() || error != std::errc() || stop != end) {
    throw InputError("Tempo wzrostu głębokości „" + std::string(text) +
                     "” nie jest liczbą (mm/rok, np. 0.4).");
  }
  CheckGrowthRate(rate);
  return rate;
}

RemainingLife ComputeRemainingLife(double depth_mm, double rate_mm_per_year,
                                   double maop_mpa,
                                   std::span<const LifeMethod> methods) {
  CheckGrowthRate(rate_mm_per_year);
  if (!std::isfinite(depth_mm) || depth_mm < 0 || !std::isfinite(maop_mpa) ||
      maop_mpa <= 0) {
    throw InputError("Głębokość " + FormatGeneral(depth_mm) + " mm i MAOP " +
                     FormatGeneral(maop_mpa) +
                     " MPa nie pozwalają wyznaczyć pozostałego czasu "
                     "eksploatacji.");
  }
  for (const LifeMethod& method : methods) {
    // A limit that is not a number would never be reached.
    if (!std::isfinite(method.depth_limit_mm)) {
      throw InputError("Głębokość graniczna metody " +
                       FormatGeneral(method.depth_limit_mm) +
                       " mm nie jest liczbą.");
    }
  }
  RemainingLife life;
  if (methods.empty()) return life;
  life.computed = true;
  for (std::size_t i = 0; i < methods.size(); ++i) {
    Course course(depth_mm, rate_mm_per_year, maop_mpa, methods[i]);
    const std::optional<double> years =
        MethodLife(course, depth_mm, rate_mm_per_year, methods[i]);
    if (!years || (life.years && *life.years <= *years)) continue;
    life.years = years;
    life.governing = static_cast<int>(i);
    life.end =
        course.AtLimit(*years) ? LifeEnd::kDepthLimit : LifeEnd::kPressure;
  }
  if (life.years) life.next_inspection_years = *life.years / 2;
  return life;
}

}  // namespace tubalis
