// Geometry of a cluster of interacting defects, assessed as one defect.
//
// Coordinates along the cluster are in mm from its upstream end (the
// upstream end of its first member).
#ifndef TUBALIS_PLANNING_CLUSTER_SHAPE_H_
#define TUBALIS_PLANNING_CLUSTER_SHAPE_H_

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "planning/interaction.h"

namespace tubalis {

// The cluster as B31G and Modified B31G take it.
struct ClusterShape {
  double position_m = 0;  // upstream end of the first member
  double length_mm = 0;   // first upstream end to last downstream end
  double depth_mm = 0;    // the deepest member's depth
  double wall_mm = 0;     // the thinnest member's wall
};

// Members (any order, at least one) -> their cluster as one defect.
//   at 100.000 m 50 mm deep 2 wall 8, at 100.170 m 30 mm deep 3 wall 7.5
//     -> position 100.000, length 200, depth 3, wall 7.5
//   a 300 mm member holding a 20 mm one: length 300
// Throws as CheckPlanDefect for an unusable member.
ClusterShape ShapeOfCluster(std::span<const PlanDefect> members);

// Indices into `members` in axial order: by upstream end, input order on
// ties.
std::vector<std::size_t> AxialOrder(std::span<const PlanDefect> members);

// One piece of the axial depth profile: constant depth over [from, to).
struct ProfileStep {
  double from_mm = 0;
  double to_mm = 0;
  double depth_mm = 0;
};

// The members projected onto the pipe axis, as DNV-RP-F101 combines
// interacting defects: where members on the same surface overlap the
// overlap counts once, at the greater depth; an internal and an external
// member that overlap add their depths. Steps run from 0 to the cluster's
// length, gaps between members included at depth 0, neighbouring steps of
// equal depth joined; members of zero length leave no step.
//   external 0..100 mm deep 2, external 50..150 deep 3
//     -> {0, 50, 2}, {50, 150, 3}
//   external 0..100 deep 2, internal 50..150 deep 1
//     -> {0, 50, 2}, {50, 100, 3}, {100, 150, 1}
//   external 0..100 deep 2, external 130..180 deep 4
//     -> {0, 100, 2}, {100, 130, 0}, {130, 180, 4}
std::vector<ProfileStep> DepthProfile(std::span<const PlanDefect> members);

// A contiguous run of members in axial order, first..last (ranks into
// AxialOrder, first <= last), as one defect: its span runs from the first
// member's upstream end to the furthest downstream end of the run's members,
// and its depth is the area under the cluster's profile (DepthProfile, all
// members) over that span divided by the span (exactly the profile's depth
// where that is constant over the span). A run
// of zero span (members of zero length at one point) takes the deepest
// internal plus the deepest external of its members.
struct ProfileRun {
  std::size_t first = 0;
  std::size_t last = 0;
  double start_mm = 0;
  double span_mm = 0;
  double depth_mm = 0;
};

// Every run, single members included: n (n + 1) / 2 for n members, ordered
// by first, then last.
//   external 0..100 deep 2, external 130..180 deep 4 (profile above)
//     -> {0, 0, 0, 100, 2}, {0, 1, 0, 180, (200 + 200) / 180},
//        {1, 1, 130, 50, 4}
// Throws as CheckPlanDefect for an unusable member.
std::vector<ProfileRun> ProfileRuns(std::span<const PlanDefect> members);

// The run with the lowest failure pressure, and that pressure, as DNV
// assesses interacting defects: `failure_pressure(span_mm, depth_mm)` is
// called once per run; the first run wins a tie. `runs` must not be empty;
// an exception from the callable passes through.
struct LowestRun {
  std::size_t run = 0;  // index into runs
  double failure_pressure = 0;
};
LowestRun LowestFailurePressure(
    std::span<const ProfileRun> runs,
    const std::function<double(double span_mm, double depth_mm)>&
        failure_pressure);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_CLUSTER_SHAPE_H_
