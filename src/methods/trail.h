// The calculation trail of one defect: Polish text an engineer can paste
// into a report, showing every formula of the three methods with its
// numbers put in.
#ifndef TUBALIS_METHODS_TRAIL_H_
#define TUBALIS_METHODS_TRAIL_H_

#include <optional>
#include <string>
#include <vector>

#include "job/job.h"
#include "methods/methods.h"

namespace tubalis {

// The trail of the `index`-th defect of `job` (1..DefectCount, the order of
// the data file), UTF-8 lines ending in "\n", numbers with `decimal` as the
// decimal mark (the window's number forms; inputs as entered but with at
// most 2 decimals for the position and clock and 3 for dimensions, stresses
// and pressures, so that a value converted from feet or psi loses its long
// tail; intermediates rounded: d/t, A, z, M, Q 4 decimals, stresses 1,
// pressures and ERF 3, lengths and depths 2). In order:
//   "Wada nr 7 (7. wada pliku danych), położenie 4376,459 m, godz. 8"
//   "Dane" and one line per input: D, t, d, L, d/t, SMYS, SMTS (with its
//   origin: the user's, the grade table's, or unknown), MAOP;
//   per method a heading "B31G (ASME B31G-1991)", "zmodyfikowana B31G
//   (0,85 dL)", "DNV-RP-F101 (2010)" and its lines, e.g.
//     "A = 0,893 · L / √(D · t) = 0,893 · 203,2 / √(762 · 9,525) = 2,1299"
//     "Ps = 0,72 · Pf = 0,72 · 8,155 = 5,871 MPa"
//     "ERF = MAOP / Ps = 5 / 5,871 = 0,852"
//   then the allowable length and depth at MAOP and the method's note;
//   "Wynik": the governing method with its Ps and ERF, and whether the
//   defect is acceptable at MAOP (ERF < 1), or that no method applies;
//   last, for a defect whose remaining life is 0 (RepairAtOnceOf), the
//   verdict and why: "wada do naprawy natychmiast (pozostała trwałość 0):
//   przy d/t = 0,8861 żadna metoda nie ma zastosowania (...)".
// A method not computed shows its reason instead of its formulas.
// Throws InputError when `index` is outside 1..DefectCount.
std::string ExplainDefect(const Job& job, int index, char decimal,
                          std::optional<double> user_smts);

// The cluster of interacting defects a defect belongs to, assessed as one
// defect (see planning/job_plan.h).
struct TrailCluster {
  // Its number in the workbook's sheet "klastry" (from 1); 0 when not
  // known.
  int number = 0;
  std::vector<int> members;  // the members' numbers, in axial order
  double length_mm = 0;      // first upstream end to last downstream end
  double depth_mm = 0;       // the deepest member's
  double wall_mm = 0;        // the thinnest member's
  double dnv_span_mm = 0;    // the DNV-RP-F101 run of the lowest Pf
  double dnv_depth_mm = 0;
  double maop_mpa = 0;       // the highest member's
  MethodSet methods;  // its governing method under the plan's basis
  bool basis_applied = true;
};

// The same trail followed by the cluster's part: "Klaster wad nr 3, 4
// (oceniany jak jedna wada; nr 2 w arkuszu „klastry”)", its
// length, depth and wall, the DNV run, each method's Pf, Ps and ERF (or its
// note), the governing method and, for a cluster whose remaining life is 0,
// "klaster do naprawy natychmiast ..." with the reason. Without a cluster, ExplainDefect above.
std::string ExplainDefect(const Job& job, int index, char decimal,
                          std::optional<double> user_smts,
                          const std::optional<TrailCluster>& cluster);

// The same under an assessment basis: the governing method is the basis's
// where it applies, and the verdict says why it governs:
//   "metoda rozstrzygająca: Modified B31G (0,85 dL) (podstawa oceny:
//    zmodyfikowana B31G)"
//   "... (podstawa oceny B31G nie ma zastosowania do tej wady, więc
//    najniższe Ps spośród metod, które mają zastosowanie)"
// With kLowest the trail is the one above, byte for byte.
std::string ExplainDefect(const Job& job, int index, char decimal,
                          std::optional<double> user_smts,
                          const std::optional<TrailCluster>& cluster,
                          AssessmentBasis basis);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_TRAIL_H_
