#include "compare/alignment.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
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
  std::vector<int> index;  // into InspectionRun::welds
};

SortedWelds SortWelds(const std::vector<RunWeld>& welds) {
  SortedWelds sorted;
  sorted.index.resize(welds.size());
  std::iota(sorted.index.begin(), sorted.index.end(), 0);
  std::stable_sort(sorted.index.begin(), sorted.index.end(), [&](int a, int b) {
    return welds[a].distance_m < welds[b].distance_m;
  });
  for (int i : sorted.index) sorted.distance.push_back(welds[i].distance_m);
  return sorted;
}

// A weld is read to a few centimetres; the ratio of two neighbouring joints'
// lengths does not depend on the odometer's scale, so it is the fingerprint
// the seeds are looked up by.
constexpr double kWeldTolerance = 0.06;  // m, per joint length
constexpr int kSeedRatios = 5;           // 7 welds in a row agree
constexpr int kRansacRounds = 300;
constexpr double kRansacInlier = 30;  // m, the odometers' slow wander
constexpr double kMinBand = 30;       // m either side of the seed line

struct Ratio {
  double value;
  double tolerance;
};

std::vector<Ratio> JointRatios(const std::vector<double>& w) {
  std::vector<Ratio> ratios;
  for (size_t i = 0; i + 2 < w.size(); ++i) {
    const double a = w[i + 1] - w[i], b = w[i + 2] - w[i + 1];
    if (a <= kWeldTolerance || b <= kWeldTolerance) {
      ratios.push_back({-1, 0});  // two welds at one place: no fingerprint
      continue;
    }
    const double r = b / a;
    ratios.push_back({r, r * (kWeldTolerance / a + kWeldTolerance / b)});
  }
  return ratios;
}

// Places where kSeedRatios consecutive joint-length ratios of both runs
// agree: (previous weld, current weld) at the start of the agreeing run.
std::vector<Knot> WeldSeeds(const std::vector<double>& p,
                            const std::vector<double>& c) {
  std::vector<Knot> seeds;
  const std::vector<Ratio> rp = JointRatios(p), rc = JointRatios(c);
  if (static_cast<int>(rp.size()) < kSeedRatios ||
      static_cast<int>(rc.size()) < kSeedRatios) {
    return seeds;
  }
  std::vector<int> by_value(rc.size() - kSeedRatios + 1);
  std::iota(by_value.begin(), by_value.end(), 0);
  std::sort(by_value.begin(), by_value.end(),
            [&](int a, int b) { return rc[a].value < rc[b].value; });
  for (size_t i = 0; i + kSeedRatios <= rp.size(); ++i) {
    if (rp[i].value < 0) continue;
    auto first = std::lower_bound(
        by_value.begin(), by_value.end(), rp[i].value - rp[i].tolerance,
        [&](int j, double v) { return rc[j].value < v; });
    for (auto it = first; it != by_value.end(); ++it) {
      const int j = *it;
      if (rc[j].value > rp[i].value + rp[i].tolerance) break;
      bool agree = true;
      for (int k = 1; k < kSeedRatios && agree; ++k) {
        const Ratio& a = rp[i + k];
        const Ratio& b = rc[j + k];
        agree = a.value >= 0 && b.value >= 0 &&
                std::abs(a.value - b.value) <= a.tolerance + b.tolerance;
      }
      if (agree) seeds.push_back({p[i], c[j]});
    }
  }
  return seeds;
}

struct Consensus {
  Line line;
  int inliers = 0;
  double rms = 0;
};

