/*
 * Builds the sheet "weryfikacja" from a FieldReassessment. RecordRow gives one row per field
 * record under the headings from Columns, followed by a summary block and, where shape classes
 * have figures, a table per class. Columns and RecordRow must agree cell for cell, and both decide
 * the tally's "Wiersz raportu" column by IsTallyJob(job). The Add helpers build each typed cell in
 * place, and an absent number or date becomes a default-constructed Cell. AssessedDepthSource
 * reads the same reassessment to name where a defect's depth came from.
 */
#include "planning/verification_workbook.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assessment/shape_class.h"

namespace tubalis {
namespace {

using Format = SheetColumn::Format;
using Row = std::vector<Cell>;

// Cells built in place: GCC 12 warns falsely about moving a temporary
// variant that holds a string into the row.
void AddText(Row& row, const std::string& text) {
  row.emplace_back(std::in_place_type<std::string>, text);
}
// An absent value still takes a cell, a default-constructed one, so the columns after it stay
// aligned.
void AddNumber(Row& row, const std::optional<double>& value) {
  if (value) {
    row.emplace_back(std::in_place_type<double>, *value);
  } else {
    row.emplace_back();
  }
}
void AddWhole(Row& row, std::int64_t value) {
  row.emplace_back(std::in_place_type<std::int64_t>, value);
}
void AddYesNo(Row& row, bool yes) { AddText(row, yes ? "tak" : "nie"); }

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The columns shown in Excel's General form come first: the summary below
// the rows puts its figures there.
std::vector<SheetColumn> Columns(bool tally) {
  std::vector<SheetColumn> columns = {{"Nr wady", Format::kText}};
  // This second column appears only for a tally's job; RecordRow adds d.SourceRow at the same
  // place under the same test.
  if (tally) columns.push_back({"Wiersz raportu", Format::kText});
  const std::vector<SheetColumn> rest = {
      {"Wiersz pliku pomiarów", Format::kText},
      {"Klasa kształtu", Format::kText},
      {"W tolerancji", Format::kText},
      {"Naprawa natychmiast", Format::kText},
      {"Data pomiaru", Format::kDate},
      {"Cofnięta do daty inspekcji", Format::kText},
      {"Odległość [m]", Format::kFixed, 3},
      {"Głębokość ILI [mm]", Format::kFixed, 2},
      {"Tolerancja ILI [mm]", Format::kFixed, 2},
      {"Zmierzona głębokość [mm]", Format::kFixed, 2},
      {"Głębokość porównana [mm]", Format::kFixed, 2},
      {"Tolerancja pomiaru [mm]", Format::kFixed, 2},
      // Three decimals: an error shown beside a tolerance rounded alike
      // could read as within when it is not.
      {"Tolerancja łączna [mm]", Format::kFixed, 3},
      {"Błąd e = ILI − pomiar [mm]", Format::kFixed, 3},
      {"Zmierzona długość [mm]", Format::kFixed, 1},
      {"Zmierzona szerokość [mm]", Format::kFixed, 1},
      {"Zmierzona ścianka [mm]", Format::kFixed, 2},
  };
  columns.insert(columns.end(), rest.begin(), rest.end());
  return columns;
}

// Cells follow Columns' order one for one. The defect's number, tally row and position come from
// job.Defects at the record's slot.
Row RecordRow(const Job& job, const FieldRecord& r) {
  const TDefect& d = job.Defects[r.slot];
  Row row;
  AddWhole(row, d.Nr);
  if (IsTallyJob(job)) AddWhole(row, d.SourceRow);
  AddWhole(row, r.row);
  AddText(row, r.shape ? std::string(ShapeClassName(*r.shape)) : "");
  AddYesNo(row, r.within);
  // Through-wall is marked "tak" or left blank, unlike the tak/nie of the neighbouring columns.
  AddText(row, r.through_wall ? "tak" : "");
  if (r.date) {
    // The date is written in its text form; a record without a date leaves the cell empty.
    AddText(row, r.date->ToString());
  } else {
    row.emplace_back();
  }
  AddYesNo(row, r.taken_back);
  AddNumber(row, d.Position);
  AddNumber(row, r.ili_depth_mm);
  AddNumber(row, r.ili_tolerance_mm);
  AddNumber(row, r.depth_mm);
  AddNumber(row, r.compared_depth_mm);
  AddNumber(row, r.tolerance_mm);
  AddNumber(row, r.combined_tolerance_mm);
  AddNumber(row, r.error_mm);
  AddNumber(row, r.length_mm);
  AddNumber(row, r.width_mm);
  AddNumber(row, r.wall_mm);
  return row;
}

// A summary row: its title, then its cells.
Row Titled(const std::string& title, Row cells = {}) {
  Row row;
  AddText(row, title);
  for (Cell& cell : cells) row.push_back(std::move(cell));
  return row;
}
Row TitledNumber(const std::string& title, const std::optional<double>& value,
                 const std::string& remark = "") {
  Row row;
  AddText(row, title);
  AddNumber(row, value);
  // A remark, when one is given, lands in the third column, beside the value.
  if (!remark.empty()) AddText(row, remark);
  return row;
}
Row TitledText(const std::string& title, const std::string& text) {
  Row row;
  AddText(row, title);
  AddText(row, text);
  return row;
}

void AppendSummary(std::vector<Row>& rows, const FieldReassessment& field) {
  const VerificationFigures& v = field.figures;
  // An empty row parts the summary from the records.
  rows.emplace_back();
  rows.push_back(Titled("Podsumowanie weryfikacji"));
  rows.push_back(TitledText("Plik pomiarów", BaseName(field.settings.file)));
  Row n = Titled("Zmierzonych anomalii (n)");
  AddWhole(n, v.all.n);
  rows.push_back(std::move(n));
  Row k = Titled("W tolerancji łącznej (k)");
  AddWhole(k, v.all.within);
  rows.push_back(std::move(k));
  rows.push_back(TitledNumber("Odsetek w tolerancji (k/n)", v.all.fraction));
  Row interval = Titled("Przedział odsetka (Agresti–Coull): dolna, górna");
  // Without an interval the row keeps only its title.
  if (v.interval) {
    AddNumber(interval, v.interval->lower);
    AddNumber(interval, v.interval->upper);
  }
  rows.push_back(std::move(interval));
  rows.push_back(TitledNumber("Ufność weryfikacji [%]", v.confidence));
  rows.push_back(TitledNumber("Pewność deklarowana [%]", v.certainty));
  rows.push_back(TitledText(
      "Wynik weryfikacji",
      v.outcome ? std::string(VerificationOutcomeText(*v.outcome)) : ""));
  rows.push_back(TitledNumber("Średni błąd (bias) [mm]", v.all.bias_mm,
                              "ujemny: narzędzie podaje płycej, niż zmierzono"));
  rows.push_back(
      TitledNumber("Odchylenie standardowe błędu s_e [mm]", v.all.sd_mm));
  rows.push_back(TitledNumber("Odchylenie standardowe narzędzia [mm]",
                              field.tool_sd_mm,
                              "tylko przy wyniku negatywnym"));
  rows.push_back(TitledNumber("Przesunięcie głębokości wad niezmierzonych [mm]",
                              field.depth_shift_mm));
  Row widened = Titled("Poszerzonych tolerancji wad niezmierzonych");
  AddWhole(widened, field.widened);
  rows.push_back(std::move(widened));
  Row kept = Titled("Pomiarów niecofniętych do daty inspekcji");
  AddWhole(kept, field.not_taken_back);
  rows.push_back(std::move(kept));
  // The note row appears only when there is a note.
  if (!v.note.empty()) rows.push_back(TitledText("Uwagi", v.note));
}

void AppendClasses(std::vector<Row>& rows, const VerificationFigures& v) {
  // When no class has figures there is no class table at all, not even its empty row.
  if (v.by_class.empty()) return;
  rows.emplace_back();
  Row titles;
  for (const char* title :
       {"Klasa kształtu (informacyjnie)", "n", "w tolerancji", "odsetek",
        "bias [mm]", "s_e [mm]"}) {
    AddText(titles, title);
  }
  rows.push_back(std::move(titles));
  // One row per class, in by_class's order.
  for (const auto& [shape, figures] : v.by_class) {
    Row row = Titled(std::string(ShapeClassName(shape)));
    AddWhole(row, figures.n);
    AddWhole(row, figures.within);
    AddNumber(row, figures.fraction);
    AddNumber(row, figures.bias_mm);
    AddNumber(row, figures.sd_mm);
    rows.push_back(std::move(row));
  }
}

}  // namespace

Sheet VerificationSheet(const Job& job, const FieldReassessment& field) {
  Sheet sheet;
  sheet.name = "weryfikacja";
  sheet.columns = Columns(IsTallyJob(job));
  // This only reserves capacity. The summary takes at most 17 rows (blank, heading, 14 figures,
  // note), and the class table 2 more than its classes, so 20 covers both.
  sheet.rows.reserve(field.records.size() + 20 + field.figures.by_class.size());
  for (const FieldRecord& r : field.records) {
    sheet.rows.push_back(RecordRow(job, r));
  }
  AppendSummary(sheet.rows, field);
  AppendClasses(sheet.rows, field.figures);
  return sheet;
}

std::string AssessedDepthSource(const FieldReassessment& field, int slot) {
  // A measured anomaly is named first, whatever the shift. Only a positive shift counts as
  // deepening the rest, so a shift of 0 gives plain "inspekcja".
  if (field.RecordOf(slot)) return "pomiar w wykopie";
  if (field.depth_shift_mm > 0) return "inspekcja, po weryfikacji w terenie";
  return "inspekcja";
}

}  // namespace tubalis
