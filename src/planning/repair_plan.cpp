#include "planning/repair_plan.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "common/error.h"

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

PlanOrder ParsePlanOrder(std::string_view text) {
  if (text == "life") return PlanOrder::kLife;
  if (text == "poe") return PlanOrder::kPoe;
  throw InputError("Nieznana kolejność planu: „" + std::string(text) +
                   "” (dozwolone: life, poe).");
}

std::string_view PlanOrderKey(PlanOrder order) {
  return order == PlanOrder::kPoe ? "poe" : "life";
}

std::vector<std::size_t> PoeOrder(std::span<const std::optional<double>> years,
                                  std::span<const std::optional<double>> erf,
                                  std::span<const std::size_t> life_order) {
  std::vector<std::size_t> order(life_order.begin(), life_order.end());
  const auto kind = [&years](std::size_t k) {
    if (!years[k]) return 2;
    return *years[k] == 0 ? 0 : 1;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     if (kind(a) != kind(b)) return kind(a) < kind(b);
                     if (kind(a) == 1 && *years[a] != *years[b]) {
                       return *years[a] < *years[b];
                     }
                     if (erf[a].has_value() != erf[b].has_value()) {
                       return erf[a].has_value();
                     }
                     return erf[a] && *erf[a] > *erf[b];
                   });
  return order;
}

}  // namespace tubalis