// The straight line most seeds agree with. Chance seeds scatter over the
// whole plane; the true ones lie along one line bent only by the odometers'
// slow wander. A fixed generator seed keeps the result reproducible.
Consensus SeedConsensus(const std::vector<Knot>& seeds) {
  Consensus best;
  if (seeds.size() < 2) return best;
  std::mt19937_64 generator(20240611);
  auto count = [&](const Line& line, std::vector<Knot>* inliers) {
    int n = 0;
    for (const Knot& s : seeds) {
      if (std::abs(Residual(line, s)) <= kRansacInlier) {
        ++n;
        if (inliers) inliers->push_back(s);
      }
    }
    return n;
  };
  for (int round = 0; round < kRansacRounds; ++round) {
    const Knot& a = seeds[generator() % seeds.size()];
    const Knot& b = seeds[generator() % seeds.size()];
    const double dx = b.previous_m - a.previous_m;
    if (std::abs(dx) < 50) continue;
    Line line;
    line.scale = (b.current_m - a.current_m) / dx;
    if (line.scale < 0.95 || line.scale > 1.05) continue;
    line.offset = a.current_m - line.scale * a.previous_m;
    const int n = count(line, nullptr);
    if (n > best.inliers) best = {line, n, 0};
  }
  for (int refit = 0; refit < 2 && best.inliers >= 2; ++refit) {
    std::vector<Knot> inliers;
    count(best.line, &inliers);
    best.line = FitLine(inliers);
    best.inliers = count(best.line, nullptr);
  }
  double sum = 0;
  for (const Knot& s : seeds) {
    const double r = Residual(best.line, s);
    if (std::abs(r) <= kRansacInlier) sum += r * r;
  }
  if (best.inliers > 0) best.rms = std::sqrt(sum / best.inliers);
  return best;
}

// Scoring of a weld chain, as the log of how much likelier the same line
// explains a step than chance does. A step from one pair of welds to the
// next earns kReward less half the squared misfit between the joint (or
// joints) of each run, in standard deviations of that difference; every
// weld passed over on the way costs kSkip, about the log of how rarely a
// tool misses a weld. A weld one run missed (one joint against two) or a
// replaced pipe (a few welds against a few others) is bridged inside a long
// chain; a chain of true one-to-one joints is always preferred; and chance
// steps between joints of random lengths lose on average, so two different
// lines give no long chain.
constexpr double kReward = 2.5;
constexpr double kSkip = 4;
constexpr int kMaxStep = 4;          // welds of one run between two pairs
constexpr double kMisfitLimit = 4;   // standard deviations
constexpr double kPairNoise = 0.05;  // m, joint against joint, both read
constexpr int kMinSubChain = 5;      // pairs of a chain beside the best one
constexpr double kMinSubScore = 8;

struct DpModel {
  double scale = 1;
  double relative = 0.003;  // local departure of the scale from the overall
};

struct Band {
  std::vector<int> lo, hi;  // current welds [lo, hi) for each previous weld
};

Band MakeBand(const std::vector<double>& p, const std::vector<double>& c,
              const Consensus* consensus, double half_width) {
  Band band;
  for (double x : p) {
    if (!consensus) {
      band.lo.push_back(0);
      band.hi.push_back(static_cast<int>(c.size()));
      continue;
    }
    const double y = consensus->line.scale * x + consensus->line.offset;
    band.lo.push_back(static_cast<int>(
        std::lower_bound(c.begin(), c.end(), y - half_width) - c.begin()));
    band.hi.push_back(static_cast<int>(
        std::upper_bound(c.begin(), c.end(), y + half_width) - c.begin()));
  }
  return band;
}

struct Chain {
  std::vector<std::pair<int, int>> pairs;  // sorted positions
  double score = 0;
};

