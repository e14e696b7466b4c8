// The workbook of a planned job: every defect's results, the clusters, the
// repair plan and the job's data, one sheet each.
#ifndef TUBALIS_PLANNING_JOB_WORKBOOK_H_
#define TUBALIS_PLANNING_JOB_WORKBOOK_H_

#include <string>
#include <vector>

#include "compare/job_comparison.h"
#include "job/job.h"
#include "planning/field_reassessment.h"
#include "planning/job_plan.h"
#include "planning/xlsx_workbook.h"

namespace tubalis {

// The workbook's name beside the data file: the name without its extension
// and "-wyniki.xlsx" after it, so never the data file's own name.
//   "/d/rura.txt" -> "/d/rura-wyniki.xlsx"; "raport.xlsx" ->
//   "raport-wyniki.xlsx"; "/d.x/plik" -> "/d.x/plik-wyniki.xlsx"
std::string WorkbookPath(const std::string& data_file);

// The sheets, in order:
//   "wyniki"      one row per defect: its inputs, the existing B31G results
//                 (empty where they are not written), each method's Pf, Ps,
//                 ERF, allowable length and depth, the governing method, its
//                 cluster (1-based, empty when alone), rate, life, next
//                 inspection and repair date, the tolerance's and Part A's
//                 columns; its shape class ("Klasa kształtu") and the
//                 report's where that is another; with a verification,
//                 where its assessed depth came from ("Źródło głębokości":
//                 "pomiar w wykopie", "inspekcja, po weryfikacji w terenie",
//                 "inspekcja"); then where a crew finds it (joint, upstream
//                 weld and the distances to both welds, the nearest markers
//                 upstream and downstream with their distances), its
//                 regions, whether it is under a repair and whether the
//                 basis's own method governs;
//   "klastry"     one row per cluster: number, members, position, length,
//                 depth, wall, the DNV run, each method's Pf, Ps and ERF,
//                 governing, rate, life, next inspection, repair date;
//   "plan napraw" the repair plan in order, with the same columns of the
//                 field (a cluster located by its most upstream member);
//                 then, apart, a row "pod naprawą" and the defects under a
//                 structural repair;
//   "dane"        every value and setting that changed a number of the
//                 workbook, each row titled in its first column: file,
//                 diameter, SMYS, SMTS, MAOP (each as applied to the
//                 defects: the lowest, the highest, and "wg odcinków" in
//                 the remark where the joints differ), design pressure,
//                 rule, growth rate, date, the rates' source, basis, region
//                 margin, the tolerance per source some defect took it from
//                 ("Tolerancja: opcja [% ścianki]" or "[mm]", "Tolerancja: z
//                 raportu [mm]" smallest and largest, "Tolerancja: domyślna
//                 10 % ścianki" with the defects' count), certainty, target
//                 PoE, rate spread, plan order and the excavations'
//                 criteria; with a comparison also the previous run, the
//                 years between, the least rate, and (when it was made) the
//                 welds matched and the residual spread; with a verification
//                 "Plik pomiarów", "Tolerancja pomiaru w terenie [mm]",
//                 "Ufność weryfikacji [%]", "Wynik weryfikacji",
//                 "Przesunięcie głębokości po weryfikacji w terenie [mm]"
//                 and "Poszerzona tolerancja po weryfikacji w terenie
//                 (s narzędzia) [mm]"; last, "Przyjęto SMYS" and "Przyjęto
//                 MAOP" for the values assumed;
//   "porównanie"  only with a comparison: each defect (vendor clusters
//                 left out) as matched ("spasowana", with the previous row,
//                 confidence, previous depth and growth) or new ("nowa"),
//                 the rate used and its source; then a row per previous
//                 anomaly not found again ("nieodnaleziona"); a comparison
//                 not made gives its reason in a first row;
//   "weryfikacja" only with a verification: VerificationSheet
//                 (planning/verification_workbook.h).
// Absent values (an unlimited life, a method not computed) are empty cells.
// A life of 0 is the number 0 shown "0 (natychmiast)", and the governing
// method of a line no method applies to at life 0 reads "żadna".
// `plan` is PlanJob(job, ...); with a verification, `job` is the job it
// assessed (FieldReassessment::assessed) and `plan` that job's plan.
// Throws ArithmeticError as ResultsWrittenFor.
struct WorkbookComparison {
  const JobComparison* comparison = nullptr;  // none: no comparison
  double min_growth = kDefaultMinGrowth;      // as used for the plan
  // The verification against the crew's measurements; none: the workbook
  // has no sheet, row or column of it.
  const FieldReassessment* field = nullptr;
};
std::vector<Sheet> PlanWorkbookSheets(const Job& job, const JobPlan& plan,
                                      const WorkbookComparison& comparison = {});

// WriteWorkbook(WorkbookPath(job.DataFileName), PlanWorkbookSheets(...)).
void WritePlanWorkbook(const Job& job, const JobPlan& plan,
                       const WorkbookComparison& comparison = {});

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_JOB_WORKBOOK_H_
