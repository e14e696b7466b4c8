// The excavation sheets of a plan (PDF): the list of the excavations in plan
// order, then one page per excavation that a crew takes to the field.
#ifndef TUBALIS_PLANNING_DIG_SHEETS_H_
#define TUBALIS_PLANNING_DIG_SHEETS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "job/job.h"
#include "planning/job_plan.h"

namespace tubalis {

struct DigSheetOptions {
  // A plan entry is dug when its governing ERF is at least min_erf or its
  // remaining life at most max_years.
  double min_erf = 1.0;
  double max_years = 5.0;
};

// The entries of the plan to dig, as indices into plan.repair_order, in plan
// order. Defects under a structural repair are in no plan entry.
//   ERF 1.2 and life 30 -> dug; ERF 0.7 and life 4 -> dug;
//   ERF 0.7 and life 12 -> not; ERF absent and life absent -> not
std::vector<std::size_t> DigSheetEntries(const JobPlan& plan,
                                         const DigSheetOptions& options);

// The sheets' name beside the data file: "/d/rura.txt" ->
// "/d/rura-wykopy.pdf", "raport.csv" -> "raport-wykopy.pdf".
std::string DigSheetsPath(const std::string& data_file);

// Ascending numbers, each run of two or more consecutive ones written as
// "first–last" (shorter than the run itself), duplicates once:
//   {2094, 2055, 2056, 2057} -> "2055–2057, 2094"
//   {7} -> "7"; {3, 5} -> "3, 5"; {} -> ""
std::string NumberRanges(std::vector<int> numbers);

// How many pages the list of `entries` excavations takes (at least 1).
int DigListPages(std::size_t entries);

// Writes the sheets of `plan` to DigSheetsPath(job.DataFileName) through a
// temporary file renamed onto it, and returns the entries written. Pages
// (A4, landscape, Liberation Sans, no text in the 30 pt margins):
//   - the list, DigListPages(n) pages: the line, file and inspection date,
//     the basis and the criteria, what was assumed, then one row per
//     excavation: number (or the cluster's members), joint, distance from
//     the upstream weld, the nearest marker and its distance, depth in % of
//     the wall, ERF, governing method, repair-by date and the page its
//     sheet starts on; with no excavation a sentence saying so;
//   - per excavation a sheet titled "Wykop 3 z 189: klaster 12, wady
//     2055–2092, 2094" ("Wykop 5 z 189: wada 1899"; the cluster numbered as
//     in the workbook's sheet "klastry"), located by the most upstream
//     member: the anomaly's data with every report row, each method's Pf,
//     Ps, ERF and allowable length and depth, the governing method and the
//     basis, rate, life and repair-by date, its regions, the joint drawn
//     unrolled (distance from the upstream weld across, clock around, the
//     anomalies as boxes to scale, both welds, the direction of increasing
//     distance, the nearest marker's side), blank fields for the crew, and
//     for a cluster every member with its report row, in up to three
//     columns. What the first page cannot hold goes on continuation pages
//     titled "Wykop 3 z 189 (ciąg dalszy)"; the drawing stays on the first.
// Numbers have the decimal comma and no grouping ("14078,039"), whatever
// the locale; clock positions read "5:02". Vendor texts are drawn as plain
// text as the vendor wrote them; a description is cut with "…" to its room
// on the list. Throws IoError "Nie można zapisać kart wykopów „…”: …." when
// cairo cannot be loaded or the file cannot be written; the earlier file
// then stays as it was.
std::vector<std::size_t> WriteDigSheets(const Job& job, const JobPlan& plan,
                                        const DigSheetOptions& options);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_DIG_SHEETS_H_
