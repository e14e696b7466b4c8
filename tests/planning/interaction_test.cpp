/*
 * Checks when two corrosion defects interact and how they are grouped into clusters. A table of
 * pairs runs DefectsInteract under the dnv, 6t and none rules in both orders, with gaps placed
 * just inside and just outside each limit. FindClusters is tested for chains linked through
 * neighbours, output in distance order, joints bounded by welds, vendor rows, refused numbers and
 * rule names. Last, 1500 random defects are clustered both by FindClusters and by a slow
 * every-pair union, and the two groupings are compared pair by pair.
 */
#include "planning/interaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::RowName;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kDiameter = 508;  // 2 sqrt(D 8) = 127.5 mm, 360 sqrt(8 / D)
                                   // = 45.18 degrees, 6 t = 48 mm
const double kCircumference = std::numbers::pi * kDiameter;

// Builds a defect whose position_m is its upstream end in metres, with length, width and wall in
// millimetres. Depth is 2 mm for all, so cases differ only in place, size and wall.
PlanDefect At(double position_m, double clock_h, double length_mm = 50,
              double width_mm = 0, double wall_mm = 8) {
  PlanDefect d;
  d.position_m = position_m;
  d.clock_h = clock_h;
  d.length_mm = length_mm;
  d.width_mm = width_mm;
  d.depth_mm = 2;
  d.wall_mm = wall_mm;
  return d;
}

// Width whose arc on the outside diameter spans `degrees`.
double WidthOfArc(double degrees) { return degrees / 360 * kCircumference; }

// Clock position `arc_mm` round the outside from 12 o'clock.
double ClockAtArc(double arc_mm) { return arc_mm / kCircumference * 12; }

struct PairCase {
  const char* name;
  InteractionRule rule;
  PlanDefect a;
  PlanDefect b;
  bool interact;
};

// Lets gtest print a failing case by its name rather than its raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class DefectsInteractTest : public ::testing::TestWithParam<PairCase> {};

// The result must not depend on order, so each pair is also tried swapped.
TEST_P(DefectsInteractTest, FollowsTheRule) {
  const PairCase& c = GetParam();
  EXPECT_EQ(DefectsInteract(c.a, c.b, kDiameter, c.rule), c.interact);
  EXPECT_EQ(DefectsInteract(c.b, c.a, kDiameter, c.rule), c.interact)
      << "the pair taken the other way round";
}

