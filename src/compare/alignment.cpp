#include "compare/alignment.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <unordered_map>
#include <random>
#include <string>
#include <utility>

namespace tubalis {

OdometerMap::OdometerMap(double scale, double offset)
    : scale_(scale), offset_(offset) {}

OdometerMap::OdometerMap(std::vector<Knot> knots, double scale, double drift)
    : knots_(std::move(knots)), scale_(scale), drift_(drift) {
  for (size_t k = 1; k < knots_.size(); ++k) {
    assert(knots_[k].previous_m > knots_[k - 1].previous_m);
    assert(knots_[k].current_m > knots_[k - 1].current_m);
  }
}

double OdometerMap::ToCurrent(double previous_m) const {
  if (knots_.empty()) return scale_ * previous_m + offset_;
  if (previous_m <= knots_.front().previous_m) {
    return knots_.front().current_m +
           scale_ * (previous_m - knots_.front().previous_m);
  }
  if (previous_m >= knots_.back().previous_m) {
    return knots_.back().current_m +
           scale_ * (previous_m - knots_.back().previous_m);
  }
  auto upper = std::upper_bound(
      knots_.begin(), knots_.end(), previous_m,
      [](double x, const Knot& k) { return x < k.previous_m; });
  const Knot& b = *upper;
  const Knot& a = *(upper - 1);
  const double t = (previous_m - a.previous_m) / (b.previous_m - a.previous_m);
  return a.current_m + t * (b.current_m - a.current_m);
}

double OdometerMap::Uncertainty(double previous_m) const {
  if (knots_.empty() || drift_ == 0) return 0;
  auto upper = std::upper_bound(
      knots_.begin(), knots_.end(), previous_m,
      [](double x, const Knot& k) { return x < k.previous_m; });
  double nearest = std::numeric_limits<double>::infinity();
  if (upper != knots_.end()) nearest = upper->previous_m - previous_m;
  if (upper != knots_.begin()) {
    nearest = std::min(nearest, previous_m - (upper - 1)->previous_m);
  }
  return drift_ * nearest;
}

namespace {

struct Line {
  double scale = 1;
  double offset = 0;
};

// Least squares current = scale * previous + offset; with no spread of
// previous distances the scale stays 1 and only the offset is fitted.
Line FitLine(const std::vector<Knot>& points) {
  Line line;
  if (points.empty()) return line;
  double mean_x = 0, mean_y = 0;
  for (const Knot& p : points) {
    mean_x += p.previous_m;
    mean_y += p.current_m;
  }
  mean_x /= points.size();
  mean_y /= points.size();
  double sxx = 0, sxy = 0;
  for (const Knot& p : points) {
    sxx += (p.previous_m - mean_x) * (p.previous_m - mean_x);
    sxy += (p.previous_m - mean_x) * (p.current_m - mean_y);
  }
  if (sxx > 1e-9 * (1 + mean_x * mean_x)) line.scale = sxy / sxx;
  line.offset = mean_y - line.scale * mean_x;
  return line;
}

double Residual(const Line& line, const Knot& p) {
  return p.current_m - (line.scale * p.previous_m + line.offset);
}

std::string BothRuns(const InspectionRun& previous,
                     const InspectionRun& current) {
  return "„" + previous.name + "” i „" + current.name + "”";
}

// ---------------------------------------------------------------- welds

struct SortedWelds {
  std::vector<double> distance;
  std::vector<double> wall;  // of the joint starting at the weld, 0 unknown
  std::vector<int> index;    // into InspectionRun::welds
};

SortedWelds SortWelds(const std::vector<RunWeld>& welds, bool reversed) {
  SortedWelds sorted;
  sorted.index.resize(welds.size());
  std::iota(sorted.index.begin(), sorted.index.end(), 0);
  const double sign = reversed ? -1 : 1;
  std::stable_sort(sorted.index.begin(), sorted.index.end(), [&](int a, int b) {
    return sign * welds[a].distance_m < sign * welds[b].distance_m;
  });
  for (int i : sorted.index) sorted.distance.push_back(sign * welds[i].distance_m);
  // Read the other way, the joint starting at a weld is the one that ended
  // there: the wall moves one weld along.
  for (size_t k = 0; k < sorted.index.size(); ++k) {
    if (!reversed) {
      sorted.wall.push_back(welds[sorted.index[k]].wall_mm);
    } else {
      sorted.wall.push_back(
          k + 1 < sorted.index.size() ? welds[sorted.index[k + 1]].wall_mm : 0);
    }
  }
  return sorted;
}

// How the length of one joint read by the two runs differs, learnt from the
// pair itself. Real tools agree to a few centimetres on most joints, but a
// weld at a wall change or beside a repair is placed decimetres apart, so
// the difference is a core of Gaussian noise with a heavy (Cauchy) tail.
// A step of the alignment is scored by the log of how much likelier the
// same line explains the difference than two unrelated joints would
// (lengths spread over about kChanceSpread).
constexpr double kTailShare = 0.1;
constexpr double kTailWidth = 0.15;     // m
constexpr double kChanceSpread = 2.0;   // m
constexpr double kMaxMisfit = 1.5;      // m, beyond it no step is scored
constexpr double kMinJointSigma = 0.01; // m
constexpr double kMaxJointSigma = 0.12; // m
constexpr double kFirstJointSigma = 0.05;

class StepScore {
 public:
  explicit StepScore(double sigma)
      : end_misfit_(std::max(kEndMisfit, kEndSigmas * sigma)) {
    table_.resize(kSteps + 2);
    for (int k = 0; k <= kSteps + 1; ++k) {
      const double r = k * kMaxMisfit / kSteps;
      const double core = (1 - kTailShare) /
                          (sigma * std::sqrt(2 * std::numbers::pi)) *
                          std::exp(-r * r / (2 * sigma * sigma));
      const double tail =
          kTailShare / (std::numbers::pi * kTailWidth *
                        (1 + (r / kTailWidth) * (r / kTailWidth)));
      table_[k] = std::log((core + tail) * kChanceSpread);
    }
  }
  // Of the misfit r in m, |r| < kMaxMisfit; linear between the table's
  // millimetres.
  double operator()(double r) const {
    const double x = std::abs(r) * (kSteps / kMaxMisfit);
    const int k = static_cast<int>(x);
    const double t = x - k;
    return table_[k] + t * (table_[k + 1] - table_[k]);
  }

