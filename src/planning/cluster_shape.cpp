/*
 * Builds the axial depth profile of a cluster of interacting defects and the runs of consecutive
 * members that are assessed as one defect. Members are placed in axial order as millimetre offsets
 * from the upstream-most one. Breakpoints and StepsOf then sweep them into constant-depth steps,
 * in which the internal and external depths add. DepthProfile merges equal neighbours, ProfileRuns
 * gives every run first..last its mean depth, and LowestFailurePressure picks the run with the
 * lowest pressure under a formula the caller passes in.
 */
#include "planning/cluster_shape.h"

#include <algorithm>
#include <cassert>
#include <set>

namespace tubalis {
namespace {

constexpr double kMmPerM = 1000.0;

// A member's extent in mm from the cluster's upstream end.
struct Extent {
  double from_mm;
  double to_mm;
  double depth_mm;
  bool internal;
};

// Extents in axial order. Offsets are taken from differences of distances,
// which are exact for nearby distances, as the interaction gaps are.
std::vector<Extent> ExtentsInAxialOrder(std::span<const PlanDefect> members) {
  // Callers pass at least one member; front() and the origin below need it.
  assert(!members.empty());
  for (const PlanDefect& m : members) CheckPlanDefect(m);
  const std::vector<std::size_t> order = AxialOrder(members);
  // The first in axial order has the smallest position, so every from_mm is >= 0 and the cluster
  // starts at 0.
  const double origin_m = members[order.front()].position_m;
  std::vector<Extent> extents;
  extents.reserve(order.size());
  for (std::size_t i : order) {
    const PlanDefect& m = members[i];
    const double from_mm = (m.position_m - origin_m) * kMmPerM;
    extents.push_back({from_mm, from_mm + m.length_mm, m.depth_mm, m.internal});
  }
  return extents;
}

std::vector<double> Breakpoints(const std::vector<Extent>& extents) {
  std::vector<double> points;
  points.reserve(2 * extents.size());
  for (const Extent& e : extents) {
    points.push_back(e.from_mm);
    points.push_back(e.to_mm);
  }
  std::sort(points.begin(), points.end());
  // Duplicates are removed, so touching members (0–50 and 50–80 give 0, 50, 80) make no zero-width
  // step.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

double Deepest(const std::multiset<double>& depths) {
  return depths.empty() ? 0.0 : *depths.rbegin();
}

// One step per pair of neighbouring breakpoints. A sweep keeps the depths of
// the members covering the current step, per surface.
std::vector<ProfileStep> StepsOf(const std::vector<Extent>& extents,
                                 const std::vector<double>& points) {
  // Ends are put in ascending order so removals advance with the sweep; starts already ascend
  // because extents follow axial order.
  std::vector<const Extent*> by_end;
  for (const Extent& e : extents) by_end.push_back(&e);
  std::sort(by_end.begin(), by_end.end(), [](const Extent* a, const Extent* b) {
    return a->to_mm < b->to_mm;
  });
  std::multiset<double> internal;
  std::multiset<double> external;
  std::size_t next_start = 0;
  std::size_t next_end = 0;
  std::vector<ProfileStep> steps;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    // Members ending at points[k] leave before new ones enter, so a member does not cover the step
    // that starts at its end.
    for (; next_end < by_end.size() && by_end[next_end]->to_mm <= points[k];
         ++next_end) {
      const Extent& e = *by_end[next_end];
      if (e.from_mm == e.to_mm) continue;  // never entered
      std::multiset<double>& side = e.internal ? internal : external;
      // Erases one copy only, so another member of the same depth on that surface stays counted.
      side.erase(side.find(e.depth_mm));
    }
    for (; next_start < extents.size() &&
           extents[next_start].from_mm <= points[k];
         ++next_start) {
      const Extent& e = extents[next_start];
      // A zero-length member covers no step; skipping it here and on removal keeps the two sets
      // balanced.
      if (e.from_mm == e.to_mm) continue;
      (e.internal ? internal : external).insert(e.depth_mm);
    }
    // Deepest internal plus deepest external: internal 2 mm over external 3 mm gives 5 mm, while
    // two internal members of 2 and 3 mm give 3 mm.
    steps.push_back(
        {points[k], points[k + 1], Deepest(internal) + Deepest(external)});
  }
  return steps;
}

// For a run of zero span: the same per-surface sum a step uses, taken over members first..last.
double ZeroSpanDepth(const std::vector<Extent>& extents, std::size_t first,
                     std::size_t last) {
  double internal = 0;
  double external = 0;
  for (std::size_t m = first; m <= last; ++m) {
    double& side = extents[m].internal ? internal : external;
    side = std::max(side, extents[m].depth_mm);
  }
  return internal + external;
}

// Area over the steps a run covers, summed from its upstream end so that each
// run's sum is independent of the others; a profile that is constant over
// the span gives that depth exactly rather than area / span rounded twice.
class RunAccumulator {
 public:
  explicit RunAccumulator(const std::vector<ProfileStep>& steps,
                          std::size_t first_step)
      : steps_(steps), next_(first_step) {}

