/*
 * Builds a job's repair plan and writes it out as JSON additions. PlanJob takes the assessed
 * method sets and sets each defect's governing method under the chosen basis. It runs DNV-RP-F101
 * Part A on every defect and cluster, groups the defects into clusters and finds a remaining life
 * and dates for each defect and each cluster. It then puts clusters and lone unrepaired defects
 * into one repair order before adding tolerance results. EntryOf and PlanJsonAdditions read the
 * finished plan through pointers and references, so the plan and the job must outlive what they
 * return.
 */
#include "planning/job_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "common/error.h"
#include "methods/defect_input.h"
#include "methods/names.h"
#include "planning/repair_plan.h"

namespace tubalis {

// Copies the defect's fields; repaired stays false here, and PlanJob sets it afterwards from
// IsRepairedDefect.
PlanDefect PlanDefectOf(const TDefect& defect) {
  PlanDefect plan;
  plan.number = defect.Nr;
  plan.position_m = defect.Position;
  plan.clock_h = defect.Clock;
  plan.length_mm = defect.Length;
  plan.width_mm = defect.Width;
  plan.depth_mm = defect.Depth;
  plan.wall_mm = defect.Wall;
  plan.internal = IsInternal(defect);
  plan.vendor_cluster = defect.VendorCluster;
  return plan;
}

namespace {

// An absent Ps becomes an ArithmeticError naming the method key and the depth.
double OrThrow(const std::optional<double>& ps, Method method, double depth) {
  if (!ps) {
    throw ArithmeticError("Nie można obliczyć ciśnienia bezpiecznego (" +
                          std::string(MethodKey(method)) + ") przy głębokości " +
                          std::to_string(depth) + " mm.");
  }
  return *ps;
}

double SafePressureOrThrow(Method method, const MethodInput& input) {
  return OrThrow(SafePressureAt(method, input), method, input.depth);
}

// The life of a depth that no method covers any more: every method's limit
// is behind it (0.8 t is the lowest limit), so the life is over today.
RemainingLife OverToday() {
  // Computed with 0 years and a depth-limit end, so Dated still dates it.
  RemainingLife life;
  life.computed = true;
  life.years = 0.0;
  life.next_inspection_years = 0.0;
  life.end = LifeEnd::kDepthLimit;
  return life;
}

// The life from the methods that apply today; `safe_pressure(method, depth)`
// gives the Ps of the grown defect, `depth` and `wall` the depth that grows
// and the wall its limits are taken of. `hinted`: Ps is the method's own
// formula at the defect's length, so its allowable depth is where Ps
// reaches MAOP and the formula, rounded, stays within a few units in the
// last place of one that falls with depth (LifeMethod::crossing_depth_mm).
RemainingLife LifeOf(
    const MethodSet& set, double depth, double wall, double rate, double maop,
    const std::function<double(Method, double)>& safe_pressure,
    bool hinted, std::optional<Method> only = std::nullopt) {
  // A non-positive, NaN or infinite MAOP gives an empty life, not OverToday.
  if (!(maop > 0) || !std::isfinite(maop)) return {};
  std::vector<LifeMethod> methods;
  for (const Method method : kMethods) {
    if (!set[method].applicable) continue;
    // With `only` set, the life uses that method alone, and only if it is applicable.
    if (only && method != *only) continue;
    // Each entry gets the method's Ps by depth, its depth limit as the ratio times the wall, and
    // the allowable-depth hint only when `hinted`. The lambda refers to safe_pressure, which lives
    // until ComputeRemainingLife returns.
    methods.push_back(
        {[method, &safe_pressure](double d) { return safe_pressure(method, d); },
         DepthLimitRatio(method) * wall,
         hinted ? set[method].allowable_depth : std::nullopt});
  }
  // No method in use: a depth that no method covers is over today, and any other case gets an
  // empty life. This includes `only` naming a method that does not apply.
  if (methods.empty()) {
    if (RepairAtOnceOf(set, depth, wall, maop) == RepairAtOnce::kNoMethod) {
      return OverToday();
    }
    return {};
  }
  return ComputeRemainingLife(depth, rate, maop, methods);
}

PlanLife Dated(double rate, const RemainingLife& life,
               const std::optional<CalendarDate>& date) {
  PlanLife plan{rate, life, std::nullopt, std::nullopt};
  // Dates are added only with a start date and a computed number of years; a life of 0 years still
  // gets them.
  if (date && life.years) {
    plan.repair_date = DateAfterYears(*date, *life.years);
    plan.inspection_date = DateAfterYears(*date, *life.next_inspection_years);
  }
  return plan;
}

// The DNV-RP-F101 failure pressure of the lowest run of `members`; a run the
// formula cannot take counts as the lowest, so that its reason is reported.
LowestRun LowestDnvRun(std::span<const ProfileRun> runs,
                       const MethodInput& input) {
  // Each run replaces the input's length and depth with its span and depth; all other inputs stay
  // those of `input`.
  return LowestFailurePressure(runs, [&input](double span, double depth) {
    MethodInput run = input;
    run.length = span;
    run.depth = depth;
    const std::optional<double> pf =
        FailurePressureAt(Method::kDnvRpF101, run);
    return pf ? *pf : -1.0;
  });
}

// The method a life uses alone: the basis's own where it governs.
std::optional<Method> LifeMethodOf(AssessmentBasis basis, bool applied,
                                   const std::optional<Method>& governing) {
  // Under the lowest basis, or where the basis was not applied, every applicable method counts.
  if (basis == AssessmentBasis::kLowest || !applied) return std::nullopt;
  return governing;
}

MethodSet AssessCluster(const MethodInput& common, const ClusterShape& shape,
                        const ProfileRun& dnv_run) {
  MethodSet set;
  for (const Method method : kMethods) {
    MethodInput input = common;
    // DNV-RP-F101 sees the lowest profile run, while the other methods see the cluster's overall
    // length and depth.
    if (method == Method::kDnvRpF101) {
      input.length = dnv_run.span_mm;
      input.depth = dnv_run.depth_mm;
    } else {
      input.length = shape.length_mm;
      input.depth = shape.depth_mm;
    }
    set.results[MethodIndex(method)] = AssessByMethod(method, input);
  }
  // Governing as for a single defect.
  set.governing = GoverningMethod(set);
  return set;
}

// Ps of `method` for the cluster with every member `delta` mm deeper.
double ClusterSafePressure(Method method, std::span<const PlanDefect> members,
                           const MethodInput& common, const ClusterShape& shape,
                           double delta) {
  MethodInput input = common;
  // The other methods deepen the cluster's overall depth by delta.
  if (method != Method::kDnvRpF101) {
    input.length = shape.length_mm;
    input.depth = shape.depth_mm + delta;
    return SafePressureOrThrow(method, input);
  }
  // DNV-RP-F101 rebuilds the runs from the deepened members and picks the lowest run afresh at
  // each depth.
  std::vector<PlanDefect> grown(members.begin(), members.end());
  for (PlanDefect& member : grown) member.depth_mm += delta;
  const std::vector<ProfileRun> runs = ProfileRuns(grown);
  const LowestRun lowest = LowestDnvRun(runs, input);
  input.length = runs[lowest.run].span_mm;
  input.depth = runs[lowest.run].depth_mm;
  // An internal and an external member that overlap add their depths, so a
  // run can reach the wall before the deepest member reaches its limit: no
  // wall is left there, and the cluster holds no pressure.
  if (input.depth >= input.wall) return 0.0;
  return SafePressureOrThrow(method, input);
}

}  // namespace

std::optional<double> GoverningErf(const MethodSet& set) {
  // Null when no method governs.
  if (!set.governing) return std::nullopt;
  return set[*set.governing].erf;
}

JobPlan PlanJob(const Job& job, std::vector<MethodSet> taken_sets,
                const PlanSettings& settings) {
  // The global growth rate is checked even when rate_of supplies per-slot rates.
  CheckGrowthRate(settings.growth_mm_per_year);
  const bool part_a_basis = settings.basis == AssessmentBasis::kDnvRpF101A;
  if (part_a_basis && settings.order == PlanOrder::kPoe) {
    throw InputError(
        "Kolejność według PoE nie łączy się z podstawą oceny DNV-RP-F101 "
        "cz. A: metoda zawiera tolerancję pomiaru w swoich współczynnikach.");
  }
  JobPlan plan;
  plan.settings = settings;
  // Taken over rather than copied: a large job's sets are hundreds of
  // kilobytes, and every fresh page costs the run.
  plan.sets = std::move(taken_sets);
  std::vector<MethodSet>& sets = plan.sets;
  // A negative DefectCount counts as 0; `taken_sets` must hold at least this many sets, one per
  // slot.
  const int count = std::max(job.DefectCount, 0);
  // The negated comparison also rejects a NaN margin.
  if (!(settings.region_margin_m >= 0) ||
      !std::isfinite(settings.region_margin_m)) {
    throw InputError("Margines obszaru naprawy musi być nieujemny.");
  }
  // A slot's own rate, where rate_of is set, is checked like the global one.
  const auto rate_of = [&settings](int slot) {
    const double rate =
        settings.rate_of ? settings.rate_of(slot) : settings.growth_mm_per_year;
    CheckGrowthRate(rate);
    return rate;
  };

  std::vector<PlanDefect> defects;
  std::vector<MethodInput> inputs;
  defects.reserve(static_cast<std::size_t>(count));
  inputs.reserve(static_cast<std::size_t>(count));
  plan.defects.resize(static_cast<std::size_t>(count));
  // One locator serves every defect of the job.
  const FieldLocator locator(job);
  for (int slot = 1; slot <= count; ++slot) {
    // job.Defects is indexed by slot from 1, while every plan vector is indexed by slot - 1.
    const TDefect& defect = job.Defects[slot];
    DefectPlan& d = plan.defects[static_cast<std::size_t>(slot - 1)];
    d.repaired = IsRepairedDefect(job, defect, settings.region_margin_m);
    // Regions are looked up only when the job has any.
    if (!job.Regions.empty()) d.regions = RegionsOfDefect(job, defect);
    d.location = locator.Locate(defect.Position);
    defects.push_back(PlanDefectOf(defect));
    // A repaired defect takes part in no cluster: a cluster it belonged to
    // is formed again from the others by the rule.
    defects.back().repaired = d.repaired;
    inputs.push_back(MethodInputFor(job, defect, settings.user_smts));
    MethodSet& set = sets[static_cast<std::size_t>(slot - 1)];
    // The set's governing method is replaced by the one under the basis.
    const BasisGoverning governing = GoverningUnderBasis(set, settings.basis);
    set.governing = governing.method;
    d.basis_applied = governing.basis_applied;
  }
  // DNV-RP-F101 Part A of every defect, at its depth sd from the tolerance.
  CheckPartASettings(settings.part_a);
  plan.part_a.settings = settings.part_a;
  // One depth standard deviation per defect, indexed from 0 like the plan.
  plan.part_a.defect_sd_mm =
      DefectDepthSds(job, settings.tolerance, settings.tolerance_of_slot);
  plan.part_a.defects.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    plan.part_a.defects.push_back(AssessPartA(
        inputs[i], plan.part_a.defect_sd_mm[i],
        PartASettingsOfSlot(settings.part_a, settings.tolerance_of_slot,
                            static_cast<int>(i) + 1)));
    // Under the Part A basis, the basis counts as applied exactly where Part A may govern,
    // replacing the value set in the first loop.
    if (part_a_basis) {
      DefectPlan& d = plan.defects[i];
      d.part_a_governs = MayGovern(plan.part_a.defects[i].result);
      d.basis_applied = d.part_a_governs;
    }
  }
  std::vector<double> welds;
  for (const TWeld& weld : job.Welds) welds.push_back(weld.Position);
  // Welds go in as given; FindClusters sorts them.
  const Clustering clustering =
      FindClusters(defects, job.Diameter, settings.rule, welds);