  // The largest misfit of a joint added at the end of a chain.
  double end_misfit() const { return end_misfit_; }

 private:
  static constexpr int kSteps = 1500;
  static constexpr double kEndMisfit = 0.2;  // m
  static constexpr double kEndSigmas = 6;
  double end_misfit_;
  std::vector<double> table_;
};

// Every weld passed over costs kSkip (about the log of how rarely a joint
// is cut in, rebuilt or missed); a chain starts with kStart, what one pair
// alone says. A weld one run missed, a joint cut in (one joint against
// two), a section rebuilt from short pieces (one against three) are
// bridged inside a chain; chance steps between joints of random lengths
// lose on average, so two different lines give no long chain.
constexpr double kSkip = 4;
constexpr double kStart = 1;
constexpr int kMaxStep = 4;        // welds of one run between two pairs
constexpr int kMinSubChain = 5;    // pairs of a chain beside the best one
constexpr double kMinSubScore = 8;
// The wall of the joint each weld starts, where both runs give it.
constexpr double kSameWall = 0.3;
constexpr double kOtherWall = -1.5;
constexpr double kWallTolerance = 0.3;  // mm

struct Band {
  std::vector<int> lo, hi;  // current welds [lo, hi) for each previous weld
  std::vector<double> centre;  // where the previous weld is expected
  std::vector<double> width;   // how far off it may lie, m
  std::vector<double> scale;   // current per previous metre about it
  // Whether the centre comes from seeds; without them it is only a guess
  // (the same odometer), and a cue towards it, summed over thousands of
  // joints of equal length, would pull the whole alignment a joint aside.
  bool seeded = false;
};

// The offset cue: a pair far from where the odometers put it is less
// likely, softly, as the odometers wander.
double OffsetCue(double off, double width) {
  const double z = off / width;
  return -std::log1p(z * z);
}

struct Chain {
  std::vector<std::pair<int, int>> pairs;  // sorted positions
  double score = 0;
};

// Local alignment (best-scoring chain of weld pairs) inside the rectangle
// [i0, i1) x [j0, j1) of the band.
Chain BestChain(const SortedWelds& ps, const SortedWelds& cs, const Band& band,
                const StepScore& step, int i0, int i1, int j0, int j1) {
  const std::vector<double>& p = ps.distance;
  const std::vector<double>& c = cs.distance;
  Chain chain;
  if (i1 <= i0 || j1 <= j0) return chain;
  std::vector<int> lo(i1 - i0), hi(i1 - i0);
  std::vector<size_t> start(i1 - i0 + 1, 0);
  for (int i = i0; i < i1; ++i) {
    lo[i - i0] = std::max(band.lo[i], j0);
    hi[i - i0] = std::max(lo[i - i0], std::min(band.hi[i], j1));
    start[i - i0 + 1] = start[i - i0] + (hi[i - i0] - lo[i - i0]);
  }
  std::vector<double> score(start.back());
  std::vector<uint8_t> back(start.back(), 0);  // (k << 4 | l), 0 at a start
  double best = -std::numeric_limits<double>::infinity();
  int best_i = -1, best_j = -1;
  for (int i = i0; i < i1; ++i) {
    const double scale = band.scale[i];
    for (int j = lo[i - i0]; j < hi[i - i0]; ++j) {
      double s = kStart;
      uint8_t from = 0;
      for (int k = 1; k <= kMaxStep && i - k >= i0; ++k) {
        const int r = i - k - i0;
        if (hi[r] <= lo[r]) continue;
        const double a = scale * (p[i] - p[i - k]);
        const int l_min = std::max(1, j - hi[r] + 1);
        const int l_max = std::min(kMaxStep, j - lo[r]);
        for (int l = l_min; l <= l_max; ++l) {
          const double misfit = c[j] - c[j - l] - a;
          if (std::abs(misfit) >= kMaxMisfit) continue;
          const double t = score[start[r] + (j - l - lo[r])] + step(misfit) -
                           kSkip * (k - 1 + l - 1);
          if (t > s) {
            s = t;
            from = static_cast<uint8_t>(k << 4 | l);
          }
        }
      }
      if (ps.wall[i] > 0 && cs.wall[j] > 0) {
        s += std::abs(ps.wall[i] - cs.wall[j]) <= kWallTolerance ? kSameWall
                                                                  : kOtherWall;
      }
      if (band.seeded) s += OffsetCue(c[j] - band.centre[i], band.width[i]);
      const size_t cell = start[i - i0] + (j - lo[i - i0]);
      score[cell] = s;
      back[cell] = from;
      if (s > best) {
        best = s;
        best_i = i;
        best_j = j;
      }
    }
  }
  if (best_i < 0) return chain;
  chain.score = best;
  for (int i = best_i, j = best_j;;) {
    chain.pairs.emplace_back(i, j);
    const uint8_t from = back[start[i - i0] + (j - lo[i - i0])];
    if (from == 0) break;
    i -= from >> 4;
    j -= from & 15;
  }
  std::reverse(chain.pairs.begin(), chain.pairs.end());
  // A chain scored locally ends where one more step would lose; a last
  // joint whose length agrees within the tail of the noise is still the
  // same joint, the neighbours being sure.
  auto fits = [&](int i, int j, int k) {
    const double a = band.scale[std::max(i, k)] * (p[k] - p[i]);
    return std::abs(c[j + (k - i)] - c[j] - a) <= step.end_misfit();
  };
  while (chain.pairs.back().first + 1 < i1 &&
         chain.pairs.back().second + 1 < j1 &&
         fits(chain.pairs.back().first, chain.pairs.back().second,
              chain.pairs.back().first + 1)) {
    chain.pairs.emplace_back(chain.pairs.back().first + 1,
                             chain.pairs.back().second + 1);
  }
  while (chain.pairs.front().first - 1 >= i0 &&
         chain.pairs.front().second - 1 >= j0 &&
         fits(chain.pairs.front().first, chain.pairs.front().second,
              chain.pairs.front().first - 1)) {
    chain.pairs.insert(chain.pairs.begin(),
                       {chain.pairs.front().first - 1,
                        chain.pairs.front().second - 1});
  }
  return chain;
}

// The best chain, then recursively the best chains before and after it:
// a long stretch one run has no welds for breaks the chain, and the runs on
// either side still align on their own.
void CollectChains(const SortedWelds& p, const SortedWelds& c, const Band& band,
                   const StepScore& step, int i0, int i1, int j0, int j1,
                   bool first, std::vector<std::pair<int, int>>& out) {
  const Chain chain = BestChain(p, c, band, step, i0, i1, j0, j1);
  if (chain.pairs.empty()) return;
  if (!first && (static_cast<int>(chain.pairs.size()) < kMinSubChain ||
                 chain.score < kMinSubScore)) {
    return;
  }
  CollectChains(p, c, band, step, i0, chain.pairs.front().first, j0,
                chain.pairs.front().second, false, out);
  out.insert(out.end(), chain.pairs.begin(), chain.pairs.end());
  CollectChains(p, c, band, step, chain.pairs.back().first + 1, i1,
                chain.pairs.back().second + 1, j1, false, out);
}

// ----- seeds: where the runs surely agree, to place the band

// A joint whose length and its successor's agree in both runs is a
// candidate; it becomes a seed when most of its ten neighbours agree as
// well. Lengths are looked up in a grid of kSeedCell; a cell holding more
// than kCommonLengths joints is a length too common to say where a joint is
// (a line of joints all cut to 12.0 m).
constexpr double kSeedCell = 0.1;       // m
constexpr double kSeedTolerance = 0.15; // m, a neighbour agreeing
constexpr int kSeedReach = 5;           // neighbours either side
constexpr int kSeedAgree = 7;           // of the 10
constexpr size_t kCommonLengths = 200;
constexpr double kSeedRelative = 0.003;  // of a length, the odometers' scale

struct Seed {
  int i, j;  // the joints (their first welds) in the sorted runs
};

// A joint whose neighbourhood recurs along the other run (a stretch of
// the line laid, or a tally copied, again and again) tells where it lies
// only as far as the odometers do: of its places, the kSeedPlaces nearest
// the same odometer reading become seeds. A line of n joints recurring r
// times then gives at most kSeedPlaces * n seeds rather than r * n: the
// seed chain would otherwise grow with the square of the line's length.
constexpr size_t kSeedPlaces = 3;

// Of the agreeing places (current joints), the kSeedPlaces nearest `at`,
// in increasing order. Every candidate's neighbourhood is compared first:
// ten differences, cheaper than ordering the candidates by distance, which
// on a line that does not recur are many and mostly disagree.
void KeepNearest(double at, const std::vector<double>& c,
                 std::vector<int>& kept) {
  if (kept.size() > kSeedPlaces) {
    std::nth_element(kept.begin(), kept.begin() + kSeedPlaces, kept.end(),
                     [&](int x, int y) {
                       const double dx = std::abs(c[x] - at);
                       const double dy = std::abs(c[y] - at);
                       return dx != dy ? dx < dy : x < y;
                     });
    kept.resize(kSeedPlaces);
  }
  std::sort(kept.begin(), kept.end());
}

std::vector<Seed> FindSeeds(const std::vector<double>& p,
                            const std::vector<double>& c) {
  std::vector<Seed> seeds;
  const int np = static_cast<int>(p.size()) - 1;  // joints
  const int nc = static_cast<int>(c.size()) - 1;
  if (np < 2 * kSeedReach + 2 || nc < 2 * kSeedReach + 2) return seeds;
  auto cell = [](double length) {
    return static_cast<int64_t>(std::floor(length / kSeedCell));
  };
  auto key = [](int64_t a, int64_t b) { return a * 1000003 + b; };
  std::unordered_map<int64_t, std::vector<int>> grid;
  for (int j = 0; j + 1 < nc; ++j) {
    const double a = c[j + 1] - c[j], b = c[j + 2] - c[j + 1];
    if (a > 100 || b > 100) continue;
    grid[key(cell(a), cell(b))].push_back(j);
  }
  std::vector<int> kept;
  for (int i = kSeedReach; i + kSeedReach < np; ++i) {
    const double a = p[i + 1] - p[i], b = p[i + 2] - p[i + 1];
    if (a > 100 || b > 100 || a < 0.3 || b < 0.3) continue;
    const double ta = kSeedCell + kSeedRelative * a;
    const double tb = kSeedCell + kSeedRelative * b;
    auto agrees = [&](int j) {
      int agree = 0;
      for (int d = -kSeedReach; d <= kSeedReach; ++d) {
        if (d == 0 || d == 1) continue;
        const double lp = p[i + d + 1] - p[i + d];
        const double lc = c[j + d + 1] - c[j + d];
        agree += std::abs(lc - lp) <= kSeedTolerance + kSeedRelative * lp;
      }
      return agree >= kSeedAgree;
    };
    kept.clear();
    for (int64_t x = cell(a - ta); x <= cell(a + ta); ++x) {
      for (int64_t y = cell(b - tb); y <= cell(b + tb); ++y) {
        auto found = grid.find(key(x, y));
        if (found == grid.end() || found->second.size() > kCommonLengths)
          continue;
        for (int j : found->second) {
          if (j < kSeedReach || j + kSeedReach >= nc) continue;
          if (std::abs(c[j + 1] - c[j] - a) > ta ||
              std::abs(c[j + 2] - c[j + 1] - b) > tb) {
            continue;
          }
          if (agrees(j)) kept.push_back(j);
        }
      }
    }
    KeepNearest(p[i], c, kept);
    for (const int j : kept) seeds.push_back({i, j});
  }
  return seeds;
}

// The longest chain of seeds increasing in both runs whose offset changes
// no faster than the odometers wander apart. Chance seeds scatter; the
// true ones follow one slowly bending line.
constexpr double kSeedOffsetStep = 3;     // m between neighbouring seeds
constexpr double kSeedOffsetSlope = 0.01; // m per m further apart
constexpr int kSeedLookBack = 64;

std::vector<Knot> SeedChain(const std::vector<double>& p,
                            const std::vector<double>& c,
                            std::vector<Seed> seeds) {
  std::sort(seeds.begin(), seeds.end(), [](const Seed& x, const Seed& y) {
    return x.i != y.i ? x.i < y.i : x.j < y.j;
  });
  const int n = static_cast<int>(seeds.size());
  std::vector<int> length(n, 1), from(n, -1);
  int best = -1;
  for (int s = 0; s < n; ++s) {
    const double off_s = c[seeds[s].j] - p[seeds[s].i];
    for (int t = s - 1; t >= 0 && t >= s - kSeedLookBack; --t) {
      if (seeds[t].i >= seeds[s].i || seeds[t].j >= seeds[s].j) continue;
      const double off_t = c[seeds[t].j] - p[seeds[t].i];
      if (std::abs(off_s - off_t) >
          kSeedOffsetStep +
              kSeedOffsetSlope * (p[seeds[s].i] - p[seeds[t].i])) {
        continue;
      }
      if (length[t] + 1 > length[s]) {
        length[s] = length[t] + 1;
        from[s] = t;
      }
    }
    if (best < 0 || length[s] > length[best]) best = s;
  }
  std::vector<Knot> chain;
  for (int s = best; s >= 0; s = from[s]) {
    chain.push_back({p[seeds[s].i], c[seeds[s].j]});
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Where each previous weld is searched for on the current odometer.
constexpr double kBandNearSeeds = 25;   // m either side near a seed
constexpr double kBandDrift = 0.01;     // m per m away from the seeds
constexpr double kBandWithoutSeeds = 100;
constexpr double kBandDriftWithout = 0.005;
constexpr double kMaxBand = 600;
constexpr size_t kWholeSearch = 250'000;  // cells searched whole

Band MakeBand(const std::vector<double>& p, const std::vector<double>& c,
              const std::vector<Knot>& seeds) {
  Band band;
  const bool seeded = seeds.size() >= 3;
  const bool whole = !seeded && p.size() * c.size() <= kWholeSearch;
  band.seeded = seeded;
  Line line;
  if (seeded) {
    line = FitLine(seeds);
    if (line.scale < 0.98 || line.scale > 1.02) line = Line{};
  }
  if (seeded) {
    // The seeds' offsets, and the line through them beyond the ends.
    line.offset = 0;
    for (const Knot& k : seeds) line.offset += k.current_m - line.scale * k.previous_m;
    line.offset /= static_cast<double>(seeds.size());
  }
  const OdometerMap map = seeded ? OdometerMap(seeds, line.scale)
                                 : OdometerMap(1, 0);
  for (double x : p) {
    double centre = map.ToCurrent(x), width = 0;
    if (seeded) {
      auto upper = std::upper_bound(
          seeds.begin(), seeds.end(), x,
          [](double v, const Knot& k) { return v < k.previous_m; });
      double nearest = std::numeric_limits<double>::infinity();
      if (upper != seeds.end()) nearest = upper->previous_m - x;
      if (upper != seeds.begin()) nearest = std::min(nearest, x - (upper - 1)->previous_m);
      width = std::min(kMaxBand, kBandNearSeeds + kBandDrift * nearest);
    } else {
      width = std::min(kMaxBand, kBandWithoutSeeds +
                                     kBandDriftWithout * std::abs(x - p.front()));
    }
    band.centre.push_back(centre);
    band.scale.push_back(line.scale);
    if (whole) {
      band.lo.push_back(0);
      band.hi.push_back(static_cast<int>(c.size()));
      band.width.push_back(std::numeric_limits<double>::infinity());
      continue;
    }
    band.width.push_back(width);
    band.lo.push_back(static_cast<int>(
        std::lower_bound(c.begin(), c.end(), centre - width) - c.begin()));
    band.hi.push_back(static_cast<int>(
        std::upper_bound(c.begin(), c.end(), centre + width) - c.begin()));
  }
  return band;
}

// The local scale of the chain about each previous weld (the odometers'
// slow wander changes it along the line), over kScaleReach pairs either
// side, and the joint-length misfits of its one-to-one steps under it.
constexpr int kScaleReach = 30;

std::vector<double> LocalScales(const std::vector<double>& p,
                                const std::vector<double>& c,
                                const std::vector<std::pair<int, int>>& chain,
                                double fallback) {
  std::vector<double> scale(p.size(), fallback);
  if (chain.size() < 3) return scale;
  const int n = static_cast<int>(chain.size());
  size_t next = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (next < chain.size() && chain[next].first < static_cast<int>(i)) ++next;
    const int at = std::min(static_cast<int>(next), n - 1);
    const int a = std::max(0, at - kScaleReach);
    const int b = std::min(n - 1, at + kScaleReach);
    const double dx = p[chain[b].first] - p[chain[a].first];
    if (dx < 50) continue;
    const double s = (c[chain[b].second] - c[chain[a].second]) / dx;
    if (s >= 0.98 && s <= 1.02) scale[i] = s;
  }
  return scale;
}

double LearnJointSigma(const std::vector<double>& p,
                       const std::vector<double>& c,
                       const std::vector<std::pair<int, int>>& chain,
                       const std::vector<double>& scale) {
  std::vector<double> misfits;
  for (size_t k = 1; k < chain.size(); ++k) {
    const auto [i0, j0] = chain[k - 1];
    const auto [i1, j1] = chain[k];
    if (i1 - i0 != 1 || j1 - j0 != 1) continue;
    misfits.push_back(c[j1] - c[j0] - scale[i1] * (p[i1] - p[i0]));
  }
  if (misfits.size() < 20) return kFirstJointSigma;
  const size_t half = misfits.size() / 2;
  std::nth_element(misfits.begin(), misfits.begin() + half, misfits.end());
  const double median = misfits[half];
  for (double& m : misfits) m = std::abs(m - median);
  std::nth_element(misfits.begin(), misfits.begin() + half, misfits.end());
  return std::clamp(1.4826 * misfits[half], kMinJointSigma, kMaxJointSigma);
}

// A weld pair off the line through its neighbours by more than this is
// two different welds a few decimetres apart, as where a pipe was replaced
// and the new welds lie near the old ones; as a knot it would shift the map
// of both joints beside it. The learnt noise widens it.
constexpr double kKnotOff = 0.1;        // m
constexpr double kKnotOffSigmas = 4;
constexpr double kKnotOffPerM = 0.002;  // of the neighbours' span

// Removes such pairs, the farthest off first: a stray pair also throws its
// neighbours' own check off, and they are judged again without it. The
// first and the last pair are kept.
std::vector<std::pair<int, int>> WithoutStrayPairs(
    const std::vector<double>& p, const std::vector<double>& c,
    std::vector<std::pair<int, int>> chain, double sigma) {
  const double off = std::max(kKnotOff, kKnotOffSigmas * sigma);
  auto excess = [&](size_t k) {
    const double x0 = p[chain[k - 1].first], x1 = p[chain[k + 1].first];
    const double y0 = c[chain[k - 1].second], y1 = c[chain[k + 1].second];
    const double x = p[chain[k].first], y = c[chain[k].second];
    const double expected = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    return std::abs(y - expected) - (off + kKnotOffPerM * (x1 - x0));
  };
  for (;;) {
    size_t worst = 0;
    double most = 0;
    for (size_t k = 1; k + 1 < chain.size(); ++k) {
      const double e = excess(k);
      if (e > most) {
        most = e;
        worst = k;
      }
    }
    if (worst == 0) return chain;
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(worst));
  }
}

struct Aligned {
  std::vector<std::pair<int, int>> chain;
  double sigma = kFirstJointSigma;
};

Aligned AlignSorted(const SortedWelds& p, const SortedWelds& c) {
  const std::vector<Knot> seeds =
      SeedChain(p.distance, c.distance, FindSeeds(p.distance, c.distance));
  Band band = MakeBand(p.distance, c.distance, seeds);
  const int n = static_cast<int>(p.distance.size());
  const int m = static_cast<int>(c.distance.size());
  Aligned aligned;
  // First with a loose noise, then with the noise and the local scale of
  // the chain found.
  for (int pass = 0; pass < 2; ++pass) {
    const StepScore step(aligned.sigma);
    std::vector<std::pair<int, int>> chain;
    CollectChains(p, c, band, step, 0, n, 0, m, true, chain);
    aligned.chain = std::move(chain);
    if (pass == 1) break;
    band.scale = LocalScales(p.distance, c.distance, aligned.chain,
                             band.scale.empty() ? 1 : band.scale.front());
    aligned.sigma =
        LearnJointSigma(p.distance, c.distance, aligned.chain, band.scale);
  }
  aligned.chain = WithoutStrayPairs(p.distance, c.distance,
                                    std::move(aligned.chain), aligned.sigma);
  return aligned;
}

[[noreturn]] void ThrowNoCommonWelds(const InspectionRun& previous,
                                     const InspectionRun& current,
                                     size_t paired, size_t fewer) {
  throw CompareError(
      "Przebiegi " + BothRuns(previous, current) +
      " nie mają wspólnego układu spoin obwodowych (sparowano " +
      std::to_string(paired) + " z " + std::to_string(fewer) +
      " spoin): to nie są pomiary tego samego odcinka rurociągu, "
      "porównanie nie jest możliwe.");
}

}  // namespace

WeldAlignment AlignOnWelds(const InspectionRun& previous,
                           const InspectionRun& current) {
  assert(static_cast<int>(previous.welds.size()) >= kMinWeldsToAlign);
  assert(static_cast<int>(current.welds.size()) >= kMinWeldsToAlign);
  const SortedWelds p = SortWelds(previous.welds, false);
  const SortedWelds c = SortWelds(current.welds, false);
  const size_t fewer = std::min(p.distance.size(), c.distance.size());
  const size_t needed = std::max<size_t>(5, (fewer + 1) / 2);

  const Aligned aligned = AlignSorted(p, c);
  if (aligned.chain.size() < needed) {
    // A bidirectional line inspected the other way shows the same joints
    // in reverse order; the odometers then cannot be mapped onto each
    // other by any increasing map.
    const SortedWelds reversed = SortWelds(current.welds, true);
    const Aligned back = AlignSorted(p, reversed);
    if (back.chain.size() >= needed && back.chain.size() > aligned.chain.size()) {
      throw CompareError(
          "Przebiegi " + BothRuns(previous, current) +
          " mogły zostać wykonane w przeciwnych kierunkach: układ spoin "
          "obwodowych jednego jest odwróconym układem drugiego (po odwróceniu "
          "sparowano " +
          std::to_string(back.chain.size()) + " z " + std::to_string(fewer) +
          " spoin). Porównanie nie jest możliwe; odległości obu przebiegów "
          "muszą biec w tym samym kierunku.");
    }
    ThrowNoCommonWelds(previous, current, aligned.chain.size(), fewer);
  }

  WeldAlignment alignment;
  std::vector<Knot> knots;
  for (const auto& [i, j] : aligned.chain) {
    alignment.pairs.push_back({p.index[i], c.index[j]});
    knots.push_back({p.distance[i], c.distance[j]});
  }
  const Line overall = FitLine(knots);
  alignment.map = OdometerMap(std::move(knots), overall.scale);
  alignment.joint_sigma_m = aligned.sigma;
  return alignment;
}

// ------------------------------------------------------------- anomalies

namespace {

// The deepest anomalies are the ones both runs report most surely (the
// shallow ones come and go with the reporting threshold), so their pattern
// is the fingerprint; a few hundred are plenty.
constexpr size_t kFingerprint = 600;
constexpr double kFingerprintClock = 1.0;  // h, a pair's largest difference
constexpr double kMinScale = 0.98, kMaxScale = 1.02;
constexpr double kFinestBin = 2;  // m, the slow wave's size

struct Located {
  double distance;
  double clock;
  bool internal;
};

std::vector<Located> Deepest(const InspectionRun& run) {
  std::vector<const RunAnomaly*> all;
  for (const RunAnomaly& a : run.anomalies) {
    if (!a.vendor_cluster) all.push_back(&a);
  }
  const size_t keep = std::min(kFingerprint, all.size());
  std::partial_sort(all.begin(), all.begin() + keep, all.end(),
                    [](const RunAnomaly* a, const RunAnomaly* b) {
                      if (a->depth_mm != b->depth_mm) {
                        return a->depth_mm > b->depth_mm;
                      }
                      return a->distance_m < b->distance_m;
                    });
  std::vector<Located> deepest;
  for (size_t k = 0; k < keep; ++k) {
    deepest.push_back({all[k]->distance_m, all[k]->clock_h, all[k]->internal});
  }
  return deepest;
}

double ClockGap(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 12.0);
  return std::min(d, 12 - d);
}

struct Peak {
  double scale = 1;
  double offset = 0;  // current = scale * (previous - origin) + offset
  int count = 0;
};

// For each scale, a histogram of the offsets the candidate pairs would
// need; the scale and offset whose two neighbouring bins hold the most
// pairs. Only bins that were touched are cleared again.
Peak BestOffset(const std::vector<Knot>& pairs, double min_scale,
                double max_scale, double step, double bin, double low,
                double high) {
  Peak best;
  const size_t bins = static_cast<size_t>((high - low) / bin) + 3;
  std::vector<int> histogram(bins, 0);
  std::vector<size_t> touched;
  for (double s = min_scale; s <= max_scale + step / 2; s += step) {
    touched.clear();
    for (const Knot& k : pairs) {
      const double position = (k.current_m - s * k.previous_m - low) / bin;
      if (position < 0 || position + 2 >= static_cast<double>(bins)) continue;
      const size_t b = static_cast<size_t>(position) + 1;
      if (histogram[b]++ == 0) touched.push_back(b);
    }
    for (size_t b : touched) {
      const int n = histogram[b] + histogram[b + 1];
      if (n > best.count) {
        best.count = n;
        best.scale = s;
        best.offset = low + static_cast<double>(b) * bin;  // common edge
      }
    }
    for (size_t b : touched) histogram[b] = 0;
  }
  return best;
}

// The local map through matched anomalies: a straight line fitted to the
// pairs within kHalfWindow either side (at least kMinLocalPairs of them),
// evaluated where a knot is wanted. Short enough for the odometers' slow
// wave to be straight over it, long enough to average the sizing tools'
// few centimetres of noise.
constexpr double kHalfWindow = 50;  // m
constexpr size_t kMinLocalPairs = 3;
constexpr double kKnotStep = 1;  // m between knots at least
constexpr double kDrift = 0.01;  // m per m away from matched anomalies

// How far the local line lies from the overall one at `x`, from the pairs
// [a, b); with the pairs all within a few metres (one corroded joint) only
// their mean departure, as their own slope would be noise.
double LocalDeparture(const std::vector<Knot>& pairs, size_t a, size_t b,
                      const Line& overall, double x) {
  const double n = static_cast<double>(b - a);
  double mean_x = 0, mean_r = 0;
  for (size_t k = a; k < b; ++k) {
    mean_x += pairs[k].previous_m;
    mean_r += Residual(overall, pairs[k]);
  }
  mean_x /= n;
  mean_r /= n;
  double sxx = 0, sxr = 0;
  for (size_t k = a; k < b; ++k) {
    const double dx = pairs[k].previous_m - mean_x;
    sxx += dx * dx;
    sxr += dx * (Residual(overall, pairs[k]) - mean_r);
  }
  constexpr double kMinSpread = 10;  // m, standard deviation of the window
  if (sxx < n * kMinSpread * kMinSpread) return mean_r;
  return mean_r + sxr / sxx * (x - mean_x);
}

}  // namespace

