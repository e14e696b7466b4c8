// The fixture tallies written for this project, read as an engineer would
// open them, against defects worked out by hand from their rows.
//
//   us_units.csv   feet, inches, psi; comma-separated, LF; wall, SMYS and
//                  MOP given on the girth-weld rows only; a quoted comment
//                  with a comma, one with a line break and doubled quotes.
//   us_units.xlsx  us_units.csv saved by LibreOffice Calc 7.4
//                  (soffice --convert-to xlsx): shared strings, numbers,
//                  the clock as times of day.
//   pof_metric.csv metres, millimetres, bar; semicolon-separated with
//                  decimal commas, CR LF, UTF-8 with a byte order mark; a
//                  depth in mm beside one in %, a blank line, a mill anomaly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "common/codepage.h"
#include "listings/result_files.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::TallyData;

struct ExpectedDefect {
  int row;
  double position, clock, length, width, depth, wall;
  const char* side;
  const char* joint;
  bool cluster;
  double smys, maop;
};

// 1 ft = 0.3048 m, 1 in = 25.4 mm exactly; 1 psi = 0.45359237 kg ×
// 9.80665 m/s² / (0.0254 m)² = 0.006894757293168361336722673... MPa.
//   wall 0.344 in = 8.7376 mm, 0.375 in = 9.525 mm
//   SMYS 52000 psi = 358.52737924475478951 MPa, 42000 psi =
//   289.57980631307117614 MOP 1000 / 1100 / 900 psi = 6.8947572931683613367
//   / 7.5842330224851974704 / 6.2052815638515252031 MPa
constexpr double kSmys52000Psi = 358.52737924475478951;
constexpr double kSmys42000Psi = 289.57980631307117614;
const ExpectedDefect kUsDefects[] = {
    // 12.50 ft; 3:30; 1.5 × 1.0 in; 25 % of 8.7376 mm
    {3, 3.81, 3.5, 38.1, 25.4, 2.1844, 8.7376, " z", "10", false, kSmys52000Psi,
     6.8947572931683613367},
    // 45.75 ft; the vendor's cluster; 40 % of 9.525 mm
    {6, 13.9446, 6.0, 158.75, 76.2, 3.81, 9.525, " w", "20", true,
     kSmys52000Psi, 7.5842330224851974704},
    // 46.00 ft; 06:15:30 = 22530 s; 12 % of 9.525 mm
    {7, 14.0208, 22530.0 / 3600.0, 19.05, 12.7, 1.143, 9.525, " w", "20", false,
     kSmys52000Psi, 7.5842330224851974704},
    // row 8 (manufacturing) left out; 95.5 ft; 60 % of 8.7376 mm
    {10, 29.1084, 11.75, 76.2, 50.8, 5.24256, 8.7376, " z", "30", false,
     kSmys42000Psi, 6.2052815638515252031},
};

const ExpectedDefect kPofDefects[] = {
    // 25 % of 8.7; internal NO; 63 bar
    {3, 3.215, 3.5, 45, 20, 2.175, 8.7, " z", "1010", false, 360, 6.3},
    // 2,1 mm wins over 30 %; 4:30; internal YES; wall 7.9 from row 5
    {6, 14.25, 4.5, 60, 35, 2.1, 7.9, " w", "1020", false, 360, 6.3},
    // the vendor's cluster: 18 % of 7.9
    {7, 14.4, 5, 250, 80, 1.422, 7.9, " z", "1020", true, 360, 6.3},
    // row 8 manufacturing, row 9 blank; 50 % of 8.7; 50 bar
    {11, 25.125, 11.25, 120, 40, 4.35, 8.7, " z", "1030A", false, 360, 5.0},
    // after the record with a quoted line break: row 12; no joint given
    {12, 30, 0, 15, 15, 1.74, 8.7, " w", "1030A", false, 360, 5.0},
};

void ExpectDefects(const Job& job, const ExpectedDefect* expected, int count) {
  ASSERT_TRUE(job.DataLoaded);
  ASSERT_EQ(job.DefectCount, count);
  for (int i = 1; i <= count; ++i) {
    const ExpectedDefect& e = expected[i - 1];
    const TDefect& d = job.Defects[i];
    SCOPED_TRACE("row " + std::to_string(e.row));
    EXPECT_EQ(d.Nr, i);
    EXPECT_EQ(d.SourceRow, e.row);
    EXPECT_EQ(d.Position, e.position);
    EXPECT_EQ(d.Clock, e.clock);
    EXPECT_EQ(d.Length, e.length);
    EXPECT_EQ(d.Width, e.width);
    EXPECT_EQ(d.Depth, e.depth);
    EXPECT_EQ(d.Wall, e.wall);
    EXPECT_EQ(d.Side, e.side);
    EXPECT_EQ(d.Joint, e.joint);
    EXPECT_EQ(d.VendorCluster, e.cluster);
    EXPECT_EQ(d.JointSmys, e.smys);
    EXPECT_EQ(d.JointMaop, e.maop);
  }
}

