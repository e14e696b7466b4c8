/*
 * Runs DNV-RP-F101 Part A over a finished plan: each defect at its own depth sd from the plan's
 * tolerance, and each cluster at the run of its axial profile with the lowest capacity. From these
 * results it derives Part A lives, the flag for lines the plan passes while Part A's ERF has
 * reached 1, the JSON members and the calculation trail. AssessPlanPartA first computes the sds
 * and stores them in PlanPartA::defect_sd_mm, indexed by slot - 1; cluster assessment and
 * ExplainPartA read them from there. Defects whose tolerance comes from the field are sized
 * absolutely through PartASettingsOfSlot. The JSON hooks capture the plan by reference and read
 * PlanPartA from it.
 */
#include "planning/part_a_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "methods/defect_input.h"
#include "methods/names.h"
#include "methods/trail_numbers.h"
#include "planning/cluster_shape.h"
#include "methods/exceedance.h"
#include "planning/job_plan.h"
#include "planning/tolerance_plan.h"

namespace tubalis {
namespace {

using Json = nlohmann::ordered_json;

// Decimal places in the trail: ratios and partial factors get 4, stresses 1, pressures and ERF 3,
// lengths 2.
constexpr int kRatioDigits = 4;
constexpr int kFactorDigits = 4;
constexpr int kStressDigits = 1;
constexpr int kPressureDigits = 3;
constexpr int kErfDigits = 3;
constexpr int kLengthDigits = 2;

constexpr std::string_view kToleranceNote =
    "tolerancja pomiaru głębokości zawarta w metodzie (StD[d/t] w γd i εd)";

// An absent optional becomes a JSON null rather than a missing member.
Json OrNull(const std::optional<double>& value) {
  return value ? Json(*value) : Json();
}

// The capacity of one run for choosing the lowest; a run Part A cannot
// take counts as the lowest, so that its reason is reported.
double RunCapacity(const MethodInput& common, double sd_mm,
                   const PartASettings& settings, double span, double depth) {
  // Only length and depth change from run to run; the wall, diameter, strengths and MAOP stay the
  // cluster's common input.
  MethodInput run = common;
  run.length = span;
  run.depth = depth;
  const std::optional<PartATerms> terms =
      ComputePartATerms(run, sd_mm, settings);
  if (!terms || !terms->capacity) return -1.0;
  return *terms->capacity;
}

// The members follow member_slots' order, each taken from job.Defects by its 1-based slot.
std::vector<PlanDefect> MembersOf(const Job& job, const ClusterPlan& cluster) {
  std::vector<PlanDefect> members;
  members.reserve(cluster.member_slots.size());
  for (const int slot : cluster.member_slots) {
    members.push_back(PlanDefectOf(job.Defects[slot]));
  }
  return members;
}

// Part A's Ps of the cluster's lowest run, every member `delta` mm deeper;
// 0 where no run keeps a capacity.
double ClusterPartAPs(std::vector<PlanDefect> members, double delta,
                      const MethodInput& common, double sd_mm,
                      const PartASettings& settings) {
  // `members` is taken by value, so deepening it leaves the caller's copy as it was. Every member
  // is deepened by the same mm, and the runs are rebuilt from the grown profile.
  for (PlanDefect& member : members) member.depth_mm += delta;
  const std::vector<ProfileRun> runs = ProfileRuns(members);
  double lowest = std::numeric_limits<double>::infinity();
  for (const ProfileRun& run : runs) {
    MethodInput input = common;
    input.length = run.span_mm;
    input.depth = run.depth_mm;
    // A run through the wall (an internal and an external member
    // overlapping) holds no pressure.
    if (!(input.depth < input.wall)) return 0.0;
    const std::optional<PartATerms> terms =
        ComputePartATerms(input, sd_mm, settings);
    // A run with no terms, no safe pressure, or a depth ratio beyond kPartADepthLimit counts as Ps
    // 0. That pulls the minimum to 0, which tells the life search that no capacity is left.
    const double ps = terms && terms->safe_pressure &&
                              terms->depth_ratio <= kPartADepthLimit
                          ? *terms->safe_pressure
                          : 0.0;
    lowest = std::min(lowest, ps);
  }
  // With no runs at all, `lowest` stays infinite and 0 is returned.
  return std::isfinite(lowest) ? lowest : 0.0;
}

}  // namespace

PartASettings PartASettingsOfSlot(const PartASettings& settings,
                                  const SlotTolerance& tolerance_of_slot,
                                  int slot) {
  // Only a field-sourced tolerance changes anything: it switches the sizing to absolute. An empty
  // function, or a slot it gives no tolerance for, keeps `settings` unchanged.
  PartASettings own = settings;
  if (tolerance_of_slot) {
    const std::optional<DefectTolerance> tolerance = tolerance_of_slot(slot);
    if (tolerance && tolerance->source == ToleranceSource::kField) {
      own.sizing = DepthSizing::kAbsolute;
    }
  }
  return own;
}

std::vector<double> DefectDepthSds(const Job& job,
                                   const ToleranceSettings& tolerance,
                                   const SlotTolerance& tolerance_of_slot) {
  CheckToleranceSettings(tolerance);
  // One z for the whole plan, as AddTolerance divides by it.
  const double z = CertaintyZ(tolerance.certainty);
  std::vector<double> sds;
  // The max keeps a negative DefectCount from becoming a huge reserve; the loop below then runs
  // zero times and the result is empty.
  sds.reserve(static_cast<std::size_t>(std::max(job.DefectCount, 0)));
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    sds.push_back(
        ToleranceOfSlot(job, slot, tolerance, tolerance_of_slot).tolerance_mm /
        z);
  }
  return sds;
}

