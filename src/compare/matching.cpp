#include "compare/matching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "compare/assignment.h"

namespace tubalis {

namespace {

// A quantity this many standard deviations off rules the pair out even
// when the rest fits perfectly.
constexpr double kGate = 4;

double ClockGap(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 12.0);
  return std::min(d, 12 - d);
}

// Squared standard deviations, or -1 once past the gate.
double Term(double difference, double sigma) {
  const double z = difference / sigma;
  return std::abs(z) >= kGate ? -1 : z * z;
}

// The cost of a place or clock difference: the core Gaussian's squared
// standard deviations, or the wide one's plus kTailPrice when less (the
// lesser of the two explanations, each as -2 ln of its likelihood against
// its peak), or -1 past the gate of the wide one. A pair in the tail then
// costs about what the wide Gaussian says: an isolated anomaly read two
// decimetres off is still surely itself; within the core, pairs are told
// apart by the core's finer measure. The price is -2 ln of the tail's
// share, about an eighth of the pairs of real runs.
constexpr double kTailPrice = 4;

double MixtureTerm(double difference, double core, double wide) {
  const double z = difference / wide;
  if (std::abs(z) >= kGate) return -1;
  if (core <= 0 || core >= wide) return z * z;
  const double zc = difference / core;
  return std::min(zc * zc, z * z + kTailPrice);
}

// Student's t with 3 degrees of freedom, as a cost: a pair may differ in
// size by several standard deviations and still be the same anomaly.
constexpr double kSizeFreedom = 3;

double HeavyTerm(double difference, double sigma) {
  const double z = difference / sigma;
  return kSizeFreedom * std::log1p(z * z / kSizeFreedom);
}

// The signed difference current - previous around the circle, -6 to 6 h.
double ClockDifference(double previous, double current) {
  double d = std::fmod(current - previous, 12.0);
  if (d > 6) d -= 12;
  if (d < -6) d += 12;
  return d;
}

}  // namespace

double ClockOffsetAt(const MatchModel& model, double current_m) {
  const auto& knots = model.clock_offsets;
  if (knots.empty()) return model.clock_mean_h;
  if (current_m <= knots.front().first) return knots.front().second;
  if (current_m >= knots.back().first) return knots.back().second;
  auto upper = std::upper_bound(
      knots.begin(), knots.end(), current_m,
      [](double x, const std::pair<double, double>& k) { return x < k.first; });
  const auto& a = *(upper - 1);
  const auto& b = *upper;
  const double t = (current_m - a.first) / (b.first - a.first);
  return a.second + t * (b.second - a.second);
}

namespace {

// The clock difference against the offset expected at the current
// anomaly, h: signed (current - previous - offset) around the circle, or
// the short way's length when no offset is known.
double ClockAgainstOffset(const RunAnomaly& previous, const RunAnomaly& current,
                          const MatchModel& model) {
  const double offset = ClockOffsetAt(model, current.distance_m);
  return offset == 0
             ? ClockGap(previous.clock_h, current.clock_h)
             : ClockDifference(previous.clock_h + offset, current.clock_h);
}

// The place term of a pair (see MixtureTerm), -1 past the gate.
double PlaceTerm(const RunAnomaly& previous, const RunAnomaly& current,
                 const OdometerMap& map, const MatchModel& model) {
  const double uncertainty = map.Uncertainty(previous.distance_m);
  return MixtureTerm(
      current.distance_m - map.ToCurrent(previous.distance_m) -
          model.distance_mean_m,
      model.distance_core_sigma_m > 0
          ? std::hypot(model.distance_core_sigma_m, uncertainty)
          : 0,
      std::hypot(model.distance_sigma_m, uncertainty));
}

// Adds the surface's cost to `cost`; false when the surfaces rule the pair
// out.
bool AddSurfaceTerm(const RunAnomaly& previous, const RunAnomaly& current,
                    const MatchModel& model, double& cost) {
  if (previous.internal == current.internal) return true;
  if (model.surface_veto) return false;
  cost += model.surface_cost;
  return true;
}

// Adds depth, length and width to `cost`, one after another; false when a
// size gate rules the pair out.
bool AddSizeTerms(const RunAnomaly& previous, const RunAnomaly& current,
                  const MatchModel& model, double& cost) {
  const double depth =
      current.depth_mm - previous.depth_mm - model.depth_mean_mm;
  const double length =
      current.length_mm - previous.length_mm - model.length_mean_mm;
  const double width =
      current.width_mm - previous.width_mm - model.width_mean_mm;
  if (model.size_gate) {
    const double terms[] = {Term(depth, model.depth_sigma_mm),
                            Term(length, model.length_sigma_mm),
                            Term(width, model.width_sigma_mm)};
    for (double t : terms) {
      if (t < 0) return false;
      cost += t;
    }
  } else {
    cost += HeavyTerm(depth, model.depth_sigma_mm) +
            model.size_weight * (HeavyTerm(length, model.length_sigma_mm) +
                                 HeavyTerm(width, model.width_sigma_mm));
  }
  return true;
}

}  // namespace