CoarseAlignment AlignOnAnomalies(const InspectionRun& previous,
                                 const InspectionRun& current) {
  const std::vector<Located> p = Deepest(previous), c = Deepest(current);
  if (p.size() < 3 || c.size() < 3) {
    throw CompareError("Przebiegi " + BothRuns(previous, current) +
                       " mają za mało anomalii, by ustawić je względem "
                       "siebie bez spoin obwodowych.");
  }
  double origin = p.front().distance, extent_end = origin;
  for (const Located& a : p) {
    origin = std::min(origin, a.distance);
    extent_end = std::max(extent_end, a.distance);
  }
  const double extent = std::max(extent_end - origin, 1.0);
  std::vector<Knot> pairs;
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const Located& a : p) {
    for (const Located& b : c) {
      if (a.internal != b.internal) continue;
      if (ClockGap(a.clock, b.clock) > kFingerprintClock) continue;
      pairs.push_back({a.distance - origin, b.distance});
    }
  }
  for (const Located& b : c) {
    low = std::min(low, b.distance - kMaxScale * extent);
    high = std::max(high, b.distance);
  }
  // Coarse to fine: each level searches around the peak of the one before
  // with bins a quarter as wide; a step of scale moves the far end by half
  // a bin at most.
  Peak peak;
  double step = 0;
  double counted_bin = 0;
  int counted = 0;
  for (int level = 0; level < 3; ++level) {
    const double bin = kFinestBin * std::pow(4.0, 2 - level);
    const double next_step =
        std::min(bin / (2 * extent), kMaxScale - kMinScale);
    if (level == 0) {
      peak = BestOffset(pairs, kMinScale, kMaxScale, next_step, bin, low - bin,
                        high + bin);
    } else {
      peak = BestOffset(pairs, peak.scale - step, peak.scale + step, next_step,
                        bin, peak.offset - 8 * bin, peak.offset + 8 * bin);
    }
    if (level == 1) {
      counted_bin = bin;
      counted = peak.count;
    }
    step = next_step;
  }

  // Chance pairs fall evenly over the offsets; the peak must stand clearly
  // above what two bins would gather by chance.
  const double chance = static_cast<double>(pairs.size()) * 2 * counted_bin /
                        std::max(high - low, 2 * counted_bin);
  const double needed =
      std::max({8.0, 0.1 * static_cast<double>(std::min(p.size(), c.size())),
                chance + 6 * std::sqrt(chance)});
  if (counted < needed) {
    throw CompareError("Przebiegi " + BothRuns(previous, current) +
                       " nie mają wspólnego układu anomalii: to nie są "
                       "pomiary tego samego odcinka rurociągu, porównanie "
                       "nie jest możliwe.");
  }

  // Least squares on the pairs near the peak, trimming the chance pairs.
  Line line{peak.scale, peak.offset};
  double window = 2 * kFinestBin, rms = window;
  for (int round = 0; round < 4; ++round) {
    std::vector<Knot> near;
    for (const Knot& k : pairs) {
      if (std::abs(Residual(line, k)) <= window) near.push_back(k);
    }
    if (near.size() < 3) break;
    line = FitLine(near);
    double sum = 0;
    for (const Knot& k : near) sum += Residual(line, k) * Residual(line, k);
    rms = std::sqrt(sum / near.size());
    window = std::max(1.0, 3 * rms);
  }
  CoarseAlignment alignment;
  alignment.map = OdometerMap(line.scale, line.offset - line.scale * origin);
  alignment.spread_m = std::max(rms, 0.1);
  return alignment;
}

