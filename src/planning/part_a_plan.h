// DNV-RP-F101 Part A in the integrity plan: every defect and cluster
// assessed by Part A with its own depth sd, reported beside the three
// methods. Under the basis "lowest" Part A takes no part in the governing
// method, the life, the PoE or the dig selection; a defect or cluster the
// plan passes while its Part A ERF has reached 1 is flagged.
#ifndef TUBALIS_PLANNING_PART_A_PLAN_H_
#define TUBALIS_PLANNING_PART_A_PLAN_H_

#include <optional>
#include <string>
#include <vector>

#include "job/job.h"
#include "methods/dnv_part_a.h"
#include "methods/json_result.h"
#include "methods/methods.h"
#include "planning/remaining_life.h"
#include "planning/tolerance_plan.h"

namespace tubalis {

struct ClusterPlan;
struct JobPlan;
struct PlanEntry;
struct RepairItem;

// Part A of one cluster: the run of members (of the axial depth profile)
// whose capacity is the lowest, with the deepest member's sd; as Part B
// assesses a cluster.
struct ClusterPartA {
  PartAResult part_a;
  double span_mm = 0;
  double depth_mm = 0;
  double sd_mm = 0;
};

// Part A of a whole plan: per defect (element slot - 1) and per cluster.
struct PlanPartA {
  PartASettings settings;
  std::vector<PartAResult> defects;
  std::vector<double> defect_sd_mm;
  std::vector<ClusterPartA> clusters;
};

// Each defect's depth sd (element slot - 1) as the plan's tolerance finds
// it: its tolerance (ToleranceOfSlot: `tolerance_of_slot`'s where it gives
// one, else ToleranceOf) / z at the certainty. Throws InputError as
// CheckToleranceSettings and ToleranceOf do.
std::vector<double> DefectDepthSds(const Job& job,
                                   const ToleranceSettings& tolerance,
                                   const SlotTolerance& tolerance_of_slot = {});

// Part A's settings for defect `slot`: a depth measured in the excavation
// (its tolerance_of_slot the field's) is sized absolutely, in mm as a pit
// gauge or an ultrasonic probe measures it, whatever the tool's sizing; any
// other defect takes `settings` as they are.
PartASettings PartASettingsOfSlot(const PartASettings& settings,
                                  const SlotTolerance& tolerance_of_slot,
                                  int slot);

// Part A of one cluster of `plan` (its members, common input and repaired
// defects known): the run of the lowest capacity, at the sd of its deepest
// member (the first of the deepest) from `sds` (DefectDepthSds).
ClusterPartA AssessClusterPartA(const Job& job, const ClusterPlan& cluster,
                                const JobPlan& plan,
                                const PartASettings& settings,
                                const std::vector<double>& sds);

// Part A of `plan` (made by PlanJob) again: each defect at its own depth sd,
// each cluster at the lowest of its runs with the thinnest wall, lowest
// SMTS and highest MAOP of its members and the deepest member's sd; what
// PlanJob puts into JobPlan::part_a. Throws InputError as
// CheckPartASettings and DefectDepthSds.
PlanPartA AssessPlanPartA(const Job& job, const JobPlan& plan,
                          const PartASettings& settings);

// The remaining life by Part A alone, StD[d/t] fixed: the years until the
// depth grown at `rate` makes Part A's ERF reach 1 (Ps <= MAOP) or d/t
// reach 0.85 (the deepest member's depth and the thinnest wall for a
// cluster, every member grown alike). ComputeRemainingLife's rules and
// errors.
RemainingLife PartADefectLife(const MethodInput& input, double sd_mm,
                              const PartASettings& settings,
                              const PartAResult& part_a, double rate);
RemainingLife PartAClusterLife(const Job& job, const ClusterPlan& cluster,
                               const PartASettings& settings, double sd_mm,
                               double rate);

// Whether the plan passes the defect or cluster (its governing method
// applies with an ERF below 1) while Part A's ERF has reached 1 (or no
// capacity is left): the flag kPartAErfFlag.
bool PartAFlagged(const MethodSet& governing_set, const PartAResult& part_a);

// The flag of a line of the repair plan; false without Part A.
bool PartAFlaggedItem(const JobPlan& plan, const PlanPartA& part_a,
                      const RepairItem& item);

// The JSON members of Part A (after the plan's and the tolerance's own): at
// the top "safety_class", "sizing", "alpha_u", "temperature_c" (null when
// not given), "incidental_ratio"; inside "methods" of every defect and
// cluster "dnv_rp_f101_a": the method's object as the others' (its
// "failure_pressure_mpa" null) followed by "capacity_mpa", "std_dt",
// "gamma_m", "gamma_d", "epsilon_d", "depth_ratio_star" (null where they do
// not exist), "at_tolerance" and "poe" (null: the sizing accuracy is inside
// Part A) and "tolerance_note" saying so. Under the basis dnv_rp_f101_a,
// on every defect and cluster Part A governs, "governing" and
// "governing_at_tolerance" are "dnv_rp_f101_a", "years_to_target_poe" null
// and "years_to_target_poe_note" says why ("" on the other defects).
// `plan` must outlive the hooks.
JsonAdditions PartAJsonAdditions(const JobPlan& plan);

// The Part A section of a defect's calculation trail (UTF-8, numbers with
// `decimal`): the settings, every factor with its value, p_corr, Ps, ERF,
// the allowable length and depth and the note; the cluster's Part A when
// the defect is in one; the flag line where it is raised. Empty when the
// plan has no such slot.
std::string ExplainPartA(const Job& job, const JobPlan& plan,
                         const PlanPartA& part_a, int slot, char decimal);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_PART_A_PLAN_H_