double PairCost(const RunAnomaly& previous, const RunAnomaly& current,
                const OdometerMap& map, const MatchModel& model) {
  const double inf = std::numeric_limits<double>::infinity();
  double cost = 0;
  if (!AddSurfaceTerm(previous, current, model, cost)) return inf;
  const double gated[] = {
      PlaceTerm(previous, current, map, model),
      MixtureTerm(ClockAgainstOffset(previous, current, model),
                  model.clock_core_sigma_h, model.clock_sigma_h),
  };
  for (double t : gated) {
    if (t < 0) return inf;
    cost += t;
  }
  if (!AddSizeTerms(previous, current, model, cost)) return inf;
  return cost < model.unpaired_cost ? cost : inf;
}

double LonePairCost(const RunAnomaly& previous, const RunAnomaly& current,
                    const OdometerMap& map, const MatchModel& model) {
  const double inf = std::numeric_limits<double>::infinity();
  if (std::abs(ClockAgainstOffset(previous, current, model)) > kLoneClock) {
    return inf;
  }
  double cost = 0;
  if (!AddSurfaceTerm(previous, current, model, cost)) return inf;
  const double place = PlaceTerm(previous, current, map, model);
  if (place < 0) return inf;
  cost += place;
  cost += kLoneClockCost;
  if (!AddSizeTerms(previous, current, model, cost)) return inf;
  return cost < model.unpaired_cost ? cost : inf;
}

double ConfidenceFromGap(double gap) { return 1 - std::exp(-gap / 2); }

namespace {

struct Candidate {
  int previous;  // index into the previous list of the matcher
  int current;
  double cost;
};

// Exact assignment costs the cube of a group's size; a long stretch of
// dense corrosion seen through a loose first alignment can link hundreds.
// Such a group is cut where the anomalies lie furthest apart.
constexpr size_t kMaxGroup = 240;

class Matcher {
 public:
  Matcher(const InspectionRun& previous, const InspectionRun& current,
          const OdometerMap& map, const MatchModel& model)
      : previous_(previous), current_(current), map_(map), model_(model) {
    for (int i = 0; i < static_cast<int>(previous.anomalies.size()); ++i) {
      if (!previous.anomalies[i].vendor_cluster) prev_.push_back(i);
    }
    for (int j = 0; j < static_cast<int>(current.anomalies.size()); ++j) {
      if (!current.anomalies[j].vendor_cluster) cur_.push_back(j);
    }
    std::sort(cur_.begin(), cur_.end(), [&](int a, int b) {
      return current.anomalies[a].distance_m < current.anomalies[b].distance_m;
    });
    for (int i : prev_) {
      mapped_.push_back(map.ToCurrent(previous.anomalies[i].distance_m) +
                        model.distance_mean_m);
    }
  }

  MatchResult Solve() {
    near_count_prev_.assign(prev_.size(), 0);
    near_count_cur_.assign(cur_.size(), 0);
    near_of_prev_.assign(prev_.size(), -1);
    FindCandidates();
    local_.assign(prev_.size() + cur_.size(), -1);
    std::vector<std::vector<int>> groups = Groups();
    std::vector<AnomalyMatch> all;
    for (std::vector<int>& group : groups) {
      for (std::vector<int>& piece : Split(std::move(group)))
        Assign(piece, all);
    }
    return Result(all);
  }

 private:
  double Position(int node) const {
    const int np = static_cast<int>(prev_.size());
    return node < np ? mapped_[node]
                     : current_.anomalies[cur_[node - np]].distance_m;
  }

