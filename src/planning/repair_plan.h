// The order in which defects and clusters are to be repaired.
#ifndef TUBALIS_PLANNING_REPAIR_PLAN_H_
#define TUBALIS_PLANNING_REPAIR_PLAN_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "planning/remaining_life.h"

namespace tubalis {

// One line of the plan: a defect or a cluster.
struct PlanLine {
  RemainingLife life;
  std::optional<double> erf;  // MAOP / Ps of the governing method
};

// Indices into `lines` in repair order: shortest remaining life first,
// unlimited lives after every finite one, lives that could not be computed
// last; equal lives by ERF, highest first, a missing ERF after the others,
// except at life 0: there the entries no method applies to (no ERF) come
// first, before the highest ERF; input order on full ties.
//   lives {5, unlimited, 2, 2, not computed}, ERF {1.1, 0.5, 0.9, 1.3, -}
//     -> {3, 2, 0, 1, 4}
//   lives {0, 0, 0, 1}, ERF {1.2, -, 1.5, -} -> {1, 2, 0, 3}
std::vector<std::size_t> RepairOrder(std::span<const PlanLine> lines);

// How the plan is ordered: by remaining life (RepairOrder) or by the years
// until the probability of exceedance reaches its target.
enum class PlanOrder { kLife, kPoe };

// "life" -> kLife, "poe" -> kPoe; anything else throws InputError.
PlanOrder ParsePlanOrder(std::string_view text);
// kLife -> "life", kPoe -> "poe".
std::string_view PlanOrderKey(PlanOrder order);

// `lines` (indices into the plan, already in life order) reordered by
// `years[k]`, the years until line k's PoE reaches the target: 0 first,
// then finite ones shortest first, absent (not within the horizon) last;
// equal years by ERF, highest first, a missing ERF after the others; the
// life order on full ties.
//   years {nullopt, 3, 0, 3}, ERF {2, 1.1, 0.5, 1.3} -> {2, 3, 1, 0}
std::vector<std::size_t> PoeOrder(std::span<const std::optional<double>> years,
                                  std::span<const std::optional<double>> erf,
                                  std::span<const std::size_t> life_order);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_REPAIR_PLAN_H_
