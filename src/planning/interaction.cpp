/*
 * Groups metal-loss defects into clusters by an interaction rule. FindClusters keeps and checks
 * the defects taking part, sorts them by distance and gives each a joint from the sorted welds. It
 * then compares each defect with the later defects of its joint until the axial gap passes the
 * thickest wall's reach, joining interacting pairs in a DisjointSets. Collect makes every set of
 * two or more a cluster.
 */
#include "planning/interaction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

constexpr double kDegreesPerClockHour = 30.0;
constexpr double kFullCircleDegrees = 360.0;
constexpr double kMmPerM = 1000.0;

// Distances are held in m and lengths in mm. The difference of two nearby
// distances is exact in binary, so subtracting before converting to mm keeps
// a 120 mm gap at 306 km from picking up the rounding of each distance.
double AxialGapMm(const PlanDefect& a, const PlanDefect& b) {
  // Signed distance from a's upstream end to b's, in mm; negative when b lies upstream of a.
  const double b_after_a = (b.position_m - a.position_m) * kMmPerM;
  // The larger one-sided gap is the gap. With a at 100.000 m, 50 mm long, and b at 100.170 m, the
  // terms are 170 - 50 = 120 and a negative one, so 120. Overlapping extents leave a negative
  // result.
  return std::max(b_after_a - a.length_mm, -b_after_a - b.length_mm);
}

// Angle between the two centres, taken the short way round: 0 .. 180.
double CentreSeparationDegrees(const PlanDefect& a, const PlanDefect& b) {
  // fmod folds whole turns: clocks 0.5 and 13 differ by 375 degrees, folded to 15.
  const double apart =
      std::fmod(std::fabs(a.clock_h - b.clock_h) * kDegreesPerClockHour,
                kFullCircleDegrees);
  // 300 degrees becomes 60 the other way round.
  return std::min(apart, kFullCircleDegrees - apart);
}

// Largest axial gap the rule lets interact for wall `wall_mm`; the limit
// grows with the wall, so the thickest wall bounds every pair's reach.
double AxialReachMm(double diameter_mm, double wall_mm, InteractionRule rule) {
  // kNone, and any value outside the enum, gives a reach of 0.
  switch (rule) {
    case InteractionRule::kDnv:
      return 2.0 * std::sqrt(diameter_mm * wall_mm);
    case InteractionRule::kSixT:
      return 6.0 * wall_mm;
    case InteractionRule::kNone:
      break;
  }
  return 0.0;
}

void CheckDiameter(double diameter_mm) {
  // NaN, infinite, zero and negative diameters all throw.
  if (std::isfinite(diameter_mm) && diameter_mm > 0) return;
  throw InputError("Średnica " + FormatGeneral(diameter_mm) +
                   " mm nie pozwala ocenić oddziaływania wad.");
}

// Union-find with path halving: a long chain of interacting defects joins
// without deep recursion.
class DisjointSets {
 public:
  explicit DisjointSets(std::size_t count) : parent_(count) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
  }
  std::size_t Root(std::size_t x) {
    while (parent_[x] != x) {
      // Path halving: each visited node is pointed at its grandparent, shortening the chain for
      // later calls.
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  void Join(std::size_t a, std::size_t b) {
    const std::size_t ra = Root(a);
    const std::size_t rb = Root(b);
    // The smaller root wins, so each set's root is its smallest index; equal roots are already
    // joined and nothing changes.
    if (ra < rb) {
      parent_[rb] = ra;
    } else if (rb < ra) {
      parent_[ra] = rb;
    }
  }

 private:
  std::vector<std::size_t> parent_;
};

// Indices of the defects taking part, by distance (input order on ties).
std::vector<std::size_t> ByDistance(std::span<const PlanDefect> defects) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < defects.size(); ++i) {
    // Skipped defects are never checked, so their values cannot throw.
    if (defects[i].vendor_cluster || defects[i].repaired) continue;
    CheckPlanDefect(defects[i]);
    order.push_back(i);
  }
  // Stable, so defects at one distance keep input order within their group.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return defects[a].position_m < defects[b].position_m;
                   });
  return order;
}

// Joint number of each defect in `order`: the count of welds at or before
// its upstream end.
std::vector<std::size_t> JointsOf(std::span<const PlanDefect> defects,
                                  const std::vector<std::size_t>& order,
                                  std::span<const double> welds_m) {
  std::vector<double> welds(welds_m.begin(), welds_m.end());
  std::sort(welds.begin(), welds.end());
  std::vector<std::size_t> joints;
  joints.reserve(order.size());
  for (std::size_t i : order) {
    // upper_bound counts the welds at or before the position. With a weld at 100.200 m, a defect
    // at 100.170 m is in joint 0 and one at 100.200 m is in joint 1. With no welds, every defect
    // is in joint 0.
    joints.push_back(static_cast<std::size_t>(
        std::upper_bound(welds.begin(), welds.end(), defects[i].position_m) -
        welds.begin()));
  }
  return joints;
}

