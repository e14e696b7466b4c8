// The order in which defects and clusters are to be repaired.
#ifndef TUBALIS_PLANNING_REPAIR_PLAN_H_
#define TUBALIS_PLANNING_REPAIR_PLAN_H_

#include <cstddef>
#include <optional>
#include <span>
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

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_REPAIR_PLAN_H_