ClusterPartA AssessClusterPartA(const Job& job, const ClusterPlan& cluster,
                                const JobPlan& /*plan*/,
                                const PartASettings& settings,
                                const std::vector<double>& sds) {
  // The deepest member's sd, the first of the deepest as the tolerance
  // takes it.
  double sd_mm = 0;
  double deepest = 0;
  bool first = true;
  for (const int slot : cluster.member_slots) {
    const double depth = job.Defects[slot].Depth;
    // `first` takes the first member whatever its depth, and the strict > keeps the first of equal
    // depths. With depths 2.0, 3.1 and 3.1, the sd of the second member is used.
    if (first || depth > deepest) {
      deepest = depth;
      sd_mm = sds[static_cast<std::size_t>(slot - 1)];
      first = false;
    }
  }
  const std::vector<PlanDefect> members = MembersOf(job, cluster);
  const std::vector<ProfileRun> runs = ProfileRuns(members);
  // The run is chosen by RunCapacity, so a run Part A cannot take beats any run that has a
  // capacity.
  const LowestRun lowest = LowestFailurePressure(
      runs, [&](double span, double depth) {
        return RunCapacity(cluster.common, sd_mm, settings, span, depth);
      });
  ClusterPartA out;
  out.span_mm = runs[lowest.run].span_mm;
  out.depth_mm = runs[lowest.run].depth_mm;
  out.sd_mm = sd_mm;
  MethodInput input = cluster.common;
  input.length = out.span_mm;
  input.depth = out.depth_mm;
  // The chosen run is assessed again in full, so the result carries terms, note and allowable
  // values, not only the capacity. The cluster uses `settings` as given, without the absolute
  // sizing a field-measured member would get.
  out.part_a = AssessPartA(input, sd_mm, settings);
  return out;
}

