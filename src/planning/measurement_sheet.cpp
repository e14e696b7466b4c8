/*
 * Builds the protected sheet "pomiary" for the excavations chosen from the repair plan: one row
 * per anomaly with its inspection position and sizes, then empty editable columns the crew fills
 * in. MeasurementSheet walks the given indices into plan.repair_order, expands each entry into its
 * defect slots through EntryOf, and has RowOf build each row. Excavations are numbered from 1 in
 * the order the indices are given. Columns and RowOf must agree cell for cell, including the
 * report-row column that only a tally job has. WriteMeasurementSheet writes this single sheet next
 * to the data file.
 */
#include "planning/measurement_sheet.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "planning/field_location.h"

namespace tubalis {
namespace {

using Format = SheetColumn::Format;

constexpr char kSheetName[] = "pomiary";

// The crew's columns: empty, unlocked, read back by their titles.
std::vector<SheetColumn> CrewColumns() {
  std::vector<SheetColumn> columns = {
      {"Data pomiaru", Format::kDate},
      {"Zmierzona głębokość [mm]", Format::kFixed, 2},
      {"Zmierzona długość [mm]", Format::kFixed, 1},
      {"Zmierzona szerokość [mm]", Format::kFixed, 1},
      {"Zmierzona ścianka [mm]", Format::kFixed, 2},
      {"Tolerancja pomiaru [mm]", Format::kFixed, 2},
      {"Metoda pomiaru", Format::kText},
      {"Uwagi", Format::kText},
  };
  // These are the only editable columns; in the protected sheet every other column stays locked.
  for (SheetColumn& column : columns) column.editable = true;
  return columns;
}

// With `tally`, "Wiersz raportu" follows "Nr wady". RowOf adds that cell under the same IsTallyJob
// test, so every later cell stays under its own title.
std::vector<SheetColumn> Columns(bool tally) {
  std::vector<SheetColumn> columns = {{"Wykop", Format::kInteger},
                                      {"Nr wady", Format::kInteger}};
  if (tally) columns.push_back({"Wiersz raportu", Format::kInteger});
  const std::vector<SheetColumn> inspection = {
      {"Odległość [m]", Format::kFixed, 3},
      {"Od spoiny w górę [m]", Format::kFixed, 3},
      {"Godz.", Format::kText},
      {"Głębokość ILI [mm]", Format::kFixed, 2},
      {"Długość ILI [mm]", Format::kFixed, 1},
      {"Szerokość ILI [mm]", Format::kFixed, 1},
      {"Ścianka ILI [mm]", Format::kFixed, 2},
  };
  columns.insert(columns.end(), inspection.begin(), inspection.end());
  const std::vector<SheetColumn> crew = CrewColumns();
  columns.insert(columns.end(), crew.begin(), crew.end());
  return columns;
}

std::vector<Cell> RowOf(const Job& job, const JobPlan& plan,
                        std::size_t excavation, int slot) {
  // job.Defects is indexed by the 1-based slot and plan.defects from 0, hence slot - 1 on the next
  // line.
  const TDefect& d = job.Defects[slot];
  const std::optional<double> from_weld =
      plan.defects[static_cast<std::size_t>(slot - 1)]
          .location.to_upstream_weld_m;
  std::vector<Cell> row;
  // There are ten cells without a tally column and eleven with one; the crew's columns get no
  // cells at all.
  row.reserve(10);  // the crew's columns stay empty
  auto whole = [&row](std::int64_t n) {
    row.emplace_back(std::in_place_type<std::int64_t>, n);
  };
  auto number = [&row](double x) {
    row.emplace_back(std::in_place_type<double>, x);
  };
  whole(static_cast<std::int64_t>(excavation));
  whole(d.Nr);
  if (IsTallyJob(job)) whole(d.SourceRow);
  number(d.Position);
  if (from_weld) {
    number(*from_weld);
  } else {
    // An empty cell takes the place of the missing weld distance, so the clock and the sizes still
    // land in their own columns.
    row.emplace_back(std::in_place_type<std::monostate>);
  }
  row.emplace_back(std::in_place_type<std::string>, ClockText(d.Clock));
  number(d.Depth);
  number(d.Length);
  number(d.Width);
  number(d.Wall);
  return row;
}

}  // namespace

std::string MeasurementSheetPath(const std::string& data_file) {
  const auto slash = data_file.find_last_of('/');
  const auto dot = data_file.find_last_of('.');
  // A dot counts as an extension only if it comes after the last slash and is not the first
  // character of the name. For "/d.x/plik" the dot (3) lies before the slash (4), so no extension
  // is found; for "/d/.x" the dot sits right after the slash, so the name is kept whole, giving
  // "/d/.x-pomiary.xlsx".
  const bool has_extension = dot != std::string::npos &&
                             (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_extension ? data_file.substr(0, dot) : data_file;
  return stem + "-pomiary.xlsx";
}

Sheet MeasurementSheet(const Job& job, const JobPlan& plan,
                       std::span<const std::size_t> entries) {
  Sheet sheet;
  sheet.name = kSheetName;
  sheet.columns = Columns(IsTallyJob(job));
  sheet.protect = true;
  // k + 1 is the position in `entries`, which is the number printed on the excavation sheets, not
  // the index into repair_order.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const PlanEntry entry = EntryOf(job, plan, plan.repair_order[entries[k]]);
    for (const int slot : entry.defect_slots) {
      sheet.rows.push_back(RowOf(job, plan, k + 1, slot));
    }
  }
  return sheet;
}

void WriteMeasurementSheet(const Job& job, const JobPlan& plan,
                           std::span<const std::size_t> entries) {
  const Sheet sheet = MeasurementSheet(job, plan, entries);
  WriteWorkbook(MeasurementSheetPath(job.DataFileName),
                std::span<const Sheet>(&sheet, 1));
}

}  // namespace tubalis