  void FindCandidates() {
    for (int p = 0; p < static_cast<int>(prev_.size()); ++p) {
      const RunAnomaly& a = previous_.anomalies[prev_[p]];
      const double reach = kGate * std::hypot(model_.distance_sigma_m,
                                              map_.Uncertainty(a.distance_m));
      auto first = std::lower_bound(
          cur_.begin(), cur_.end(), mapped_[p] - reach, [&](int j, double x) {
            return current_.anomalies[j].distance_m < x;
          });
      for (auto it = first; it != cur_.end(); ++it) {
        const RunAnomaly& b = current_.anomalies[*it];
        if (b.distance_m > mapped_[p] + reach) break;
        const int c = static_cast<int>(it - cur_.begin());
        NoteNear(p, c, a, b);
        const double cost = PairCost(a, b, map_, model_);
        if (std::isfinite(cost)) candidates_.push_back({p, c, cost});
      }
    }
  }

  // Counts (up to 2) the anomalies of the other run each one has within
  // the place gate and kLoneClock, paired or not, and remembers the last.
  void NoteNear(int p, int c, const RunAnomaly& a, const RunAnomaly& b) {
    if (std::abs(ClockAgainstOffset(a, b, model_)) > kLoneClock) return;
    if (PlaceTerm(a, b, map_, model_) < 0) return;
    if (near_count_prev_[p] < 2) ++near_count_prev_[p];
    if (near_count_cur_[c] < 2) ++near_count_cur_[c];
    near_of_prev_[p] = c;
  }

  // Two anomalies left alone, each the other's only near one: with nothing
  // else to explain either, the alternative to the pair is both alone.
  void AddLonePairs(std::vector<char>& prev_paired,
                    std::vector<char>& cur_paired, MatchResult& result) const {
    for (int p = 0; p < static_cast<int>(prev_.size()); ++p) {
      if (near_count_prev_[p] != 1) continue;
      const int c = near_of_prev_[p];
      const int i = prev_[p], j = cur_[c];
      if (near_count_cur_[c] != 1 || prev_paired[i] || cur_paired[j]) continue;
      const double cost = LonePairCost(previous_.anomalies[i],
                                       current_.anomalies[j], map_, model_);
      if (!std::isfinite(cost)) continue;
      const double confidence = ConfidenceFromGap(model_.unpaired_cost - cost);
      if (confidence < model_.min_confidence) continue;
      result.matches.push_back({i, j, cost, confidence});
      prev_paired[i] = 1;
      cur_paired[j] = 1;
    }
    std::erase_if(result.declined, [&](const AnomalyMatch& m) {
      return prev_paired[m.previous] || cur_paired[m.current];
    });
  }

  // Nodes: previous 0..np-1, current np..np+nc-1; groups are the connected
  // parts of the candidate graph that hold at least one candidate.
  std::vector<std::vector<int>> Groups() {
    const int np = static_cast<int>(prev_.size());
    std::vector<int> parent(prev_.size() + cur_.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
      while (parent[x] != x) x = parent[x] = parent[parent[x]];
      return x;
    };
    for (const Candidate& c : candidates_) {
      parent[find(c.previous)] = find(np + c.current);
    }
    std::vector<int> group_of_root(parent.size(), -1);
    std::vector<char> placed(parent.size(), 0);
    std::vector<std::vector<int>> groups;
    for (const Candidate& c : candidates_) {
      for (int node : {c.previous, np + c.current}) {
        if (placed[node]) continue;
        placed[node] = 1;
        const int root = find(node);
        if (group_of_root[root] < 0) {
          group_of_root[root] = static_cast<int>(groups.size());
          groups.emplace_back();
        }
        groups[group_of_root[root]].push_back(node);
      }
    }
    return groups;
  }