void ExpectWelds(const Job& job, const std::vector<TWeld>& expected) {
  ASSERT_EQ(job.Welds.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(job.Welds[i].Position, expected[i].Position) << i;
    EXPECT_EQ(job.Welds[i].Joint, expected[i].Joint) << i;
  }
}

class UsUnitsTally : public ::testing::TestWithParam<const char*> {};

TEST_P(UsUnitsTally, ReadsDefectsWeldsAndCarriedValues) {
  Job job;
  const std::string path = TallyData(GetParam());
  LoadTallyFile(job, path);
  ExpectDefects(job, kUsDefects, 4);
  ExpectWelds(job, {{0, "10"}, {12.192, "20"}, {24.384, "30"}});
  EXPECT_EQ(job.Diameter, 508);  // 20 in
  EXPECT_EQ(job.DataFileName, path);
  EXPECT_EQ(job.TitleLine1, GetParam());
  EXPECT_EQ(job.TitleLine2, "Wady odczytane z raportu: 4");
  EXPECT_EQ(job.DiameterLabel, "\x9Crednica");
  EXPECT_EQ(job.SourceFormat, std::string(GetParam()).substr(9));
  EXPECT_TRUE(job.UseJointSmys);
  EXPECT_TRUE(job.UseJointMaop);
}

INSTANTIATE_TEST_SUITE_P(CsvAndItsXlsx, UsUnitsTally,
                         ::testing::Values("us_units.csv", "us_units.xlsx"),
                         [](const auto& row) {
                           return std::string(row.param).substr(9) == "csv"
                                      ? "Csv"
                                      : "Xlsx";
                         });

TEST(PofMetricTally, ReadsDefectsWeldsAndCarriedValues) {
  Job job;
  LoadTallyFile(job, TallyData("pof_metric.csv"));
  ExpectDefects(job, kPofDefects, 5);
  ExpectWelds(job, {{0, "1010"}, {12, "1020"}, {24, "1030A"}});
  EXPECT_EQ(job.Diameter, 508);
  EXPECT_EQ(job.SourceFormat, "csv");
}

// The whole road of a tally: read, design pressures per joint, assessment,
// listings with one line per defect.
TEST(PofMetricTally, IsAssessedAndListed) {
  Job job;
  job.Smys = 245;  // the window's field; the report's 360 applies instead
  LoadTallyFile(job, TallyData("pof_metric.csv"));
  ComputeJointDesignPressures(job);
  job.Maop = job.DesignPressure;
  // 2 × 360 × 7.9 × 0.72 / 508 = 8.0617 -> 8.1 (joint 1020);
  // 360 at 8.7 -> 8.878 -> 8.9 (joints 1010, 1030A)
  EXPECT_EQ(job.DesignPressure, 8.1);
  EXPECT_FALSE(SmysDiffersBetweenJoints(job));
  EXPECT_TRUE(MaopDiffersBetweenJoints(job));
  EXPECT_EQ(DefectMaop(job, job.Defects[1]), 6.3);
  EXPECT_EQ(DefectMaop(job, job.Defects[4]), 5.0);
  AssessDefects(job);
  const std::string wyn = WynListing(job);
  EXPECT_NE(wyn.find("SMYS: 360 [MPa]"), std::string::npos);
  EXPECT_NE(wyn.find("MAOP:  5.0 [MPa]"), std::string::npos);
  int lines = 0;
  for (std::size_t at = 0; (at = wyn.find("\r\n", at)) != std::string::npos;
       at += 2)
    ++lines;
  EXPECT_EQ(lines, 6 + 5);
}

// The example shipped beside rura.txt: 19 rows, of which a launcher, five
// girth welds, a mill anomaly and a valve are no defects.
TEST(ExampleTally, LoadsItsElevenDefects) {
  Job job;
  LoadTallyFile(job, std::string(TUBALIS_EXAMPLES) + "/raport.csv");
  ASSERT_EQ(job.DefectCount, 11);
  EXPECT_EQ(job.Welds.size(), 5u);
  EXPECT_EQ(job.Defects[5].SourceRow, 11);
  EXPECT_TRUE(job.Defects[5].VendorCluster);
  EXPECT_EQ(job.Defects[9].Depth, 7.225);  // 85 % of 8.5 mm
  EXPECT_FALSE(job.UseJointSmys);
  EXPECT_FALSE(job.UseJointMaop);
}

}  // namespace
}  // namespace tubalis