OdometerMap MapThroughPairs(std::vector<Knot> pairs) {
  if (pairs.empty()) return OdometerMap();
  std::sort(pairs.begin(), pairs.end(), [](const Knot& a, const Knot& b) {
    return a.previous_m < b.previous_m;
  });
  // Pairs close together say nothing of the scale; noise would tilt the line
  // they give and throw the ends far off.
  Line overall = FitLine(pairs);
  if (pairs.back().previous_m - pairs.front().previous_m < 2 * kHalfWindow ||
      overall.scale < kMinScale || overall.scale > kMaxScale) {
    overall = FitLine({});
    for (const Knot& k : pairs) overall.offset += k.current_m - k.previous_m;
    overall.offset /= static_cast<double>(pairs.size());
  }
  if (pairs.size() < kMinLocalPairs) {
    return OdometerMap(overall.scale, overall.offset);
  }
  std::vector<Knot> knots;
  size_t lo = 0, hi = 0;
  for (const Knot& at : pairs) {
    if (!knots.empty() && at.previous_m - knots.back().previous_m < kKnotStep) {
      continue;
    }
    while (pairs[lo].previous_m < at.previous_m - kHalfWindow) ++lo;
    while (hi < pairs.size() &&
           pairs[hi].previous_m <= at.previous_m + kHalfWindow) {
      ++hi;
    }
    size_t a = lo, b = hi;
    while (b - a < kMinLocalPairs) {
      if (a > 0) --a;
      if (b < pairs.size() && b - a < kMinLocalPairs) ++b;
    }
    const Knot knot{at.previous_m,
                    overall.scale * at.previous_m + overall.offset +
                        LocalDeparture(pairs, a, b, overall, at.previous_m)};
    if (knots.empty() || knot.current_m > knots.back().current_m) {
      knots.push_back(knot);
    }
  }
  return OdometerMap(std::move(knots), overall.scale, kDrift);
}

}  // namespace tubalis