  std::vector<std::vector<int>> Split(std::vector<int> group) const {
    std::vector<std::vector<int>> pieces;
    if (group.size() <= kMaxGroup) {
      pieces.push_back(std::move(group));
      return pieces;
    }
    std::sort(group.begin(), group.end(),
              [&](int a, int b) { return Position(a) < Position(b); });
    const size_t count = (group.size() + kMaxGroup / 2 - 1) / (kMaxGroup / 2);
    size_t begin = 0;
    for (size_t k = 1; k <= count; ++k) {
      size_t end = group.size();
      if (k < count) {
        // Cut at the widest gap in the middle half around the even cut.
        const size_t even = k * group.size() / count;
        const size_t reach = group.size() / count / 4;
        end = even;
        double widest = -1;
        for (size_t q = std::max(begin + 1, even - reach);
             q <= even + reach && q < group.size(); ++q) {
          const double gap = Position(group[q]) - Position(group[q - 1]);
          if (gap > widest) {
            widest = gap;
            end = q;
          }
        }
      }
      pieces.emplace_back(group.begin() + begin, group.begin() + end);
      begin = end;
    }
    return pieces;
  }

  void Assign(const std::vector<int>& nodes, std::vector<AnomalyMatch>& out) {
    const int np = static_cast<int>(prev_.size());
    std::vector<int> rows, cols;
    for (int node : nodes) {
      std::vector<int>& side = node < np ? rows : cols;
      local_[node] = static_cast<int>(side.size());
      side.push_back(node);
    }
    // The candidate list is grouped by previous anomaly; a candidate whose
    // current anomaly went to another piece of a cut group is dropped.
    std::vector<AssignmentEdge> edges;
    for (int row : rows) {
      auto first = std::lower_bound(
          candidates_.begin(), candidates_.end(), row,
          [](const Candidate& c, int p) { return c.previous < p; });
      for (auto it = first; it != candidates_.end() && it->previous == row;
           ++it) {
        const int col = local_[np + it->current];
        if (col >= 0) edges.push_back({local_[row], col, it->cost});
      }
    }
    for (const AssignedPair& pair : AssignWithGaps(
             static_cast<int>(rows.size()), static_cast<int>(cols.size()),
             edges, model_.unpaired_cost)) {
      out.push_back({prev_[rows[pair.row]], cur_[cols[pair.col] - np],
                     pair.cost, ConfidenceFromGap(pair.gap)});
    }
    for (int node : nodes) local_[node] = -1;
  }

  MatchResult Result(const std::vector<AnomalyMatch>& all) const {
    MatchResult result;
    std::vector<char> prev_paired(previous_.anomalies.size(), 0);
    std::vector<char> cur_paired(current_.anomalies.size(), 0);
    for (const AnomalyMatch& m : all) {
      if (m.confidence < model_.min_confidence) {
        result.declined.push_back(m);
        continue;
      }
      result.matches.push_back(m);
      prev_paired[m.previous] = 1;
      cur_paired[m.current] = 1;
    }
    AddLonePairs(prev_paired, cur_paired, result);
    auto by_current = [](const AnomalyMatch& a, const AnomalyMatch& b) {
      return a.current < b.current;
    };
    std::sort(result.matches.begin(), result.matches.end(), by_current);
    std::sort(result.declined.begin(), result.declined.end(), by_current);
    for (int i : prev_) {
      if (!prev_paired[i]) result.not_found_again.push_back(i);
    }
    std::sort(result.not_found_again.begin(), result.not_found_again.end());
    for (int j = 0; j < static_cast<int>(current_.anomalies.size()); ++j) {
      if (!cur_paired[j] && !current_.anomalies[j].vendor_cluster) {
        result.new_anomalies.push_back(j);
      }
    }
    return result;
  }

  const InspectionRun& previous_;
  const InspectionRun& current_;
  const OdometerMap& map_;
  const MatchModel& model_;
  std::vector<int> prev_;       // indices into previous_.anomalies
  std::vector<int> cur_;        // indices into current_.anomalies, by distance
  std::vector<double> mapped_;  // prev_'s distances on the current odometer
  std::vector<Candidate> candidates_;  // grouped by previous, increasing
  std::vector<int> local_;  // a node's index within the piece assigned
  std::vector<uint8_t> near_count_prev_;  // see NoteNear, by prev_ position
  std::vector<uint8_t> near_count_cur_;   // by cur_ position
  std::vector<int> near_of_prev_;         // a cur_ position, -1 for none
};

}  // namespace

MatchResult MatchAnomalies(const InspectionRun& previous,
                           const InspectionRun& current, const OdometerMap& map,
                           const MatchModel& model) {
  return Matcher(previous, current, map, model).Solve();
}

}  // namespace tubalis