// The axial gap is the offset minus the first defect's 50 mm length: 170 gives 120 against 127.5,
// and 177.4 gives 127.4. In the overlap cases the 300 mm defect covers the second's start, leaving
// one hour's 30 degrees (inside 45.18) or two hours' 60 (outside). Two overlapping 200 mm arcs sit
// 250 mm apart axially. Under 6t, 97 − 50 and 147 − 50 − 50 are both 47, under 48.
const PairCase kPairCases[] = {
    // Axial gaps: 50 mm long defects, the second one's upstream end 170 or
    // 185 mm downstream of the first's.
    {"DnvGap120Interacts", InteractionRule::kDnv, At(100.000, 3),
     At(100.170, 3), true},
    {"DnvGap135DoesNot", InteractionRule::kDnv, At(100.000, 3), At(100.185, 3),
     false},
    {"DnvGap127JustBelowLimit", InteractionRule::kDnv, At(100.000, 3),
     At(100.1774, 3), true},
    {"DnvGap128JustAboveLimit", InteractionRule::kDnv, At(100.000, 3),
     At(100.1776, 3), false},
    // Position in m, length in mm: a 1 m defect ends at 101.000 m.
    {"DnvLengthInMillimetres", InteractionRule::kDnv, At(100.000, 3, 1000),
     At(101.100, 3), true},
    {"DnvFarFromLongDefectsEnd", InteractionRule::kDnv, At(100.000, 3, 1000),
     At(101.130, 3), false},
    // t is the thinner wall: 130 mm passes 2 sqrt(508 * 12) = 156.1 but not
    // 2 sqrt(508 * 8) = 127.5.
    {"DnvThinnerWallGoverns", InteractionRule::kDnv, At(100.000, 3, 50, 0, 8),
     At(100.180, 3, 50, 0, 12), false},
    {"DnvThickerWallsBothReach", InteractionRule::kDnv,
     At(100.000, 3, 50, 0, 12), At(100.180, 3, 50, 0, 12), true},
    // Arcs: centres 90 degrees apart, each arc 44 or 45 degrees wide, so the
    // arcs are 46 or 45 degrees apart against 45.18.
    {"DnvArcs46DegreesApartDoNot", InteractionRule::kDnv,
     At(100.000, 3, 50, WidthOfArc(44)), At(100.000, 6, 50, WidthOfArc(44)),
     false},
    {"DnvArcs45DegreesApartInteract", InteractionRule::kDnv,
     At(100.000, 3, 50, WidthOfArc(45)), At(100.000, 6, 50, WidthOfArc(45)),
     true},
    // 11:30 and 0:30 are 30 degrees apart the short way, 330 the long way.
    {"DnvShortWayRoundThroughTwelve", InteractionRule::kDnv, At(100.000, 11.5),
     At(100.000, 0.5), true},
    {"DnvTwelveIsZero", InteractionRule::kDnv, At(100.000, 12), At(100.000, 1),
     true},
    {"DnvOppositeSidesDoNot", InteractionRule::kDnv, At(100.000, 3),
     At(100.000, 9), false},
    // Overlaps are negative gaps: both ways, or one way with the other gap
    // small enough.
    {"DnvAxialOverlapInteracts", InteractionRule::kDnv, At(100.000, 3, 300),
     At(100.100, 4, 50), true},
    {"DnvAxialOverlapFarRoundDoesNot", InteractionRule::kDnv,
     At(100.000, 3, 300), At(100.100, 5, 50), false},
    {"DnvArcOverlapFarAlongDoesNot", InteractionRule::kDnv,
     At(100.000, 3, 50, 200), At(100.300, 3, 50, 200), false},
    // 6t: 48 mm for both gaps; the circumferential one as arc length.
    {"SixTAxialGap47Interacts", InteractionRule::kSixT, At(100.000, 3),
     At(100.097, 3), true},
    {"SixTAxialGap49DoesNot", InteractionRule::kSixT, At(100.000, 3),
     At(100.099, 3), false},
    {"SixTArcGap47Interacts", InteractionRule::kSixT, At(100.000, 0),
     At(100.000, ClockAtArc(47)), true},
    {"SixTArcGap49DoesNot", InteractionRule::kSixT, At(100.000, 0),
     At(100.000, ClockAtArc(49)), false},
    {"SixTArcGapBetweenWidths", InteractionRule::kSixT, At(100.000, 0, 50, 100),
     At(100.000, ClockAtArc(147), 50, 100), true},
    {"SixTDnvCloseIsNotSixTClose", InteractionRule::kSixT, At(100.000, 3),
     At(100.170, 3), false},
    {"NoneEvenOverlapping", InteractionRule::kNone, At(100.000, 3, 300),
     At(100.100, 3), false},
};

INSTANTIATE_TEST_SUITE_P(Pairs, DefectsInteractTest,
                         ::testing::ValuesIn(kPairCases),
                         RowName<PairCase>);

// Defects 0 and 2 lie 340 − 50 = 290 mm apart and do not interact, yet each touches 1, so the
// cluster is the closure of the pairs.
TEST(FindClusters, ChainWhereOnlyNeighboursAreCloseIsOneCluster) {
  // Neighbours 120 mm apart, the ends of the chain 290 mm.
  const std::vector<PlanDefect> defects = {At(100.000, 3), At(100.170, 3),
                                           At(100.340, 3)};
  ASSERT_FALSE(DefectsInteract(defects[0], defects[2], kDiameter,
                               InteractionRule::kDnv));
  const Clustering result =
      FindClusters(defects, kDiameter, InteractionRule::kDnv);
  EXPECT_THAT(result.clusters, ElementsAre(ElementsAre(0, 1, 2)));
  EXPECT_THAT(result.cluster_of, ElementsAre(0, 0, 0));
}

