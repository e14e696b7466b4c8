// Reading back what a crew measured in the excavations: the measurement
// sheet filled in (or any CSV or XLSX table with the same columns), each
// row matched to an anomaly of the job.
//
// The file (CSV or XLSX, read as a tally is read: tally/csv_tally.h,
// tally/xlsx_tally.h):
//   - The header is the first row, among the first 50 that hold anything,
//     naming an identifying column and the measured depth. Names are
//     compared without case, blanks folded; the unit stands in brackets:
//     [mm], [in], or for a depth or a tolerance also [%] (of the wall: the
//     measured one where the row gives it, else the inspection's).
//   - A row is identified by "Wiersz raportu" (the tally's row) where the
//     file has that column and the job is a tally, else by "Nr wady"; where
//     a row gives both they must name the same anomaly.
//   - Only these columns are read as measurements: "Zmierzona głębokość"
//     (also "field depth", "measured depth"), "Zmierzona długość",
//     "Zmierzona szerokość", "Zmierzona ścianka", "Tolerancja pomiaru" and
//     "Data pomiaru" (RRRR-MM-DD, DD.MM.RRRR, or in XLSX a number in a cell
//     formatted as a date: Excel's 1900 day count). The sheet's own ILI
//     columns are not.
//   - A row with an empty measured depth was not measured: it is passed
//     over without a word. A measured depth of 0 means the crew found no
//     metal loss; it counts.
//   - A row naming no anomaly of the job, whose two identifiers disagree,
//     with a negative value, a cell that is not a number (or not a date),
//     or a date before the inspection: a warning naming the row and the
//     column, and the row is left out. An anomaly measured on several rows:
//     the deepest reading holds (the first of equal ones), and a warning
//     names both rows.
#ifndef TUBALIS_PLANNING_FIELD_MEASUREMENTS_H_
#define TUBALIS_PLANNING_FIELD_MEASUREMENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "job/job.h"
#include "planning/calendar_date.h"
#include "planning/field_verification.h"

namespace tubalis {

// The field file cannot be read, or has no column identifying the anomaly
// or none of the measured depth. what() names the file.
class FieldFileError : public Error {
 public:
  using Error::Error;
};

struct FieldReadOptions {
  // The tolerance of a row that gives none (mm).
  double default_tolerance_mm = kDefaultFieldToleranceMm;
  // The inspection's date, where known: no measurement may precede it.
  std::optional<CalendarDate> inspection_date;
};

// One anomaly's measurement, in mm.
struct FieldMeasurement {
  int slot = 0;     // the defect's slot in the job (1-based)
  int32_t row = 0;  // the file's row (a CSV record's ordinal, a sheet's row)
  double depth_mm = 0;  // 0: no metal loss found
  std::optional<double> length_mm;
  std::optional<double> width_mm;
  std::optional<double> wall_mm;
  double tolerance_mm = kDefaultFieldToleranceMm;
  bool tolerance_given = false;  // false: the default applies
  std::optional<CalendarDate> date;
};

struct FieldFile {
  std::string file;  // the path as given
  // One per anomaly measured, in the order of the job's slots.
  std::vector<FieldMeasurement> measurements;
  // Measurements kept that give no date (one warning says how many).
  int without_date = 0;
  // UTF-8 sentences naming the file, the row and the column.
  std::vector<std::string> warnings;
};

// Reads the file at `path` (".csv" or ".xlsx", any case) for `job`, which
// must be loaded. Throws FieldFileError, e.g.
//   "Plik /d/pomiary.csv nie ma kolumny zmierzonej głębokości („Zmierzona
//    głębokość [mm]”, „field depth [mm]” lub „measured depth [mm]”).
//    Odczytane nagłówki (wiersz 1): „Nr wady”, „Uwagi”."
FieldFile ReadFieldFile(const Job& job, const std::string& path,
                        const FieldReadOptions& options = {});

enum class FieldFormat { kCsv, kXlsx };

// The same from bytes in memory; `name` stands for the path.
FieldFile ReadFieldBytes(const Job& job, std::string_view bytes,
                         FieldFormat format, const std::string& name,
                         const FieldReadOptions& options = {});

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_FIELD_MEASUREMENTS_H_