PlanPartA AssessPlanPartA(const Job& job, const JobPlan& plan,
                          const PartASettings& settings) {
  // The settings are checked before anything is computed, so invalid settings throw before any
  // assessment is made.
  CheckPartASettings(settings);
  PlanPartA out;
  out.settings = settings;
  out.defect_sd_mm = DefectDepthSds(job, plan.settings.tolerance,
                                    plan.settings.tolerance_of_slot);
  out.defects.reserve(out.defect_sd_mm.size());
  for (std::size_t i = 0; i < out.defect_sd_mm.size(); ++i) {
    const int slot = static_cast<int>(i) + 1;
    // Each defect gets its own settings, so a depth measured in the excavation is sized absolutely
    // here and in ExplainPartA alike.
    out.defects.push_back(AssessPartA(
        MethodInputFor(job, job.Defects[slot], plan.settings.user_smts),
        out.defect_sd_mm[i],
        PartASettingsOfSlot(settings, plan.settings.tolerance_of_slot, slot)));
  }
  out.clusters.reserve(plan.clusters.size());
  for (const ClusterPlan& cluster : plan.clusters) {
    out.clusters.push_back(
        AssessClusterPartA(job, cluster, plan, settings, out.defect_sd_mm));
  }
  return out;
}

RemainingLife PartADefectLife(const MethodInput& input, double sd_mm,
                              const PartASettings& settings,
                              const PartAResult& part_a, double rate) {
  // The depth limit is kPartADepthLimit times the wall (8.5 mm for a 10 mm wall), and the
  // allowable depth comes from today's result. Ps at each probed depth keeps sd fixed.
  const PartASafePressureByDepth grown(input, sd_mm, settings);
  const LifeMethod method(
      [&grown](double depth) { return grown(depth); },
      kPartADepthLimit * input.wall, part_a.result.allowable_depth);
  return ComputeRemainingLife(input.depth, rate, input.maop,
                              std::span<const LifeMethod>(&method, 1));
}

RemainingLife PartAClusterLife(const Job& job, const ClusterPlan& cluster,
                               const PartASettings& settings, double sd_mm,
                               double rate) {
  const std::vector<PlanDefect> members = MembersOf(job, cluster);
  // Each probed depth becomes a shift from today's cluster depth, and ClusterPartAPs applies that
  // shift to every member alike. Probing 4.5 mm on a cluster 4.0 mm deep deepens each member by
  // 0.5 mm.
  const double today = cluster.shape.depth_mm;
  const LifeMethod method(
      [&](double depth) {
        return ClusterPartAPs(members, depth - today, cluster.common, sd_mm,
                              settings);
      },
      kPartADepthLimit * cluster.shape.wall_mm);
  return ComputeRemainingLife(today, rate, cluster.common.maop,
                              std::span<const LifeMethod>(&method, 1));
}

bool PartAFlagged(const MethodSet& governing_set, const PartAResult& part_a) {
  // With no governing method the plan does not pass the line, so there is nothing to flag.
  if (!governing_set.governing) return false;
  const std::optional<double>& erf = governing_set[*governing_set.governing].erf;
  // The plan passes only when the governing ERF exists and is below 1. A governing ERF of 0.92,
  // together with a Part A ERF of 1.0 or more, raises the flag.
  const bool passes = erf && *erf < 1.0;
  return passes && PartAErfReachesOne(part_a);
}

bool PartAFlaggedItem(const JobPlan& plan, const PlanPartA& part_a,
                      const RepairItem& item) {
  if (item.is_cluster) {
    // A cluster item's index is 0-based into the clusters, while a defect item's index is its
    // 1-based slot. An index beyond PlanPartA's vectors gives false, which is how a plan without
    // Part A reports no flag.
    const std::size_t c = static_cast<std::size_t>(item.index);
    if (c >= part_a.clusters.size()) return false;
    return PartAFlagged(plan.clusters[c].methods, part_a.clusters[c].part_a);
  }
  const std::size_t i = static_cast<std::size_t>(item.index - 1);
  if (i >= part_a.defects.size()) return false;
  return PartAFlagged(plan.sets[i], part_a.defects[i]);
}