// Clusters come out ordered by position and list their members by position, not index. Indices 1
// and 4 at 100 m come first, then 3 before 0 at 200 m. The lone defect at 300 m gets -1 and no
// cluster of one.
TEST(FindClusters, GroupsInDistanceOrderWhateverTheInputOrder) {
  const std::vector<PlanDefect> defects = {At(200.170, 3), At(100.000, 3),
                                           At(300.000, 3), At(200.000, 3),
                                           At(100.170, 3)};
  const Clustering result =
      FindClusters(defects, kDiameter, InteractionRule::kDnv);
  EXPECT_THAT(result.clusters,
              ElementsAre(ElementsAre(1, 4), ElementsAre(3, 0)));
  EXPECT_THAT(result.cluster_of, ElementsAre(1, 0, -1, 1, 0));
}

// The weld at 100.300 falls between the second and third defects, cutting the third off. The far
// weld at 12.0 is passed out of order, which FindClusters is expected to accept.
TEST(FindClusters, ClusterNeverSpansAWeld) {
  const std::vector<PlanDefect> defects = {At(100.000, 3), At(100.170, 3),
                                           At(100.340, 3)};
  const double between[] = {100.300, 12.0};  // any order
  Clustering result =
      FindClusters(defects, kDiameter, InteractionRule::kDnv, between);
  EXPECT_THAT(result.clusters, ElementsAre(ElementsAre(0, 1)));
  EXPECT_THAT(result.cluster_of, ElementsAre(0, 0, -1));

  // A weld at a defect's upstream end starts that defect's joint.
  const double at_start[] = {100.170};
  // A weld exactly at 100.170 moves defect 1 into defect 2's joint, so the clustering pair changes
  // from 0 and 1 to 1 and 2.
  result = FindClusters(defects, kDiameter, InteractionRule::kDnv, at_start);
  EXPECT_THAT(result.clusters, ElementsAre(ElementsAre(1, 2)));
}

// Without the middle row the two ends are 290 mm apart, so nothing clusters. Its NaN wall raises
// no error because flagged rows are skipped before checking.
TEST(FindClusters, VendorClusterRowsTakeNoPart) {
  std::vector<PlanDefect> defects = {At(100.000, 3), At(100.170, 3),
                                     At(100.340, 3)};
  defects[1].vendor_cluster = true;
  defects[1].wall_mm = NAN;  // not checked: it takes no part
  const Clustering result =
      FindClusters(defects, kDiameter, InteractionRule::kDnv);
  EXPECT_TRUE(result.clusters.empty());
  EXPECT_THAT(result.cluster_of, ElementsAre(-1, -1, -1));
}

TEST(FindClusters, NoneLeavesEveryDefectAlone) {
  const std::vector<PlanDefect> defects = {At(100.000, 3, 300), At(100.100, 3)};
  const Clustering result =
      FindClusters(defects, kDiameter, InteractionRule::kNone);
  EXPECT_TRUE(result.clusters.empty());
  EXPECT_THAT(result.cluster_of, ElementsAre(-1, -1));
}

// A zero or NaN diameter is refused. A bad defect value is reported with the defect's number and
// the offending wall, and an infinite position is refused as well.
TEST(FindClusters, RefusesNumbersItCannotMeasure) {
  std::vector<PlanDefect> defects = {At(100.000, 3), At(100.170, 3)};
  EXPECT_THROW(FindClusters(defects, 0, InteractionRule::kDnv), InputError);
  EXPECT_THROW(FindClusters(defects, NAN, InteractionRule::kDnv), InputError);
  defects[1].number = 7;
  defects[1].wall_mm = -8;
  try {
    FindClusters(defects, kDiameter, InteractionRule::kDnv);
    FAIL() << "a negative wall passed";
  } catch (const InputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Wada nr 7 "));
    EXPECT_THAT(e.what(), HasSubstr("grubość ścianki -8 mm"));
  }
  defects[1].wall_mm = 8;
  defects[1].position_m = INFINITY;
  EXPECT_THROW(FindClusters(defects, kDiameter, InteractionRule::kDnv),
               InputError);
}

// Names round-trip through InteractionRuleName, and parsing is exact: wrong case, surrounding
// spaces and other names are each refused.
TEST(ParseInteractionRule, KnowsTheThreeRulesByName) {
  for (InteractionRule rule : {InteractionRule::kDnv, InteractionRule::kSixT,
                               InteractionRule::kNone}) {
    EXPECT_EQ(ParseInteractionRule(InteractionRuleName(rule)), rule);
  }
  EXPECT_EQ(InteractionRuleName(InteractionRule::kSixT), "6t");
  for (const char* bad : {"DNV", "6T", "", " dnv", "dnv ", "b31g"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseInteractionRule(bad), InputError);
  }
  try {
    ParseInteractionRule("6d");
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(),
                 "Nieznana reguła oddziaływania wad „6d” "
                 "(dozwolone: dnv, 6t, none).");
  }
}

