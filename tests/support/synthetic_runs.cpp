/*
 * Generates synthetic inspection runs with a known answer, for scoring weld and anomaly matching.
 * One seeded Draw supplies every random value, so the same options and seed reproduce the same
 * runs. MakeSyntheticPair and MakeRealNoisePair first lay out a true line of welds and anomalies.
 * They then derive an earlier and a later run from it, with odometer distortion, measurement
 * noise, repairs, and dropped or added features. Numbered sorts each run into tally rows and
 * records where each true anomaly landed, which becomes pair.truth. ScoreWelds and ScoreMatches
 * grade a matcher's output against those labels, and GreedyNearestMatches is a simple baseline
 * matcher.
 */
#include "synthetic_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>

namespace tubalis {

namespace {

// Wraps one 64-bit Mersenne Twister stream shared by all of its distributions. Every call advances
// that stream, so adding, removing or reordering a draw changes every later value for the same
// seed.
class Draw {
 public:
  explicit Draw(uint64_t seed) : generator_(seed) {}

  // [0, 1) from the top 53 bits.
  double Uniform() {
    // Multiplying an integer in 0..2^53-1 by 2^-53 is exact, so the result lies in [0, 1) and
    // never reaches 1.
    return static_cast<double>(generator_() >> 11) * 0x1.0p-53;
  }
  double Uniform(double low, double high) {
    return low + (high - low) * Uniform();
  }
  // count must be positive; the result is in [0, count).
  int Index(size_t count) { return static_cast<int>(generator_() % count); }
  bool Chance(double p) { return Uniform() < p; }
  // Box-Muller, both values used.
  double Gaussian(double sigma) {
    // spare_ is stored unscaled, so the second value of a pair is scaled by whatever sigma the
    // next call passes.
    if (spare_valid_) {
      spare_valid_ = false;
      return sigma * spare_;
    }
    // Taking 1 - Uniform() keeps u off 0, where the log would be minus infinity.
    const double u = 1 - Uniform();  // (0, 1]
    const double v = Uniform();
    const double r = std::sqrt(-2 * std::log(u));
    spare_ = r * std::sin(2 * std::numbers::pi * v);
    spare_valid_ = true;
    return sigma * r * std::cos(2 * std::numbers::pi * v);
  }
  // Inverse-CDF sampling. The argument of the log lies in (0, 1], so the result is finite and
  // non-negative.
  double Exponential(double mean) { return -mean * std::log(1 - Uniform()); }
  // The median is the value at a Gaussian draw of 0, since exp(0) = 1. For example, median 25 with
  // sigma_log 0.6 gives about 45.6 at one sigma up.
  double LogNormal(double median, double sigma_log) {
    return median * std::exp(Gaussian(sigma_log));
  }