namespace {

void FillPartAJson(const PartAResult& part_a, Json& out) {
  const MethodResult& r = part_a.result;
  // These three members stay null: Part A yields a capacity, not a failure pressure, and its
  // sizing accuracy is already in its factors.
  out["failure_pressure_mpa"] = nullptr;
  out["safe_pressure_mpa"] = OrNull(r.safe_pressure);
  out["erf"] = OrNull(r.erf);
  out["applicable"] = r.applicable;
  out["note"] = r.note;
  out["allowable_length_mm"] = OrNull(r.allowable_length);
  out["allowable_length_unlimited"] = r.allowable_length_unlimited;
  out["allowable_depth_mm"] = OrNull(r.allowable_depth);
  const std::optional<PartATerms>& t = part_a.terms;
  out["capacity_mpa"] = t ? OrNull(t->capacity) : Json();
  out["std_dt"] = t ? Json(t->std_dt) : Json();
  out["gamma_m"] = t ? Json(t->gamma_m) : Json();
  out["gamma_d"] = t ? Json(t->gamma_d) : Json();
  out["epsilon_d"] = t ? Json(t->epsilon_d) : Json();
  out["depth_ratio_star"] = t ? Json(t->depth_ratio_star) : Json();
  out["at_tolerance"] = nullptr;
  out["poe"] = nullptr;
  out["tolerance_note"] = std::string(kToleranceNote);
}

// A defect or cluster Part A governs (the basis dnv_rp_f101_a): the
// governing method is Part A at the reported depth and at tolerance alike
// (its tolerance is inside it), and no years to a target PoE exist.
void GovernedByPartA(Json& object) {
  object["governing"] = std::string(kPartAKey);
  // "governing_at_tolerance" is overwritten only where an earlier hook already wrote it; it is
  // never added here.
  if (object.contains("governing_at_tolerance")) {
    object["governing_at_tolerance"] = std::string(kPartAKey);
  }
  object["years_to_target_poe"] = nullptr;
  object["years_to_target_poe_note"] =
      "DNV-RP-F101 cz. A zawiera tolerancję pomiaru w swoich "
      "współczynnikach: brak prawdopodobieństwa przekroczenia";
}

}  // namespace

JsonAdditions PartAJsonAdditions(const JobPlan& plan) {
  JsonAdditions additions;
  const PlanPartA& part_a = plan.part_a;
  // The hooks hold references to `plan` and its part_a and read them only when the JSON is
  // written.
  additions.job = [&plan, &part_a](Json& top) {
    const PartASettings& s = part_a.settings;
    top["safety_class"] = std::string(SafetyClassKey(s.safety_class));
    top["sizing"] = std::string(DepthSizingKey(s.sizing));
    top["alpha_u"] = s.alpha_u;
    top["temperature_c"] = OrNull(s.temperature_c);
    top["incidental_ratio"] = s.incidental_ratio;
  };
  // The clusters are written element by element as the file is produced.
  additions.arrays["clusters"] = {
      part_a.clusters.size(), [&plan, &part_a](std::size_t c, Json& cluster) {
        // An index past the Part A clusters leaves that cluster's JSON untouched.
        if (c >= part_a.clusters.size()) return;
        FillPartAJson(part_a.clusters[c].part_a,
                      cluster["methods"][std::string(kPartAKey)]);
        if (plan.clusters[c].part_a_governs) GovernedByPartA(cluster);
      }};
  additions.defect = [&plan, &part_a](int slot, Json& defect) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (i >= part_a.defects.size()) return;
    FillPartAJson(part_a.defects[i],
                  defect["methods"][std::string(kPartAKey)]);
    // Every defect the same members: a defect Part A does not govern keeps
    // the values the others' hooks gave.
    if (plan.settings.basis == AssessmentBasis::kDnvRpF101A) {
      if (plan.defects[i].part_a_governs) {
        GovernedByPartA(defect);
      } else {
        defect["years_to_target_poe_note"] = "";
      }
    }
  };
  return additions;
}

