#include "planning/repair_plan.h"

#include <algorithm>
#include <numeric>

namespace tubalis {
namespace {

// Rank of the life's kind: finite lives first, then unlimited, then unknown.
int LifeKind(const RemainingLife& life) {
  if (!life.computed) return 2;
  return life.years ? 0 : 1;
}

bool RepairsEarlier(const PlanLine& a, const PlanLine& b) {
  const int kind_a = LifeKind(a.life);
  const int kind_b = LifeKind(b.life);
  if (kind_a != kind_b) return kind_a < kind_b;
  if (kind_a == 0 && *a.life.years != *b.life.years) {
    return *a.life.years < *b.life.years;
  }
  // At life 0 an entry no method applies to (no ERF: beyond every method's
  // depth limit) is the worst of all and comes first; at any other life a
  // missing ERF knows less than a present one and comes after it.
  if (a.erf.has_value() != b.erf.has_value()) {
    const bool over_today = kind_a == 0 && *a.life.years == 0;
    return over_today ? !a.erf.has_value() : a.erf.has_value();
  }
  return a.erf && *a.erf > *b.erf;
}

}  // namespace

std::vector<std::size_t> RepairOrder(std::span<const PlanLine> lines) {
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return RepairsEarlier(lines[a], lines[b]);
                   });
  return order;
}

}  // namespace tubalis
