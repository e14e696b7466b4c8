/*
 * Tests how odometer distances of a previous run are mapped onto the current run. OdometerMap
 * converts one distance and reports its uncertainty, and MapThroughPairs fits such a map through
 * paired distances. AlignOnWelds pairs the welds of two runs and returns the pairs with a map,
 * while AlignOnAnomalies gives a coarse map from anomalies alone. CompareRuns throws CompareError
 * when two runs share no pattern. Inputs are hand-built weld lists made by WeldsOnly or synthetic
 * pairs from MakeSyntheticPair.
 */
#include "compare/alignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "row_name.h"
#include "synthetic_runs.h"

namespace tubalis {
namespace {

using test_support::RowName;

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Property;
using ::testing::Throws;

struct MapCase {
  std::string name;
  OdometerMap map;
  double previous;
  double current;
};

// The cases show both constructor forms. OdometerMap(1.5, 2.0) sends 4 to 1.5·4 + 2 = 8. Between
// knots (0,0) and (10,12) the map interpolates, so 5 goes to 6. Past the last knot it goes on with
// the given scale, so 20 gives 12 + 1.25·10 = 24.5, and before the first knot −10 gives −12.5.
// With the one knot (5,7) and scale 2, 6 goes to 9.
const MapCase kMapCases[] = {
    {"LineWithoutKnots", OdometerMap(1.5, 2.0), 4, 8},
    {"BetweenKnots", OdometerMap({{0, 0}, {10, 12}}, 1.25), 5, 6},
    {"OnAKnot", OdometerMap({{0, 0}, {10, 12}}, 1.25), 10, 12},
    {"BeyondTheLastKnotAlongTheScale", OdometerMap({{0, 0}, {10, 12}}, 1.25),
     20, 24.5},
    {"BeforeTheFirstKnotAlongTheScale", OdometerMap({{0, 0}, {10, 12}}, 1.25),
     -10, -12.5},
    {"OneKnot", OdometerMap({{5, 7}}, 2.0), 6, 9},
    {"Identity", OdometerMap(), 123.5, 123.5},
};

class OdometerMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(OdometerMapTest, MapsAsWorkedByHand) {
  EXPECT_EQ(GetParam().map.ToCurrent(GetParam().previous), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(Cases, OdometerMapTest, ::testing::ValuesIn(kMapCases),
                         RowName<MapCase>);

TEST(OdometerMap, UncertaintyGrowsAwayFromTheNearestKnot) {
  // The third argument is uncertainty per metre from the nearest knot. 30 is 30 m from knot 0,
  // giving 0.25·30 = 7.5; 80 is 20 m from knot 100, giving 5; −50 gives 12.5. Without the argument
  // the uncertainty stays 0.
  const OdometerMap map({{0, 0}, {100, 100}}, 1, 0.25);
  EXPECT_EQ(map.Uncertainty(0), 0);
  EXPECT_EQ(map.Uncertainty(30), 7.5);
  EXPECT_EQ(map.Uncertainty(80), 5);
  EXPECT_EQ(map.Uncertainty(-50), 12.5);
  EXPECT_EQ(OdometerMap({{0, 0}, {100, 100}}, 1).Uncertainty(30), 0);
}

// Welds of a line whose joints are 11.0 to 13.2 m long in no pattern (a
// small linear congruential generator); the current run reads it 0.2 %
// longer from 1.5 m further.
std::vector<double> LineWelds(int joints) {
  // Starting at 0, the list holds joints + 1 welds, so LineWelds(40)[40] is the last one.
  std::vector<double> welds = {0};
  uint32_t state = 12345;
  for (int k = 0; k < joints; ++k) {
    state = state * 1103515245u + 12345u;
    welds.push_back(welds.back() + 11 + ((state >> 16) % 23) / 10.0);
  }
  return welds;
}

// Scale 1.002 and offset 1.5 m, so 100 m in the previous run reads 101.7 m.
double CurrentOdometer(double previous) { return 1.002 * previous + 1.5; }

InspectionRun WeldsOnly(const std::string& name,
                        const std::vector<double>& distances,
                        const std::vector<std::string>& joints) {
  InspectionRun run;
  run.name = name;
  for (size_t k = 0; k < distances.size(); ++k) {
    // Rows are numbered from 2, and joints must hold at least as many labels as there are
    // distances.
    run.welds.push_back({static_cast<int>(k) + 2, distances[k], joints[k]});
  }
  return run;
}

TEST(AlignOnWelds, BridgesMissedWeldsAndAReplacedPipe) {
  const std::vector<double> line = LineWelds(40);
  std::vector<double> previous, current;
  std::vector<std::string> previous_joints, current_joints;
  for (size_t k = 0; k < line.size(); ++k) {
    // Each weld is labelled with its index times ten, so the labels alone tell whether a pair
    // joins the same weld.
    const std::string joint = std::to_string(10 * k);
    if (k != 20) {  // the previous run missed weld 20
      previous.push_back(line[k]);
      previous_joints.push_back(joint);
    }
    // The current run missed weld 10; welds 25 and 26 went with the pipe
    // between them, which was cut out with 0.4 m and 0.3 m of its
    // neighbours and replaced by two pieces.
    if (k != 10 && k != 25 && k != 26) {
      current.push_back(CurrentOdometer(line[k]));
      current_joints.push_back(joint);
    }
  }
  // The three welds of the replacement are appended after weld 40, so the current list is not in
  // distance order.
  for (double at : {line[25] - 0.4, line[25] + 5.0, line[26] + 0.3}) {
    current.push_back(CurrentOdometer(at));
    current_joints.push_back("nowa");
  }
  const InspectionRun old_run =
      WeldsOnly("stary.csv", previous, previous_joints);
  const InspectionRun new_run = WeldsOnly("nowy.csv", current, current_joints);

  const WeldAlignment alignment = AlignOnWelds(old_run, new_run);

  std::vector<std::string> paired;
  for (const WeldPair& pair : alignment.pairs) {
    // Labels must agree in every pair; the new welds are labelled nowa, which no previous weld
    // carries, so pairing one of them fails here.
    EXPECT_EQ(old_run.welds[pair.previous].joint,
              new_run.welds[pair.current].joint);
    paired.push_back(old_run.welds[pair.previous].joint);
  }
  std::vector<std::string> expected;
  for (size_t k = 0; k < line.size(); ++k) {
    if (k != 10 && k != 20 && k != 25 && k != 26) {
      expected.push_back(std::to_string(10 * k));
    }
  }
  // Every weld present in both runs is paired, and only those: all indices but 10, 20, 25 and 26.
  EXPECT_EQ(paired, expected);
  // The map is exact between the paired welds, also across the missed ones,
  // and along the overall scale beyond the ends.
  for (double x : {line[10], line[20], line[25] + 3, -12.0, line[40] + 20}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(alignment.map.ToCurrent(x), CurrentOdometer(x), 1e-9);
  }
}

TEST(AlignOnWelds, AlignsAShortRunWithoutSeeds) {
  const std::vector<double> line = {0, 12.0, 23.5, 36.1, 47.9, 60.2, 71.0};
  std::vector<double> current;
  for (double x : line) {
    if (x != 23.5) current.push_back(1.002 * x);
  }
  const InspectionRun old_run =
      WeldsOnly("a", line, std::vector<std::string>(line.size()));
  const InspectionRun new_run =
      WeldsOnly("b", current, std::vector<std::string>(current.size()));
  const WeldAlignment alignment = AlignOnWelds(old_run, new_run);
  // Without labels the pairs come from the distances alone: previous weld 2 at 23.5 is skipped and
  // the rest pair in order.
  ASSERT_EQ(alignment.pairs.size(), 6u);
  const int previous[] = {0, 1, 3, 4, 5, 6};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(alignment.pairs[k].previous, previous[k]);
    EXPECT_EQ(alignment.pairs[k].current, k);
  }
  EXPECT_NEAR(alignment.map.ToCurrent(23.5), 1.002 * 23.5, 1e-9);
}

TEST(AlignOnWelds, PairsOnlyTheSameWeldsOfASyntheticLine) {
  for (uint64_t seed : {1, 2, 3, 4}) {
    SCOPED_TRACE(seed);
    SyntheticOptions options;
    options.seed = seed;
    options.joints = 300;
    options.replaced_pipes = 3;
    const SyntheticPair pair = MakeSyntheticPair(options);
    const WeldAlignment alignment = AlignOnWelds(pair.previous, pair.current);
    // Counts the welds whose label appears in both runs.
    size_t common = 0;
    for (const RunWeld& a : pair.previous.welds) {
      for (const RunWeld& b : pair.current.welds) common += a.joint == b.joint;
    }
    size_t same = 0;
    for (const WeldPair& p : alignment.pairs) {
      const RunWeld& a = pair.previous.welds[p.previous];
      const RunWeld& b = pair.current.welds[p.current];
      if (a.joint == b.joint) {
        ++same;
        continue;
      }
      // A new weld of a replaced pipe may pair with the old weld next to
      // it; the map is then off there by no more than their distance.
      EXPECT_LT(std::abs(b.distance_m - alignment.map.ToCurrent(a.distance_m)),
                0.25);
    }
    // Same-label pairs must cover every shared weld, so a wrong pairing cannot take the place of a
    // right one.
    EXPECT_EQ(same, common);
  }
}

// Joints all cut to exactly 12.0 m say nothing of where they lie; the
// odometers and the ends do: an identical copy pairs every weld with
// itself, and a copy read 2 per mille long still pairs them in order.
TEST(AlignOnWelds, PairsAPeriodicLineWithItsCopy) {
  // At 1.002 the copy drifts by 0.002·12·1999 ≈ 48 m at the last weld, four joint lengths, yet the
  // pairs must stay index for index.
  for (double scale : {1.0, 1.002}) {
    SCOPED_TRACE(scale);
    std::vector<double> previous, current;
    for (int k = 0; k < 2000; ++k) {
      previous.push_back(12.0 * k);
      current.push_back(scale * 12.0 * k);
    }
    const std::vector<std::string> joints(previous.size());
    const WeldAlignment alignment =
        AlignOnWelds(WeldsOnly("a.csv", previous, joints),
                     WeldsOnly("b.csv", current, joints));
    ASSERT_EQ(alignment.pairs.size(), previous.size());
    for (const WeldPair& p : alignment.pairs) {
      ASSERT_EQ(p.previous, p.current);
    }
  }
}

TEST(AlignOnWelds, RefusesRunsOfDifferentLines) {
  for (int joints : {30, 300}) {
    SCOPED_TRACE(joints);
    SyntheticOptions options;
    options.joints = joints;
    options.seed = 11;
    // Seeds 11 and 12 give two unrelated lines, and the error must name both runs, with 30 joints
    // as with 300.
    const SyntheticPair one = MakeSyntheticPair(options);
    options.seed = 12;
    const SyntheticPair other = MakeSyntheticPair(options);
    InspectionRun previous = one.previous;
    previous.name = "linia-a.xlsx";
    InspectionRun current = other.current;
    current.name = "linia-b.csv";
    EXPECT_THAT(
        [&] { CompareRuns(previous, current); },
        Throws<CompareError>(Property(
            &CompareError::what,
            AllOf(HasSubstr("„linia-a.xlsx” i „linia-b.csv”"),
                  HasSubstr("nie mają wspólnego układu spoin obwodowych")))));
  }
}

TEST(AlignOnAnomalies, RefusesRunsOfDifferentLines) {
  SyntheticOptions options;
  // Without welds CompareRuns has only anomalies to align on, so it must refuse with the
  // anomaly-pattern message.
  options.welds = false;
  options.joints = 400;
  options.seed = 21;
  const SyntheticPair one = MakeSyntheticPair(options);
  options.seed = 22;
  const SyntheticPair other = MakeSyntheticPair(options);
  EXPECT_THAT([&] { CompareRuns(one.previous, other.current); },
              Throws<CompareError>(
                  Property(&CompareError::what,
                           HasSubstr("nie mają wspólnego układu anomalii"))));
}

TEST(AlignOnAnomalies, RefusesRunsWithTooFewAnomalies) {
  InspectionRun previous, current;
  previous.name = "a.txt";
  current.name = "b.txt";
  for (double x : {10.0, 20.0}) {
    previous.anomalies.push_back({2, x, 3, false, 2, 30, 30, 8, false});
    current.anomalies.push_back({2, x, 3, false, 2, 30, 30, 8, false});
  }
  // A vendor cluster does not count.
  previous.anomalies.push_back({4, 30, 3, false, 2, 30, 30, 8, true});
  current.anomalies.push_back({4, 30, 3, false, 2, 30, 30, 8, false});
  // Once the cluster is left out, each run has two ordinary anomalies, and AlignOnAnomalies
  // refuses that as too few.
  EXPECT_THAT([&] { AlignOnAnomalies(previous, current); },
              Throws<CompareError>(Property(&CompareError::what,
                                            HasSubstr("za mało anomalii"))));
}

TEST(AlignOnAnomalies, FindsScaleAndOffsetFarFromTheIdentity) {
  SyntheticOptions options;
  options.welds = false;
  options.joints = 600;
  options.scale = 0.991;
  options.offset_m = 420;
  // With no wave a single line fits exactly: at x = 4000 the expected reading is 420 + 0.991·4000
  // = 4384 m, to within 0.1 m.
  options.wave_amplitude_m = 0;
  const SyntheticPair pair = MakeSyntheticPair(options);
  const CoarseAlignment coarse = AlignOnAnomalies(pair.previous, pair.current);
  EXPECT_NEAR(coarse.map.scale(), 0.991, 2e-5);
  for (double x : {100.0, 4000.0, 7000.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(coarse.map.ToCurrent(x), 420 + 0.991 * x, 0.1);
  }
}

TEST(MapThroughPairs, FollowsALineThroughTheKnots) {
  std::vector<Knot> pairs;
  // The knots come in descending order, and the fitted scale must still be 1.001 to within 1e-12.
  for (int k = 99; k >= 0; --k) {  // any order
    pairs.push_back({10.0 * k, 1.001 * (10.0 * k) + 3});
  }
  const OdometerMap map = MapThroughPairs(pairs);
  EXPECT_NEAR(map.scale(), 1.001, 1e-12);
  for (double x : {-100.0, 0.0, 333.3, 990.0, 2000.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(map.ToCurrent(x), 1.001 * x + 3, 1e-9);
  }
}

TEST(MapThroughPairs, FollowsASlowWave) {
  // Pairs every 12 m for 3 km, the current odometer waving 2 m about the
  // previous one with a 1.5 km period: the map between the pairs must be
  // within a few centimetres.
  auto wave = [](double x) {
    return x + 2 * std::sin(x / 1500 * 2 * std::numbers::pi);
  };
  std::vector<Knot> pairs;
  for (double x = 0; x <= 3000; x += 12) pairs.push_back({x, wave(x)});
  const OdometerMap map = MapThroughPairs(pairs);
  // Points start at 6 m, midway between the first two pairs, and step by 37 m, so they land at
  // varying offsets from the 12 m pairs.
  for (double x = 6; x < 3000; x += 37) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(map.ToCurrent(x), wave(x), 0.03);
  }
}

TEST(MapThroughPairs, FewPairsGiveTheMeanOffset) {
  const OdometerMap map = MapThroughPairs({{100, 103}, {110, 114}});
  // Two pairs give no knots, only a shift: offsets 3 and 4 average to 3.5, so 0 maps to 3.5. With
  // no pairs the map is the identity.
  EXPECT_EQ(map.knots().size(), 0u);
  EXPECT_EQ(map.ToCurrent(0), 3.5);
  EXPECT_EQ(MapThroughPairs({}).ToCurrent(7), 7);
}

}  // namespace
}  // namespace tubalis
