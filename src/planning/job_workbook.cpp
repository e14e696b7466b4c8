/*
 * Builds the plan's spreadsheet workbook, written next to the data file as "<stem>-wyniki.xlsx".
 * The sheets are the results of every defect, the clusters, the repair plan and the data and
 * settings, plus a comparison with a previous run and a field verification when they are given.
 * Each column list has a matching cell builder (AddLifeColumns with AddLifeCells, and so on) that
 * must push the same number of cells in the same order, or later columns shift. Sheets are made
 * one at a time through makers, and the long sheets produce their rows through streamed_row
 * callbacks that hold references to the job and plan. Defects are looked up in job.Defects by the
 * slot itself, but in the plan's vectors by slot - 1.
 */
#include "planning/job_workbook.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "assessment/assess.h"
#include "assessment/shape_class.h"
#include "compare/job_comparison.h"
#include "common/codepage.h"
#include "common/vendor_text.h"
#include "methods/defect_input.h"
#include "methods/names.h"
#include "planning/verification_workbook.h"

namespace tubalis {
namespace {

using Format = SheetColumn::Format;

// An empty optional gives the default Cell, so a missing value leaves its column blank instead of
// writing a zero.
Cell Number(const std::optional<double>& value) {
  return value ? Cell(*value) : Cell();
}

// Whole numbers are stored as std::int64_t so the cell holds an integer. This is used for Nr,
// ranks, cluster numbers, row numbers and counts.
Cell Whole(long long value) { return Cell(static_cast<std::int64_t>(value)); }

Cell Text(const std::string& text) { return Cell(text); }

// Cells built in place: GCC 12 warns falsely about moving a temporary
// variant that holds a string into the row.
void AppendNumber(std::vector<Cell>& row, const std::optional<double>& value) {
  // Both branches add exactly one cell, so the row keeps its column count whether or not the value
  // exists.
  if (value) {
    row.emplace_back(std::in_place_type<double>, *value);
  } else {
    row.emplace_back();
  }
}

void AppendText(std::vector<Cell>& row, const std::string& text) {
  row.emplace_back(std::in_place_type<std::string>, text);
}

void AppendDate(std::vector<Cell>& row,
                const std::optional<CalendarDate>& date) {
  if (date) {
    // A date is written as the text of CalendarDate::ToString under a kDate column. A missing date
    // still takes one empty cell.
    AppendText(row, date->ToString());
  } else {
    row.emplace_back();
  }
}

// Windows-1250 text of the job as UTF-8, blanks around it dropped.
std::string Utf8(const std::string& cp1250) {
  // Only spaces are trimmed. For "  AB " the first non-space is at 2 and the last at 3, so the two
  // bytes "AB" are converted. An empty or all-space string returns "" before any conversion.
  const auto first = cp1250.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = cp1250.find_last_not_of(' ');
  return Cp1250ToUtf8(std::string_view(cp1250).substr(first, last - first + 1));
}

// The governing method; where none applies and the life is already over,
// "żadna" says that the empty cell is no oversight.
std::string Governing(const MethodSet& set, const PlanLife& life) {
  // Without a governing method, "żadna" is written only when years is exactly 0. A life that was
  // not computed (no years) compares unequal to 0.0, as does any positive life, so both leave the
  // cell empty.
  if (set.governing) return std::string(MethodTitle(*set.governing));
  return life.life.years == 0.0 ? "żadna" : "";
}

std::string MembersText(const Job& job, const ClusterPlan& cluster) {
  // Members are shown by their Nr, not their slot, in member_slots order and joined by ", ". For
  // example, slots 4 and 7 with Nr 12 and 15 give "12, 15".
  std::string text;
  for (const int slot : cluster.member_slots) {
    if (!text.empty()) text += ", ";
    text += std::to_string(job.Defects[slot].Nr);
  }
  return text;
}

// Columns and cells of a life: rate, years, next inspection, dates.
void AddLifeColumns(std::vector<SheetColumn>& columns) {
  // These five columns pair one to one with AddLifeCells. The results, clusters and repair sheets
  // all call both, so a change to one must be made in the other.
  columns.push_back({"Tempo wzrostu [mm/rok]", Format::kFixed, 3});
  columns.push_back({"Pozostała trwałość [lata]", Format::kLife, 2});
  columns.push_back({"Następna inspekcja [lata]", Format::kFixed, 2});
  columns.push_back({"Data naprawy", Format::kDate});
  columns.push_back({"Data inspekcji", Format::kDate});
}

void AddLifeCells(std::vector<Cell>& row, const PlanLife& life) {
  // The rate is always written. Years, next inspection and the two dates may be empty cells: for
  // an unlimited or uncomputed life, or when there is no inspection date.
  row.push_back(life.rate_mm_per_year);
  AppendNumber(row, life.life.years);
  AppendNumber(row, life.life.next_inspection_years);
  AppendDate(row, life.repair_date);
  AppendDate(row, life.inspection_date);
}

// Columns and cells of the sizing tolerance: the tolerance and its source,
// the depth's sd, the depth with tolerance, each method there (Pf, Ps, ERF)
// and its PoE today, the governing method there and the years to the
// target PoE.
void AddToleranceColumns(std::vector<SheetColumn>& columns) {
  // Four columns, then four per method, then two. AddToleranceCells must push its cells in exactly
  // this order.
  columns.push_back({"Tolerancja głębokości [mm]", Format::kFixed, 2});
  columns.push_back({"Źródło tolerancji", Format::kText});
  columns.push_back(
      {"Odchylenie standardowe głębokości [mm]", Format::kFixed, 3});
  columns.push_back({"Głębokość z tolerancją [mm]", Format::kFixed, 2});
  for (const Method method : kMethods) {
    const std::string name(MethodTitle(method));
    columns.push_back(
        {"Pf " + name + " przy tolerancji [MPa]", Format::kFixed, 3});
    columns.push_back(
        {"Ps " + name + " przy tolerancji [MPa]", Format::kFixed, 3});
    columns.push_back({"ERF " + name + " przy tolerancji", Format::kFixed, 3});
    columns.push_back({"PoE " + name, Format::kText});  // General: 3,2E-05
  }
  columns.push_back({"Metoda rozstrzygająca przy tolerancji", Format::kText});
  columns.push_back({"Lata do docelowego PoE", Format::kFixed, 2});
}

void AddToleranceCells(std::vector<Cell>& row, const ToleranceResult& r) {
  row.push_back(r.tolerance_mm);
  AppendText(row, std::string(ToleranceSourceName(r.source)));
  row.push_back(r.sd_mm);
  row.push_back(r.depth_with_tolerance_mm);
  for (const Method method : kMethods) {
    // at_tolerance is indexed by the Method itself and poe by MethodIndex. Walking kMethods keeps
    // both in the column order that AddToleranceColumns used.
    const MethodResult& at = r.at_tolerance[method];
    AppendNumber(row, at.failure_pressure);
    AppendNumber(row, at.safe_pressure);
    AppendNumber(row, at.erf);
    AppendNumber(row, r.poe[MethodIndex(method)]);
  }
  // When no method governs at the tolerance depth the cell is empty text. Unlike Governing, it
  // never writes "żadna".
  AppendText(row, r.at_tolerance.governing
                      ? std::string(MethodTitle(*r.at_tolerance.governing))
                      : std::string());
  AppendNumber(row, r.years_to_target_poe);
}

// Columns and cells of where a crew finds a defect and what lies over it.
void AddFieldColumns(std::vector<SheetColumn>& columns) {
  // Eleven columns. AddFieldCells pushes the joint, three weld distances, two cells for each
  // marker, the regions and the two yes/no flags to match.
  columns.push_back({"Nr rury", Format::kText});
  columns.push_back({"Spoina w górę [m]", Format::kFixed, 3});
  columns.push_back({"Od spoiny w górę [m]", Format::kFixed, 3});
  columns.push_back({"Do spoiny w dół [m]", Format::kFixed, 3});
  columns.push_back({"Znacznik w górę", Format::kText});
  columns.push_back({"Od znacznika w górę [m]", Format::kFixed, 3});
  columns.push_back({"Znacznik w dół", Format::kText});
  columns.push_back({"Do znacznika w dół [m]", Format::kFixed, 3});
  columns.push_back({"Obszary", Format::kText});
  columns.push_back({"Pod naprawą", Format::kText});
  columns.push_back({"Podstawa oceny zastosowana", Format::kText});
}

// A marker's description as a cell: plain, cut for a column.
constexpr std::size_t kDescriptionCellBytes = 200;

void AddMarkerCells(std::vector<Cell>& row, const Job& job,
                    const std::optional<MarkerDistance>& marker) {
  // An absent marker still takes its two cells, so the downstream marker, regions and flags stay
  // under their headers.
  if (!marker) {
    row.emplace_back();
    row.emplace_back();
    return;
  }
  // marker->marker indexes job.Markers. The description goes through PlainVendorText capped at
  // kDescriptionCellBytes, so a long vendor text fits the column.
  AppendText(row, PlainVendorText(
                      job.Markers[static_cast<std::size_t>(marker->marker)]
                          .Description,
                      kDescriptionCellBytes));
  row.push_back(marker->distance_m);
}

std::string RegionsText(const Job& job, const std::vector<int>& regions) {
  std::string text;
  // Regions are named by kind in the order the caller gives, which for a cluster line puts
  // structural regions first. An empty list gives an empty cell.
  for (const int r : regions) {
    if (!text.empty()) text += ", ";
    text += RegionKindName(job.Regions[static_cast<std::size_t>(r)].Kind);
  }
  return text;
}

// `slot` locates the line; `regions` and `repaired` are its own.
void AddFieldCells(std::vector<Cell>& row, const Job& job, const JobPlan& plan,
                   int slot, const std::vector<int>& regions, bool repaired,
                   bool basis_applied) {
  // The location is always read from plan.defects for `slot`. A cluster line passes its lead slot
  // here, while the regions and flags come from the caller.
  const TDefect& d = job.Defects[slot];
  const DefectLocation& at =
      plan.defects[static_cast<std::size_t>(slot - 1)].location;
  AppendText(row, Utf8(d.Joint));
  AppendNumber(row, at.upstream_weld_m);
  AppendNumber(row, at.to_upstream_weld_m);
  AppendNumber(row, at.to_downstream_weld_m);
  AddMarkerCells(row, job, at.marker_upstream);
  AddMarkerCells(row, job, at.marker_downstream);
  AppendText(row, RegionsText(job, regions));
  // Flags are written as the text "tak" or "nie", not as booleans, in both yes/no columns.
  AppendText(row, repaired ? "tak" : "nie");
  AppendText(row, basis_applied ? "tak" : "nie");
}

// Columns and cells of DNV-RP-F101 Part A, after the tolerance's: its
// Ps, ERF and allowables as the three methods', then its factors and note.
void AddPartAColumns(std::vector<SheetColumn>& columns) {
  // Twelve columns matching AddPartACells. Callers add them only when Part A covers every defect.
  const std::string key(kPartAName);
  columns.push_back({"Ps " + key + " [MPa]", Format::kFixed, 3});
  columns.push_back({"ERF " + key, Format::kFixed, 3});
  columns.push_back({"Dop. długość " + key + " [mm]", Format::kFixed, 1});
  columns.push_back({"Dop. głębokość " + key + " [mm]", Format::kFixed, 2});
  columns.push_back({"p_corr " + key + " [MPa]", Format::kFixed, 3});
  columns.push_back({"StD[d/t]", Format::kFixed, 4});
  columns.push_back({"γm", Format::kFixed, 2});
  columns.push_back({"γd", Format::kFixed, 4});
  columns.push_back({"εd", Format::kFixed, 4});
  columns.push_back({"(d/t)*", Format::kFixed, 4});
  columns.push_back({"Uwagi " + key, Format::kText});
  columns.push_back({key + ": ERF ≥ 1 przy planie", Format::kText});
}

void AddPartACells(std::vector<Cell>& row, const PartAResult& part_a,
                   bool flagged) {
  const MethodResult& r = part_a.result;
  AppendNumber(row, r.safe_pressure);
  AppendNumber(row, r.erf);
  // The allowable length is either text for an unlimited length or a number, so this column mixes
  // both kinds of cell.
  row.push_back(r.allowable_length_unlimited ? Text("bez ograniczeń")
                                             : Number(r.allowable_length));
  AppendNumber(row, r.allowable_depth);
  // Without terms the six factor cells are still pushed, empty, so the note and flag stay in the
  // last two Part A columns.
  const std::optional<PartATerms>& t = part_a.terms;
  AppendNumber(row, t ? t->capacity : std::nullopt);
  AppendNumber(row, t ? std::optional<double>(t->std_dt) : std::nullopt);
  AppendNumber(row, t ? std::optional<double>(t->gamma_m) : std::nullopt);
  AppendNumber(row, t ? std::optional<double>(t->gamma_d) : std::nullopt);
  AppendNumber(row, t ? std::optional<double>(t->epsilon_d) : std::nullopt);
  AppendNumber(row,
               t ? std::optional<double>(t->depth_ratio_star) : std::nullopt);
  AppendText(row, r.note);
  AppendText(row, flagged ? "tak" : "nie");
}

// The computed shape class, and the vendor's where it is another (or the
// computed one has none): the two side by side only where they disagree.
void AddShapeCells(std::vector<Cell>& row, const TDefect& d) {
  // The class is computed from length, width and wall. When ClassifyShape gives none, the first
  // cell is empty.
  const std::optional<ShapeClass> computed =
      ClassifyShape(d.Length, d.Width, d.Wall);
  AppendText(row, computed ? std::string(ShapeClassName(*computed)) : "");
  const std::optional<ShapeClass>& vendor = d.ShapeClassVendor;
  // std::optional's comparison decides this. The vendor's class is shown when the computed one is
  // absent or different. Equal classes, or no vendor class, leave the cell blank.
  AppendText(row, vendor && vendor != computed
                      ? std::string(ShapeClassName(*vendor))
                      : std::string());
}

// The row of the defect in `slot`; `field` the verification it was
// assessed after, if any.
std::vector<Cell> ResultsRow(const Job& job, const JobPlan& plan, int slot,
                             const FieldReassessment* field) {
  // ResultsWrittenFor decides, per value, whether LMax, L* and the long-defect reduction are
  // shown. An unwritten one leaves an empty cell rather than the stored number.
  const TDefect& d = job.Defects[slot];
  const WrittenResults written = ResultsWrittenFor(job, slot);
  const MethodSet& set = plan.sets[static_cast<std::size_t>(slot - 1)];
  const DefectPlan& dp = plan.defects[static_cast<std::size_t>(slot - 1)];
  // These thirteen leading cells match the thirteen fixed columns of ResultsSheet, in order.
  std::vector<Cell> row = {Whole(d.Nr),
                           d.Position,
                           Text(Utf8(d.Side)),
                           d.Clock,
                           d.Length,
                           d.Width,
                           d.Depth,
                           d.Wall,
                           Text(d.IsShort ? "tak" : "nie"),
                           d.Reduction,
                           written.lmax ? Cell(d.LMax) : Cell(),
                           written.lstar ? Cell(d.LStar) : Cell(),
                           written.long_reduction ? Cell(d.LongReduction)
                                                  : Cell()};
  for (const Method method : kMethods) {
    const MethodResult& r = set[method];
    AppendNumber(row, r.failure_pressure);
    AppendNumber(row, r.safe_pressure);
    AppendNumber(row, r.erf);
    row.push_back(r.allowable_length_unlimited ? Text("bez ograniczeń")
                                               : Number(r.allowable_length));
    AppendNumber(row, r.allowable_depth);
  }
  // Where Part A governs the defect, its name replaces the method title, in the same way as on the
  // cluster and repair sheets.
  AppendText(row, dp.part_a_governs ? std::string(kPartAName)
                                    : Governing(set, dp.life));
  // The cluster is shown 1-based (cluster + 1), the same number the clusters sheet prints. A lone
  // defect (-1) gets an empty cell.
  row.push_back(dp.cluster >= 0 ? Whole(dp.cluster + 1) : Cell());
  AddLifeCells(row, dp.life);
  AddToleranceCells(row, plan.defect_tolerance[static_cast<std::size_t>(slot - 1)]);
  // This is the same test ResultsSheet uses to add the Part A columns. The two must agree, or
  // every later cell shifts.
  if (plan.part_a.defects.size() == plan.sets.size()) {
    const PartAResult& a = plan.part_a.defects[static_cast<std::size_t>(slot - 1)];
    AddPartACells(row, a, PartAFlagged(set, a));
  }
  AddShapeCells(row, d);
  // The depth-source cell exists only with a verification, matching the column added at 577.
  if (field) AppendText(row, AssessedDepthSource(*field, slot));
  AddFieldCells(row, job, plan, slot, dp.regions, dp.repaired,
                dp.basis_applied);
  return row;
}

Sheet ResultsSheet(const Job& job, const JobPlan& plan,
                   const FieldReassessment* field) {
  Sheet sheet;
  sheet.name = "wyniki";
  sheet.columns = {{"Nr", Format::kInteger},
                   {"Położenie [m]", Format::kFixed, 3},
                   {"Strona", Format::kText},
                   {"Godzina [h]", Format::kFixed, 1},
                   {"Długość [mm]", Format::kFixed, 1},
                   {"Szerokość [mm]", Format::kFixed, 1},
                   {"Głębokość [mm]", Format::kFixed, 2},
                   {"Grubość ścianki [mm]", Format::kFixed, 2},
                   {"Krótka", Format::kText},
                   {"Redukcja ciśnienia", Format::kFixed, 3},
                   {"Długość dopuszczalna B31G [mm]", Format::kFixed, 1},
                   {"L*", Format::kFixed, 3},
                   {"Redukcja dla wady długiej", Format::kFixed, 3}};
  for (const Method method : kMethods) {
    const std::string key(MethodTitle(method));
    sheet.columns.push_back({"Pf " + key + " [MPa]", Format::kFixed, 3});
    sheet.columns.push_back({"Ps " + key + " [MPa]", Format::kFixed, 3});
    sheet.columns.push_back({"ERF " + key, Format::kFixed, 3});
    sheet.columns.push_back(
        {"Dop. długość " + key + " [mm]", Format::kFixed, 1});
    sheet.columns.push_back(
        {"Dop. głębokość " + key + " [mm]", Format::kFixed, 2});
  }
  sheet.columns.push_back({"Metoda rozstrzygająca", Format::kText});
  sheet.columns.push_back({"Klaster", Format::kInteger});
  AddLifeColumns(sheet.columns);
  AddToleranceColumns(sheet.columns);
  // Part A, the shape classes and the depth's source before the field's
  // columns, which close every sheet that has them.
  const bool part_a = plan.part_a.defects.size() == plan.sets.size();
  if (part_a) AddPartAColumns(sheet.columns);
  sheet.columns.push_back({"Klasa kształtu", Format::kText});
  sheet.columns.push_back({"Klasa kształtu wg raportu, gdy inna", Format::kText});
  if (field) sheet.columns.push_back({"Źródło głębokości", Format::kText});
  AddFieldColumns(sheet.columns);
  // A row per defect, made as it is written.
  sheet.streamed_rows = static_cast<std::size_t>(job.DefectCount);
  // The lambda keeps references to job and plan and copies the field pointer, so the sheet must be
  // written while they live. Row r (0-based) is slot r + 1, covering slots 1 to DefectCount.
  sheet.streamed_row = [&job, &plan, field](std::size_t r) {
    return ResultsRow(job, plan, static_cast<int>(r) + 1, field);
  };
  return sheet;
}

Sheet ClustersSheet(const Job& job, const JobPlan& plan) {
  Sheet sheet;
  sheet.name = "klastry";
  // Eight leading columns. Cluster rows then show only Pf, Ps and ERF per method, without the
  // allowable length and depth.
  sheet.columns = {{"Klaster", Format::kInteger},
                   {"Wady (Nr)", Format::kText},
                   {"Położenie [m]", Format::kFixed, 3},
                   {"Długość [mm]", Format::kFixed, 1},
                   {"Głębokość [mm]", Format::kFixed, 2},
                   {"Grubość ścianki [mm]", Format::kFixed, 2},
                   {"Długość odcinka DNV [mm]", Format::kFixed, 1},
                   {"Głębokość odcinka DNV [mm]", Format::kFixed, 3}};
  for (const Method method : kMethods) {
    const std::string key(MethodTitle(method));
    sheet.columns.push_back({"Pf " + key + " [MPa]", Format::kFixed, 3});
    sheet.columns.push_back({"Ps " + key + " [MPa]", Format::kFixed, 3});
    sheet.columns.push_back({"ERF " + key, Format::kFixed, 3});
  }
  sheet.columns.push_back({"Metoda rozstrzygająca", Format::kText});
  AddLifeColumns(sheet.columns);
  AddToleranceColumns(sheet.columns);
  for (std::size_t c = 0; c < plan.clusters.size(); ++c) {
    const ClusterPlan& cluster = plan.clusters[c];
    // The cluster is numbered c + 1, the number that DefectPlan::cluster + 1 shows on the results
    // sheet.
    std::vector<Cell> row = {Whole(static_cast<long long>(c) + 1),
                             Text(MembersText(job, cluster)),
                             cluster.shape.position_m,
                             cluster.shape.length_mm,
                             cluster.shape.depth_mm,
                             cluster.shape.wall_mm,
                             cluster.dnv_span_mm,
                             cluster.dnv_depth_mm};
    for (const Method method : kMethods) {
      const MethodResult& r = cluster.methods[method];
      AppendNumber(row, r.failure_pressure);
      AppendNumber(row, r.safe_pressure);
      AppendNumber(row, r.erf);
    }
    AppendText(row, cluster.part_a_governs
                        ? std::string(kPartAName)
                        : Governing(cluster.methods, cluster.life));
    AddLifeCells(row, cluster.life);
    // cluster_tolerance is read at the same index c as clusters, so AddTolerance's output must be
    // in cluster order.
    AddToleranceCells(row, plan.cluster_tolerance[c]);
    // Cluster rows are held in sheet.rows rather than streamed.
    sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

// The plan's line `rank` (1-based), `item`.
std::vector<Cell> RepairRow(const Job& job, const JobPlan& plan,
                            const RepairItem& item, long long rank) {
  // The rank is the 1-based position of the line in repair_order.
  std::vector<Cell> row = {Whole(rank)};
  if (item.is_cluster) {
    const ClusterPlan& cluster =
        plan.clusters[static_cast<std::size_t>(item.index)];
    // member_slots.front() is the first member in axial order. Its joint labels the line, while
    // position, depth and length come from the cluster's shape.
    const TDefect& first = job.Defects[cluster.member_slots.front()];
    AppendText(row, MembersText(job, cluster));
    AppendText(row, Utf8(first.Joint));
    row.push_back(cluster.shape.position_m);
    row.push_back(cluster.shape.depth_mm);
    row.push_back(cluster.shape.length_mm);
    // EntryErf takes Part A's ERF where it governs the cluster, and otherwise GoverningErf of the
    // cluster's methods.
    AppendNumber(row, EntryErf(EntryOf(job, plan, item)));
    AppendText(row, cluster.part_a_governs
                        ? std::string(kPartAName)
                        : Governing(cluster.methods, cluster.life));
    AddLifeCells(row, cluster.life);
    AppendNumber(row, YearsToTargetPoe(plan, item));
    // A cluster is dug from its most upstream member; it lies under every
    // region one of its members lies under.
    const PlanEntry entry = EntryOf(job, plan, item);
    // This collects every member's regions, keeping each region once in first-seen order.
    std::vector<int> regions;
    for (const int slot : cluster.member_slots) {
      for (const int r : plan.defects[static_cast<std::size_t>(slot - 1)].regions) {
        if (std::find(regions.begin(), regions.end(), r) == regions.end())
          regions.push_back(r);
      }
    }
    // stable_partition moves structural regions to the front but keeps each group's order. For
    // example, members' regions {3, 5} and {5, 1}, with only 1 structural, give {3, 5, 1} and then
    // {1, 3, 5}.
    std::stable_partition(regions.begin(), regions.end(), [&job](int r) {
      return IsStructuralRegion(job.Regions[static_cast<std::size_t>(r)].Kind);
    });
    // The repaired flag is false because repaired defects leave the repair order. The location
    // comes from the lead slot, where a crew digs.
    AddFieldCells(row, job, plan, entry.lead_slot, regions, false,
                  cluster.basis_applied);
  } else {
    // For a single defect the line's index is its 1-based slot: job.Defects uses it as is and the
    // plan's vectors use i.
    const TDefect& d = job.Defects[item.index];
    const std::size_t i = static_cast<std::size_t>(item.index - 1);
    // Nr is written as text so that a vendor's cluster row can carry its label in the same cell.
    row.push_back(Text(std::to_string(d.Nr) +
                       (d.VendorCluster ? " (klaster dostawcy)" : "")));
    AppendText(row, Utf8(d.Joint));
    row.push_back(d.Position);
    row.push_back(d.Depth);
    row.push_back(d.Length);
    AppendNumber(row, EntryErf(EntryOf(job, plan, item)));
    AppendText(row, plan.defects[i].part_a_governs
                        ? std::string(kPartAName)
                        : Governing(plan.sets[i], plan.defects[i].life));
    AddLifeCells(row, plan.defects[i].life);
    AppendNumber(row, YearsToTargetPoe(plan, item));
    AddFieldCells(row, job, plan, item.index, plan.defects[i].regions, false,
                  plan.defects[i].basis_applied);
  }
  return row;
}

Sheet RepairSheet(const Job& job, const JobPlan& plan) {
  Sheet sheet;
  sheet.name = "plan napraw";
  // Eight columns, then five life columns, the years to the target PoE, and the eleven field
  // columns.
  sheet.columns = {{"Kolejność", Format::kInteger},
                   {"Nr (wady klastra)", Format::kText},
                   {"Rura", Format::kText},
                   {"Położenie [m]", Format::kFixed, 3},
                   {"Głębokość [mm]", Format::kFixed, 2},
                   {"Długość [mm]", Format::kFixed, 1},
                   {"ERF", Format::kFixed, 3},
                   {"Metoda rozstrzygająca", Format::kText}};
  AddLifeColumns(sheet.columns);
  sheet.columns.push_back({"Lata do docelowego PoE", Format::kFixed, 2});
  AddFieldColumns(sheet.columns);
  // A row per line of the plan, made as it is written.
  sheet.streamed_rows = plan.repair_order.size();
  // Line r of repair_order gets rank r + 1. The lambda holds references to job and plan.
  sheet.streamed_row = [&job, &plan](std::size_t r) {
    return RepairRow(job, plan, plan.repair_order[r],
                     static_cast<long long>(r) + 1);
  };
  // The defects under a structural repair, after the plan and apart from it.
  if (!plan.repaired.empty()) {
    // A blank row, then a title row whose first cell is empty, so the title sits under the Nr
    // column.
    sheet.rows.emplace_back();
    std::vector<Cell> title;
    title.emplace_back();
    AppendText(title, "pod naprawą");
    sheet.rows.push_back(std::move(title));
    for (const int slot : plan.repaired) {
      // These rows carry no rank. Their ERF and method come straight from the defect's
      // three-method set through GoverningErf and Governing, not through EntryOf, and their
      // repaired flag is true.
      const TDefect& d = job.Defects[slot];
      const std::size_t i = static_cast<std::size_t>(slot - 1);
      std::vector<Cell> row;
      row.emplace_back();
      AppendText(row, std::to_string(d.Nr));
      AppendText(row, Utf8(d.Joint));
      row.push_back(d.Position);
      row.push_back(d.Depth);
      row.push_back(d.Length);
      AppendNumber(row, GoverningErf(plan.sets[i]));
      AppendText(row, Governing(plan.sets[i], plan.defects[i].life));
      AddLifeCells(row, plan.defects[i].life);
      AddFieldCells(row, job, plan, slot, plan.defects[i].regions, true,
                    plan.defects[i].basis_applied);
      sheet.rows.push_back(std::move(row));
    }
  }
  return sheet;
}

// Every defect of the job with its partner in the previous run, if any, and
// the rate its life used; then the previous run's anomalies not found again.
Sheet ComparisonSheet(const Job& job, const JobPlan& plan,
                      const JobComparison& comparison, double min_growth) {
  Sheet sheet;
  sheet.name = "porównanie";
  sheet.columns = {{"Stan", Format::kText},
                   {"Nr", Format::kInteger},
                   {"Wiersz", Format::kInteger},
                   {"Wiersz poprzedni", Format::kInteger},
                   {"Pewność", Format::kFixed, 3},
                   {"Położenie [m]", Format::kFixed, 3},
                   {"Głębokość poprzednia [mm]", Format::kFixed, 2},
                   {"Głębokość [mm]", Format::kFixed, 2},
                   {"Przyrost głębokości [mm/rok]", Format::kFixed, 3},
                   {"Przyrost długości [mm/rok]", Format::kFixed, 2},
                   {"Tempo użyte [mm/rok]", Format::kFixed, 3},
                   {"Źródło tempa", Format::kText}};
  // A failed comparison puts its message in the first row, but the defect rows below are still
  // listed.
  if (comparison.error) {
    std::vector<Cell> row;
    AppendText(row, "Porównanie niewykonane: " + *comparison.error);
    sheet.rows.push_back(std::move(row));
  }
  // The plan's single rate is the fallback that UsedGrowthOf receives together with min_growth. It
  // returns the rate the life used and the rule that chose it.
  const double default_growth = plan.settings.growth_mm_per_year;
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    const TDefect& d = job.Defects[slot];
    // A vendor's cluster is matched through its members.
    if (d.VendorCluster) continue;
    // A null match gives a "nowa" row with empty previous-run cells. A match gives "spasowana"
    // with its previous row, confidence, depth and growth.
    const JobMatch* match = comparison.MatchOf(slot);
    const UsedGrowth used =
        UsedGrowthOf(comparison, slot, min_growth, default_growth);
    std::vector<Cell> row;
    AppendText(row, match ? "spasowana" : "nowa");
    row.push_back(Whole(d.Nr));
    row.push_back(Whole(RowOf(d)));
    if (match) {
      row.push_back(Whole(match->previous_row));
      row.push_back(match->confidence);
    } else {
      // Two empty cells keep Położenie under its header for an unmatched defect.
      row.emplace_back();
      row.emplace_back();
    }
    row.push_back(d.Position);
    AppendNumber(row, match ? std::optional<double>(match->previous_depth_mm)
                            : std::nullopt);
    row.push_back(d.Depth);
    AppendNumber(row, match ? std::optional<double>(
                                  match->growth.depth_mm_per_year)
                            : std::nullopt);
    AppendNumber(row, match ? std::optional<double>(
                                  match->growth.length_mm_per_year)
                            : std::nullopt);
    row.push_back(used.mm_per_year);
    AppendText(row, GrowthRuleName(used.rule));
    sheet.rows.push_back(std::move(row));
  }
  // These rows fill only the state and the previous row. The two empty cells skip Nr and Wiersz,
  // so the previous row lands under Wiersz poprzedni.
  for (const int previous_row : comparison.not_found_again) {
    std::vector<Cell> row;
    AppendText(row, "nieodnaleziona");
    row.emplace_back();
    row.emplace_back();
    row.push_back(Whole(previous_row));
    sheet.rows.push_back(std::move(row));
  }
  // The girth welds, when the runs were aligned on them: after a blank
  // row, each count in the column of numbers.
  if (!comparison.error && comparison.basis == AlignmentBasis::kWelds &&
      comparison.welds_matched > 0) {
    // The blank row separates the welds from the anomalies. Each weld count goes in the second
    // column, the one that holds Nr.
    sheet.rows.emplace_back();
    // The titles go in the Stan column, one row per count, in the order matched, new, gone.
    const std::pair<const char*, int> welds[] = {
        {"spoiny sparowane", comparison.welds_matched},
        {"spoiny nowe", comparison.welds_new},
        {"spoiny nieodnalezione", comparison.welds_gone}};
    for (const auto& [what, count] : welds) {
      std::vector<Cell> row;
      AppendText(row, what);
      row.push_back(Whole(count));
      sheet.rows.push_back(std::move(row));
    }
  }
  return sheet;
}

// A value the defects were assessed with: the lowest, the highest, and
// "wg odcinków" where the joints gave different ones.
std::vector<Cell> RangeRow(const char* name,
                           const std::optional<AppliedRange>& range) {
  std::vector<Cell> row;
  AppendText(row, name);
  // Without a range the row holds only its name. Otherwise lowest and highest fill Wartość and
  // Wartość najwyższa, and the remark follows only when joints differ.
  if (!range) return row;
  row.emplace_back(std::in_place_type<double>, range->lowest);
  row.emplace_back(std::in_place_type<double>, range->highest);
  if (range->differs) AppendText(row, "wg odcinków");
  return row;
}

// A row of "dane": its title, then the cells of Wartość, Wartość
// najwyższa and Uwagi that it fills.
std::vector<Cell> DataRow(const std::string& title, Cell value,
                          Cell highest = Cell(), const std::string& remark = "") {
  // The row stops after its last filled cell, so an empty highest with no remark adds nothing.
  std::vector<Cell> row;
  AppendText(row, title);
  row.push_back(std::move(value));
  // index() 0 is the alternative a default Cell() holds. An empty highest is still pushed when a
  // remark follows, so the remark always lands in the fourth column, Uwagi.
  if (highest.index() != 0 || !remark.empty()) row.push_back(std::move(highest));
  if (!remark.empty()) AppendText(row, remark);
  return row;
}

// The sizing tolerance the plan used, one row per source some defect took
// it from: the typed one with its unit, the report's smallest and largest
// (mm), and how many defects took the default.
void AppendToleranceRows(std::vector<std::vector<Cell>>& rows,
                         const JobPlan& plan) {
  // The static_assert ties the default row's title to the constant, so changing the constant fails
  // to compile until the title is changed too.
  static_assert(kDefaultTolerancePercent == 10.0,
                "the title of the default's row names 10 %");
  const ToleranceSettings& t = plan.settings.tolerance;
  std::optional<double> tally_lowest;
  double tally_highest = 0;
  long long defaults = 0;
  bool typed = false;
  // Every defect's tolerance is scanned, and a row is written only for each source at least one
  // defect took.
  for (const ToleranceResult& r : plan.defect_tolerance) {
    switch (r.source) {
      case ToleranceSource::kOption:
        typed = true;
        break;
      case ToleranceSource::kTally:
        // The first tally value seeds the lowest through value_or. For tallies 0.5, 0.8 and 0.3
        // this gives a lowest of 0.3 and a highest of 0.8.
        tally_lowest = std::min(tally_lowest.value_or(r.tolerance_mm),
                                r.tolerance_mm);
        tally_highest = std::max(tally_highest, r.tolerance_mm);
        break;
      case ToleranceSource::kDefault:
        ++defaults;
        break;
      case ToleranceSource::kField:
      case ToleranceSource::kFieldVerification:
        break;  // the field's rows say what was measured and widened
    }
  }
  // When the option was used, the percent takes precedence over millimetres if both are set.
  if (typed && t.percent) {
    rows.push_back(DataRow("Tolerancja: opcja [% ścianki]", *t.percent));
  } else if (typed && t.mm) {
    rows.push_back(DataRow("Tolerancja: opcja [mm]", *t.mm));
  }
  if (tally_lowest) {
    rows.push_back(DataRow("Tolerancja: z raportu [mm]", *tally_lowest,
                           tally_highest, "najmniejsza i największa"));
  }
  // The default row gives the number of defects that took the default, not a tolerance value.
  if (defaults > 0) {
    rows.push_back(DataRow("Tolerancja: domyślna 10 % ścianki",
                           Whole(defaults), Cell(), "liczba wad"));
  }
}

// Where the rates of the plan came from.
std::string GrowthSource(const JobComparison* comparison) {
  // A null comparison or a failed one means one rate for all defects. Two or more runs in history
  // mean a rate fitted over several runs. Otherwise the rate was measured against the previous
  // run.
  if (comparison == nullptr) return "jedno dla wszystkich wad";
  if (comparison->error) {
    return "jedno dla wszystkich wad (porównania nie wykonano)";
  }
  if (comparison->history.size() >= 2) {
    return "dopasowane do głębokości z kilku przebiegów; wady bez "
           "odpowiednika: tempo powyżej";
  }
  return "zmierzone względem poprzedniego przebiegu; wady bez "
         "odpowiednika: tempo powyżej";
}

// The plan's settings, one row each; a new setting is one line here.
void AppendSettingRows(std::vector<std::vector<Cell>>& rows,
                       const JobPlan& plan, const JobComparison* comparison) {
  // Rows appear on the sheet in the order they are pushed here.
  const PlanSettings& s = plan.settings;
  const ToleranceSettings& t = s.tolerance;
  rows.push_back(DataRow(
      "Reguła oddziaływania wad",
      Text(std::string(InteractionRuleTitle(InteractionRuleName(s.rule))))));
  rows.push_back(
      DataRow("Tempo wzrostu głębokości [mm/rok]", s.growth_mm_per_year));
  rows.push_back(DataRow("Data inspekcji",
                         s.date ? Text(s.date->ToString()) : Cell()));
  rows.push_back(DataRow("Źródło tempa wzrostu", Text(GrowthSource(comparison))));
  rows.push_back(DataRow("Podstawa oceny",
                         Text(std::string(AssessmentBasisName(s.basis)))));
  rows.push_back(DataRow("Margines obszaru naprawy [m]", s.region_margin_m));
  AppendToleranceRows(rows, plan);
  rows.push_back(DataRow("Pewność [%]", t.certainty));
  rows.push_back(DataRow("Docelowe PoE", t.target_poe));
  // Without growth_sd, a text says that a measured rate uses its own spread and an assumed rate
  // uses 0.
  rows.push_back(
      t.growth_sd
          ? DataRow("Rozrzut tempa [mm/rok]", *t.growth_sd)
          : DataRow("Rozrzut tempa [mm/rok]",
                    Text("tempa zmierzonego: jego własny; przyjętego: 0")));
  rows.push_back(DataRow(
      "Kolejność planu", Text(s.order == PlanOrder::kPoe ? "PoE" : "trwałość")));
  rows.push_back(DataRow("Wykop: ERF co najmniej", s.dig_min_erf));
  rows.push_back(DataRow("Wykop: trwałość najwyżej [lat]", s.dig_max_years));
  const PartASettings& a = s.part_a;
  rows.push_back(DataRow("Klasa bezpieczeństwa (DNV-RP-F101 cz. A)",
                         Text(std::string(SafetyClassName(a.safety_class)))));
  rows.push_back(DataRow("Pomiar głębokości (DNV-RP-F101 cz. A)",
                         Text(std::string(DepthSizingName(a.sizing)))));
  rows.push_back(DataRow("α_U (DNV-RP-F101 cz. A)", a.alpha_u));
  // Without a temperature, the value is empty and the remark gives the assumed condition.
  rows.push_back(a.temperature_c
                     ? DataRow("Temperatura [°C] (DNV-RP-F101 cz. A)",
                               *a.temperature_c)
                     : DataRow("Temperatura [°C] (DNV-RP-F101 cz. A)", Cell(),
                               Cell(), "nie powyżej 50 °C"));
  rows.push_back(DataRow("γinc (DNV-RP-F101 cz. A)", a.incidental_ratio));
}

Sheet DataSheet(const Job& job, const JobPlan& plan,
                const JobComparison* comparison) {
  Sheet sheet;
  sheet.name = "dane";
  sheet.columns = {{"Wielkość", Format::kText},
                   {"Wartość", Format::kText},
                   {"Wartość najwyższa", Format::kText},
                   {"Uwagi", Format::kText}};
  // Only '/' is taken as a separator, and only the name after the last one is shown. For example,
  // "runs/line7.txt" gives "line7.txt".
  const auto slash = job.DataFileName.find_last_of('/');
  const std::string file = slash == std::string::npos
                               ? job.DataFileName
                               : job.DataFileName.substr(slash + 1);
  // Each braced row converts its values to Cells. SMYS, SMTS (with user_smts) and MAOP are ranges
  // over the joints.
  sheet.rows = {
      {Text("Plik danych"), Text(file)},
      {Text("Średnica [mm]"), job.Diameter},
      RangeRow("SMYS [MPa]", AppliedSmys(job)),
      RangeRow("SMTS [MPa]", AppliedSmts(job, plan.settings.user_smts)),
      RangeRow("MAOP [MPa]", AppliedMaop(job)),
      {Text("Ciśnienie projektowe [MPa]"), job.DesignPressure},
  };
  AppendSettingRows(sheet.rows, plan, comparison);
  return sheet;
}

// The verification's rows: the field file, the tolerance of a measurement
// whose row gives none, the confidence, the outcome, and the corrections of
// the anomalies not measured, each said to come after the verification.
void AppendFieldRows(std::vector<std::vector<Cell>>& rows,
                     const FieldReassessment& field) {
  // The field file's name is shortened the same way as the data file's in DataSheet.
  const auto slash = field.settings.file.find_last_of('/');
  rows.push_back(DataRow("Plik pomiarów",
                         Text(slash == std::string::npos
                                  ? field.settings.file
                                  : field.settings.file.substr(slash + 1))));
  rows.push_back(DataRow("Tolerancja pomiaru w terenie [mm]",
                         field.settings.field_tolerance_mm, Cell(),
                         "dla wierszy bez własnej; pewność jak narzędzia"));
  rows.push_back(DataRow("Ufność weryfikacji [%]", field.settings.confidence));
  const VerificationFigures& v = field.figures;
  // When the outcome is known its text is written. Otherwise the value is empty and the figures'
  // note explains why.
  rows.push_back(
      v.outcome
          ? DataRow("Wynik weryfikacji",
                    Text(std::string(VerificationOutcomeText(*v.outcome))))
          : DataRow("Wynik weryfikacji", Cell(), Cell(), v.note));
  rows.push_back(DataRow("Przesunięcie głębokości po weryfikacji w terenie [mm]",
                         field.depth_shift_mm, Cell(),
                         "wady niezmierzone pogłębione o nie"));
  // When the tolerance was widened, the remark gives how many defects took the widened one.
  rows.push_back(
      field.tool_sd_mm
          ? DataRow("Poszerzona tolerancja po weryfikacji w terenie "
                    "(s narzędzia) [mm]",
                    *field.tool_sd_mm, Cell(),
                    "wad z poszerzoną tolerancją: " +
                        std::to_string(field.widened))
          : DataRow("Poszerzona tolerancja po weryfikacji w terenie "
                    "(s narzędzia) [mm]",
                    Cell(), Cell(), "nie poszerzono"));
}

// "dane" with the comparison's rows, the verification's and the values
// assumed.
Sheet FullDataSheet(const Job& job, const JobPlan& plan,
                    const WorkbookComparison& comparison) {
  // The comparison pointer may be null. DataSheet then reports a single rate and no comparison
  // rows follow.
  Sheet sheet = DataSheet(job, plan, comparison.comparison);
  std::vector<std::vector<Cell>>& data = sheet.rows;
  if (comparison.comparison) {
    const JobComparison& c = *comparison.comparison;
    data.push_back({Text("Poprzedni przebieg"), Text(c.previous_file)});
    data.push_back({Text("Lat między przebiegami"), c.years});
    data.push_back({Text("Najmniejsze tempo wzrostu [mm/rok]"),
                    comparison.min_growth});
    // The weld count and residual spread are written only when the comparison did not fail.
    if (!c.error) {
      data.push_back({Text("Spoiny sparowane"), Whole(c.welds_matched)});
      data.push_back({Text("Rozrzut położeń po dopasowaniu [m]"),
                      c.residual_rms_m});
    }
  }
  if (comparison.field) AppendFieldRows(data, *comparison.field);
  // Values neither the data nor the user gave, said aloud.
  for (const std::string& key : plan.settings.assumed) {
    // Only the keys "smys_mpa" and "maop_mpa" produce a row. Any other key in assumed adds nothing
    // to this sheet.
    if (key == "smys_mpa") {
      data.push_back(DataRow("Przyjęto SMYS", job.Smys, Cell(),
                             "MPa; nie podano w danych ani przez użytkownika"));
    } else if (key == "maop_mpa") {
      data.push_back(DataRow("Przyjęto MAOP",
                             Text("równe ciśnieniu projektowemu"), Cell(),
                             "nie podano w danych ani przez użytkownika"));
    }
  }
  return sheet;
}

// The sheets in order, each made only when called: the workbook is written
// one sheet at a time, a long line's sheets of 100,000 rows never all held
// at once.
std::vector<std::function<Sheet()>> PlanSheetMakers(
    const Job& job, const JobPlan& plan, const WorkbookComparison& comparison) {
  // The fixed order is results, clusters, repair plan, data, followed by the comparison and
  // verification sheets only when present. Every lambda captures by reference, so the makers must
  // be called while job, plan and comparison live.
  std::vector<std::function<Sheet()>> makers = {
      [&job, &plan, &comparison] {
        return ResultsSheet(job, plan, comparison.field);
      },
      [&job, &plan] { return ClustersSheet(job, plan); },
      [&job, &plan] { return RepairSheet(job, plan); },
      [&job, &plan, &comparison] {
        return FullDataSheet(job, plan, comparison);
      }};
  if (comparison.comparison) {
    makers.push_back([&job, &plan, &comparison] {
      return ComparisonSheet(job, plan, *comparison.comparison,
                             comparison.min_growth);
    });
  }
  if (comparison.field) {
    // The verification sheet needs only the job and the field reassessment.
    makers.push_back([&job, &comparison] {
      return VerificationSheet(job, *comparison.field);
    });
  }
  return makers;
}

}  // namespace

std::string WorkbookPath(const std::string& data_file) {
  // The extension is cut at the last dot, but only if that dot lies in the file name.
  const auto slash = data_file.find_last_of('/');
  const auto dot = data_file.find_last_of('.');
  // The dot must come after the first character following the last slash, so a leading dot is
  // kept. For example, "dir/run.txt" gives "dir/run-wyniki.xlsx", while "dir/.cfg" and "a.b/run"
  // keep their whole name before "-wyniki.xlsx".
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_extension ? data_file.substr(0, dot) : data_file;
  return stem + "-wyniki.xlsx";
}

std::vector<Sheet> PlanWorkbookSheets(const Job& job, const JobPlan& plan,
                                      const WorkbookComparison& comparison) {
  // Every sheet is made and passed through WholeSheet, and all of them are held at once in the
  // returned vector, unlike WritePlanWorkbook.
  std::vector<Sheet> sheets;
  for (const std::function<Sheet()>& make :
       PlanSheetMakers(job, plan, comparison)) {
    sheets.push_back(WholeSheet(make()));
  }
  return sheets;
}

void WritePlanWorkbook(const Job& job, const JobPlan& plan,
                       const WorkbookComparison& comparison) {
  // The makers are built once and kept for the whole call. The callback runs makers[k] only when
  // the writer reaches sheet k.
  const std::vector<std::function<Sheet()>> makers =
      PlanSheetMakers(job, plan, comparison);
  WriteWorkbook(WorkbookPath(job.DataFileName), makers.size(),
                [&makers](std::size_t k) { return makers[k](); });
}

}  // namespace tubalis
