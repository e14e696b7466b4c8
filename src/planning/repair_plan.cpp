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
  if (a.erf.has_value() != b.erf.has_value()) return a.erf.has_value();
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