 private:
  std::mt19937_64 generator_;
  double spare_ = 0;
  bool spare_valid_ = false;
};

// fmod keeps the sign of h, so -1.5 stays -1.5 and is then shifted to 10.5, while 13 becomes 1.
double WrapClock(double h) {
  h = std::fmod(h, 12.0);
  return h < 0 ? h + 12 : h;
}

// One anomaly as it truly is, on the previous run's odometer.
struct Truth {
  double distance = 0;
  double clock = 0;
  bool internal = false;
  double depth = 0;
  double length = 0;
  double width = 0;
  double wall = 0;
  // Depth growth per year. MakeSyntheticPair adds rate times years to the later depth and copies
  // rate into the truth pairs.
  double rate = 0;
  // Index into Line::patches of the patch this anomaly belongs to.
  int patch = -1;  // -1 for an isolated anomaly
};

// A corroded patch inside one joint: start and length in m on the previous odometer, plus the
// clock, surface and wall that its anomalies share.
struct Patch {
  double start;
  double length;
  double clock;
  bool internal;
  double wall;
};

// The true line. welds has one more entry than walls, since joint k runs from welds[k] to welds[k
// + 1].
struct Line {
  std::vector<double> welds;  // previous odometer, the first at the launcher
  std::vector<double> walls;  // per joint
  std::vector<Truth> anomalies;
  std::vector<Patch> patches;
};

// Wall thicknesses in mm, from which each stretch of joints draws its wall.
constexpr double kWalls[] = {6.4, 7.1, 7.9, 8.7, 9.5, 11.1, 12.7};

// Lays out o.joints joints from 25 m, then seeds anomalies joint by joint. The draw order is
// fixed, so a given seed and options give the same line.
Line DrawLine(const SyntheticOptions& o, Draw& draw) {
  Line line;
  double at = 25;
  double wall = kWalls[draw.Index(std::size(kWalls))];
  int stretch = 0;
  // Runs joints + 1 times so that the closing weld is pushed, then breaks before drawing a length
  // for a joint past the end.
  for (int k = 0; k <= o.joints; ++k) {
    line.welds.push_back(at);
    if (k == o.joints) break;
    // About 3% of joints are short pieces of 1.5 to 6 m; the rest are 12 m with 0.7 m of noise,
    // clamped to 10..14 m.
    const double length = draw.Chance(0.03)
                              ? draw.Uniform(1.5, 6)
                              : std::clamp(12 + draw.Gaussian(0.7), 10.0, 14.0);
    // stretch counts the joints left on the current wall. It starts at 0, so the first joint
    // redraws, and the wall drawn before the loop only uses up a draw. Each wall then holds for 51
    // to 200 joints.
    if (--stretch < 0) {
      wall = kWalls[draw.Index(std::size(kWalls))];
      stretch = 50 + draw.Index(150);
    }
    line.walls.push_back(wall);
    at += length;
  }
  for (int k = 0; k < o.joints; ++k) {
    const double begin = line.welds[k], end = line.welds[k + 1];
    const double wall_k = line.walls[k];
    // Depth is 5% of the wall plus an exponential share with mean depth_mean, capped at 60%. For
    // example, wall 8.7 mm and a draw of 0.1 give 8.7 × 0.15 = 1.305 mm.
    auto size = [&](Truth& t, double depth_mean) {
      t.depth = wall_k * std::min(0.6, 0.05 + draw.Exponential(depth_mean));
      t.length = std::clamp(draw.LogNormal(25, 0.6), 5.0, 500.0);
      t.width = std::clamp(draw.LogNormal(30, 0.6), 5.0, 500.0);
      t.wall = wall_k;
      t.rate = draw.Uniform(o.min_rate, o.max_rate);
    };
    // Only joints longer than 4 m can hold a patch, which leaves room for the 0.3 m margins around
    // a patch of up to 3 m. About 6% of those joints get one.
    if (end - begin > 4 && draw.Chance(0.06)) {
      Patch p;
      p.length = draw.Uniform(0.5, 3);
      p.start = draw.Uniform(begin + 0.3, end - 0.3 - p.length);
      p.clock = draw.Chance(0.5) ? draw.Uniform(4.5, 7.5) : draw.Uniform(0, 12);
      p.internal = draw.Chance(0.2);
      p.wall = wall_k;
      // Each patch has 10 to 20 anomalies, all on the patch's surface and clustered around its
      // clock.
      const int count = 10 + draw.Index(11);
      for (int q = 0; q < count; ++q) {
        Truth t;
        t.distance = p.start + draw.Uniform(0, p.length);
        t.clock = WrapClock(p.clock + draw.Gaussian(0.7));
        t.internal = p.internal;
        // The index this patch will have once it is pushed after the loop.
        t.patch = static_cast<int>(line.patches.size());
        size(t, 0.12);
        line.anomalies.push_back(t);
      }
      line.patches.push_back(p);
    }
    // Four independent 5% chances, so a joint gets 0 to 4 isolated anomalies.
    for (int q = 0; q < 4; ++q) {
      if (!draw.Chance(0.05)) continue;
      Truth t;
      t.distance = draw.Uniform(begin + 0.1, std::max(begin + 0.1, end - 0.1));
      t.clock = draw.Uniform(0, 12);
      t.internal = draw.Chance(0.15);
      t.patch = -1;
      size(t, 0.08);
      line.anomalies.push_back(t);
    }
  }
  return line;
}

// Copies the truth as the previous run reports it; the row is left for Numbered to set.
RunAnomaly AsAnomaly(const Truth& t) {
  RunAnomaly a;
  a.distance_m = t.distance;
  a.clock_h = t.clock;
  a.internal = t.internal;
  a.depth_mm = t.depth;
  a.length_mm = t.length;
  a.width_mm = t.width;
  a.wall_mm = t.wall;
  return a;
}

// The vendor's box around a patch: it starts at the patch start, spans the patch length in mm, is
// a fixed 200 mm wide, and takes the depth of the deepest anomaly in the patch.
RunAnomaly VendorCluster(const Line& line, int patch) {
  const Patch& p = line.patches[patch];
  RunAnomaly a;
  a.distance_m = p.start;
  a.clock_h = p.clock;
  a.internal = p.internal;
  a.length_mm = p.length * 1000;
  a.width_mm = 200;
  a.wall_mm = p.wall;
  for (const Truth& t : line.anomalies) {
    if (t.patch == patch) a.depth_mm = std::max(a.depth_mm, t.depth);
  }
  a.vendor_cluster = true;
  return a;
}

// A feature of a run before the rows are numbered; `truth` is the index
// into Line::anomalies (-1 for others).
struct Feature {
  // Selects whether w or a holds the feature.
  bool weld;
  RunWeld w;
  RunAnomaly a;
  int truth;
};

// Rows as a tally numbers them: in odometer order, the header being 1.
InspectionRun Numbered(std::vector<Feature>& features, bool with_welds,
                       std::vector<int>& truth_index) {
  // Sorts features in place by distance, with a stable sort so that ties keep their push order.
  // Rows are numbered from 2. truth_index[t] receives the anomaly's position in run.anomalies, not
  // its row. When with_welds is false, welds are dropped and do not use a row number. truth_index
  // must have room for every truth index that the features carry.
  std::stable_sort(features.begin(), features.end(),
                   [](const Feature& x, const Feature& y) {
                     const double dx = x.weld ? x.w.distance_m : x.a.distance_m;
                     const double dy = y.weld ? y.w.distance_m : y.a.distance_m;
                     return dx < dy;
                   });
  InspectionRun run;
  int row = 2;
  for (Feature& f : features) {
    if (f.weld) {
      if (!with_welds) continue;
      f.w.row = row++;
      run.welds.push_back(f.w);
      continue;
    }
    f.a.row = row++;
    if (f.truth >= 0) {
      truth_index[f.truth] = static_cast<int>(run.anomalies.size());
    }
    run.anomalies.push_back(f.a);
  }
  return run;
}

}  // namespace

SyntheticPair MakeSyntheticPair(const SyntheticOptions& o) {
  // The previous run reads the true line directly; the current run is the same line passed through
  // the odometer map, with noise added. Draws run in this order: line, phase, replaced pipes,
  // missed welds, welds, anomalies, added anomalies, clusters.
  Draw draw(o.seed);
  Line line = DrawLine(o, draw);
  const double phase = draw.Uniform(0, 2 * std::numbers::pi);
  // Maps a previous distance to the current run: offset, plus scale times the distance, plus a
  // sine wave of amplitude wave_amplitude_m and period wave_length_m with a random phase. For
  // example, offset 2 with scale 1.001 and no wave maps 1000 m to 1003 m.
  auto odometer = [&](double x) {
    return o.offset_m + o.scale * x +
           o.wave_amplitude_m *
               std::sin(2 * std::numbers::pi * x / o.wave_length_m + phase);
  };
  // Joints are named 10, 20, 30, …, so weld k carries the same name in both runs, and ScoreWelds
  // compares welds by name.
  auto joint_name = [](size_t k) { return std::to_string(10 * (k + 1)); };

  std::vector<Feature> previous, current;
  // Flags stored as char, 1 meaning the feature appears in that run.
  std::vector<char> weld_in_current(line.welds.size(), 1);
  std::vector<char> weld_in_previous(line.welds.size(), 1);
  std::vector<char> anomaly_in_current(line.anomalies.size(), 1);

  // A replaced pipe: the joint is cut out with a little of each neighbour
  // and two new pieces welded in.
  for (int r = 0; r < o.replaced_pipes; ++r) {
    // k is drawn from 5 to welds.size() − 8, which keeps the cut clear of both ends of the line.
    const int k = 5 + draw.Index(line.welds.size() - 12);
    const double cut_begin = line.welds[k] - draw.Uniform(0.2, 0.6);
    const double cut_end = line.welds[k + 1] + draw.Uniform(0.2, 0.6);
    const double middle =
        cut_begin + draw.Uniform(0.3, 0.7) * (cut_end - cut_begin);
    // Both welds of the cut joint disappear from the current run. Three new welds, at the two cut
    // ends and at a middle joint, replace them, named with an N prefix that no previous weld name
    // carries.
    weld_in_current[k] = weld_in_current[k + 1] = 0;
    for (double at : {cut_begin, middle, cut_end}) {
      current.push_back({true,
                         {0, odometer(at + draw.Gaussian(o.weld_noise_m)),
                          "N" + joint_name(k)},
                         {},
                         -1});
    }
    // Anomalies inside the cut are gone from the current run, and so drop out of the truth.
    for (size_t t = 0; t < line.anomalies.size(); ++t) {
      const double x = line.anomalies[t].distance;
      if (x > cut_begin && x < cut_end) anomaly_in_current[t] = 0;
    }
  }
  // Missed welds are drawn from 1 to size − 2, sparing the first and last weld. The same weld can
  // be drawn twice, so fewer welds may go missing than asked.
  for (int m = 0; m < o.missed_welds_current; ++m) {
    weld_in_current[1 + draw.Index(line.welds.size() - 2)] = 0;
  }
  for (int m = 0; m < o.missed_welds_previous; ++m) {
    weld_in_previous[1 + draw.Index(line.welds.size() - 2)] = 0;
  }
  // The previous run places welds at the true distances; the current run adds weld_noise_m of
  // Gaussian noise before the odometer map.
  for (size_t k = 0; k < line.welds.size(); ++k) {
    if (weld_in_previous[k]) {
      previous.push_back({true, {0, line.welds[k], joint_name(k)}, {}, -1});
    }
    if (weld_in_current[k]) {
      current.push_back(
          {true,
           {0, odometer(line.welds[k] + draw.Gaussian(o.weld_noise_m)),
            joint_name(k)},
           {},
           -1});
    }
  }

  for (size_t t = 0; t < line.anomalies.size(); ++t) {
    const Truth& truth = line.anomalies[t];
    previous.push_back({false, {}, AsAnomaly(truth), static_cast<int>(t)});
    // Every true anomaly goes into the previous run. The current run skips those removed with a
    // cut pipe and drops others at rate o.dropped. The || short-circuits, so no draw is spent on a
    // cut anomaly.
    if (!anomaly_in_current[t] || draw.Chance(o.dropped)) continue;
    RunAnomaly a = AsAnomaly(truth);
    a.distance_m = odometer(truth.distance + draw.Gaussian(o.position_noise_m));
    a.clock_h = WrapClock(truth.clock + draw.Gaussian(o.clock_noise_h));
    // Depth grows by rate times years, plus noise scaled to the wall, floored at 0.1 mm. For
    // example, depth 1.0 mm, rate 0.1 and 7 years give 1.7 mm before noise.
    a.depth_mm =
        std::max(0.1, truth.depth + truth.rate * o.years +
                          draw.Gaussian(o.depth_noise_of_wall * truth.wall));
    a.length_mm =
        std::max(3.0, truth.length + draw.Gaussian(o.length_noise_mm));
    a.width_mm = std::max(3.0, truth.width + draw.Gaussian(o.width_noise_mm));
    current.push_back({false, {}, a, static_cast<int>(t)});
  }

  // New anomalies: half among the corrosion already there, half anywhere.
  const int added = static_cast<int>(
      std::lround(o.added * static_cast<double>(line.anomalies.size())));
  for (int n = 0; n < added; ++n) {
    Truth t;
    // Even n go into a random patch when there is one. Odd n, or all n when there are no patches,
    // go anywhere on the line.
    if (!line.patches.empty() && n % 2 == 0) {
      const Patch& p = line.patches[draw.Index(line.patches.size())];
      t.distance = p.start + draw.Uniform(0, p.length);
      t.clock = WrapClock(p.clock + draw.Gaussian(0.7));
      t.internal = p.internal;
      t.wall = p.wall;
    } else {
      const int k = draw.Index(line.walls.size());
      t.distance = draw.Uniform(line.welds[k], line.welds[k + 1]);
      t.clock = draw.Uniform(0, 12);
      t.internal = draw.Chance(0.15);
      t.wall = line.walls[k];
    }
    t.depth = t.wall * draw.Uniform(0.05, 0.15);
    t.length = std::clamp(draw.LogNormal(20, 0.5), 5.0, 500.0);
    t.width = std::clamp(draw.LogNormal(25, 0.5), 5.0, 500.0);
    RunAnomaly a = AsAnomaly(t);
    // Added anomalies pass through the odometer map but get no position noise.
    a.distance_m = odometer(t.distance);
    current.push_back({false, {}, a, -1});
  }

  // Each run reports each patch as a vendor cluster half the time, independently of the other run.
  // Clusters carry no truth.
  for (size_t p = 0; p < line.patches.size(); ++p) {
    if (draw.Chance(0.5)) {
      previous.push_back({false, {}, VendorCluster(line, p), -1});
    }
    if (draw.Chance(0.5)) {
      RunAnomaly a = VendorCluster(line, p);
      // VendorCluster places the box on the previous odometer, so the current copy has to be
      // mapped.
      a.distance_m = odometer(a.distance_m);
      current.push_back({false, {}, a, -1});
    }
  }

  SyntheticPair pair;
  // Filled by Numbered: for true anomaly t, its index in that run's anomalies, or −1 if the run
  // does not report it.
  std::vector<int> in_previous(line.anomalies.size(), -1);
  std::vector<int> in_current(line.anomalies.size(), -1);
  pair.previous = Numbered(previous, o.welds, in_previous);
  pair.current = Numbered(current, o.welds, in_current);
  pair.previous.name = "poprzedni.csv";
  pair.current.name = "obecny.csv";
  // A truth pair exists only for anomalies reported in both runs, as previous index, current index
  // and rate.
  for (size_t t = 0; t < line.anomalies.size(); ++t) {
    if (in_previous[t] >= 0 && in_current[t] >= 0) {
      pair.truth.push_back(
          {in_previous[t], in_current[t], line.anomalies[t].rate});
    }
  }
  return pair;
}

namespace {

constexpr double kThinWall = 8.74;   // mm, 0.344 in
constexpr double kHeavyWall = 12.7;  // mm, 0.5 in

// Where a run places a weld: a few centimetres of Gaussian noise, and now
// and then one a decimetre or two off.
double WeldReading(Draw& draw) {
  double e = draw.Gaussian(0.015);
  // About 1.5% of welds get an extra 0.08 to 0.22 m in either direction, on top of the 15 mm
  // noise.
  if (draw.Chance(0.015)) {
    e += (draw.Chance(0.5) ? 1 : -1) * draw.Uniform(0.08, 0.22);
  }
  return e;
}

// An anomaly's place from its upstream weld, re-read: mostly within a
// couple of centimetres, now and then up to 0.2 m.
double AnomalyReading(Draw& draw) {
  // 85% of anomalies fall within ±0.2 m, from 20 mm Gaussian noise; the rest are 4 to 20 cm off,
  // on either side.
  if (draw.Chance(0.85)) return std::clamp(draw.Gaussian(0.02), -0.2, 0.2);
  return (draw.Chance(0.5) ? 1 : -1) * draw.Uniform(0.04, 0.2);
}

std::string JointName(size_t k) { return std::to_string(10 * (k + 1)); }

}  // namespace

SyntheticPair MakeRealNoisePair(const RealNoiseOptions& o) {
  // Models two runs over one line with the errors of real tools. The earlier run reads true
  // distances plus weld noise. The later run reads a drifting, wandering odometer, with clock
  // offsets, weld shifts at heavy walls, repairs and launcher welds.
  Draw draw(o.seed);
  // The line as it truly is: joint lengths, walls and anomalies.
  const int joints = o.joints;
  std::vector<double> length(joints), wall(joints, kThinWall);
  for (int k = 0; k < joints; ++k) {
    // 5% of joints are short pieces of 1.5 to 6 m; the rest are 11.2 m with 0.9 m of noise,
    // clamped to 8..12.8 m.
    length[k] = draw.Chance(0.05)
                    ? draw.Uniform(1.5, 6)
                    : std::clamp(11.2 + draw.Gaussian(0.9), 8.0, 12.8);
  }
  // A heavy-wall run of 1 to 3 joints starts at any joint with a 0.8% chance. Skipping stretch + 1
  // more joints leaves at least two thin joints between runs. The bound k + 4 < joints keeps k + q
  // in range.
  for (int k = 1; k + 4 < joints; ++k) {
    if (!draw.Chance(0.008)) continue;
    const int stretch = 1 + draw.Index(3);
    for (int q = 0; q < stretch; ++q) wall[k + q] = kHeavyWall;
    k += stretch + 1;
  }
  // Joints cut in and sections rebuilt, apart from each other and from
  // the ends.
  std::vector<char> changed(joints, 0);
  // Draws joints from 10 to joints − 11 until it finds one with no changed joint within 3 on
  // either side and thin walls on the joint and both neighbours. The loop ends only on such a
  // joint, so one must exist.
  auto pick = [&]() {
    for (;;) {
      const int k = 10 + draw.Index(static_cast<size_t>(joints - 20));
      bool free = true;
      for (int q = k - 3; q <= k + 3; ++q) free = free && !changed[q];
      if (free && wall[k] == kThinWall && wall[k + 1] == kThinWall &&
          wall[k - 1] == kThinWall) {
        changed[k] = 1;
        return k;
      }
    }
  };
  std::vector<int> cut_in, rebuilt;
  for (int r = 0; r < o.cut_in_joints; ++r) cut_in.push_back(pick());
  for (int r = 0; r < o.rebuilt_sections; ++r) {
    const int k = pick();
    // A rebuilt joint is shortened to 3.8 to 4.8 m, which shifts every later weld in both runs.
    length[k] = draw.Uniform(3.8, 4.8);
    rebuilt.push_back(k);
  }
  std::vector<double> weld(joints + 1);
  // True weld positions start at 30 m and add up the joint lengths.
  weld[0] = 30;
  for (int k = 0; k < joints; ++k) weld[k + 1] = weld[k] + length[k];

  // The later odometer: long by `drift`, with a slow wander from 0.
  const double phase1 = draw.Uniform(0, 2 * std::numbers::pi);
  const double phase2 = draw.Uniform(0, 2 * std::numbers::pi);
  const double amplitude1 = draw.Uniform(0.8, 1.5);
  const double amplitude2 = draw.Uniform(0.2, 0.4);
  // Subtracting sin(phase) makes wander(0) = 0, so the later odometer agrees at the start.
  // Elsewhere it strays by up to twice the summed amplitudes, with periods of 7300 m and 2900 m.
  auto wander = [&](double x) {
    return amplitude1 * (std::sin(2 * std::numbers::pi * x / 7300 + phase1) -
                         std::sin(phase1)) +
           amplitude2 * (std::sin(2 * std::numbers::pi * x / 2900 + phase2) -
                         std::sin(phase2));
  };
  // For example, a drift of 0.001 stretches 5000 m to 5005 m before the wander is added.
  auto odometer = [&](double x) { return x + o.drift * x + wander(x); };
  // The clock offset of the later run wanders along the line.
  const double clock_phase = draw.Uniform(0, 2 * std::numbers::pi);
  // An offset of up to ±0.42 h, with a period of 6000 m of true distance.
  auto clock_offset = [&](double x) {
    return 0.42 * std::sin(2 * std::numbers::pi * x / 6000 + clock_phase);
  };

  // Welds as each run reads them. The later run places a weld at a wall
  // change differently: the heavy joint reads 0.15 to 0.25 m longer.
  std::vector<double> earlier(joints + 1), later(joints + 1);
  for (int k = 0; k <= joints; ++k) {
    earlier[k] = weld[k] + WeldReading(draw);
    later[k] = odometer(weld[k]) + WeldReading(draw);
  }
  // At a heavy joint, the upstream weld moves back and the downstream weld moves forward, by half
  // the extra each. Two adjacent heavy joints move their shared weld twice.
  for (int k = 0; k < joints; ++k) {
    if (wall[k] != kHeavyWall) continue;
    const double extra = draw.Uniform(0.15, 0.25);
    later[k] -= extra / 2;
    later[k + 1] += extra / 2;
  }
  // At a repair the weld after the rebuilt section lies 0.3 to 0.7 m off.
  for (int k : rebuilt) {
    later[k + 1] += (draw.Chance(0.5) ? 1 : -1) * draw.Uniform(0.3, 0.7);
  }

  std::vector<Feature> previous, current;
  std::vector<std::pair<double, double>> gone;  // later odometer, cut out
  for (int k = 0; k <= joints; ++k) {
    // Every true weld appears in both runs under the same name, with the wall of the joint it
    // begins; the closing weld takes the last joint's wall.
    previous.push_back({true, {0, earlier[k], JointName(k), wall[std::min(k, joints - 1)]}, {}, -1});
    current.push_back({true, {0, later[k], JointName(k), wall[std::min(k, joints - 1)]}, {}, -1});
  }
  for (int k : cut_in) {
    // A cut-in weld falls 30–70% of the way into joint k on the later odometer. Anomalies within 1
    // m of it on either side count as cut out.
    const double at = later[k] + draw.Uniform(0.3, 0.7) * (later[k + 1] - later[k]);
    current.push_back({true, {0, at, JointName(k) + ".01", kThinWall}, {}, -1});
    gone.emplace_back(at - 1, at + 1);
  }
  for (int k : rebuilt) {
    // A rebuilt section adds two welds 0.7 to 1.4 m apart after the joint's start. It removes
    // anomalies from 0.5 m before the joint to 0.5 m past its end.
    const double a = later[k] + draw.Uniform(0.7, 1.4);
    const double b = a + draw.Uniform(0.7, 1.4);
    current.push_back({true, {0, a, JointName(k) + ".01", kThinWall}, {}, -1});
    current.push_back({true, {0, b, JointName(k) + ".02", kThinWall}, {}, -1});
    gone.emplace_back(later[k] - 0.5, later[k + 1] + 0.5);
  }
  // Launcher welds appear only in the later run, beyond both ends: about 4.5 m apart upstream and
  // 3.5 m apart downstream, named W−q and W+q, with wall 0.
  for (int q = 1; q <= o.launcher_before; ++q) {
    current.push_back({true, {0, later[0] - 4.5 * q + draw.Uniform(-1, 1),
                              "W-" + std::to_string(q), 0}, {}, -1});
  }
  for (int q = 1; q <= o.launcher_after; ++q) {
    current.push_back({true, {0, later[joints] + 3.5 * q + draw.Uniform(-1, 1),
                              "W+" + std::to_string(q), 0}, {}, -1});
  }

  // Anomalies: isolated pits and corroded patches, at their true place
  // within their joint.
  struct Anomaly {
    int joint;
    double from_weld;  // m from the joint's upstream weld, truly
    double clock;
    bool internal;
    double depth;
    double length;
    double width;
    double rate;
  };
  std::vector<Anomaly> line;
  const double rate_per_joint = o.anomalies_per_joint;
  for (int k = 0; k < joints; ++k) {
    auto size = [&](Anomaly& a) {
      a.depth = wall[k] * std::min(0.6, 0.05 + draw.Exponential(0.08));
      a.length = std::clamp(draw.LogNormal(20, 0.5), 5.0, 300.0);
      a.width = std::clamp(draw.LogNormal(25, 0.5), 5.0, 300.0);
      a.rate = std::max(0.0, 0.07 + draw.Gaussian(0.04));
    };
    // The patch chance per joint is 4% scaled by anomalies_per_joint, and a patch holds 8 to 20
    // anomalies.
    if (length[k] > 4 && draw.Chance(0.04 * rate_per_joint)) {
      const double span = draw.Uniform(0.5, 3);
      const double start = draw.Uniform(0.3, length[k] - 0.3 - span);
      const double clock = draw.Chance(0.6) ? draw.Uniform(4.5, 7.5)
                                            : draw.Uniform(0, 12);
      const bool internal = draw.Chance(0.3);
      const int count = 8 + draw.Index(13);
      for (int q = 0; q < count; ++q) {
        Anomaly a;
        a.joint = k;
        a.from_weld = start + draw.Uniform(0, span);
        a.clock = WrapClock(clock + draw.Gaussian(0.8));
        a.internal = internal;
        size(a);
        line.push_back(a);
      }
    }
    // The isolated count is an exponential draw with mean 0.9 × rate, truncated to an integer. At
    // rate 1, about 67% of joints get none.
    const int isolated = static_cast<int>(draw.Exponential(0.9 * rate_per_joint));
    for (int q = 0; q < isolated; ++q) {
      Anomaly a;
      a.joint = k;
      a.from_weld = draw.Uniform(0.1, std::max(0.2, length[k] - 0.1));
      a.clock = draw.Uniform(0, 12);
      a.internal = draw.Chance(0.05);
      size(a);
      line.push_back(a);
    }
  }

  std::vector<int> in_previous_truth, in_current_truth;
  std::vector<char> reported_again(line.size(), 1);
  for (size_t t = 0; t < line.size(); ++t) {
    const Anomaly& a = line[t];
    const int k = a.joint;
    RunAnomaly e;
    e.distance_m = earlier[k] + a.from_weld;
    e.clock_h = a.clock;
    // With earlier_tells_surface false, the earlier run reports every anomaly as external.
    e.internal = o.earlier_tells_surface && a.internal;
    e.depth_mm = std::max(0.1, a.depth + draw.Gaussian(0.32));
    e.length_mm = a.length;
    e.width_mm = a.width;
    e.wall_mm = wall[k];
    previous.push_back({false, {}, e, static_cast<int>(t)});

    RunAnomaly l;
    // ratio rescales the true offset from the upstream weld by how much longer the later run reads
    // the joint. For example, a joint read as 12.0 m and then 12.06 m gives 1.005, so 6 m from the
    // weld becomes 6.03 m. A 0.03 m shift is then subtracted and reading noise added.
    const double ratio = (later[k + 1] - later[k]) / (earlier[k + 1] - earlier[k]);
    l.distance_m = later[k] + a.from_weld * ratio - 0.03 + AnomalyReading(draw);
    bool cut = false;
    for (const auto& [from, to] : gone) cut = cut || (l.distance_m > from && l.distance_m < to);
    // An anomaly inside a removed span, and 5% of the rest, goes unreported in the later run and
    // so gets no truth pair. Short-circuiting skips the draw for cut anomalies.
    if (cut || draw.Chance(0.05)) {
      reported_again[t] = 0;
      continue;
    }
    // The clock error is the wandering offset at the true distance plus 0.13 h of noise, clamped
    // to ±1 h.
    double clock_error = clock_offset(a.from_weld + weld[k]) + draw.Gaussian(0.13);
    clock_error = std::clamp(clock_error, -1.0, 1.0);
    l.clock_h = WrapClock(a.clock + clock_error);
    l.internal = a.internal;
    l.depth_mm = std::max(0.1, a.depth + a.rate * o.years + draw.Gaussian(0.32));
    // Two thirds of later anomalies are reported 3.2 to 8 times longer and 1 to 3 times wider; the
    // rest keep their size within 15% noise, floored at 3 mm.
    if (draw.Chance(2.0 / 3.0)) {
      l.length_mm = a.length * draw.Uniform(3.2, 8);
      l.width_mm = a.width * draw.Uniform(1, 3);
    } else {
      l.length_mm = std::max(3.0, a.length * (1 + draw.Gaussian(0.15)));
      l.width_mm = std::max(3.0, a.width * (1 + draw.Gaussian(0.15)));
    }
    l.wall_mm = wall[k];
    current.push_back({false, {}, l, static_cast<int>(t)});
  }
  // New anomalies in the later run: shallow ones anywhere.
  const int added = static_cast<int>(0.08 * static_cast<double>(line.size()));
  for (int n = 0; n < added; ++n) {
    const int k = draw.Index(static_cast<size_t>(joints));
    RunAnomaly l;
    l.distance_m = draw.Uniform(later[k], later[k + 1]);
    l.clock_h = draw.Uniform(0, 12);
    l.internal = draw.Chance(0.05);
    l.depth_mm = wall[k] * draw.Uniform(0.05, 0.12);
    l.length_mm = std::clamp(draw.LogNormal(40, 0.6), 5.0, 500.0);
    l.width_mm = std::clamp(draw.LogNormal(30, 0.5), 5.0, 500.0);
    l.wall_mm = wall[k];
    current.push_back({false, {}, l, -1});
  }

  SyntheticPair pair;
  std::vector<int> in_previous(line.size(), -1), in_current(line.size(), -1);
  pair.previous = Numbered(previous, true, in_previous);
  pair.current = Numbered(current, true, in_current);
  pair.previous.name = "2015.csv";
  pair.current.name = "2022.csv";
  for (size_t t = 0; t < line.size(); ++t) {
    if (in_previous[t] >= 0 && in_current[t] >= 0) {
      pair.truth.push_back({in_previous[t], in_current[t], line[t].rate});
    }
  }
  return pair;
}

InspectionRun MakeRepeatingLine(const RepeatingLineOptions& o) {
  // Builds one run whose joints repeat a stretch of period joints, with identical lengths and
  // anomaly offsets in every repeat. A period below 1 is treated as 1.
  Draw draw(o.seed);
  // The stretch: joint lengths to the millimetre, as vendors write them,
  // and its anomalies measured from the joint's upstream weld.
  struct Anomaly {
    int joint;
    RunAnomaly a;
  };
  const int period = std::max(1, o.period);
  std::vector<double> length(period);
  std::vector<Anomaly> stretch;
  for (int k = 0; k < period; ++k) {
    // Rounds lengths to the millimetre, so 14.23456 m becomes 14.235 m.
    length[k] = std::round(draw.Uniform(12, 18) * 1000) / 1000;
    const double wall = kWalls[draw.Index(std::size(kWalls))];
    auto add = [&](double from_weld, double clock) {
      RunAnomaly a;
      a.distance_m = from_weld;
      a.clock_h = WrapClock(clock);
      a.internal = draw.Chance(0.1);
      a.wall_mm = wall;
      a.depth_mm = wall * std::min(0.6, 0.05 + draw.Exponential(0.08));
      a.length_mm = std::clamp(draw.LogNormal(25, 0.6), 5.0, 500.0);
      a.width_mm = std::clamp(draw.LogNormal(30, 0.6), 5.0, 500.0);
      stretch.push_back({k, a});
    };
    // 0.7% of stretch joints get a patch of 10 to 40 anomalies around one clock, with 0.7 h of
    // spread.
    if (draw.Chance(0.007)) {
      const double span = draw.Uniform(0.5, 3);
      const double start = draw.Uniform(0.3, length[k] - 0.3 - span);
      const double clock = draw.Uniform(0, 12);
      const int count = 10 + draw.Index(31);
      for (int q = 0; q < count; ++q) {
        add(start + draw.Uniform(0, span), clock + draw.Gaussian(0.7));
      }
    }
    // A quarter of joints get no isolated anomaly; the rest get 1 to 3.
    const int isolated = draw.Chance(0.25) ? 0 : 1 + draw.Index(3);
    for (int q = 0; q < isolated; ++q) {
      add(draw.Uniform(0.1, length[k] - 0.1), draw.Uniform(0, 12));
    }
  }
  std::vector<Feature> features;
  double at = 10;
  size_t next = 0;
  // o.welds welds bound o.welds − 1 joints, so the last weld gets no anomalies. stretch is filled
  // in joint order, so one cursor, next, walks it and resets at each repeat.
  for (int k = 0; k < o.welds; ++k) {
    const int in_stretch = k % period;
    if (in_stretch == 0) next = 0;
    features.push_back(
        {true, {0, at, std::to_string(10 * (k + 1)), 0}, {}, -1});
    if (k + 1 == o.welds) break;
    for (; next < stretch.size() && stretch[next].joint == in_stretch; ++next) {
      RunAnomaly a = stretch[next].a;
      a.distance_m += at;
      features.push_back({false, {}, a, -1});
    }
    at += length[in_stretch];
  }
  // No feature carries truth, so this index is never written.
  std::vector<int> no_truth;
  InspectionRun run = Numbered(features, true, no_truth);
  run.name = "linia.csv";
  return run;
}

WeldQuality ScoreWelds(const SyntheticPair& pair,
                       const std::vector<WeldPair>& pairs) {
  // common counts previous welds whose name also appears in the current run, found by binary
  // search on the sorted names. correct counts pairs whose two names agree. Each pair's indices
  // must be valid in both weld lists.
  WeldQuality q;
  std::vector<std::string> later;
  for (const RunWeld& w : pair.current.welds) later.push_back(w.joint);
  std::sort(later.begin(), later.end());
  for (const RunWeld& w : pair.previous.welds) {
    q.common += std::binary_search(later.begin(), later.end(), w.joint);
  }
  q.paired = static_cast<int>(pairs.size());
  for (const WeldPair& p : pairs) {
    q.correct += pair.previous.welds[p.previous].joint ==
                 pair.current.welds[p.current].joint;
  }
  return q;
}

double MatchQuality::Precision() const {
  // With nothing reported, precision counts as 1; with no truth, recall counts as 1.
  return reported == 0 ? 1 : static_cast<double>(correct) / reported;
}

double MatchQuality::Recall() const {
  return truth == 0 ? 1 : static_cast<double>(correct) / truth;
}

MatchQuality ScoreMatches(const SyntheticPair& pair,
                          const std::vector<AnomalyMatch>& matches) {
  // partner maps each previous index to its true current index, or −1. A match counts only if it
  // hits exactly that partner.
  std::vector<int> partner(pair.previous.anomalies.size(), -1);
  for (const TruePair& t : pair.truth) partner[t.previous] = t.current;
  MatchQuality q;
  q.truth = static_cast<int>(pair.truth.size());
  q.reported = static_cast<int>(matches.size());
  for (const AnomalyMatch& m : matches) {
    if (partner[m.previous] == m.current) ++q.correct;
  }
  return q;
}

std::vector<AnomalyMatch> GreedyNearestMatches(const InspectionRun& previous,
                                               const InspectionRun& current,
                                               const OdometerMap& map,
                                               const MatchModel& model) {
  // Only the depth, length and width sigmas change from the caller's model; they are widened to
  // 1e300.
  MatchModel nearest = model;
  nearest.depth_sigma_mm = nearest.length_sigma_mm = nearest.width_sigma_mm =
      1e300;
  // Previous anomalies, vendor clusters left out, keyed by distance mapped onto the current
  // odometer and sorted for a binary search.
  std::vector<std::pair<double, int>> prev;  // mapped distance, index
  for (size_t i = 0; i < previous.anomalies.size(); ++i) {
    const RunAnomaly& a = previous.anomalies[i];
    if (!a.vendor_cluster) {
      prev.emplace_back(map.ToCurrent(a.distance_m), static_cast<int>(i));
    }
  }
  std::sort(prev.begin(), prev.end());
  std::vector<int> order;
  for (size_t j = 0; j < current.anomalies.size(); ++j) {
    if (!current.anomalies[j].vendor_cluster) {
      order.push_back(static_cast<int>(j));
    }
  }
  // Current anomalies are visited in distance order. Each takes the cheapest untaken previous
  // anomaly in its window, so earlier ones win contested partners and no choice is revisited.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return current.anomalies[x].distance_m < current.anomalies[y].distance_m;
  });
  // Half-width of the window: four distance sigmas plus the absolute mean offset. For example,
  // sigma 0.5 m and mean −0.2 m give 2.2 m.
  const double reach =
      4 * nearest.distance_sigma_m + std::abs(nearest.distance_mean_m);
  std::vector<char> taken(previous.anomalies.size(), 0);
  std::vector<AnomalyMatch> matches;
  for (int j : order) {
    const RunAnomaly& b = current.anomalies[j];
    // Pairing with −1 puts the bound before every entry at exactly that distance, since indices
    // are non-negative.
    auto it = std::lower_bound(prev.begin(), prev.end(),
                               std::make_pair(b.distance_m - reach, -1));
    int best = -1;
    double least = std::numeric_limits<double>::infinity();
    for (; it != prev.end() && it->first <= b.distance_m + reach; ++it) {
      if (taken[it->second]) continue;
      const double cost =
          PairCost(previous.anomalies[it->second], b, map, nearest);
      if (cost < least) {
        least = cost;
        best = it->second;
      }
    }
    if (best >= 0) {
      taken[best] = 1;
      matches.push_back({best, j, least, 1});
    }
  }
  return matches;
}

}  // namespace tubalis