  for (int slot = 1; slot <= count; ++slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const MethodInput& input = inputs[i];
    // The per-slot rate, checked here and stored with the life.
    const double rate = rate_of(slot);
    // Ps of the grown defect, at many depths in the searches.
    const std::array<SafePressureByDepth, 3> grown = {
        SafePressureByDepth(Method::kB31g, input),
        SafePressureByDepth(Method::kModifiedB31g, input),
        SafePressureByDepth(Method::kDnvRpF101, input)};
    // Part A's life where Part A governs; otherwise the methods' life, using the allowable-depth
    // hints.
    const RemainingLife life =
        plan.defects[i].part_a_governs
            ? PartADefectLife(input, plan.part_a.defect_sd_mm[i],
                              PartASettingsOfSlot(settings.part_a,
                                                  settings.tolerance_of_slot,
                                                  slot),
                              plan.part_a.defects[i], rate)
            : LifeOf(
                  sets[i], input.depth, input.wall, rate, input.maop,
                  [&grown](Method method, double depth) {
                    return OrThrow(grown[MethodIndex(method)](depth), method,
                                   depth);
                  },
                  /*hinted=*/true,
                  LifeMethodOf(settings.basis, plan.defects[i].basis_applied,
                               sets[i].governing));
    // -1 when the defect is in no cluster, else the cluster's index.
    plan.defects[i].cluster = clustering.cluster_of[i];
    // The job's date, replaced per slot where life_start_of gives one; clusters are dated from the
    // job's date alone.
    std::optional<CalendarDate> start = settings.date;
    if (settings.life_start_of) {
      if (std::optional<CalendarDate> own = settings.life_start_of(slot)) {
        start = own;
      }
    }
    plan.defects[i].life = Dated(rate, life, start);
  }