namespace {

// Collects text in out_. Defect and Cluster each append their section and return everything
// written so far, so ExplainPartA uses a fresh writer for each section.
class PartATrailWriter {
 public:
  PartATrailWriter(const PartASettings& settings, char decimal)
      : settings_(settings), n_(decimal) {}

  std::string Defect(const MethodInput& input, double sd_mm,
                     const PartAResult& part_a) {
    out_ += "\n" + std::string(kPartAName) +
            " (2017, współczynniki częściowe)\n";
    Settings();
    Line("sd = " + n_.Fixed(sd_mm, kRatioDigits) +
         " mm (odchylenie standardowe głębokości z tolerancji pomiaru)");
    Factors(input, sd_mm, part_a);
    return out_;
  }

  std::string Cluster(const ClusterPartA& cluster, double maop) {
    out_ += std::string(kPartAName) +
            " klastra: odcinek najniższej nośności o długości " +
            n_.Fixed(cluster.span_mm, kLengthDigits) +
            " mm i średniej głębokości " +
            n_.Fixed(cluster.depth_mm, kLengthDigits) +
            " mm, sd najgłębszej wady " +
            n_.Fixed(cluster.sd_mm, kRatioDigits) + " mm\n";
    const PartAResult& p = cluster.part_a;
    std::string line = "  ";
    // Without a capacity, only the result's note is printed.
    if (p.terms && p.terms->capacity) {
      line += "p_corr = " + n_.Fixed(*p.terms->capacity, kPressureDigits) +
              " MPa, Ps = " + n_.Fixed(*p.result.safe_pressure, kPressureDigits) +
              " MPa";
      if (p.result.erf) {
        line += ", ERF = " + Mpa(maop) + " / " +
                n_.Fixed(*p.result.safe_pressure, kPressureDigits) + " = " +
                n_.Fixed(*p.result.erf, kErfDigits);
      }
      if (!p.result.note.empty()) line += "; " + p.result.note;
    } else {
      line += p.result.note;
    }
    out_ += line + "\n";
    return out_;
  }

 private:
  void Line(std::string_view text) {
    out_ += "  ";
    out_ += text;
    out_ += '\n';
  }
  // F prints partial factors to 4 decimals; Mm and Mpa use Short with 3.
  std::string F(double x) const { return n_.Fixed(x, kFactorDigits); }
  std::string Mm(double x) const { return n_.Short(x, 3); }
  std::string Mpa(double x) const { return n_.Short(x, 3); }

  void Settings() {
    Line("klasa bezpieczeństwa: " +
         std::string(SafetyClassName(settings_.safety_class)) +
         ", pomiar głębokości: " +
         std::string(DepthSizingName(settings_.sizing)) + ", α_U = " +
         n_.Fixed(settings_.alpha_u, 2) + ", temperatura: " +
         (settings_.temperature_c
              ? n_.Short(*settings_.temperature_c, 1) + " °C"
              : std::string("nie powyżej 50 °C")) +
         ", γinc = " + n_.Fixed(settings_.incidental_ratio, 2));
  }

