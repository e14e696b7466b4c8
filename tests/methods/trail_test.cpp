/*
 * Tests ExplainDefect, which turns one defect of a Job into a text trail showing each formula with
 * its numbers substituted, in the caller's decimal mark. ExampleJob builds a two-defect job whose
 * second defect is the published example converted to millimetres and MPa. Each test then changes
 * one input, such as the index, the SMTS source, the length, the depth, the MAOP or the assessment
 * basis, and checks the trail for substrings. The tests cover which formula branch is shown, the
 * verdict, and the error text.
 */
#include "methods/trail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/error.h"

namespace tubalis {
namespace {

using testing::HasSubstr;
using testing::Not;

// The published example (D 30 in, t 0.375 in, d 0.15 in, L 8 in, SMYS
// 52 000 psi) at MAOP 5 MPa, as the second defect of a job. Figures from
// methods_reference.py:
//   b31g:     A 2.12993, sqrt(A^2 + 1) 2.35300, Pf 8.15451, Ps 5.87125,
//             ERF 0.85161, allowable length 381.609, depth 6.02901
//   modified: S 427.53, z 5.68889, M 2.11200, Pf 8.40777, Ps 6.05359,
//             ERF 0.82596, every length allowed, depth 5.66915
//   dnv:      Q 1.66239, Pf 9.19894, Ps 5.96091, ERF 0.83880,
//             allowable length 628.097, depth 5.34205
Job ExampleJob() {
  // The figures are the example's inches times 25.4: 30 in gives 762, 0.375 in gives 9.525, 0.15
  // in gives 3.81 and 8 in gives 203.2, so d/t is exactly 0.4.
  Job job;
  job.Diameter = 762;
  job.Smys = 358.53;
  job.Maop = 5;
  job.DesignPressure = 6.4;
  job.DefectCount = 2;
  // Defect 1 only fills slot 1, so the example sits at index 2 while carrying its own Nr 14; the
  // header must show both numbers.
  job.Defects[1].Nr = 1;
  job.Defects[1].Wall = 9.525;
  TDefect& defect = job.Defects[2];
  defect.Nr = 14;
  defect.Position = 1234.5;
  defect.Side = " z";
  defect.Clock = 4.5;
  defect.Wall = 9.525;
  defect.Depth = 3.81;
  defect.Length = 203.2;
  return job;
}

// The Ps values are 5.871 for B31G, 6.054 for modified B31G and 5.961 for DNV, so under the
// default basis B31G has the lowest Ps and governs.
TEST(ExplainDefect, ShowsEveryFormulaWithItsNumbers) {
  const std::string trail = ExplainDefect(ExampleJob(), 2, ',', 459.88);
  for (const char* line : {
           "Wada nr 14 (2. wada pliku danych), położenie 1234,5 m, godz. 4,5",
           "  d/t = 3,81 / 9,525 = 0,4000",
           "  SMTS = 459,88 MPa (podane przez użytkownika)",
           "  MAOP = 5 MPa",
           // b31g
           "  S = 1,1 · SMYS = 1,1 · 358,53 = 394,4 MPa",
           "  A = 0,893 · L / √(D · t) = 0,893 · 203,2 / √(762 · 9,525) = "
           "2,1299 ≤ 4: wada krótka",
           "  √(A² + 1) = √(2,1299² + 1) = 2,3530",
           "     = 2 · 394,4 · 9,525 / 762 · (1 − 2/3 · 0,4000) / "
           "(1 − 2/3 · 0,4000 / 2,3530)",
           "     = 8,155 MPa",
           "  Ps = 0,72 · Pf = 0,72 · 8,155 = 5,871 MPa",
           "  ERF = MAOP / Ps = 5 / 5,871 = 0,852",
           "  dopuszczalna długość przy MAOP: 381,61 mm",
           "  dopuszczalna głębokość przy MAOP: 6,03 mm",
           // modified_b31g
           "  S = SMYS + 69 = 358,53 + 69 = 427,5 MPa",
           "  z = L² / (D · t) = 203,2² / (762 · 9,525) = 5,6889 ≤ 50",
           "= 2,1120",
           "     = 8,408 MPa",
           "  Ps = 0,72 · Pf = 0,72 · 8,408 = 6,054 MPa",
           "  dopuszczalna długość przy MAOP: bez ograniczenia",
           "  dopuszczalna głębokość przy MAOP: 5,67 mm",
           // dnv_rp_f101
           "= 1,6624",
           "     = 2 · 9,525 · 459,88 / (762 − 9,525) · (1 − 0,4000) / "
           "(1 − 0,4000 / 1,6624)",
           "     = 9,199 MPa",
           "  Ps = 0,9 · 0,72 · Pf = 0,9 · 0,72 · 9,199 = 5,961 MPa",
           "  dopuszczalna długość przy MAOP: 628,10 mm",
           // verdict: b31g has the lowest Ps
           "  metoda rozstrzygająca: B31G (",
           "  Ps = 5,871 MPa, MAOP = 5 MPa, ERF = 0,852",
           "  Ps ≥ MAOP: wada dopuszczalna przy MAOP",
       }) {
    // HasSubstr only checks that each line is present, not the order of the lines or what else the
    // trail holds.
    EXPECT_THAT(trail, HasSubstr(line));
  }
}

TEST(ExplainDefect, UsesTheGivenDecimalMark) {
  const std::string trail = ExplainDefect(ExampleJob(), 2, '.', 459.88);
  EXPECT_THAT(trail, HasSubstr("= 0.893 · 203.2 / √(762 · 9.525) = 2.1299"));
  EXPECT_THAT(trail, HasSubstr("Ps = 0.72 · Pf = 0.72 · 8.155 = 5.871 MPa"));
  // The negative checks make sure no value is still formatted with the comma when '.' is
  // requested.
  EXPECT_THAT(trail, Not(HasSubstr("0,4000")));
  EXPECT_THAT(trail, Not(HasSubstr("8,155")));
}

TEST(ExplainDefect, NamesTheGradeTablesSmtsAndAnUnknownOne) {
  Job job = ExampleJob();
  // With no SMTS given, SMYS 358.53 finds 460 in the grade table; SMYS 300 finds nothing, so DNV,
  // which needs SMTS, reports that it was not calculated.
  EXPECT_THAT(ExplainDefect(job, 2, ',', std::nullopt),
              HasSubstr("SMTS = 460 MPa (z tablicy gatunków"));
  job.Smys = 300;
  const std::string trail = ExplainDefect(job, 2, ',', std::nullopt);
  EXPECT_THAT(trail, HasSubstr("SMTS = nieznane"));
  EXPECT_THAT(trail, HasSubstr("DNV-RP-F101 (2010)\n"
                               "  nie obliczono: nieznane SMTS\n"));
}

TEST(ExplainDefect, LongDefectTakesTheLongForms) {
  Job job = ExampleJob();
  // A = 0.893 · 2000 / √(762 · 9.525) ≈ 0.893 · 2000 / 85.19 ≈ 20.96, which is over 4. z = 2000² /
  // 7258.05 ≈ 551.1, which is over 50. So both methods switch to their long-defect forms.
  job.Defects[2].Length = 2000;  // A 20.96, z 551.1
  const std::string trail = ExplainDefect(job, 2, ',', 459.88);
  EXPECT_THAT(trail, HasSubstr("> 4: wada długa"));
  EXPECT_THAT(trail, HasSubstr("Pf = 2 · S · t / D · (1 − d/t)\n"));
  EXPECT_THAT(trail, HasSubstr("> 50\n"));
  EXPECT_THAT(trail, HasSubstr("  M = 0,032 · z + 3,3 = 0,032 · "));
}

TEST(ExplainDefect, DeepDefectHasNoGoverningMethod) {
  Job job = ExampleJob();
  // 9 / 9.525 ≈ 0.945 exceeds both depth limits shown, 0.8 and 0.85, so the verdict line says no
  // method applies.
  job.Defects[2].Depth = 9;  // d/t 0.945
  const std::string trail = ExplainDefect(job, 2, ',', 459.88);
  EXPECT_THAT(trail, HasSubstr("nie stosuje się: d/t ≥ 0,8"));
  EXPECT_THAT(trail, HasSubstr("nie stosuje się: d/t > 0,85"));
  EXPECT_THAT(trail, HasSubstr("żadna metoda nie ma zastosowania"));
}

TEST(ExplainDefect, SafePressureBelowMaopIsNotAcceptable) {
  Job job = ExampleJob();
  // MAOP 6.2 is above the governing B31G Ps of 5.871, so the verdict flips to not acceptable.
  job.Maop = 6.2;
  EXPECT_THAT(ExplainDefect(job, 2, ',', 459.88),
              HasSubstr("Ps < MAOP: wada niedopuszczalna przy MAOP"));
}

// A tally in feet and psi gives long tails: the trail shows each value
// with the decimals of its kind, and no point beside the comma.
TEST(ExplainDefect, ConvertedValuesShowTheDecimalsOfTheirKind) {
  // These long-tailed values come from unit conversion. The trail rounds the position and clock to
  // 2 decimals and SMYS to 3, and method headings use display names rather than internal keys.
  Job job = ExampleJob();
  job.Defects[2].Position = 12739.6390368;
  job.Defects[2].Clock = 6.2583333333;
  job.Smys = 448.159224055943;
  const std::string trail = ExplainDefect(job, 2, ',', std::nullopt);
  EXPECT_THAT(trail, HasSubstr("położenie 12739,64 m, godz. 6,26\n"));
  EXPECT_THAT(trail, HasSubstr("  SMYS = 448,159 MPa\n"));
  EXPECT_THAT(trail, HasSubstr("B31G (ASME B31G-1991)\n"));
  EXPECT_THAT(trail, HasSubstr("zmodyfikowana B31G (0,85 dL)\n"));
  EXPECT_THAT(trail, Not(HasSubstr("[b31g]")));
  EXPECT_THAT(trail, Not(HasSubstr("modified_b31g")));
  // In comma mode no digit-point-digit sequence may appear anywhere in the trail.
  EXPECT_THAT(trail, Not(testing::ContainsRegex("[0-9]\\.[0-9]")));
}

TEST(ExplainDefect, IndexOutsideTheJobThrows) {
  const Job job = ExampleJob();
  // Indexes run from 1 to DefectCount, so 0, 3 and -1 all fall outside a two-defect job.
  for (const int index : {0, 3, -1}) {
    EXPECT_THROW(ExplainDefect(job, index, ',', std::nullopt), InputError)
        << index;
  }
  try {
    ExplainDefect(job, 3, ',', std::nullopt);
  } catch (const InputError& e) {
    // The message gives the requested index and the number of defects in the file.
    EXPECT_STREQ(e.what(), "Nie ma 3. wady: plik danych zawiera wad: 2.");
  }
}

// Under a named basis the verdict names it; where it does not apply, the
// lowest applicable method governs and the trail says why.
TEST(ExplainDefect, NamesTheAssessmentBasis) {
  Job job = ExampleJob();
  const std::string lowest = ExplainDefect(job, 2, ',', 459.88);
  // Leaving out the basis gives the same trail as kLowest.
  EXPECT_EQ(ExplainDefect(job, 2, ',', 459.88, std::nullopt,
                          AssessmentBasis::kLowest),
            lowest);
  EXPECT_THAT(ExplainDefect(job, 2, ',', 459.88, std::nullopt,
                            AssessmentBasis::kModifiedB31g),
              HasSubstr("  metoda rozstrzygająca: zmodyfikowana B31G "
                        "(podstawa oceny: zmodyfikowana B31G)\n"));
  // d/t 0.82: only DNV-RP-F101 applies.
  job.Defects[2].Depth = 0.82 * 9.525;
  EXPECT_THAT(ExplainDefect(job, 2, ',', 459.88, std::nullopt,
                            AssessmentBasis::kB31g),
              HasSubstr("  metoda rozstrzygająca: DNV-RP-F101 "
                        "(podstawa oceny B31G nie ma zastosowania do tej "
                        "wady, więc najniższe Ps spośród metod, które mają "
                        "zastosowanie)\n"));
}

}  // namespace
}  // namespace tubalis
