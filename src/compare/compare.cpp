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

double ClockGap(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 12.0);
  return std::min(d, 12 - d);
}

MatchModel Learn(const InspectionRun& previous, const InspectionRun& current,
                 const OdometerMap& map, const std::vector<AnomalyMatch>& pairs,
                 MatchModel model) {
  if (pairs.size() < kMinPairsToLearn) return model;
  std::vector<double> distance, clock, depth, length, width;
  for (const AnomalyMatch& m : pairs) {
    const RunAnomaly& a = previous.anomalies[m.previous];
    const RunAnomaly& b = current.anomalies[m.current];
    distance.push_back(b.distance_m - map.ToCurrent(a.distance_m));
    // The clock difference is centred on 0 by symmetry; its spread is
    // taken about 0, and doubled back from the folded differences.
    clock.push_back(ClockGap(a.clock_h, b.clock_h));
    clock.push_back(-ClockGap(a.clock_h, b.clock_h));
    depth.push_back(b.depth_mm - a.depth_mm);
    length.push_back(b.length_mm - a.length_mm);
    width.push_back(b.width_mm - a.width_mm);
  }
  const Spread d = RobustSpread(distance, kMinDistanceSigma);
  const Spread c = RobustSpread(clock, kMinClockSigma);
  const Spread g = RobustSpread(depth, kMinDepthSigma);
  const Spread l = RobustSpread(length, kMinSizeSigma);
  const Spread w = RobustSpread(width, kMinSizeSigma);
  model.distance_mean_m = d.mean;
  model.distance_sigma_m = d.sigma;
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
    model = Learn(previous, current, comparison.map, comparison.result.matches,
                  model);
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