  for (const std::vector<std::size_t>& group : clustering.clusters) {
    ClusterPlan cluster;
    std::vector<PlanDefect> members;
    // The cluster's inputs start from its most upstream member and take the weakest values: the
    // thinnest wall, the lowest SMYS and SMTS, the highest MAOP and the fastest member rate.
    MethodInput common = inputs[group.front()];
    double rate = 0;
    for (const std::size_t i : group) {
      cluster.member_slots.push_back(static_cast<int>(i) + 1);
      members.push_back(defects[i]);
      const MethodInput& input = inputs[i];
      common.wall = std::min(common.wall, input.wall);
      common.smys = std::min(common.smys, input.smys);
      if (common.smts && input.smts) {
        common.smts = std::min(*common.smts, *input.smts);
      } else {
        common.smts.reset();  // one member's unknown SMTS leaves it unknown
      }
      common.maop = std::max(common.maop, input.maop);
      // rate starts at 0, so it ends as the largest member rate.
      rate = std::max(rate, plan.defects[i].life.rate_mm_per_year);
    }
    cluster.shape = ShapeOfCluster(members);
    const std::vector<ProfileRun> runs = ProfileRuns(members);
    // The lowest DNV-RP-F101 run fixes the cluster's span and depth for that method.
    const ProfileRun& dnv_run = runs[LowestDnvRun(runs, common).run];
    cluster.dnv_span_mm = dnv_run.span_mm;
    cluster.dnv_depth_mm = dnv_run.depth_mm;
    cluster.methods = AssessCluster(common, cluster.shape, dnv_run);
    cluster.common = common;
    const BasisGoverning governing =
        GoverningUnderBasis(cluster.methods, settings.basis);
    // As for a single defect, the governing method is replaced by the one under the basis.
    cluster.methods.governing = governing.method;
    cluster.basis_applied = governing.basis_applied;
    cluster.maop_mpa = common.maop;
    // Pushed in the same loop as plan.clusters, so part_a.clusters[c] belongs to cluster c; the
    // repair lines and EntryOf rely on this.
    plan.part_a.clusters.push_back(AssessClusterPartA(
        job, cluster, plan, settings.part_a, plan.part_a.defect_sd_mm));
    if (part_a_basis) {
      cluster.part_a_governs =
          MayGovern(plan.part_a.clusters.back().part_a.result);
      cluster.basis_applied = cluster.part_a_governs;
    }
    // Today's depth. The Ps lambda passes depth - today, so no growth asks for the cluster as
    // found.
    const double today = cluster.shape.depth_mm;
    const RemainingLife life =
        cluster.part_a_governs
            ? PartAClusterLife(job, cluster, settings.part_a,
                               plan.part_a.clusters.back().sd_mm, rate)
            : LifeOf(
                  cluster.methods, today, cluster.shape.wall_mm, rate,
                  common.maop,
                  [&](Method method, double depth) {
                    // members, common and cluster are captured by reference and live until LifeOf
                    // returns. No hint is given: the cluster's Ps is not one method formula at one
                    // fixed length.
                    return ClusterSafePressure(method, members, common,
                                               cluster.shape, depth - today);
                  },
                  /*hinted=*/false,
                  LifeMethodOf(settings.basis, cluster.basis_applied,
                               cluster.methods.governing));
    cluster.life = Dated(rate, life, settings.date);
    plan.clusters.push_back(std::move(cluster));
  }