// Local alignment (best-scoring chain of weld pairs) inside the rectangle
// [i0, i1) x [j0, j1) of the band.
Chain BestChain(const std::vector<double>& p, const std::vector<double>& c,
                const Band& band, const DpModel& model, int i0, int i1, int j0,
                int j1) {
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
    for (int j = lo[i - i0]; j < hi[i - i0]; ++j) {
      double s = kReward;
      uint8_t from = 0;
      for (int k = 1; k <= kMaxStep && i - k >= i0; ++k) {
        const int r = i - k - i0;
        const double a = p[i] - p[i - k];
        for (int l = 1; l <= kMaxStep && j - l >= lo[r]; ++l) {
          if (j - l >= hi[r]) continue;
          const double b = c[j] - c[j - l];
          const double sigma = kPairNoise + model.relative * std::max(a, b);
          const double misfit = std::abs(b - model.scale * a) / sigma;
          if (misfit > kMisfitLimit) continue;
          const double t = score[start[r] + (j - l - lo[r])] + kReward -
                           kSkip * (k - 1 + l - 1) - misfit * misfit / 2;
          if (t > s) {
            s = t;
            from = static_cast<uint8_t>(k << 4 | l);
          }
        }
      }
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
  return chain;
}

// The best chain, then recursively the best chains before and after it:
// a long stretch one run has no welds for breaks the chain, and the runs on
// either side still align on their own.
void CollectChains(const std::vector<double>& p, const std::vector<double>& c,
                   const Band& band, const DpModel& model, int i0, int i1,
                   int j0, int j1, bool first,
                   std::vector<std::pair<int, int>>& out) {
  const Chain chain = BestChain(p, c, band, model, i0, i1, j0, j1);
  if (chain.pairs.empty()) return;
  if (!first && (static_cast<int>(chain.pairs.size()) < kMinSubChain ||
                 chain.score < kMinSubScore)) {
    return;
  }
  CollectChains(p, c, band, model, i0, chain.pairs.front().first, j0,
                chain.pairs.front().second, false, out);
  out.insert(out.end(), chain.pairs.begin(), chain.pairs.end());
  CollectChains(p, c, band, model, chain.pairs.back().first + 1, i1,
                chain.pairs.back().second + 1, j1, false, out);
}

// Runs with this many welds each hold many places where seven welds in a
// row could agree; when none agree on one line the runs share no pattern.
constexpr size_t kSeedlessWelds = 40;

// A weld pair off the line through its neighbours by more than this is
// two different welds a few decimetres apart, as where a pipe was replaced
// and the new welds lie near the old ones; as a knot it would shift the map
// of both joints beside it.
constexpr double kKnotOff = 0.1;        // m
constexpr double kKnotOffPerM = 0.002;  // of the neighbours' span

// Removes such pairs, the farthest off first: a stray pair also throws its
// neighbours' own check off, and they are judged again without it. The
// first and the last pair are kept.
std::vector<std::pair<int, int>> WithoutStrayPairs(
    const std::vector<double>& p, const std::vector<double>& c,
    std::vector<std::pair<int, int>> chain) {
  auto excess = [&](size_t k) {
    const double x0 = p[chain[k - 1].first], x1 = p[chain[k + 1].first];
    const double y0 = c[chain[k - 1].second], y1 = c[chain[k + 1].second];
    const double x = p[chain[k].first], y = c[chain[k].second];
    const double expected = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    return std::abs(y - expected) - (kKnotOff + kKnotOffPerM * (x1 - x0));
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
  const SortedWelds p = SortWelds(previous.welds);
  const SortedWelds c = SortWelds(current.welds);
  const size_t fewer = std::min(p.distance.size(), c.distance.size());

  const std::vector<Knot> seeds = WeldSeeds(p.distance, c.distance);
  const Consensus consensus = SeedConsensus(seeds);
  // Seven welds in a row agree at most places along the same line, and at
  // few scattered ones between different lines.
  const bool banded =
      consensus.inliers >= std::max(3.0, 0.1 * static_cast<double>(fewer));
  DpModel model;
  if (banded) {
    model.scale = consensus.line.scale;
  } else {
    // Runs long enough to hold seeds that still agree on no line share no
    // pattern of welds. Shorter ones are searched whole, the joints
    // compared as read, with room for the odometers' difference of scale.
    if (fewer >= kSeedlessWelds)
      ThrowNoCommonWelds(previous, current, 0, fewer);
    model.relative = 0.01;
  }
  const Band band =
      MakeBand(p.distance, c.distance, banded ? &consensus : nullptr,
               std::max(kMinBand, 4 * consensus.rms));

  std::vector<std::pair<int, int>> chain;
  CollectChains(p.distance, c.distance, band, model, 0,
                static_cast<int>(p.distance.size()), 0,
                static_cast<int>(c.distance.size()), true, chain);
  chain = WithoutStrayPairs(p.distance, c.distance, chain);
  if (chain.size() < std::max<size_t>(5, (fewer + 1) / 2)) {
    ThrowNoCommonWelds(previous, current, chain.size(), fewer);
  }

  WeldAlignment alignment;
  std::vector<Knot> knots;
  for (const auto& [i, j] : chain) {
    alignment.pairs.push_back({p.index[i], c.index[j]});
    knots.push_back({p.distance[i], c.distance[j]});
  }
  const Line overall = FitLine(knots);
  alignment.map = OdometerMap(std::move(knots), overall.scale);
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
