// The measurement sheet that goes out with the excavation sheets: one row
// per anomaly of every excavation, the inspection's sizes beside empty
// columns the crew fills in, read back later as the field file
// (planning/field_measurements.h).
#ifndef TUBALIS_PLANNING_MEASUREMENT_SHEET_H_
#define TUBALIS_PLANNING_MEASUREMENT_SHEET_H_

#include <cstddef>
#include <span>
#include <string>

#include "job/job.h"
#include "planning/job_plan.h"
#include "planning/xlsx_workbook.h"

namespace tubalis {

// The sheet's name beside the data file: "/d/rura.txt" ->
// "/d/rura-pomiary.xlsx", "raport.csv" -> "raport-pomiary.xlsx".
std::string MeasurementSheetPath(const std::string& data_file);

// The sheet "pomiary" of the excavations `entries` (indices into
// plan.repair_order, as DigSheetEntries gives them, in the sheets' order):
// one row per anomaly, a cluster's members each on a row in the cluster's
// order. Columns, numbers stored as numbers:
//   "Wykop" (the excavation's number on the sheets, from 1), "Nr wady",
//   "Wiersz raportu" (a tally's jobs only), "Odległość [m]", "Od spoiny w
//   górę [m]" (empty before the first weld), "Godz." (h:mm), "Głębokość
//   ILI [mm]", "Długość ILI [mm]", "Szerokość ILI [mm]", "Ścianka ILI
//   [mm]", then the crew's, empty and the only ones left unlocked in the
//   protected sheet: "Data pomiaru" (formatted as a date), "Zmierzona
//   głębokość [mm]", "Zmierzona długość [mm]", "Zmierzona szerokość [mm]",
//   "Zmierzona ścianka [mm]", "Tolerancja pomiaru [mm]", "Metoda pomiaru",
//   "Uwagi".
Sheet MeasurementSheet(const Job& job, const JobPlan& plan,
                       std::span<const std::size_t> entries);

// Writes MeasurementSheet to MeasurementSheetPath(job.DataFileName) as
// WriteWorkbook writes (the title row repeated on every printed page);
// throws IoError as WriteWorkbook does.
void WriteMeasurementSheet(const Job& job, const JobPlan& plan,
                           std::span<const std::size_t> entries);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_MEASUREMENT_SHEET_H_