  // Ends must not decrease: the index only moves forward, adding each step that ends at or before
  // end_mm.
  void ExtendTo(double end_mm) {
    for (; next_ < steps_.size() && steps_[next_].to_mm <= end_mm; ++next_) {
      const ProfileStep& s = steps_[next_];
      if (!any_) common_depth_ = s.depth_mm;
      constant_ = constant_ && s.depth_mm == common_depth_;
      any_ = true;
      area_ += s.depth_mm * (s.to_mm - s.from_mm);
    }
  }
  double MeanDepth(double span_mm) const {
    // Steps 0–50 at 2 mm and 50–100 at 4 mm give 300 / 100 = 3 mm, while both at 2 mm give exactly
    // 2. It is only called with span > 0, which covers at least one step.
    return constant_ ? common_depth_ : area_ / span_mm;
  }

 private:
  const std::vector<ProfileStep>& steps_;
  std::size_t next_;
  bool any_ = false;
  bool constant_ = true;
  double common_depth_ = 0;
  double area_ = 0;
};

}  // namespace

std::vector<std::size_t> AxialOrder(std::span<const PlanDefect> members) {
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return members[a].position_m < members[b].position_m;
                   });
  return order;
}

ClusterShape ShapeOfCluster(std::span<const PlanDefect> members) {
  const std::vector<Extent> extents = ExtentsInAxialOrder(members);
  ClusterShape shape;
  shape.position_m = members.front().position_m;
  shape.wall_mm = members.front().wall_mm;
  for (const PlanDefect& m : members) {
    shape.position_m = std::min(shape.position_m, m.position_m);
    shape.depth_mm = std::max(shape.depth_mm, m.depth_mm);
    shape.wall_mm = std::min(shape.wall_mm, m.wall_mm);
  }
  for (const Extent& e : extents) {
    // The largest end offset, which need not be the last member's, since an earlier long member
    // may reach further.
    shape.length_mm = std::max(shape.length_mm, e.to_mm);
  }
  return shape;
}

std::vector<ProfileStep> DepthProfile(std::span<const PlanDefect> members) {
  const std::vector<Extent> extents = ExtentsInAxialOrder(members);
  std::vector<ProfileStep> merged;
  for (const ProfileStep& step : StepsOf(extents, Breakpoints(extents))) {
    // Neighbouring steps of equal depth are joined; the steps are contiguous, so only to_mm moves.
    if (!merged.empty() && merged.back().depth_mm == step.depth_mm) {
      merged.back().to_mm = step.to_mm;
    } else {
      merged.push_back(step);
    }
  }
  return merged;
}

std::vector<ProfileRun> ProfileRuns(std::span<const PlanDefect> members) {
  const std::vector<Extent> extents = ExtentsInAxialOrder(members);
  const std::vector<double> points = Breakpoints(extents);
  const std::vector<ProfileStep> steps = StepsOf(extents, points);
  std::vector<ProfileRun> runs;
  // One run per pair first <= last: 3 members give 6.
  runs.reserve(extents.size() * (extents.size() + 1) / 2);
  for (std::size_t first = 0; first < extents.size(); ++first) {
    const double start_mm = extents[first].from_mm;
    // Every member end is a breakpoint, so the run starts on a step boundary.
    const auto start_point =
        std::lower_bound(points.begin(), points.end(), start_mm);
    // Step k spans points[k]..points[k+1], so the point's index is the index of the run's first
    // step.
    RunAccumulator area(steps,
                        static_cast<std::size_t>(start_point - points.begin()));
    double end_mm = start_mm;
    for (std::size_t last = first; last < extents.size(); ++last) {
      // The maximum of the ends so far, as a later, shorter member can end inside an earlier one.
      end_mm = std::max(end_mm, extents[last].to_mm);
      area.ExtendTo(end_mm);
      const double span_mm = end_mm - start_mm;
      // The span is 0 only when every member first..last has zero length at start_mm, since later
      // members never start upstream of it.
      const double depth_mm = span_mm > 0 ? area.MeanDepth(span_mm)
                                          : ZeroSpanDepth(extents, first, last);
      // first and last index the axial order, not the caller's span.
      runs.push_back({first, last, start_mm, span_mm, depth_mm});
    }
  }
  return runs;
}

LowestRun LowestFailurePressure(
    std::span<const ProfileRun> runs,
    const std::function<double(double span_mm, double depth_mm)>&
        failure_pressure) {
  assert(!runs.empty());
  LowestRun lowest{0, failure_pressure(runs[0].span_mm, runs[0].depth_mm)};
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const double pf = failure_pressure(runs[i].span_mm, runs[i].depth_mm);
    // The strict < keeps the earliest run on a tie; the index is into runs.
    if (pf < lowest.failure_pressure) lowest = {i, pf};
  }
  return lowest;
}

}  // namespace tubalis