  // lines and repair_order are filled in step, so line k describes repair_order[k]: clusters
  // first, then lone defects by slot.
  std::vector<PlanLine> lines;
  lines.reserve(plan.clusters.size() + static_cast<std::size_t>(count));
  plan.repair_order.reserve(lines.capacity());
  for (std::size_t c = 0; c < plan.clusters.size(); ++c) {
    // For a cluster item, index is the cluster's index from 0.
    plan.repair_order.push_back({true, static_cast<int>(c)});
    lines.push_back({plan.clusters[c].life.life,
                     plan.clusters[c].part_a_governs
                         ? plan.part_a.clusters[c].part_a.result.erf
                         : GoverningErf(plan.clusters[c].methods)});
  }
  for (int slot = 1; slot <= count; ++slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    // Clustered defects are covered by their cluster's line. Repaired defects never join a
    // cluster, so every one of them reaches the next test.
    if (plan.defects[i].cluster >= 0) continue;
    if (plan.defects[i].repaired) {
      plan.repaired.push_back(slot);
      continue;
    }
    // For a lone defect, index is its slot from 1.
    plan.repair_order.push_back({false, slot});
    lines.push_back({plan.defects[i].life.life,
                     plan.defects[i].part_a_governs
                         ? plan.part_a.defects[i].result.erf
                         : GoverningErf(sets[i])});
  }
  // RepairOrder gives line indices in repair order, which are applied to the parallel
  // repair_order.
  const std::vector<std::size_t> order = RepairOrder(lines);
  std::vector<RepairItem> ordered;
  for (const std::size_t k : order) ordered.push_back(plan.repair_order[k]);
  plan.repair_order = std::move(ordered);
  AddTolerance(job, plan);
  // Part A holds the sizing accuracy in its factors: where it governs,
  // there is no probability of exceedance to reach.
  for (std::size_t i = 0; i < plan.defects.size(); ++i) {
    if (plan.defects[i].part_a_governs) {
      plan.defect_tolerance[i].years_to_target_poe.reset();
    }
  }
  for (std::size_t c = 0; c < plan.clusters.size(); ++c) {
    if (plan.clusters[c].part_a_governs) {
      plan.cluster_tolerance[c].years_to_target_poe.reset();
    }
  }
  // PoE ordering runs last, after the Part A years to target PoE are cleared.
  if (settings.order == PlanOrder::kPoe) OrderByPoe(plan);
  return plan;
}

