// The integrity plan of a job: its defects grouped into clusters by an
// interaction rule, every cluster assessed as one defect by the three
// methods, the remaining life of each defect and cluster at a corrosion
// rate, and the order of repairs.
#ifndef TUBALIS_PLANNING_JOB_PLAN_H_
#define TUBALIS_PLANNING_JOB_PLAN_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job/job.h"
#include "methods/json_result.h"
#include "methods/methods.h"
#include "methods/tolerance_trail.h"
#include "methods/trail.h"
#include "planning/calendar_date.h"
#include "planning/cluster_shape.h"
#include "planning/field_location.h"
#include "planning/interaction.h"
#include "planning/part_a_plan.h"
#include "planning/remaining_life.h"
#include "planning/repair_plan.h"
#include "planning/tolerance_plan.h"

namespace tubalis {

struct PlanSettings {
  InteractionRule rule = InteractionRule::kDnv;
  double growth_mm_per_year = 0.4;     // the rate of a defect not measured
  std::optional<CalendarDate> date;    // the inspection date
  std::optional<double> user_smts;     // as for the methods (DefectSmts)
  // The rate a defect grows at, by its slot (1-based); empty: every defect
  // at growth_mm_per_year. A measured rate per anomaly comes in here.
  std::function<double(int slot)> rate_of;
  // The sizing tolerance and the probability of exceedance; the spread of
  // a measured rate by slot and the defect's depth sd (RateSpreads), empty:
  // 0 unless tolerance.growth_sd is given.
  ToleranceSettings tolerance;
  std::function<double(int slot, double sd_mm)> rate_sd_of;
  PlanOrder order = PlanOrder::kLife;
  // The method that governs every defect and cluster where it applies.
  AssessmentBasis basis = AssessmentBasis::kLowest;
  // How far a structural region's ends are widened (m) when judging
  // whether it covers a defect (IsRepairedDefect).
  double region_margin_m = kDefaultRegionMargin;
  // Which plan entries the excavation sheets hold (DigSheetOptions), kept
  // here so that the workbook records them with the other settings.
  double dig_min_erf = 1.0;
  double dig_max_years = 5.0;
  // What the outputs must say was assumed (AssumedValues' keys).
  std::vector<std::string> assumed;
  // DNV-RP-F101 Part A, reported beside the three methods.
  PartASettings part_a;
  // Per slot, the tolerance that replaces ToleranceOf's in the PoE, Part A
  // and the trail (a depth measured in the excavation, a tolerance the
  // verification widened); empty: ToleranceOf's for every defect.
  SlotTolerance tolerance_of_slot;
  // Per slot, the date a defect's life counts from where it is not `date`:
  // a measured anomaly's depth is that of its measurement date, so its
  // repair and inspection dates count from then. Empty or nullopt: `date`.
  std::function<std::optional<CalendarDate>(int slot)> life_start_of;
};

// A remaining life with the rate it assumed and, with an inspection date,
// the dates it leads to (absent for an unlimited life or beyond 9999).
struct PlanLife {
  double rate_mm_per_year = 0;
  RemainingLife life;
  std::optional<CalendarDate> repair_date;      // date + years
  std::optional<CalendarDate> inspection_date;  // date + years / 2
};

struct DefectPlan {
  int cluster = -1;  // index into JobPlan::clusters, -1 when alone
  PlanLife life;
  // The basis's own method governs (always with the basis "lowest").
  bool basis_applied = true;
  // Under the basis dnv_rp_f101_a, DNV-RP-F101 Part A applies and governs:
  // the life, the plan's ERF and the dig selection are Part A's.
  bool part_a_governs = false;
  // Under a structural repair (IsRepairedDefect): out of the plan and of
  // every cluster.
  bool repaired = false;
  std::vector<int> regions;  // RegionsOfDefect: indices into Job::Regions
  DefectLocation location;   // from the defect's upstream end
};

struct ClusterPlan {
  std::vector<int> member_slots;  // the members' slots (1-based), in axial order
  // Upstream end of the first member, length first upstream end to last
  // downstream end, the deepest member's depth, the thinnest wall.
  ClusterShape shape;
  // The run of members whose DNV-RP-F101 failure pressure is the lowest:
  // its span and depth are the ones DNV assesses.
  double dnv_span_mm = 0;
  double dnv_depth_mm = 0;
  // b31g and modified_b31g at (shape.length, shape.depth), dnv_rp_f101 at
  // (dnv_span, dnv_depth); all with the thinnest wall, lowest SMYS and SMTS
  // and highest MAOP of the members. Governing as for one defect.
  MethodSet methods;
  // The methods' common input: thinnest wall, lowest SMYS and SMTS, highest
  // MAOP (length and depth as the first member's).
  MethodInput common;
  double maop_mpa = 0;  // the highest of the members', as the methods took
  // The cluster's members all grow at the highest of their rates.
  PlanLife life;
  bool basis_applied = true;  // as DefectPlan::basis_applied
  bool part_a_governs = false;  // as DefectPlan::part_a_governs
};

// One line of the repair plan.
struct RepairItem {
  bool is_cluster = false;
  int index = 0;  // slot of a defect (1-based) or index of a cluster
};

struct JobPlan {
  PlanSettings settings;
  std::vector<MethodSet> sets;        // per defect, element slot - 1
  std::vector<DefectPlan> defects;    // per defect, element slot - 1
  std::vector<ClusterPlan> clusters;  // ordered by their first member
  // Every cluster and every defect that is no cluster's member, by remaining
  // life, then ERF (highest first): RepairOrder; with PlanOrder::kPoe by the
  // years to the target PoE (PoeOrder).
  std::vector<RepairItem> repair_order;
  // At the sizing tolerance (AddTolerance): per defect, element slot - 1,
  // and per cluster.
  std::vector<ToleranceResult> defect_tolerance;
  std::vector<ToleranceResult> cluster_tolerance;
  // The slots of the defects under a structural repair, in slot order:
  // listed after the plan, never in it.
  std::vector<int> repaired;
  // DNV-RP-F101 Part A of every defect and cluster (AssessPlanPartA).
  PlanPartA part_a;
};

// Fills defect_tolerance and cluster_tolerance of `plan` (made by PlanJob
// for `job`) from plan.settings.tolerance: each defect's tolerance (see
// ToleranceOf), sd, depth with tolerance and the methods there, the PoE of
// each method that applies today against its allowable depth, and the years
// to the target PoE at the life's rate; a cluster with its members at their
// depths with tolerance and the deepest member's sd. Throws InputError as
// CheckToleranceSettings and ToleranceOf do.
void AddTolerance(const Job& job, JobPlan& plan);

// Puts plan.repair_order (in life order) into PoeOrder.
void OrderByPoe(JobPlan& plan);

// A defect of the job as the interaction and the cluster shapes take it.
PlanDefect PlanDefectOf(const TDefect& defect);

// The years to the target PoE of a plan line, absent when not within the
// horizon.
std::optional<double> YearsToTargetPoe(const JobPlan& plan,
                                       const RepairItem& item);

// Plans `job` (loaded and assessed) with `sets` from AssessJobMethods(job,
// settings.user_smts). DNV-RP-F101 Part A of every defect and cluster goes
// into JobPlan::part_a; under the basis dnv_rp_f101_a it governs each
// defect and cluster it applies to (part_a_governs: its life, ERF and
// place in the plan, basis_applied true), the lowest of the three methods
// elsewhere (basis_applied false), its years to the target PoE are absent,
// and PlanOrder::kPoe throws InputError. Girth welds of a tally bound the clusters; vendor
// cluster rows stay single (cluster -1).
//   D 508, t 8, two defects on one clock, 50 mm long, 120 mm apart, rule
//     dnv -> one cluster {1, 2}, 220 mm long; at 135 mm apart -> none
// Each set's governing method is the one the basis gives
// (GoverningUnderBasis); a defect under a structural repair takes part in
// no cluster and leaves the repair order for JobPlan::repaired.
// A defect's life uses the methods that apply to it today (with a named
// basis that applies, that method alone) (their Ps at a
// growing depth, their depth limit DepthLimitRatio x wall); where none
// applies because the depth is beyond every limit the life is 0; where no
// method can be computed, or MAOP is not positive, it is not computed.
// A cluster's life grows every member's depth alike and limits the deepest
// member's depth by the thinnest wall.
// Throws InputError for a bad rate or defect (as ComputeRemainingLife and
// FindClusters), ArithmeticError where a Ps cannot be computed below a limit.
JobPlan PlanJob(const Job& job, std::vector<MethodSet> sets,
                const PlanSettings& settings);

// The JSON members of the plan (see json_result.h): at the top
// "interaction", "growth_mm_per_year", "clusters" (each with
// "basis_applied"), "basis", "region_margin_m", "plan" (the repair order:
// {"defects": [numbers], "cluster": index or null, "governing", "erf",
// "remaining_life_years", "repair_by": "YYYY-MM-DD" or null}), "repaired"
// (numbers) and "assumed" (PlanSettings::assumed); on each defect "cluster", "used_growth_mm_per_year",
// "remaining_life_years", "next_inspection_years", "upstream_weld_m",
// "to_upstream_weld_m", "to_downstream_weld_m", "marker_upstream",
// "marker_downstream" ({"position_m", "distance_m", "description"} or
// null), "regions" ([{"kind", "start_m", "end_m", "structural"}]),
// "repaired" and "basis_applied". An unlimited life (a zero rate with Ps above
// MAOP) and a life that cannot be computed are null. `plan` and `job` must
// outlive the hooks.
JsonAdditions PlanJsonAdditions(const Job& job, const JobPlan& plan);

// The JSON members of the sizing tolerance (after PlanJsonAdditions' own):
// at the top "certainty", "target_poe", "growth_sd_mm_per_year" (null when
// not given), inside each method of every defect and cluster
// "at_tolerance": {"failure_pressure_mpa", "safe_pressure_mpa", "erf",
// "applicable", "note"} and "poe" (null for a method that does not apply),
// and on each defect and cluster "tolerance_mm", "tolerance_source",
// "depth_sd_mm", "depth_with_tolerance_mm", "governing_at_tolerance",
// "years_to_target_poe" (null when not within 100 years). `plan` must
// outlive the hooks.
JsonAdditions ToleranceJsonAdditions(const JobPlan& plan);

// The tolerance part of defect `slot`'s (1-based) calculation trail;
// absent when the plan has no such slot.
std::optional<TrailTolerance> TrailToleranceOf(const Job& job,
                                               const JobPlan& plan, int slot);
// One line of the repair plan with what every output shows of it.
struct PlanEntry {
  std::vector<int> defect_slots;  // the defect's slot, or the cluster's members'
  int lead_slot = 0;       // the most upstream of them: where a crew digs
  const MethodSet* methods = nullptr;  // the defect's or the cluster's
  const PlanLife* life = nullptr;
  bool basis_applied = true;
  // DNV-RP-F101 Part A of the defect or cluster, and whether it governs.
  const PartAResult* part_a = nullptr;
  bool part_a_governs = false;
};
// The governing ERF of an entry: Part A's where it governs, else
// GoverningErf of its methods.
std::optional<double> EntryErf(const PlanEntry& entry);
// The governing method's name as the user reads it ("DNV-RP-F101 cz. A"
// where Part A governs, else GoverningTitle) and its JSON key (null
// without one).
std::string EntryGoverningTitle(const PlanEntry& entry);
nlohmann::ordered_json EntryGoverningJson(const PlanEntry& entry);
// The entry of `item`; its pointers point into `plan`.
PlanEntry EntryOf(const Job& job, const JobPlan& plan, const RepairItem& item);

// The cluster of defect `slot` (1-based) for its calculation trail; absent
// when the defect is in none or the job has no such slot.
std::optional<TrailCluster> TrailClusterOf(const Job& job, const JobPlan& plan,
                                           int slot);

// The ERF of the governing method, absent without one.
std::optional<double> GoverningErf(const MethodSet& set);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_JOB_PLAN_H_
