// The listings of a vendor's tally: named after the tally without its
// extension, and, when its joints differ in SMYS and MAOP, with the same
// layout showing the lowest of each in the header.
#include <gtest/gtest.h>

#include <string>

#include "listings/result_files.h"

namespace tubalis {
namespace {

// Two joints: SMYS 360 and 290 MPa, MAOP 6.5 and 4.0 MPa (each below its
// joint's design pressure, 8.2 and 6.6 at wall 8.0, so not lowered).
Job TwoJointJob() {
  Job job;
  job.TitleLine1 = "raport.csv";
  job.TitleLine2 = "Wady odczytane z raportu: 2";
  job.DiameterLabel = "\x9Crednica";
  job.Diameter = 508;
  job.Smys = 0;  // the window's field stays empty: the joints differ
  job.DesignPressure = 6.6;
  job.Maop = 6.6;
  job.UseJointSmys = true;
  job.UseJointMaop = true;
  const double smys[] = {360, 290};
  const double maop[] = {6.5, 4.0};
  const double design[] = {8.2, 6.6};
  for (int i = 0; i < 2; ++i) {
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = job.DefectCount;
    d.Wall = 8.0;
    d.JointSmys = smys[i];
    d.JointMaop = maop[i];
    d.JointDesignPressure = design[i];
  }
  job.DataLoaded = true;
  return job;
}

std::string Line(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

TEST(WynListing, JointsThatDifferShowTheLowestSmysAndMaop) {
  const std::string wyn = WynListing(TwoJointJob());
  EXPECT_EQ(Line(wyn, 3),
            "\x9Crednica 508.0 [mm]  granica plastyczno\x9C"
            "ci SMYS: 290 [MPa]");
  EXPECT_EQ(
      Line(wyn, 4),
      "ci\x9Cnienie projektowe:  6.60 [MPa]  ci\x9Cnienie operacyjne MAOP:  4.0"
      " [MPa]");
  const std::string tab = TabListing(TwoJointJob());
  EXPECT_EQ(Line(tab, 3), Line(wyn, 3));
  EXPECT_EQ(
      Line(tab, 4),
      "ci\x9Cnienie projektowe:  6.6 [MPa]  ci\x9Cnienie operacyjne MAOP:  4.0"
      " [MPa]");
}

TEST(ListingFileName, ATallyGivesItsNameWithoutTheExtension) {
  Job job;
  job.DataFileName = "/dane/raport.xlsx";
  job.SourceFormat = "xlsx";
  EXPECT_EQ(ListingFileName(job, "wyn"), "/dane/raport.wyn");
  job.DataFileName = "/dane/raport.CSV";
  job.SourceFormat = "csv";
  EXPECT_EQ(ListingFileName(job, "tab"), "/dane/raport.tab");
  // A text data file keeps its rule: the last three characters replaced.
  job.DataFileName = "/dane/rura.dane";
  job.SourceFormat = "txt";
  EXPECT_EQ(ListingFileName(job, "wyn"), "/dane/rura.dwyn");
}

}  // namespace
}  // namespace tubalis