  void Factors(const MethodInput& in, double sd_mm, const PartAResult& p) {
    if (!p.terms) {
      Line(p.result.note);
      return;
    }
    const PartATerms& t = *p.terms;
    const bool absolute = settings_.sizing == DepthSizing::kAbsolute;
    // Under absolute sizing, "√2 · " appears before sd in both the formula and the numbers.
    Line(std::string("StD[d/t] = ") + (absolute ? "√2 · " : "") + "sd / t = " +
         (absolute ? "√2 · " : "") + n_.Fixed(sd_mm, kRatioDigits) + " / " +
         Mm(in.wall) + " = " + F(t.std_dt));
    Line("γm = " + n_.Fixed(t.gamma_m, 2) + " (tablica 3-2)");
    Line("γd = " + F(t.gamma_d) + " (tablice 3-7, 3-8)");
    // The εd formula is shown only when StD[d/t] is above 0.04; at or below that, only the value
    // is printed.
    Line("εd = " + F(t.epsilon_d) +
         (t.std_dt <= 0.04 ? " (StD[d/t] ≤ 0,04)"
                           : " = −" + n_.General(1.33) + " + " +
                                 n_.General(37.5) + " · StD − " +
                                 n_.General(104.2) + " · StD²"));
    Line("d/t = " + Mm(in.depth) + " / " + Mm(in.wall) + " = " +
         n_.Fixed(t.depth_ratio, kRatioDigits));
    Line("(d/t)* = d/t + εd · StD[d/t] = " +
         n_.Fixed(t.depth_ratio, kRatioDigits) + " + " + F(t.epsilon_d) +
         " · " + F(t.std_dt) + " = " + n_.Fixed(t.depth_ratio_star, kRatioDigits));
    Line("Q = √(1 + " + n_.General(0.31) + " · (L / √(D · t))²) = √(1 + " +
         n_.General(0.31) + " · (" + Mm(in.length) + " / √(" +
         Mm(in.diameter) + " · " + Mm(in.wall) + "))²) = " +
         n_.Fixed(t.bulging_factor, kRatioDigits));
    Line("f_u,temp = " + n_.Fixed(t.temperature_derating, kStressDigits) +
         " MPa");
    Line("f_u = (SMTS − f_u,temp) · α_U = (" + Mpa(*in.smts) + " − " +
         n_.Fixed(t.temperature_derating, kStressDigits) + ") · " +
         n_.Fixed(settings_.alpha_u, 2) + " = " +
         n_.Fixed(t.tensile_strength, kStressDigits) + " MPa");
    // The p_corr and Ps lines appear only where a capacity exists.
    if (t.capacity) {
      Line("p_corr = γm · 2 · t · f_u / (D − t) · (1 − γd · (d/t)*) / "
           "(1 − γd · (d/t)* / Q)");
      Line("       = " + n_.Fixed(t.gamma_m, 2) + " · 2 · " + Mm(in.wall) +
           " · " + n_.Fixed(t.tensile_strength, kStressDigits) + " / (" +
           Mm(in.diameter) + " − " + Mm(in.wall) + ") · (1 − " + F(t.gamma_d) +
           " · " + n_.Fixed(t.depth_ratio_star, kRatioDigits) + ") / (1 − " +
           F(t.gamma_d) + " · " + n_.Fixed(t.depth_ratio_star, kRatioDigits) +
           " / " + n_.Fixed(t.bulging_factor, kRatioDigits) + ")");
      Line("       = " + n_.Fixed(*t.capacity, kPressureDigits) + " MPa");
      Line("Ps = p_corr / γinc = " + n_.Fixed(*t.capacity, kPressureDigits) +
           " / " + n_.Fixed(t.incidental_ratio, 2) + " = " +
           n_.Fixed(*t.safe_pressure, kPressureDigits) +
           " MPa (nośność ze współczynnikami częściowymi, nie ciśnienie "
           "niszczące)");
    }
    const MethodResult& r = p.result;
    // The ERF and the allowable length and depth are printed only where an ERF exists.
    if (r.erf) {
      Line("ERF = MAOP / Ps = " + Mpa(in.maop) + " / " +
           n_.Fixed(*r.safe_pressure, kPressureDigits) + " = " +
           n_.Fixed(*r.erf, kErfDigits));
      if (r.allowable_length_unlimited) {
        Line("dopuszczalna długość przy MAOP: bez ograniczenia");
      } else if (r.allowable_length) {
        Line("dopuszczalna długość przy MAOP: " +
             n_.Fixed(*r.allowable_length, kLengthDigits) + " mm");
      }
      if (r.allowable_depth) {
        Line("dopuszczalna głębokość przy MAOP: " +
             n_.Fixed(*r.allowable_depth, kLengthDigits) + " mm");
      }
    }
    // An empty note is printed as "metoda ma zastosowanie".
    Line(r.note.empty() ? std::string("metoda ma zastosowanie") : r.note);
  }

