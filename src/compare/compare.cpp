#include "compare/compare.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/number_forms.h"

namespace tubalis {

namespace {

// Matching rounds: the first with loose judging, each later one with what
// the confident pairs of the one before showed, until a round adds few
// confident pairs. Without welds the map grows out from the pairs found
// first, so more rounds may be needed there.
constexpr int kMinRounds = 3;
constexpr int kMaxRounds = 8;
constexpr double kSettled = 0.005;  // growth of the confident pairs

// Fewer confident pairs than this teach nothing reliable; the judging stays.
constexpr size_t kMinPairsToLearn = 10;

// Floors of the learnt spreads: a few lucky pairs must not make the judging
// stricter than any tool measures.
constexpr double kMinDistanceSigma = 0.03;  // m
constexpr double kMinClockSigma = 0.05;     // h
constexpr double kMinDepthSigma = 0.1;      // mm
constexpr double kMinSizeSigma = 3;         // mm, length and width

double Median(std::vector<double> values) {
  const size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + half, values.end());
  return values[half];
}

struct Spread {
  double mean;
  double sigma;
};

// Median and 1.4826 median absolute deviation: a standard deviation that a
// few wrong pairs do not inflate.
Spread RobustSpread(const std::vector<double>& values, double floor) {
  const double median = Median(values);
  std::vector<double> deviation;
  for (double v : values) deviation.push_back(std::abs(v - median));
  return {median, std::max(floor, 1.4826 * Median(deviation))};
}

// current - previous around the circle, -6 to 6 h.
double SignedClock(double previous, double current) {
  double d = std::fmod(current - previous, 12.0);
  if (d > 6) d -= 12;
  if (d < -6) d += 12;
  return d;
}

// Whether the run reports metal loss on both surfaces; one that reports
// every anomaly on one surface does not tell them apart.
bool TellsSurfaces(const InspectionRun& run) {
  bool internal = false, external = false;
  for (const RunAnomaly& a : run.anomalies) {
    if (a.vendor_cluster) continue;
    (a.internal ? internal : external) = true;
  }
  return internal && external;
}

// The same with the standard deviation taken also from the 90th
// percentile of the deviations: places and clocks of real runs have a
// heavy tail that the median deviation alone does not see, and the gate
// at 4 standard deviations must let it through.
struct TwoSpreads {
  double mean;
  double core;   // 1.4826 median absolute deviation
  double sigma;  // at least the core, the 90th percentile / 1.6449 and
                 // the 99th / 2.5
};

TwoSpreads WideSpread(const std::vector<double>& values, double floor) {
  const Spread robust = RobustSpread(values, floor);
  TwoSpreads spread{robust.mean, robust.sigma, robust.sigma};
  std::vector<double> deviation;
  for (double v : values) deviation.push_back(std::abs(v - spread.mean));
  std::sort(deviation.begin(), deviation.end());
  const size_t n = deviation.size();
  spread.sigma = std::max({spread.sigma, deviation[n * 9 / 10] / 1.6449,
                           deviation[n * 99 / 100] / 2.5});
  return spread;
}

// The clock offset along the line: the median of the signed differences of
// the kClockNeighbours pairs nearest each pair, a knot every kClockKnotStep
// pairs. The tools' references drift apart by half an hour along a line.
constexpr size_t kClockNeighbours = 41;
constexpr size_t kClockKnotStep = 10;

std::vector<std::pair<double, double>> ClockOffsets(
    std::vector<std::pair<double, double>> at_difference) {
  std::vector<std::pair<double, double>> knots;
  if (at_difference.size() < 2 * kClockNeighbours) return knots;
  std::sort(at_difference.begin(), at_difference.end());
  const size_t n = at_difference.size(), half = kClockNeighbours / 2;
  std::vector<double> window;
  for (size_t k = half; k + half < n; k += kClockKnotStep) {
    window.clear();
    for (size_t q = k - half; q <= k + half; ++q) {
      window.push_back(at_difference[q].second);
    }
    const double median = Median(window);
    if (knots.empty() || at_difference[k].first > knots.back().first) {
      knots.emplace_back(at_difference[k].first, median);
    }
  }
  return knots;
}

MatchModel Learn(const InspectionRun& previous, const InspectionRun& current,
                 const OdometerMap& map, const std::vector<AnomalyMatch>& pairs,
                 MatchModel model) {
  if (pairs.size() < kMinPairsToLearn) return model;
  std::vector<double> distance, clock, depth, length, width;
  std::vector<std::pair<double, double>> clock_at;
  for (const AnomalyMatch& m : pairs) {
    const RunAnomaly& a = previous.anomalies[m.previous];
    const RunAnomaly& b = current.anomalies[m.current];
    distance.push_back(b.distance_m - map.ToCurrent(a.distance_m));
    clock_at.emplace_back(b.distance_m, SignedClock(a.clock_h, b.clock_h));
    depth.push_back(b.depth_mm - a.depth_mm);
    length.push_back(b.length_mm - a.length_mm);
    width.push_back(b.width_mm - a.width_mm);
  }
  const TwoSpreads d = WideSpread(distance, kMinDistanceSigma);
  model.clock_offsets = ClockOffsets(clock_at);
  for (const auto& [at, difference] : clock_at) {
    const double offset =
        model.clock_offsets.empty() ? 0 : ClockOffsetAt(model, at);
    clock.push_back(SignedClock(offset, difference));
  }
  const TwoSpreads c = WideSpread(clock, kMinClockSigma);
  const Spread g = RobustSpread(depth, kMinDepthSigma);
  const Spread l = RobustSpread(length, kMinSizeSigma);
  const Spread w = RobustSpread(width, kMinSizeSigma);
  model.distance_mean_m = d.mean;
  model.distance_sigma_m = d.sigma;
  model.distance_core_sigma_m = d.core;
  model.clock_core_sigma_h = c.core;
  // The two tools' clock references differ by the pair's own offset.
  if (model.clock_offsets.empty()) model.clock_mean_h = c.mean;
  model.clock_sigma_h = c.sigma;
  model.depth_mean_mm = g.mean;
  model.depth_sigma_mm = g.sigma;
  model.length_mean_mm = l.mean;
  model.length_sigma_mm = l.sigma;
  model.width_mean_mm = w.mean;
  model.width_sigma_mm = w.sigma;
  return model;
}

std::vector<Knot> MatchedDistances(const InspectionRun& previous,
                                   const InspectionRun& current,
                                   const std::vector<AnomalyMatch>& pairs) {
  std::vector<Knot> knots;
  for (const AnomalyMatch& m : pairs) {
    knots.push_back({previous.anomalies[m.previous].distance_m,
                     current.anomalies[m.current].distance_m});
  }
  return knots;
}

double ResidualRms(const InspectionRun& previous, const InspectionRun& current,
                   const Comparison& comparison) {
  const std::vector<AnomalyMatch>& pairs = comparison.result.matches;
  if (pairs.empty()) return 0;
  double sum = 0;
  for (const AnomalyMatch& m : pairs) {
    const double r =
        current.anomalies[m.current].distance_m -
        comparison.map.ToCurrent(previous.anomalies[m.previous].distance_m) -
        comparison.model.distance_mean_m;
    sum += r * r;
  }
  return std::sqrt(sum / static_cast<double>(pairs.size()));
}

size_t CountTakingPart(const InspectionRun& run) {
  return static_cast<size_t>(
      std::count_if(run.anomalies.begin(), run.anomalies.end(),
                    [](const RunAnomaly& a) { return !a.vendor_cluster; }));
}

// Odometers of real runs stay far below this; beyond it a value is a
// reading or unit fault, and the searches over the whole run would grow
// without bound.
constexpr double kMaxDistance = 1e6;  // m

[[noreturn]] void ThrowUnusable(const InspectionRun& run, int row,
                                const std::string& what, double value) {
  throw CompareError("Przebieg „" + run.name + "”, wiersz " +
                     std::to_string(row) + ": " + what + " " +
                     FormatGeneral(value, ',') +
                     " nie nadaje się do porównania przebiegów.");
}

// Every value the comparison reads must be a number, and every distance
// within kMaxDistance.
void CheckValues(const InspectionRun& run) {
  for (const RunWeld& w : run.welds) {
    if (!(std::abs(w.distance_m) <= kMaxDistance)) {
      ThrowUnusable(run, w.row, "odległość spoiny [m]", w.distance_m);
    }
  }
  for (const RunAnomaly& a : run.anomalies) {
    if (!(std::abs(a.distance_m) <= kMaxDistance)) {
      ThrowUnusable(run, a.row, "odległość [m]", a.distance_m);
    }
    const std::pair<const char*, double> values[] = {
        {"położenie obwodowe [h]", a.clock_h}, {"głębokość [mm]", a.depth_mm},
        {"długość [mm]", a.length_mm},         {"szerokość [mm]", a.width_mm},
        {"grubość ścianki [mm]", a.wall_mm},
    };
    for (const auto& [what, value] : values) {
      if (!std::isfinite(value)) ThrowUnusable(run, a.row, what, value);
    }
  }
}

}  // namespace