namespace {

nlohmann::ordered_json OptionalNumber(const std::optional<double>& value) {
  // An absent value becomes JSON null.
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

nlohmann::ordered_json MarkerJson(const Job& job,
                                  const std::optional<MarkerDistance>& marker) {
  if (!marker) return nullptr;
  const TMarker& m = job.Markers[static_cast<std::size_t>(marker->marker)];
  nlohmann::ordered_json out;
  out["position_m"] = m.Position;
  out["distance_m"] = marker->distance_m;
  out["description"] = m.Description;
  return out;
}

nlohmann::ordered_json RegionsJson(const Job& job, const std::vector<int>& regions) {
  // Always an array, empty when the defect lies in no region.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const int r : regions) {
    const TRegion& region = job.Regions[static_cast<std::size_t>(r)];
    nlohmann::ordered_json item;
    item["kind"] = std::string(RegionKindKey(region.Kind));
    item["start_m"] = region.Start;
    item["end_m"] = region.End;
    item["structural"] = IsStructuralRegion(region.Kind);
    out.push_back(std::move(item));
  }
  return out;
}

nlohmann::ordered_json GoverningJson(const MethodSet& set) {
  return set.governing
             ? nlohmann::ordered_json(std::string(MethodKey(*set.governing)))
             : nlohmann::ordered_json();
}

}  // namespace

