#include "planning/cluster_shape.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"

namespace tubalis {
namespace {

using ::testing::ElementsAre;

// Positions are whole multiples of 1/16 m from 100 m, so every offset in mm
// is exact in binary and the expected profiles can be compared exactly.
PlanDefect Member(double from_mm, double length_mm, double depth_mm,
                  bool internal = false, double wall_mm = 8) {
  PlanDefect d;
  d.position_m = 100.0 + from_mm / 1000;
  d.length_mm = length_mm;
  d.depth_mm = depth_mm;
  d.wall_mm = wall_mm;
  d.internal = internal;
  return d;
}

MATCHER_P3(StepIs, from, to, depth, "") {
  return arg.from_mm == from && arg.to_mm == to && arg.depth_mm == depth;
}

MATCHER_P5(RunIs, first, last, start, span, depth, "") {
  return arg.first == static_cast<std::size_t>(first) &&
         arg.last == static_cast<std::size_t>(last) && arg.start_mm == start &&
         arg.span_mm == span && arg.depth_mm == depth;
}

TEST(ShapeOfCluster, SpansFirstUpstreamToLastDownstreamEnd) {
  // Given downstream member first: the order of members does not matter.
  const std::vector<PlanDefect> members = {Member(125, 30, 3, false, 7.5),
                                           Member(0, 50, 2, false, 8)};
  const ClusterShape shape = ShapeOfCluster(members);
  EXPECT_EQ(shape.position_m, 100.0);
  EXPECT_EQ(shape.length_mm, 155.0);
  EXPECT_EQ(shape.depth_mm, 3.0);
  EXPECT_EQ(shape.wall_mm, 7.5);
}

TEST(ShapeOfCluster, LongMemberHoldingAShortOneSetsTheLength) {
  const std::vector<PlanDefect> members = {Member(0, 300, 1),
                                           Member(125, 20, 4)};
  EXPECT_EQ(ShapeOfCluster(members).length_mm, 300.0);
  EXPECT_EQ(ShapeOfCluster(members).depth_mm, 4.0);
}

TEST(ShapeOfCluster, RefusesAMemberItCannotMeasure) {
  std::vector<PlanDefect> members = {Member(0, 50, 2), Member(125, 30, -1)};
  EXPECT_THROW(ShapeOfCluster(members), InputError);
  EXPECT_THROW(ProfileRuns(members), InputError);
}

TEST(DepthProfile, SameSurfaceOverlapCountsOnceAtTheGreaterDepth) {
  EXPECT_THAT(
      DepthProfile(std::vector{Member(0, 125, 2), Member(62.5, 125, 3)}),
      ElementsAre(StepIs(0, 62.5, 2), StepIs(62.5, 187.5, 3)));
  // A shallower member inside a deeper one changes nothing.
  EXPECT_THAT(
      DepthProfile(std::vector{Member(0, 250, 4), Member(62.5, 62.5, 2)}),
      ElementsAre(StepIs(0, 250, 4)));
  EXPECT_THAT(
      DepthProfile(std::vector{Member(0, 250, 2), Member(62.5, 62.5, 4)}),
      ElementsAre(StepIs(0, 62.5, 2), StepIs(62.5, 125, 4),
                  StepIs(125, 250, 2)));
}

TEST(DepthProfile, InternalAndExternalOverlapAddTheirDepths) {
  EXPECT_THAT(
      DepthProfile(std::vector{Member(0, 125, 2), Member(62.5, 125, 1, true)}),
      ElementsAre(StepIs(0, 62.5, 2), StepIs(62.5, 125, 3),
                  StepIs(125, 187.5, 1)));
  // Each surface first at its greater depth, then the two added.
  EXPECT_THAT(DepthProfile(std::vector{Member(0, 125, 1, true),
                                       Member(62.5, 125, 1.5, true),
                                       Member(0, 250, 2)}),
              ElementsAre(StepIs(0, 62.5, 3), StepIs(62.5, 187.5, 3.5),
                          StepIs(187.5, 250, 2)));
}

TEST(DepthProfile, GapBetweenMembersIsAStepOfNoDepth) {
  EXPECT_THAT(
      DepthProfile(std::vector{Member(250, 62.5, 4), Member(0, 125, 2)}),
      ElementsAre(StepIs(0, 125, 2), StepIs(125, 250, 0),
                  StepIs(250, 312.5, 4)));
}

TEST(ProfileRuns, EveryContiguousRunAveragesTheProfileOverItsSpan) {
  // 2 mm over 125 mm, nothing over 125 mm, 4 mm over 62.5 mm: the pair
  // holds 250 + 250 mm2 over 312.5 mm.
  EXPECT_THAT(ProfileRuns(std::vector{Member(0, 125, 2), Member(250, 62.5, 4)}),
              ElementsAre(RunIs(0, 0, 0, 125, 2), RunIs(0, 1, 0, 312.5, 1.6),
                          RunIs(1, 1, 250, 62.5, 4)));
}

TEST(ProfileRuns, SingleMemberTakesTheProfileWhereOthersOverlapIt) {
  // External 2 over 0..125, internal 1 over 62.5..187.5: the external one
  // alone holds 2 * 62.5 + 3 * 62.5 mm2 over 125 mm.
  EXPECT_THAT(
      ProfileRuns(std::vector{Member(0, 125, 2), Member(62.5, 125, 1, true)}),
      ElementsAre(RunIs(0, 0, 0, 125, 2.5), RunIs(0, 1, 0, 187.5, 2),
                  RunIs(1, 1, 62.5, 125, 2)));
}

TEST(ProfileRuns, RunEndsAtTheFurthestDownstreamEndOfItsMembers) {
  // The first member reaches past the second and third. Profile: 1 over
  // 0..62.5, 3 to 125, 1 to 250, 2 to 312.5, 1 to 375. The span of the
  // first two is the whole cluster, so the third member's step counts too:
  // the profile is the cluster's.
  const std::vector<ProfileRun> runs = ProfileRuns(std::vector{
      Member(0, 375, 1), Member(62.5, 62.5, 3), Member(250, 62.5, 2)});
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_THAT(
      runs[1],
      RunIs(0, 1, 0, 375,
            (62.5 * 1 + 62.5 * 3 + 125 * 1 + 62.5 * 2 + 62.5 * 1) / 375));
  EXPECT_THAT(runs[4],
              RunIs(1, 2, 62.5, 250, (62.5 * 3 + 125 * 1 + 62.5 * 2) / 250));
}

TEST(ProfileRuns, ConstantProfileGivesTheDepthExactly) {
  // 491.6 * 3.0 / 491.6 is not 3.0 in doubles, nor is the mean of 0.6 over
  // the three steps of two overlapping 100.1 mm members 0.6; the runs'
  // depths must be.
  ASSERT_NE(491.6 * 3.0 / 491.6, 3.0);
  EXPECT_THAT(ProfileRuns(std::vector{Member(0, 491.6, 3.0)}),
              ElementsAre(RunIs(0, 0, 0, 491.6, 3.0)));
  const std::vector<ProfileRun> runs =
      ProfileRuns(std::vector{Member(0, 100.1, 0.6), Member(62.5, 100.1, 0.6)});
  for (const ProfileRun& run : runs) EXPECT_EQ(run.depth_mm, 0.6);
}

TEST(ProfileRuns, ZeroSpanTakesItsMembersDepths) {
  EXPECT_THAT(ProfileRuns(std::vector{Member(0, 0, 2), Member(0, 0, 1, true)}),
              ElementsAre(RunIs(0, 0, 0, 0, 2), RunIs(0, 1, 0, 0, 3),
                          RunIs(1, 1, 0, 0, 1)));
}

TEST(ProfileRuns, RunsFollowAxialOrderNotInputOrder) {
  const std::vector<PlanDefect> members = {
      Member(250, 62.5, 3), Member(0, 62.5, 1), Member(125, 62.5, 2),
      Member(375, 62.5, 4)};
  EXPECT_THAT(AxialOrder(members), ElementsAre(1, 2, 0, 3));
  const std::vector<ProfileRun> runs = ProfileRuns(members);
  ASSERT_EQ(runs.size(), 10u);
  std::size_t k = 0;
  for (std::size_t first = 0; first < 4; ++first) {
    for (std::size_t last = first; last < 4; ++last, ++k) {
      EXPECT_EQ(runs[k].first, first);
      EXPECT_EQ(runs[k].last, last);
    }
  }
  // Single members in axial order have depths 1, 2, 3, 4.
  EXPECT_EQ(runs[0].depth_mm, 1);
  EXPECT_EQ(runs[4].depth_mm, 2);
  EXPECT_EQ(runs[7].depth_mm, 3);
  EXPECT_EQ(runs[9].depth_mm, 4);
}

TEST(LowestFailurePressure, TakesTheLowestRunFirstOnTies) {
  const std::vector<ProfileRun> runs = {{0, 0, 0, 100, 2},
                                        {0, 1, 0, 300, 1.5},
                                        {1, 1, 200, 125, 3},
                                        {1, 2, 200, 125, 3}};
  int calls = 0;
  // Deeper and longer fails lower, as every method has it.
  const LowestRun lowest =
      LowestFailurePressure(runs, [&](double span_mm, double depth_mm) {
        ++calls;
        return 20 - depth_mm * 2 - span_mm / 1000;
      });
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(lowest.run, 2u);
  EXPECT_EQ(lowest.failure_pressure, 20 - 6 - 0.125);
}

}  // namespace
}  // namespace tubalis
