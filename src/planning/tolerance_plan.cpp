/*
 * Works out each defect's and each cluster's depth tolerance and its standard deviation. It
 * reassesses every item at its depth with tolerance and derives the probability of exceedance
 * (PoE) per method and the years until it reaches the target, then reorders the repair plan by
 * those years and exposes the results to JSON and to the trail. AddTolerance must run after the
 * plan's defects, method sets and clusters are filled, and it fills defect_tolerance before
 * cluster_tolerance because each cluster reads its members' results. The readers further down
 * index defects by slot - 1 and clusters from 0.
 */
#include "planning/tolerance_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "common/error.h"
#include "common/number_forms.h"
#include "compare/job_comparison.h"
#include "methods/defect_input.h"
#include "methods/exceedance.h"
#include "planning/job_plan.h"

namespace tubalis {
namespace {

std::string Typed(double value) { return FormatGeneral(value); }

// The DNV-RP-F101 run of the lowest failure pressure; a run the formula
// cannot take counts as the lowest, so that its reason is reported (as the
// plan assesses a cluster at its reported depths).
ProfileRun LowestDnvRunOf(std::span<const ProfileRun> runs,
                          const MethodInput& common) {
  // A run the formula rejects gets failure pressure -1, below any real pressure, so it is picked
  // as the lowest and its note is what the cluster reports.
  const LowestRun lowest =
      LowestFailurePressure(runs, [&common](double span, double depth) {
        MethodInput run = common;
        run.length = span;
        run.depth = depth;
        const std::optional<double> pf =
            FailurePressureAt(Method::kDnvRpF101, run);
        return pf ? *pf : -1.0;
      });
  return runs[lowest.run];
}

// The cluster's members at their depths with tolerance, assessed as the
// plan assesses a cluster: both B31G methods at the deepest member over the
// whole length, DNV-RP-F101 at the run of the lowest failure pressure.
MethodSet ClusterAtTolerance(std::span<const PlanDefect> members,
                             const MethodInput& common, double* deepest) {
  const ClusterShape shape = ShapeOfCluster(members);
  const std::vector<ProfileRun> runs = ProfileRuns(members);
  const ProfileRun dnv = LowestDnvRunOf(runs, common);
  MethodSet set;
  for (const Method method : kMethods) {
    MethodInput input = common;
    // DNV-RP-F101 takes the span and depth of its lowest run; both B31G methods take the whole
    // cluster length and the deepest member's depth.
    input.length = method == Method::kDnvRpF101 ? dnv.span_mm : shape.length_mm;
    input.depth = method == Method::kDnvRpF101 ? dnv.depth_mm : shape.depth_mm;
    set.results[MethodIndex(method)] = AssessWithoutAllowables(method, input);
  }
  // AddTolerance overwrites this governing method with the one chosen under the plan's assessment
  // basis.
  set.governing = GoverningMethod(set);
  *deepest = shape.depth_mm;
  return set;
}

}  // namespace

// Only one of percent and mm may be set; with neither, ToleranceOf uses the tally or the default.
void CheckToleranceSettings(const ToleranceSettings& s) {
  if (s.percent && s.mm) {
    throw InputError(
        "Podaj tolerancję w procentach grubości ścianki albo w mm, nie obie.");
  }
  // The check is negated so that NaN fails it as well. A percent of 100 is rejected, which keeps a
  // percent tolerance below the wall thickness.
  if (s.percent && !(*s.percent >= 0 && *s.percent < 100)) {
    throw InputError("Tolerancja głębokości " + Typed(*s.percent) +
                     " % grubości ścianki nie leży w przedziale [0, 100).");
  }
  // NaN and infinity fail this check, not only negative values.
  if (s.mm && !(*s.mm >= 0 && std::isfinite(*s.mm))) {
    throw InputError("Tolerancja głębokości " + Typed(*s.mm) +
                     " mm jest ujemna.");
  }
  // Both ends are open, so certainty 0 and 100 are rejected, as is NaN.
  if (!(s.certainty > 0 && s.certainty < 100)) {
    throw InputError("Pewność tolerancji " + Typed(s.certainty) +
                     " % nie leży w przedziale (0, 100).");
  }
  if (!(s.target_poe > 0 && s.target_poe < 1)) {
    throw InputError("Docelowe prawdopodobieństwo przekroczenia " +
                     Typed(s.target_poe) + " nie leży w przedziale (0, 1).");
  }
  if (s.growth_sd && !(*s.growth_sd >= 0 && std::isfinite(*s.growth_sd))) {
    throw InputError("Rozrzut tempa wzrostu " + Typed(*s.growth_sd) +
                     " mm/rok jest ujemny.");
  }
}

// These keys go into the JSON output. The empty string is returned only for a value outside the
// enumerators.
std::string_view ToleranceSourceKey(ToleranceSource source) {
  switch (source) {
    case ToleranceSource::kTally:
      return "tally";
    case ToleranceSource::kOption:
      return "option";
    case ToleranceSource::kDefault:
      return "default";
    case ToleranceSource::kField:
      return "field";
    case ToleranceSource::kFieldVerification:
      return "field_verification";
  }
  return "";
}

// These are the Polish display names matching the keys above.
std::string_view ToleranceSourceName(ToleranceSource source) {
  switch (source) {
    case ToleranceSource::kTally:
      return "raport";
    case ToleranceSource::kOption:
      return "podana";
    case ToleranceSource::kDefault:
      return "domyślna";
    case ToleranceSource::kField:
      return "pomiar w wykopie";
    case ToleranceSource::kFieldVerification:
      return "po weryfikacji w terenie";
  }
  return "";
}

// The sources are tried in this order: an mm option, a percent option, the tally's own tolerance,
// then kDefaultTolerancePercent of the wall.
DefectTolerance ToleranceOf(const TDefect& defect,
                            const ToleranceSettings& settings) {
  DefectTolerance result;
  if (settings.mm) {
    // The mm tolerance must be strictly below this defect's wall. The negated form also fails when
    // the wall is NaN.
    if (!(*settings.mm < defect.Wall)) {
      throw InputError("Tolerancja głębokości " + Typed(*settings.mm) +
                       " mm nie jest mniejsza niż grubość ścianki wady nr " +
                       std::to_string(defect.Nr) + " (" +
                       Typed(defect.Wall) + " mm).");
    }
    result.tolerance_mm = *settings.mm;
    result.source = ToleranceSource::kOption;
  } else if (settings.percent) {
    // For example, 10 % of an 8 mm wall gives 0.8 mm, and the depth with tolerance is then depth +
    // 0.8.
    result.tolerance_mm = *settings.percent / 100.0 * defect.Wall;
    result.source = ToleranceSource::kOption;
  } else if (defect.TallyTolerance) {
    result.tolerance_mm = *defect.TallyTolerance;
    result.source = ToleranceSource::kTally;
    // The tally may state the depth with tolerance itself, and that value is kept as given. The
    // early return stops it from being replaced by depth + tolerance below.
    result.depth_with_tolerance_mm =
        defect.TallyDepthWithTolerance.value_or(defect.Depth +
                                                result.tolerance_mm);
    return result;
  } else {
    result.tolerance_mm = kDefaultTolerancePercent / 100.0 * defect.Wall;
    result.source = ToleranceSource::kDefault;
  }
  result.depth_with_tolerance_mm = defect.Depth + result.tolerance_mm;
  return result;
}

// A non-empty override is asked first; when it returns nullopt for this slot, the settings and the
// defect decide as in ToleranceOf.
DefectTolerance ToleranceOfSlot(const Job& job, int slot,
                                const ToleranceSettings& settings,
                                const SlotTolerance& override) {
  if (override) {
    if (std::optional<DefectTolerance> own = override(slot)) return *own;
  }
  return ToleranceOf(job.Defects[slot], settings);
}

// Returns the PoE of each applicable method that has an allowable depth, and the fewest years over
// those methods (or over the basis's method alone) until the PoE reaches the target.
PoeFigures PoeOf(const MethodSet& set,
                 const std::function<double(Method)>& depth_mm, double sd_mm,
                 double rate, double rate_sd, double target,
                 AssessmentBasis basis) {
  PoeFigures figures;
  // A named basis that applies decides the years alone, as it decides the
  // remaining life; where it has no allowable depth, the methods that apply.
  std::optional<Method> alone;
  // Under kLowest every applicable method competes for the years. A named basis restricts them
  // only when it applied and its method is applicable and has an allowable depth.
  if (basis != AssessmentBasis::kLowest) {
    const BasisGoverning governing = GoverningUnderBasis(set, basis);
    if (governing.basis_applied && governing.method &&
        set[*governing.method].applicable &&
        set[*governing.method].allowable_depth) {
      alone = governing.method;
    }
  }
  bool any = false;
  for (const Method method : kMethods) {
    const MethodResult& result = set[method];
    if (!result.applicable || !result.allowable_depth) continue;
    const double depth = depth_mm(method);
    const double allowable = *result.allowable_depth;
    // PoE is still recorded for every method with an allowable depth, even when only the basis's
    // method decides the years.
    figures.poe[MethodIndex(method)] =
        ProbabilityOfExceedance(depth, sd_mm, allowable);
    if (alone && method != *alone) continue;
    const std::optional<double> years = YearsToProbability(
        depth, sd_mm, allowable, rate, rate_sd, target, kPoeHorizonYears);
    // The first method's years are taken even when nullopt; a later value replaces a nullopt or a
    // larger value. For example, nullopt, 12 and 7 give 7.
    if (years && (!any || !figures.years || *years < *figures.years)) {
      figures.years = years;
    } else if (!any) {
      figures.years = years;
    }
    any = true;
  }
  // With no method having an allowable depth the years are 0, the same as in the remaining life's
  // "done today".
  if (!any) figures.years = 0.0;  // no method applies: act now
  return figures;
}

// The returned function holds `comparison` by reference, so the comparison must outlive every
// call.
std::function<double(int slot, double sd_mm)> RateSpreads(
    const JobComparison& comparison, double min_growth,
    double default_growth) {
  return [&comparison, min_growth, default_growth](int slot, double sd_mm) {
    const UsedGrowth used =
        UsedGrowthOf(comparison, slot, min_growth, default_growth);
    // A default rate was not measured, so it gets no spread.
    if (used.rule == GrowthRule::kDefault) return 0.0;
    // A rate fitted through three or more runs: the slope's standard error;
    // through two: both runs' depth errors over the years between them.
    if (const DefectGrowth* fitted = comparison.FittedGrowthOf(slot)) {
      if (fitted->fit == GrowthFit::kLeastSquares) {
        return fitted->sd_mm_per_year;
      }
      // For a two-run fit, the interval is the first point's years_before. An empty points list or
      // a non-positive interval gives spread 0.
      const double years =
          fitted->points.empty() ? 0.0 : fitted->points.front().years_before;
      // hypot(sd, sd) is sd·√2, since both runs have the same depth error. For example, sd 0.5 mm
      // over 5 years gives about 0.141 mm/year.
      return years > 0 ? std::hypot(sd_mm, sd_mm) / years : 0.0;
    }
    // The negated test also returns 0 when the comparison's years are NaN.
    if (!(comparison.years > 0)) return 0.0;
    return std::hypot(sd_mm, sd_mm) / comparison.years;
  };
}

void AddTolerance(const Job& job, JobPlan& plan) {
  const PlanSettings& settings = plan.settings;
  const ToleranceSettings& tolerance = settings.tolerance;
  CheckToleranceSettings(tolerance);
  // Slots are 1-based: job.Defects is indexed by slot, and the plan's vectors by slot - 1.
  const int count = static_cast<int>(plan.defects.size());
  plan.defect_tolerance.assign(static_cast<std::size_t>(count), {});
  // One z for the whole plan: sd = tolerance / z, as DepthSd gives it.
  const double z = CertaintyZ(tolerance.certainty);
  std::vector<double> depth_with(static_cast<std::size_t>(count));
  for (int slot = 1; slot <= count; ++slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const TDefect& defect = job.Defects[slot];
    const DefectTolerance own =
        ToleranceOfSlot(job, slot, tolerance, settings.tolerance_of_slot);
    ToleranceResult& r = plan.defect_tolerance[i];
    r.tolerance_mm = own.tolerance_mm;
    r.source = own.source;
    r.sd_mm = own.tolerance_mm / z;
    r.depth_with_tolerance_mm = own.depth_with_tolerance_mm;
    depth_with[i] = own.depth_with_tolerance_mm;
    // An explicit growth spread overrides the per-slot spread function. With neither, the rate
    // spread stays at its default.
    if (tolerance.growth_sd) {
      r.rate_sd_mm_per_year = *tolerance.growth_sd;
    } else if (settings.rate_sd_of) {
      r.rate_sd_mm_per_year = settings.rate_sd_of(slot, r.sd_mm);
    }
    MethodInput input = MethodInputFor(job, defect, settings.user_smts);
    // The reassessment is run at the depth with tolerance, without allowables, and governing is
    // then chosen under the plan's basis.
    input.depth = own.depth_with_tolerance_mm;
    r.at_tolerance = AssessAllWithoutAllowables(input);
    r.at_tolerance.governing =
        GoverningUnderBasis(r.at_tolerance, settings.basis).method;
    const double depth = defect.Depth;
    // PoE starts from the reported depth, not the depth with tolerance; the tolerance enters only
    // as the spread sd_mm, along with the defect's growth rate from the plan.
    const PoeFigures figures =
        PoeOf(plan.sets[i], [depth](Method) { return depth; }, r.sd_mm,
              plan.defects[i].life.rate_mm_per_year, r.rate_sd_mm_per_year,
              tolerance.target_poe, settings.basis);
    r.poe = figures.poe;
    r.years_to_target_poe = figures.years;
  }

  plan.cluster_tolerance.assign(plan.clusters.size(), {});
  for (std::size_t c = 0; c < plan.clusters.size(); ++c) {
    const ClusterPlan& cluster = plan.clusters[c];
    ToleranceResult& r = plan.cluster_tolerance[c];
    std::vector<PlanDefect> members;
    const ToleranceResult* deepest = nullptr;
    double deepest_depth = 0;
    for (const int slot : cluster.member_slots) {
      const TDefect& defect = job.Defects[slot];
      const ToleranceResult& own =
          plan.defect_tolerance[static_cast<std::size_t>(slot - 1)];
      // The deepest member is chosen by reported depth, and the strict > keeps the first one
      // listed on ties. Its tolerance, source and sd stand for the cluster.
      if (deepest == nullptr || defect.Depth > deepest_depth) {
        deepest = &own;
        deepest_depth = defect.Depth;
      }
      // The cluster takes the largest rate spread among its members.
      r.rate_sd_mm_per_year =
          std::max(r.rate_sd_mm_per_year, own.rate_sd_mm_per_year);
      PlanDefect member = PlanDefectOf(defect);
      member.depth_mm = own.depth_with_tolerance_mm;
      members.push_back(member);
    }
    // This requires at least one member slot, since deepest stays null otherwise.
    r.tolerance_mm = deepest->tolerance_mm;
    r.source = deepest->source;
    r.sd_mm = deepest->sd_mm;
    // The cluster's depth with tolerance is written through the out parameter as the deepest
    // member's depth with tolerance.
    r.at_tolerance =
        ClusterAtTolerance(members, cluster.common, &r.depth_with_tolerance_mm);
    r.at_tolerance.governing =
        GoverningUnderBasis(r.at_tolerance, settings.basis).method;
    const PoeFigures figures = PoeOf(
        cluster.methods,
        [&cluster](Method method) {
          // PoE uses the cluster's reported depths: the DNV run depth for DNV-RP-F101 and the
          // shape depth for the B31G methods.
          return method == Method::kDnvRpF101 ? cluster.dnv_depth_mm
                                              : cluster.shape.depth_mm;
        },
        r.sd_mm, cluster.life.rate_mm_per_year, r.rate_sd_mm_per_year,
        tolerance.target_poe, settings.basis);
    r.poe = figures.poe;
    r.years_to_target_poe = figures.years;
  }
}

std::optional<double> YearsToTargetPoe(const JobPlan& plan,
                                       const RepairItem& item) {
  const std::vector<ToleranceResult>& results =
      item.is_cluster ? plan.cluster_tolerance : plan.defect_tolerance;
  // Cluster items carry 0-based indices and defect items carry 1-based slots. An index outside the
  // results, for example before AddTolerance has run, gives nullopt.
  const std::size_t i = static_cast<std::size_t>(
      item.is_cluster ? item.index : item.index - 1);
  if (i >= results.size()) return std::nullopt;
  return results[i].years_to_target_poe;
}

void OrderByPoe(JobPlan& plan) {
  std::vector<std::optional<double>> years;
  std::vector<std::optional<double>> erf;
  std::vector<std::size_t> life_order;
  for (const RepairItem& item : plan.repair_order) {
    // Each item's position in the current repair order is passed, so that PoeOrder can consult the
    // existing order. The positions it returns index repair_order.
    life_order.push_back(years.size());
    years.push_back(YearsToTargetPoe(plan, item));
    erf.push_back(GoverningErf(
        item.is_cluster
            ? plan.clusters[static_cast<std::size_t>(item.index)].methods
            : plan.sets[static_cast<std::size_t>(item.index - 1)]));
  }
  std::vector<RepairItem> ordered;
  ordered.reserve(plan.repair_order.size());
  for (const std::size_t k : PoeOrder(years, erf, life_order)) {
    ordered.push_back(plan.repair_order[k]);
  }
  plan.repair_order = std::move(ordered);
}

namespace {

using Json = nlohmann::ordered_json;

// An absent value is written as JSON null.
Json OrNull(const std::optional<double>& value) {
  return value ? Json(*value) : Json();
}

void FillAtTolerance(const MethodResult& result, Json& out) {
  out["failure_pressure_mpa"] = OrNull(result.failure_pressure);
  out["safe_pressure_mpa"] = OrNull(result.safe_pressure);
  out["erf"] = OrNull(result.erf);
  out["applicable"] = result.applicable;
  out["note"] = result.note;
}

// The members of one defect or cluster object holding "methods".
void FillTolerance(const ToleranceResult& r, Json& object) {
  // operator[] creates "methods" and each method's entry when missing, and otherwise adds to the
  // members already written.
  Json& methods = object["methods"];
  for (const Method method : kMethods) {
    Json& m = methods[std::string(MethodKey(method))];
    FillAtTolerance(r.at_tolerance[method], m["at_tolerance"]);
    // PoE is null for methods that had no allowable depth.
    m["poe"] = OrNull(r.poe[MethodIndex(method)]);
  }
  object["tolerance_mm"] = r.tolerance_mm;
  object["tolerance_source"] = std::string(ToleranceSourceKey(r.source));
  object["depth_sd_mm"] = r.sd_mm;
  object["depth_with_tolerance_mm"] = r.depth_with_tolerance_mm;
  object["governing_at_tolerance"] =
      r.at_tolerance.governing
          ? Json(std::string(MethodKey(*r.at_tolerance.governing)))
          : Json();
  object["years_to_target_poe"] = OrNull(r.years_to_target_poe);
}

}  // namespace

// Each callback holds `plan` by reference, so the plan must outlive the returned additions.
JsonAdditions ToleranceJsonAdditions(const JobPlan& plan) {
  JsonAdditions additions;
  additions.job = [&plan](Json& top) {
    const ToleranceSettings& t = plan.settings.tolerance;
    top["certainty"] = t.certainty;
    top["target_poe"] = t.target_poe;
    top["growth_sd_mm_per_year"] = OrNull(t.growth_sd);
  };
  // Into the plan's clusters, each as it is written.
  additions.arrays["clusters"] = {
      plan.cluster_tolerance.size(), [&plan](std::size_t c, Json& cluster) {
        // Clusters past the end of cluster_tolerance are left untouched.
        if (c < plan.cluster_tolerance.size()) {
          FillTolerance(plan.cluster_tolerance[c], cluster);
        }
      }};
  additions.defect = [&plan](int slot, Json& defect) {
    FillTolerance(plan.defect_tolerance[static_cast<std::size_t>(slot - 1)],
                  defect);
  };
  return additions;
}

std::optional<TrailTolerance> TrailToleranceOf(const Job& job,
                                               const JobPlan& plan, int slot) {
  // A slot outside 1..count, or one asked for before AddTolerance has run, gives nullopt.
  if (slot < 1 || slot > static_cast<int>(plan.defect_tolerance.size())) {
    return std::nullopt;
  }
  const std::size_t i = static_cast<std::size_t>(slot - 1);
  const ToleranceResult& r = plan.defect_tolerance[i];
  const ToleranceSettings& settings = plan.settings.tolerance;
  const TDefect& defect = job.Defects[slot];
  TrailTolerance t;
  t.tolerance_mm = r.tolerance_mm;
  switch (r.source) {
    case ToleranceSource::kTally:
      t.source = "z raportu";
      break;
    case ToleranceSource::kOption:
      // The wording follows the current settings: mm when an mm tolerance is set, otherwise
      // percent of the wall.
      t.source = settings.mm ? "podana w mm" : "podana w % grubości ścianki";
      break;
    case ToleranceSource::kDefault:
      t.source = "domyślna: " + FormatGeneral(kDefaultTolerancePercent) +
                 " % grubości ścianki";
      break;
    case ToleranceSource::kField:
      t.source = "pomiar w wykopie";
      break;
    case ToleranceSource::kFieldVerification:
      t.source = "po weryfikacji w terenie";
      break;
  }
  t.certainty_percent = settings.certainty;
  t.z = CertaintyZ(settings.certainty);
  t.sd_mm = r.sd_mm;
  t.depth_mm = defect.Depth;
  t.depth_with_tolerance_mm = r.depth_with_tolerance_mm;
  // This is true only when the tally itself stated the depth with tolerance, not when it was
  // summed here.
  t.depth_with_tolerance_from_tally =
      r.source == ToleranceSource::kTally &&
      defect.TallyDepthWithTolerance.has_value();
  t.at_tolerance = r.at_tolerance;
  for (const Method method : kMethods) {
    const int m = MethodIndex(method);
    // Allowable depths are copied only for methods that have a PoE, so the two fields line up.
    if (r.poe[m]) t.allowable_mm[m] = plan.sets[i][method].allowable_depth;
  }
  t.poe = r.poe;
  t.rate_mm_per_year = plan.defects[i].life.rate_mm_per_year;
  t.rate_sd_mm_per_year = r.rate_sd_mm_per_year;
  t.target_poe = settings.target_poe;
  t.years_to_target_poe = r.years_to_target_poe;
  t.horizon_years = kPoeHorizonYears;
  return t;
}

}  // namespace tubalis
