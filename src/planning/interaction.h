// Interacting metal-loss defects: findings close enough to each other to
// fail together, grouped into clusters that are assessed as one defect.
#ifndef TUBALIS_PLANNING_INTERACTION_H_
#define TUBALIS_PLANNING_INTERACTION_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tubalis {

// The interaction rule, with t the thinner wall of the two defects and D the
// outside diameter:
//   kDnv  (DNV-RP-F101): axial gap < 2 sqrt(D t) and circumferential gap
//         < 360 sqrt(t / D) degrees;
//   kSixT: axial gap < 6 t and circumferential gap, as arc length on the
//         outside diameter, < 6 t (both in mm);
//   kNone: no two defects interact.
enum class InteractionRule { kDnv, kSixT, kNone };

// The rule's name as the user writes it.
//   ParseInteractionRule("dnv")  -> kDnv
//   ParseInteractionRule("6t")   -> kSixT
//   ParseInteractionRule("none") -> kNone
//   ParseInteractionRule("DNV")  -> throws InputError "Nieznana reguła
//     oddziaływania wad „DNV” (dozwolone: dnv, 6t, none)."
InteractionRule ParseInteractionRule(std::string_view text);

//   InteractionRuleName(InteractionRule::kSixT) -> "6t"
std::string_view InteractionRuleName(InteractionRule rule);

// One finding as interaction and the cluster geometry see it.
struct PlanDefect {
  int number = 0;         // the defect's Nr, named in messages
  double position_m = 0;  // distance of the upstream end, m
  double clock_h = 0;     // clock position of the centre, h (12 is 0)
  double length_mm = 0;   // axial extent
  double width_mm = 0;    // circumferential extent on the outside surface
  double depth_mm = 0;
  double wall_mm = 0;
  bool internal = false;        // metal loss on the inside surface
  bool vendor_cluster = false;  // a vendor's cluster row: members unknown
  bool repaired = false;        // under a structural repair: takes no part
};

// Throws InputError naming the defect when its position, clock, length,
// width, depth or wall is not a number, or its length, width, depth or wall
// is negative; a zero wall or length is taken.
void CheckPlanDefect(const PlanDefect& defect);

// Whether `a` and `b` interact by `rule` on a pipe of outside diameter
// `diameter_mm`. Position is the upstream end and the axial extent runs to
// position + length (position in m, length in mm); the angular centre is
// clock * 30 degrees and the arc width / (pi D) * 360 degrees; gaps are
// measured the short way round, an overlap being a negative gap that
// interacts. Vendor rows and girth welds are not considered here.
//   D 508, walls 8, same clock, no width (2 sqrt(D t) = 127.5 mm):
//     a at 100.000 m, 50 mm long; b at 100.170 m  -> gap 120 mm -> true
//     a at 100.000 m, 50 mm long; b at 100.185 m  -> gap 135 mm -> false
//   Same distance, arcs 46 degrees apart (limit 45.2)            -> false
// The numbers are taken as valid (see FindClusters).
bool DefectsInteract(const PlanDefect& a, const PlanDefect& b,
                     double diameter_mm, InteractionRule rule);

// The clusters of `defects`.
struct Clustering {
  // Groups of two or more interacting defects as indices into the input,
  // each ordered by position (then input order); the groups are ordered by
  // their first member.
  std::vector<std::vector<std::size_t>> clusters;
  // For each input defect the index of its group in `clusters`, or -1.
  std::vector<int> cluster_of;
};

// Groups `defects` by `rule`: interaction is transitive, so a chain of
// defects where only neighbours interact is one cluster. `welds_m` holds the
// girth weld distances (m, any order; empty when unknown): a defect belongs
// to the joint in which its upstream end lies (a weld exactly at that end
// starts the defect's joint) and a cluster never spans a weld. Vendor
// cluster rows and repaired defects take no part (cluster_of -1). Defects are sorted by distance
// and each is compared only with those whose upstream end lies within its
// length plus the largest reach of the rule, so the work grows with the
// number of close pairs, not with the square of the count.
//   D 508, walls 8, same clock, 50 mm long, at 100.000, 100.170, 100.340 m
//     -> clusters {{0, 1, 2}}, cluster_of {0, 0, 0}
//   the same with a weld at 100.200 m -> clusters {{0, 1}}, {0, 0, -1}
// Throws InputError when the diameter is not a positive number, or as
// CheckPlanDefect for a defect taking part.
Clustering FindClusters(std::span<const PlanDefect> defects, double diameter_mm,
                        InteractionRule rule,
                        std::span<const double> welds_m = {});

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_INTERACTION_H_