// Clusters as every pair compared with every other, for the sweep to match.
std::vector<int> PairwiseRoots(const std::vector<PlanDefect>& defects,
                               InteractionRule rule,
                               const std::vector<double>& welds) {
  // Builds a reference clustering as a union-find over indices, linking only pairs in the same
  // joint where neither row is flagged vendor_cluster.
  std::vector<int> root(defects.size());
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](int x) {
    while (root[x] != x) x = root[x];
    return x;
  };
  // The joint is the count of welds at or before the position, so a weld exactly at a defect's
  // start puts it in the next joint. upper_bound needs the welds sorted ascending.
  auto joint = [&](const PlanDefect& d) {
    return std::upper_bound(welds.begin(), welds.end(), d.position_m) -
           welds.begin();
  };
  for (std::size_t i = 0; i < defects.size(); ++i) {
    for (std::size_t j = i + 1; j < defects.size(); ++j) {
      if (defects[i].vendor_cluster || defects[j].vendor_cluster) continue;
      if (joint(defects[i]) != joint(defects[j])) continue;
      if (DefectsInteract(defects[i], defects[j], kDiameter, rule)) {
        const int a = find(static_cast<int>(i));
        const int b = find(static_cast<int>(j));
        // Hanging the larger root under the smaller keeps every root the least index in its set.
        root[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  // After flattening, root[i] == root[j] exactly when i and j share a set.
  for (std::size_t i = 0; i < defects.size(); ++i) {
    root[i] = find(static_cast<int>(i));
  }
  return root;
}

// Dense corrosion with mixed walls, some very long defects reaching past
// many shorter ones, vendor rows and welds: the sweep must find every pair
// that comparing all pairs finds.
TEST(FindClusters, SweepMatchesComparingEveryPair) {
  // A fixed seed keeps the defects, and any failure, the same on every run.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> position(1000.0, 1040.0);
  std::uniform_real_distribution<double> clock(0.0, 12.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double walls[] = {6.3, 8.0, 12.5, 17.5};
  for (InteractionRule rule : {InteractionRule::kDnv, InteractionRule::kSixT}) {
    std::vector<PlanDefect> defects;
    // About 2 % of defects run up to 3 m, long enough to reach past many short ones, and about 5 %
    // are vendor rows. Widths reach 300 mm, and walls take one of four sizes.
    for (int i = 0; i < 1500; ++i) {
      PlanDefect d = At(position(rng), clock(rng),
                        unit(rng) < 0.02 ? 3000 * unit(rng) : 200 * unit(rng),
                        300 * unit(rng), walls[rng() % 4]);
      d.vendor_cluster = unit(rng) < 0.05;
      defects.push_back(d);
    }
    std::vector<double> welds;
    // Welds are placed every 12.1 m from 1000 m, in the ascending order the reference needs.
    for (double w = 1000.0; w < 1040.0; w += 12.1) welds.push_back(w);
    const Clustering result = FindClusters(defects, kDiameter, rule, welds);
    const std::vector<int> roots = PairwiseRoots(defects, rule, welds);
    std::size_t clustered = 0;
    for (std::size_t i = 0; i < defects.size(); ++i) {
      for (std::size_t j = i + 1; j < defects.size(); ++j) {
        const bool together_expected = roots[i] == roots[j];
        // A defect outside every cluster is -1 in the sweep and must never count as together with
        // another -1. In the reference it has its own root, so both sides agree it is alone.
        const bool together = result.cluster_of[i] >= 0 &&
                              result.cluster_of[i] == result.cluster_of[j];
        ASSERT_EQ(together, together_expected) << i << " and " << j;
      }
      if (result.cluster_of[i] >= 0) ++clustered;
    }
    // Guards against a sample that clusters too little for the comparison to mean much.
    EXPECT_GT(clustered, 100u) << "the sample is too sparse to test much";
  }
}

}  // namespace
}  // namespace tubalis
