// The workbook of a planned job: every defect's results, the clusters, the
// repair plan and the job's data, one sheet each.
#ifndef TUBALIS_PLANNING_JOB_WORKBOOK_H_
#define TUBALIS_PLANNING_JOB_WORKBOOK_H_

#include <string>
#include <vector>

#include "job/job.h"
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
//                 inspection and repair date;
//   "klastry"     one row per cluster: number, members, position, length,
//                 depth, wall, the DNV run, each method's Pf, Ps and ERF,
//                 governing, rate, life, next inspection, repair date;
//   "plan napraw" the repair plan in order;
//   "dane"        file, diameter, SMYS, SMTS, MAOP, design pressure, rule,
//                 growth rate, date.
// Absent values (an unlimited life, a method not computed) are empty cells.
// `plan` is PlanJob(job, ...). Throws ArithmeticError as ResultsWrittenFor.
std::vector<Sheet> PlanWorkbookSheets(const Job& job, const JobPlan& plan);

// WriteWorkbook(WorkbookPath(job.DataFileName), PlanWorkbookSheets(...)).
void WritePlanWorkbook(const Job& job, const JobPlan& plan);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_JOB_WORKBOOK_H_
