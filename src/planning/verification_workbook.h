// The workbook's account of a verification against the crew's
// measurements: the sheet "weryfikacja" and the words saying where an
// assessed depth came from.
#ifndef TUBALIS_PLANNING_VERIFICATION_WORKBOOK_H_
#define TUBALIS_PLANNING_VERIFICATION_WORKBOOK_H_

#include <string>

#include "job/job.h"
#include "planning/field_reassessment.h"
#include "planning/xlsx_workbook.h"

namespace tubalis {

// The sheet "weryfikacja": one row per measured anomaly in slot order,
//   "Nr wady", "Wiersz raportu" (a tally's jobs only), "Wiersz pliku
//   pomiarów", "Klasa kształtu" (of the anomaly as inspected, Polish),
//   "W tolerancji" (tak/nie), "Naprawa natychmiast" (tak where the measured
//   depth reaches the wall), "Data pomiaru" (a date; empty where the row
//   gave none), "Cofnięta do daty inspekcji" (tak/nie), "Odległość [m]",
//   "Głębokość ILI [mm]", "Tolerancja ILI [mm]", "Zmierzona głębokość
//   [mm]", "Głębokość porównana [mm]" (taken back to the inspection date
//   where it was), "Tolerancja pomiaru [mm]", "Tolerancja łączna [mm]",
//   "Błąd e = ILI − pomiar [mm]", "Zmierzona długość [mm]", "Zmierzona
//   szerokość [mm]", "Zmierzona ścianka [mm]";
// then, after an empty row, the summary, each row titled in its first
// column with its values in the next (the columns before "Odległość [m]"
// show numbers in Excel's General form, so that a figure reads whole):
//   the field file, n, within, the fraction, the interval (lower, upper),
//   the confidence and the stated certainty (%), the outcome in words, the
//   bias, s_e, the tool's sd, the depth shift, the tolerances widened, the
//   measurements not taken back and the note; then, where some shape class
//   has kMinClassMeasurements measurements, a row of titles and one row per
//   such class: its name, n, within, fraction, bias, s_e.
// `job` gives the anomalies' numbers, rows and positions (the inspection's
// or the assessed job: both hold the same).
Sheet VerificationSheet(const Job& job, const FieldReassessment& field);

// Where the depth of the defect in `slot` that the workbook assessed came
// from (UTF-8): "pomiar w wykopie" for a measured anomaly, "inspekcja, po
// weryfikacji w terenie" for one deepened by the depth shift, "inspekcja"
// otherwise.
std::string AssessedDepthSource(const FieldReassessment& field, int slot);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_VERIFICATION_WORKBOOK_H_