Clustering Collect(DisjointSets& sets, const std::vector<std::size_t>& order,
                   std::size_t count) {
  Clustering result;
  result.cluster_of.assign(count, -1);
  std::vector<std::size_t> size(count, 0);
  for (std::size_t i : order) ++size[sets.Root(i)];
  std::vector<int> group_of_root(count, -1);
  for (std::size_t i : order) {
    const std::size_t root = sets.Root(i);
    // Single defects form no cluster and keep -1.
    if (size[root] < 2) continue;
    // A set is numbered when its first member is met in distance order, so groups follow the order
    // of their first members.
    if (group_of_root[root] < 0) {
      group_of_root[root] = static_cast<int>(result.clusters.size());
      result.clusters.emplace_back();
    }
    result.cluster_of[i] = group_of_root[root];
    result.clusters[static_cast<std::size_t>(group_of_root[root])].push_back(i);
  }
  return result;
}

}  // namespace

void CheckPlanDefect(const PlanDefect& d) {
  const bool finite = std::isfinite(d.position_m) && std::isfinite(d.clock_h) &&
                      std::isfinite(d.length_mm) && std::isfinite(d.width_mm) &&
                      std::isfinite(d.depth_mm) && std::isfinite(d.wall_mm);
  if (finite && d.length_mm >= 0 && d.width_mm >= 0 && d.depth_mm >= 0 &&
      d.wall_mm >= 0) {
    return;
  }
  throw InputError("Wada nr " + std::to_string(d.number) +
                   " nie może wejść do oceny oddziaływania wad: położenie " +
                   FormatGeneral(d.position_m) + " m, godzina " +
                   FormatGeneral(d.clock_h) + ", długość " +
                   FormatGeneral(d.length_mm) + " mm, szerokość " +
                   FormatGeneral(d.width_mm) + " mm, głębokość " +
                   FormatGeneral(d.depth_mm) + " mm, grubość ścianki " +
                   FormatGeneral(d.wall_mm) + " mm.");
}

InteractionRule ParseInteractionRule(std::string_view text) {
  if (text == "dnv") return InteractionRule::kDnv;
  if (text == "6t") return InteractionRule::kSixT;
  if (text == "none") return InteractionRule::kNone;
  throw InputError("Nieznana reguła oddziaływania wad „" + std::string(text) +
                   "” (dozwolone: dnv, 6t, none).");
}

std::string_view InteractionRuleName(InteractionRule rule) {
  switch (rule) {
    case InteractionRule::kDnv:
      return "dnv";
    case InteractionRule::kSixT:
      return "6t";
    case InteractionRule::kNone:
      break;
  }
  return "none";
}

bool DefectsInteract(const PlanDefect& a, const PlanDefect& b,
                     double diameter_mm, InteractionRule rule) {
  if (rule == InteractionRule::kNone) return false;
  const double wall_mm = std::min(a.wall_mm, b.wall_mm);
  // Written as a negated < so that a NaN gap or reach counts as no interaction; a gap equal to the
  // reach does not interact either.
  if (!(AxialGapMm(a, b) < AxialReachMm(diameter_mm, wall_mm, rule))) {
    return false;
  }
  const double separation = CentreSeparationDegrees(a, b);
  const double circumference_mm = std::numbers::pi * diameter_mm;
  if (rule == InteractionRule::kDnv) {
    // Half the summed widths in degrees of the outside circumference, so the separation of the
    // edges is compared rather than that of the centres.
    const double half_arcs = (a.width_mm + b.width_mm) / circumference_mm *
                             (kFullCircleDegrees / 2.0);
    return separation - half_arcs <
           kFullCircleDegrees * std::sqrt(wall_mm / diameter_mm);
  }
  // Only kSixT gets here: the arc between the centres on the outside diameter, less the half
  // widths, in mm.
  const double gap_mm = separation / kFullCircleDegrees * circumference_mm -
                        (a.width_mm + b.width_mm) / 2.0;
  return gap_mm < 6.0 * wall_mm;
}

Clustering FindClusters(std::span<const PlanDefect> defects, double diameter_mm,
                        InteractionRule rule, std::span<const double> welds_m) {
  CheckDiameter(diameter_mm);
  const std::vector<std::size_t> order = ByDistance(defects);
  DisjointSets sets(defects.size());
  if (rule != InteractionRule::kNone && !order.empty()) {
    const std::vector<std::size_t> joints = JointsOf(defects, order, welds_m);
    // Each pair uses its thinner wall and the reach grows with the wall, so the thickest
    // participant bounds every pair's reach.
    double thickest_mm = 0;
    for (std::size_t i : order) {
      thickest_mm = std::max(thickest_mm, defects[i].wall_mm);
    }
    const double reach_mm = AxialReachMm(diameter_mm, thickest_mm, rule);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const PlanDefect& a = defects[order[k]];
      for (std::size_t m = k + 1; m < order.size(); ++m) {
        // Gaps to later defects only grow (the rounded difference of
        // distances is monotone), and no pair reaches past the thickest
        // wall's limit, nor across a weld.
        const PlanDefect& b = defects[order[m]];
        // Joint numbers never fall along the distance order, so a later joint here means all
        // further defects lie in later joints too.
        if (joints[m] != joints[k]) break;
        // This is the first term of AxialGapMm, which is never above the true gap and grows for
        // later defects. Once it reaches the bound, no later pair can interact.
        if ((b.position_m - a.position_m) * kMmPerM - a.length_mm >= reach_mm) {
          break;
        }
        if (DefectsInteract(a, b, diameter_mm, rule)) {
          sets.Join(order[k], order[m]);
        }
      }
    }
  }
  return Collect(sets, order, defects.size());
}

}  // namespace tubalis