  const PartASettings settings_;
  const TrailNumbers n_;
  std::string out_;
};

// Under the basis dnv_rp_f101_a: whether Part A governs and the verdict.
std::string BasisVerdict(bool governs, const PartAResult& part_a, char decimal,
                         const std::string& what) {
  const TrailNumbers n(decimal);
  std::string out = "  podstawa oceny: DNV-RP-F101 cz. A\n";
  if (!governs) {
    return out + "  " + what +
           ": DNV-RP-F101 cz. A nie ma zastosowania, więc rozstrzyga "
           "najniższe Ps spośród metod, które mają zastosowanie\n";
  }
  const MethodResult& r = part_a.result;
  out += "  " + std::string(kGoverningTerm) + ": DNV-RP-F101 cz. A, ERF = " +
         n.Fixed(*r.erf, kErfDigits) + "\n";
  // "klaster" selects the masculine word endings; anything else, such as "wada", gets the feminine
  // ones.
  const bool cluster = what == "klaster";
  // The threshold is strict: an ERF of exactly 1.000 takes the "ERF ≥ 1" line.
  out += *r.erf < 1.0
             ? "  ERF < 1: " + what +
                   (cluster ? " dopuszczalny" : " dopuszczalna") +
                   " przy MAOP\n"
             : "  ERF ≥ 1: " + what +
                   (cluster ? " niedopuszczalny" : " niedopuszczalna") +
                   " przy MAOP (naprawa lub obniżenie ciśnienia)\n";
  return out;
}

}  // namespace

std::string ExplainPartA(const Job& job, const JobPlan& plan,
                         const PlanPartA& part_a, int slot, char decimal) {
  // A slot outside 1..defects.size(), for example 0, gives an empty trail.
  if (slot < 1 || slot > static_cast<int>(part_a.defects.size())) return "";
  const std::size_t i = static_cast<std::size_t>(slot - 1);
  const MethodInput input =
      MethodInputFor(job, job.Defects[slot], plan.settings.user_smts);
  // The defect's section uses its own settings (absolute sizing where it was measured in the
  // field), while the cluster section below uses part_a.settings unchanged.
  const PartASettings own = PartASettingsOfSlot(
      part_a.settings, plan.settings.tolerance_of_slot, slot);
  std::string out = PartATrailWriter(own, decimal)
                        .Defect(input, part_a.defect_sd_mm[i], part_a.defects[i]);
  const bool defect_flag = PartAFlagged(plan.sets[i], part_a.defects[i]);
  if (defect_flag) out += "  " + std::string(kPartAErfFlag) + "\n";
  if (plan.settings.basis == AssessmentBasis::kDnvRpF101A) {
    out += BasisVerdict(plan.defects[i].part_a_governs, part_a.defects[i],
                        decimal, "wada");
  }
  // A negative index means the defect is in no cluster; an index past part_a.clusters also skips
  // the cluster section.
  const int c = plan.defects[i].cluster;
  if (c >= 0 && static_cast<std::size_t>(c) < part_a.clusters.size()) {
    const ClusterPartA& cluster = part_a.clusters[static_cast<std::size_t>(c)];
    out += PartATrailWriter(part_a.settings, decimal)
               .Cluster(cluster, plan.clusters[static_cast<std::size_t>(c)].maop_mpa);
    if (PartAFlagged(plan.clusters[static_cast<std::size_t>(c)].methods,
                     cluster.part_a)) {
      out += "  klaster: " + std::string(kPartAErfFlag) + "\n";
    }
    if (plan.settings.basis == AssessmentBasis::kDnvRpF101A) {
      out += BasisVerdict(
          plan.clusters[static_cast<std::size_t>(c)].part_a_governs,
          cluster.part_a, decimal, "klaster");
    }
  }
  return out;
}

}  // namespace tubalis