Comparison CompareRuns(const InspectionRun& previous,
                       const InspectionRun& current,
                       const ComparisonOptions& options) {
  CheckValues(previous);
  CheckValues(current);
  Comparison comparison;
  MatchModel model;
  model.min_confidence = options.min_confidence;
  model.unpaired_cost = options.unpaired_cost;
  // A surface disagreement rules a pair out only when both runs tell the
  // surfaces apart; sizes never do (tools disagree on them threefold).
  model.surface_veto = TellsSurfaces(previous) && TellsSurfaces(current);
  model.size_gate = false;
  if (static_cast<int>(previous.welds.size()) >= kMinWeldsToAlign &&
      static_cast<int>(current.welds.size()) >= kMinWeldsToAlign) {
    WeldAlignment welds = AlignOnWelds(previous, current);
    comparison.basis = AlignmentBasis::kWelds;
    comparison.map = std::move(welds.map);
    comparison.welds = std::move(welds.pairs);
  } else {
    const CoarseAlignment coarse = AlignOnAnomalies(previous, current);
    comparison.basis = AlignmentBasis::kAnomalies;
    comparison.map = coarse.map;
    model.distance_sigma_m = coarse.spread_m;
  }

  size_t confident_before = 0;
  for (int round = 1;; ++round) {
    comparison.result =
        MatchAnomalies(previous, current, comparison.map, model);
    const size_t confident = comparison.result.matches.size();
    if (round == kMaxRounds ||
        (round >= kMinRounds &&
         static_cast<double>(confident) <=
             (1 + kSettled) * static_cast<double>(confident_before))) {
      break;
    }
    confident_before = confident;
    if (comparison.basis == AlignmentBasis::kAnomalies &&
        confident >= kMinPairsToLearn) {
      comparison.map = MapThroughPairs(
          MatchedDistances(previous, current, comparison.result.matches));
    }
    // The pairs declined as too close to call are mostly true ones too;
    // left out, the tail of the places and clocks would shrink at every
    // round, being what makes a pair less certain.
    std::vector<AnomalyMatch> learnt = comparison.result.matches;
    learnt.insert(learnt.end(), comparison.result.declined.begin(),
                  comparison.result.declined.end());
    model = Learn(previous, current, comparison.map, learnt, model);
  }
  comparison.model = model;
  comparison.residual_rms_m = ResidualRms(previous, current, comparison);

  if (comparison.basis == AlignmentBasis::kAnomalies) {
    const size_t fewer =
        std::min(CountTakingPart(previous), CountTakingPart(current));
    const size_t matched = comparison.result.matches.size();
    if (matched < std::max<size_t>(3, (3 * fewer + 9) / 10)) {
      throw CompareError(
          "Przebiegi „" + previous.name + "” i „" + current.name +
          "” nie mają wspólnego układu anomalii (pewnych par " +
          std::to_string(matched) + " z " + std::to_string(fewer) +
          "): to nie są pomiary tego samego odcinka rurociągu, porównanie "
          "nie jest możliwe.");
    }
  }
  return comparison;
}

}  // namespace tubalis