PlanEntry EntryOf(const Job& job, const JobPlan& plan, const RepairItem& item) {
  PlanEntry entry;
  if (item.is_cluster) {
    // The entry points into plan, so it is valid only while the plan lives unchanged.
    const ClusterPlan& cluster = plan.clusters[static_cast<std::size_t>(item.index)];
    entry.defect_slots = cluster.member_slots;
    entry.methods = &cluster.methods;
    entry.life = &cluster.life;
    entry.basis_applied = cluster.basis_applied;
    const std::size_t c = static_cast<std::size_t>(item.index);
    // Part A results are attached only where their index exists.
    if (c < plan.part_a.clusters.size()) {
      entry.part_a = &plan.part_a.clusters[c].part_a;
    }
    entry.part_a_governs = cluster.part_a_governs;
  } else {
    // A lone defect's index is its slot from 1, hence the - 1.
    const std::size_t i = static_cast<std::size_t>(item.index - 1);
    entry.defect_slots = {item.index};
    entry.methods = &plan.sets[i];
    entry.life = &plan.defects[i].life;
    entry.basis_applied = plan.defects[i].basis_applied;
    if (i < plan.part_a.defects.size()) entry.part_a = &plan.part_a.defects[i];
    entry.part_a_governs = plan.defects[i].part_a_governs;
  }
  // The most upstream member locates a cluster in the field.
  entry.lead_slot = entry.defect_slots.front();
  // Strict <: among members at one distance, the first listed stays the lead.
  for (const int slot : entry.defect_slots) {
    if (job.Defects[slot].Position < job.Defects[entry.lead_slot].Position)
      entry.lead_slot = slot;
  }
  return entry;
}

std::optional<double> EntryErf(const PlanEntry& entry) {
  // Part A's ERF where Part A governs and was assessed; otherwise the governing method's ERF, or
  // null when no method governs.
  if (entry.part_a_governs && entry.part_a) return entry.part_a->result.erf;
  return GoverningErf(*entry.methods);
}

std::string EntryGoverningTitle(const PlanEntry& entry) {
  if (entry.part_a_governs) return std::string(kPartAName);
  // The flag is true only for a life computed at exactly 0 years; an absent life gives false.
  return std::string(GoverningTitle(*entry.methods,
                                    entry.life->life.years == 0.0));
}

nlohmann::ordered_json EntryGoverningJson(const PlanEntry& entry) {
  if (entry.part_a_governs) return std::string(kPartAKey);
  return GoverningJson(*entry.methods);
}

std::optional<TrailCluster> TrailClusterOf(const Job& job, const JobPlan& plan,
                                           int slot) {
  // Null for a slot outside 1..defects or a defect in no cluster; the trail number is the cluster
  // index plus 1.
  if (slot < 1 || slot > static_cast<int>(plan.defects.size())) {
    return std::nullopt;
  }
  const int c = plan.defects[static_cast<std::size_t>(slot - 1)].cluster;
  if (c < 0) return std::nullopt;
  const ClusterPlan& cluster = plan.clusters[static_cast<std::size_t>(c)];
  TrailCluster trail;
  trail.number = c + 1;
  for (const int member : cluster.member_slots) {
    // Members are named by their Nr, not by their slot.
    trail.members.push_back(job.Defects[member].Nr);
  }
  trail.length_mm = cluster.shape.length_mm;
  trail.depth_mm = cluster.shape.depth_mm;
  trail.wall_mm = cluster.shape.wall_mm;
  trail.dnv_span_mm = cluster.dnv_span_mm;
  trail.dnv_depth_mm = cluster.dnv_depth_mm;
  trail.maop_mpa = cluster.maop_mpa;
  trail.methods = cluster.methods;
  trail.basis_applied = cluster.basis_applied;
  return trail;
}

JsonAdditions PlanJsonAdditions(const Job& job, const JobPlan& plan) {
  JsonAdditions additions;
  // The lambdas keep job and plan by reference, so both must outlive the additions.
  additions.job = [&job, &plan](nlohmann::ordered_json& top) {
    top["interaction"] = std::string(InteractionRuleName(plan.settings.rule));
    top["growth_mm_per_year"] = plan.settings.growth_mm_per_year;
    // One element per cluster and per line of the plan: written as the
    // file is, below.
    top["clusters"] = nlohmann::ordered_json::array();
    top["basis"] = std::string(AssessmentBasisKey(plan.settings.basis));
    top["region_margin_m"] = plan.settings.region_margin_m;
    top["plan"] = nlohmann::ordered_json::array();
    nlohmann::ordered_json repaired = nlohmann::ordered_json::array();
    // Repaired lone defects are listed by their Nr.
    for (const int slot : plan.repaired) repaired.push_back(job.Defects[slot].Nr);
    top["repaired"] = std::move(repaired);
    nlohmann::ordered_json assumed = nlohmann::ordered_json::array();
    for (const std::string& key : plan.settings.assumed) assumed.push_back(key);
    top["assumed"] = std::move(assumed);
  };
  // Each array entry is a count and a function that fills the element at an index.
  additions.arrays["clusters"] = {
      plan.clusters.size(),
      [&job, &plan](std::size_t index, nlohmann::ordered_json& c) {
        const ClusterPlan& cluster = plan.clusters[index];
        nlohmann::ordered_json members = nlohmann::ordered_json::array();
        for (const int slot : cluster.member_slots) members.push_back(job.Defects[slot].Nr);
        c["members"] = std::move(members);
        c["position_m"] = cluster.shape.position_m;
        c["length_mm"] = cluster.shape.length_mm;
        c["depth_mm"] = cluster.shape.depth_mm;
        c["wall_mm"] = cluster.shape.wall_mm;
        c["dnv_span_mm"] = cluster.dnv_span_mm;
        c["dnv_depth_mm"] = cluster.dnv_depth_mm;
        nlohmann::ordered_json methods;
        for (const Method method : kMethods) {
          methods[std::string(MethodKey(method))] =
              MethodResultJson(cluster.methods[method]);
        }
        c["methods"] = std::move(methods);
        // Null when no method governs the cluster.
        c["governing"] = cluster.methods.governing
                             ? nlohmann::ordered_json(std::string(
                                   MethodKey(*cluster.methods.governing)))
                             : nlohmann::ordered_json();
        // The rate used is the largest of the members' rates.
        c["used_growth_mm_per_year"] = cluster.life.rate_mm_per_year;
        c["remaining_life_years"] = OptionalNumber(cluster.life.life.years);
        c["next_inspection_years"] =
            OptionalNumber(cluster.life.life.next_inspection_years);
        c["basis_applied"] = cluster.basis_applied;
      }};
  additions.arrays["plan"] = {
      plan.repair_order.size(),
      [&job, &plan](std::size_t index, nlohmann::ordered_json& line) {
        const RepairItem& item = plan.repair_order[index];
        // Each line is rebuilt through EntryOf, so it shows Part A where Part A governs.
        const PlanEntry entry = EntryOf(job, plan, item);
        nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
        for (const int slot : entry.defect_slots) numbers.push_back(job.Defects[slot].Nr);
        line["defects"] = std::move(numbers);
        // The cluster is given by its index from 0; lone defects get null.
        line["cluster"] = item.is_cluster ? nlohmann::ordered_json(item.index)
                                          : nlohmann::ordered_json();
        line["governing"] = EntryGoverningJson(entry);
        line["erf"] = OptionalNumber(EntryErf(entry));
        line["remaining_life_years"] = OptionalNumber(entry.life->life.years);
        // The repair date, or null without a dated life.
        line["repair_by"] = entry.life->repair_date
                                ? nlohmann::ordered_json(entry.life->repair_date->ToString())
                                : nlohmann::ordered_json();
        line["years_to_target_poe"] = OptionalNumber(YearsToTargetPoe(plan, item));
      }};
  additions.defect = [&job, &plan](int slot, nlohmann::ordered_json& defect) {
    const DefectPlan& d = plan.defects[static_cast<std::size_t>(slot - 1)];
    // The same 0-based cluster index as in the plan's lines, or null outside any cluster.
    defect["cluster"] =
        d.cluster >= 0 ? nlohmann::ordered_json(d.cluster) : nlohmann::ordered_json();
    defect["used_growth_mm_per_year"] = d.life.rate_mm_per_year;
    defect["remaining_life_years"] = OptionalNumber(d.life.life.years);
    defect["next_inspection_years"] =
        OptionalNumber(d.life.life.next_inspection_years);
    // Weld and marker distances are null where the locator found none.
    defect["upstream_weld_m"] = OptionalNumber(d.location.upstream_weld_m);
    defect["to_upstream_weld_m"] = OptionalNumber(d.location.to_upstream_weld_m);
    defect["to_downstream_weld_m"] =
        OptionalNumber(d.location.to_downstream_weld_m);
    defect["marker_upstream"] = MarkerJson(job, d.location.marker_upstream);
    defect["marker_downstream"] = MarkerJson(job, d.location.marker_downstream);
    defect["regions"] = RegionsJson(job, d.regions);
    defect["repaired"] = d.repaired;
    defect["basis_applied"] = d.basis_applied;
  };
  return additions;
}

}  // namespace tubalis
